# Build settings every target of this project links privately: the language
# level, warnings and the optional sanitizers. Nothing here touches global flags.
add_library(project_options INTERFACE)
add_library(dashboard::project_options ALIAS project_options)

target_compile_features(project_options INTERFACE cxx_std_23)
target_compile_options(project_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wconversion -Wshadow>
  # Paths in assertion reports and test locations are relative to the repository root.
  $<$<CXX_COMPILER_ID:GNU,Clang>:-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=>)

if(DASHBOARD_SANITIZE)
  target_compile_options(project_options INTERFACE
    -fsanitize=${DASHBOARD_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(project_options INTERFACE -fsanitize=${DASHBOARD_SANITIZE})
endif()
