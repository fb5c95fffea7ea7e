# Helpers that give every deliverable the same shape: shared objects and programs in the
# program folder with RPATH $ORIGIN, tests as GoogleTest executables under CTest.

# vr_library(<target> [OUTPUT_NAME <file name without lib prefix>] SOURCES ... [LIBS ...])
function(vr_library target)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  if(A_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(A_LIBS)
    target_link_libraries(${target} PUBLIC ${A_LIBS})
  endif()
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()

# vr_program(<target> SOURCES ... [LIBS ...])
function(vr_program target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE -Wl,-z,now)
endfunction()

# vr_test(<target> SOURCES ... [LIBS ...] [NO_MAIN])
function(vr_test target)
  if(NOT VR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  if(A_NO_MAIN)
    target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads ${CMAKE_DL_LIBS})
  else()
    target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                          Threads::Threads ${CMAKE_DL_LIBS})
  endif()
  target_link_options(${target} PRIVATE -Wl,-z,now)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED testhome
    ENVIRONMENT "VANDREL_HOME=${CMAKE_BINARY_DIR}/testhome/${target};VANDREL_HEADLESS=1;VR_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=${VR_TEST_ASAN_OPTIONS}"
    TIMEOUT 600)
endfunction()

# Sanitizer options of every test run: the leak checker is on, everything else keeps the
# sanitizers' defaults.
set(VR_TEST_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0")

find_package(Threads REQUIRED)
