# Compiles HEADER alone with COMPILER (and the ;-list FLAGS), listing the
# headers it includes (-H), and fails if it includes a standard library
# header outside ALLOWED (a ;-list of names such as type_traits). A test file
# pays for every header its harness header brings in, so the test-side
# headers keep to the few small ones.
file(WRITE "${WORK_DIR}/standard_headers.cpp" "#include <${HEADER}>\n")
execute_process(COMMAND ${COMPILER} ${FLAGS} -H -fsyntax-only "${WORK_DIR}/standard_headers.cpp"
                RESULT_VARIABLE code ERROR_VARIABLE listing OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not compile alone:\n${listing}")
endif()
string(REGEX MATCHALL "\n\\.+ [^\n]*" lines "\n${listing}")
set(refused "")
foreach(line ${lines})
  # A standard header is a file without an extension in the library's
  # directory (c++/12/string); its own bits/ are the standard header's part.
  if(line MATCHES "/c\\+\\+/[^/]+/([a-z_]+)$")
    list(FIND ALLOWED "${CMAKE_MATCH_1}" at)
    if(at EQUAL -1)
      list(APPEND refused "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(refused)
  list(REMOVE_DUPLICATES refused)
  message(FATAL_ERROR "${HEADER} includes ${refused}; it may include only ${ALLOWED}")
endif()
