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
if(QUIREBAY_FUZZ)
  # The fuzzers are guided by the coverage of the code they feed, which lives in the libraries.
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# quirebay_library(NAME SOURCES... LIBS ...): one static library per subsystem.
function(quirebay_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  quirebay_target_defaults(${name})
  if(QUIREBAY_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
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
  if(name IN_LIST QUIREBAY_TESTS_ON_VOLUMES)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK mounted_volumes)
  endif()
endfunction()

# quirebay_fuzz(NAME SOURCES... LIBS ... [SECONDS n]): a libFuzzer target (clang, QUIREBAY_FUZZ=ON)
# with its seed corpus in fuzz/<sub>/corpus/NAME, run briefly by CTest.
function(quirebay_fuzz name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 15)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  quirebay_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 '${work}' '${corpus}'")
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# quirebay_bench(NAME SOURCES... LIBS ...): a Google Benchmark program, run by hand.
function(quirebay_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quirebay_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# Collects every library that target links, directly or through other targets, into out_var.
function(quirebay_link_closure target out_var)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(libs ${current} INTERFACE_LINK_LIBRARIES)
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Writes each library's link closure for the floors check (scripts/check_floors.py).
function(quirebay_write_floor_links file)
  set(text "")
  foreach(sub IN LISTS QUIREBAY_SUBSYSTEMS)
    if(TARGET quirebay_${sub})
      quirebay_link_closure(quirebay_${sub} closure)
      string(APPEND text "quirebay_${sub}:${closure}\n")
    endif()
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
