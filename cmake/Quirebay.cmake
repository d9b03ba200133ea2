# Shared build settings for every target of the project.

set(QUIREBAY_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations)

function(quirebay_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUIREBAY_WARNINGS})
  target_compile_definitions(${target} PRIVATE QUIREBAY_VERSION="${PROJECT_VERSION}")
endfunction()

if(QUIREBAY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# quirebay_library(NAME SOURCES... LIBS ...): one static library per subsystem.
function(quirebay_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  quirebay_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# quirebay_test(NAME SOURCES... LIBS ...): one QtTest executable registered with CTest.
# Tests run offscreen and with a private settings store (see tests/support/TestMain).
function(quirebay_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quirebay_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quirebay_testsupport Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUIREBAY_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUIREBAY_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
