# The harness's package: headers, the two libraries, the CMake package files
# (targets, version, the CMake functions) and pkg-config files for builds that
# are not CMake's. Only namespaced targets are exported.
include(CMakePackageConfigHelpers)

set(HARNESS_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/harness" CACHE STRING
    "Where the harness's CMake package files are installed, relative to the prefix")
set(HARNESS_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
    "Where harness.pc and harness-main.pc are installed, relative to the prefix")

install(TARGETS harness harness_main EXPORT harnessTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/harness DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT harnessTargets NAMESPACE harness:: DESTINATION ${HARNESS_INSTALL_CMAKEDIR})

configure_package_config_file(cmake/harnessConfig.cmake.in
  "${PROJECT_BINARY_DIR}/harnessConfig.cmake"
  INSTALL_DESTINATION ${HARNESS_INSTALL_CMAKEDIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/harnessConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/harnessConfig.cmake"
  "${PROJECT_BINARY_DIR}/harnessConfigVersion.cmake"
  cmake/HarnessAddTest.cmake
  cmake/HarnessDiscoverTests.cmake
  cmake/HarnessSourceRoot.cmake
  DESTINATION ${HARNESS_INSTALL_CMAKEDIR})

# The .pc files find the prefix from their own place, so the tree can move.
file(RELATIVE_PATH HARNESS_PC_PREFIX_FROM_PCFILEDIR
  "/${HARNESS_INSTALL_PKGCONFIGDIR}" "/")
string(REGEX REPLACE "/$" "" HARNESS_PC_PREFIX_FROM_PCFILEDIR "${HARNESS_PC_PREFIX_FROM_PCFILEDIR}")
foreach(pc harness harness-main)
  configure_file(cmake/${pc}.pc.in "${PROJECT_BINARY_DIR}/${pc}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/${pc}.pc" DESTINATION ${HARNESS_INSTALL_PKGCONFIGDIR})
endforeach()

install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
