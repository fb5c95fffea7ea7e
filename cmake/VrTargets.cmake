# Helpers that give every deliverable the same shape: shared objects and programs in the
# program folder with RPATH $ORIGIN, tests as GoogleTest executables under CTest.

# A library exports what its export macros mark (SRVAPI, ZQEAPI, WINBASEAPI, KXAPI, ...); its
# other symbols are hidden, so the marked declarations are its export list. A library named
# here would not mark its exports yet and export every symbol; none is left.
set(VR_UNMARKED_LIBRARIES)

# vr_library(<target> [OUTPUT_NAME <file name without lib prefix>] SOURCES ... [LIBS ...]
#            [PRIVATE_LIBS ...])
# LIBS are the libraries that the library's public headers need (its users get them too);
# PRIVATE_LIBS those that only its sources use.
function(vr_library target)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  if(A_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(A_LIBS)
    target_link_libraries(${target} PUBLIC ${A_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${target} PRIVATE ${A_PRIVATE_LIBS})
  endif()
  # The fuzz build keeps every symbol visible: its targets read through the libraries' own
  # routines, not only through their exports.
  if(NOT target IN_LIST VR_UNMARKED_LIBRARIES AND NOT VR_FUZZ)
    set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                          VISIBILITY_INLINES_HIDDEN ON)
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

# Whether a target reaches the kernel of the Windows substitute through what it links.
function(vr_links_winkernel out)
  set(found OFF)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "winkernel")
      set(found ON)
      break()
    endif()
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(more ${lib} LINK_LIBRARIES)
    endif()
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The precompiled headers of the test executables: the test framework, and the umbrella
# header for the tests that link the Windows substitute. Half of a test file's compile time
# goes into those two. Each image is built once, by a host target of its own, and every test
# program reuses it (an image is about 90 MB and takes 10 s to build); the test programs compile
# with the same flags and definitions as their host, which the image needs. ccache caches such
# compiles only with the pch_defines sloppiness.
function(vr_test_pch_launcher target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

function(vr_test_pch_host host)
  if(TARGET ${host})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/testpch/${host}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The host of a precompiled header shared by the test programs.\n")
  endif()
  add_library(${host} OBJECT ${source})
  # A test program is a position-independent executable; the image must be made alike.
  set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${host} PRIVATE -fPIE)
  target_link_libraries(${host} PRIVATE ${ARGN} GTest::gtest Threads::Threads)
  if(ARGN)
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h> <windows.h>)
  else()
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h>)
  endif()
  vr_test_pch_launcher(${host})
endfunction()

function(vr_test_precompiled_headers target)
  vr_links_winkernel(windows ${ARGN})
  if(windows)
    vr_test_pch_host(vr_test_pch_windows winkernel)
    target_precompile_headers(${target} REUSE_FROM vr_test_pch_windows)
  else()
    vr_test_pch_host(vr_test_pch)
    target_precompile_headers(${target} REUSE_FROM vr_test_pch)
  endif()
  vr_test_pch_launcher(${target})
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
  vr_test_precompiled_headers(${target} ${A_LIBS})
  # Test files compile sixteen to a unit: each file's fixed cost (the test framework, the
  # sanitizers' instrumentation of its headers, the precompiled image) is paid once per unit,
  # and a 2-core machine still has several units of the largest targets to build at once.
  # Helpers of a test file live in a namespace of that file's own, so that two files of one
  # unit never clash.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # A file that includes the X headers compiles on its own: their macros (None, Bool, Status,
  # True) would reach the files after it in its batch.
  foreach(source ${A_SOURCES})
    file(STRINGS ${source} xheaders REGEX "#include [<\"](X11/|testsupport/xvfb\\.h)")
    if(xheaders)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED testhome
    ENVIRONMENT "VANDREL_HOME=${CMAKE_BINARY_DIR}/testhome/${target};VANDREL_HEADLESS=1;VANDREL_TEST_WEAK_TABLE_PASSWORDS=1;VR_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=${VR_TEST_ASAN_OPTIONS};LSAN_OPTIONS=${VR_TEST_LSAN_OPTIONS}"
    TIMEOUT 600)
endfunction()

# Sanitizer options of every test run: the leak checker is on, everything else keeps the
# sanitizers' defaults.
set(VR_TEST_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0")
# Leaks inside outside libraries that cannot be freed are listed in cmake/lsan.supp.
set(VR_TEST_LSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")

find_package(Threads REQUIRED)
