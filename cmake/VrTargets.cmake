# Helpers that give every deliverable the same shape: shared objects and programs in the
# program folder with RPATH $ORIGIN, tests as GoogleTest executables under CTest.

# A library exports what its export macros mark (SRVAPI, ZQEAPI, WINBASEAPI, KXAPI, ...); its
# other symbols are hidden, so the marked declarations are its export list. A library named
# here would not mark its exports yet and export every symbol; none is left.
set(VR_UNMARKED_LIBRARIES)

# Unity builds. vr_unity(<target> <batch size> [TESTS]) compiles the target's C and C++ sources
# <batch size> to a unit: each unit is a file of includes, written at the end of the configure
# step (when every target_sources call of the target is done) into build/unity/<target>/. Its
# includes name the sources by their path relative to the unit, so that the units of two work
# trees with their build folders at the same place are the same bytes and ccache serves one tree
# from the other's compiles. A source stays out of the units, and compiles on its own, when it
# is generated, has compile options, definitions or include folders of its own, is marked
# SKIP_UNITY_BUILD_INCLUSION, or is compiled by more than one target of its folder (the units
# turn their sources into headers of the target's folder, which would hide them from the others).
# A source with the property VR_UNITY_GROUP shares units only with the sources of its group.
# Files in one unit share one translation unit: their file-local names (static functions and
# variables, anonymous namespaces, macros) must differ.
set(VR_LIBRARY_UNITY_BATCH 8 CACHE STRING "Sources per unity unit of a library (0: no unity units)")

function(vr_unity target batch)
  set(order LIBRARY)
  if(ARGV2)
    set(order ${ARGV2})
  endif()
  if(batch LESS 2)
    return()
  endif()
  # A deferred call reads its arguments when it runs: they are put in as text here.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vr_unity_write [[${target}]] ${batch} ${order})")
endfunction()

# vr_unity_alone(<target> <source>...): sources of <target> that compile on their own, outside
# its unity units (their file-local names clash with another file's of the same target).
function(vr_unity_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(files "")
  foreach(s ${ARGN})
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND files ${s})
  endforeach()
  set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The sources that more than one target of a folder compiles, as "<folder>|<file>".
function(_vr_unity_shared_sources out)
  get_property(done GLOBAL PROPERTY VR_UNITY_ALL_SOURCES_DONE)
  if(NOT done)
    set(all "")
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
      list(POP_FRONT dirs dir)
      get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
      list(APPEND dirs ${subdirs})
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
          continue()
        endif()
        get_target_property(sources ${t} SOURCES)
        get_target_property(sdir ${t} SOURCE_DIR)
        set(mine "")
        foreach(s ${sources})
          if(NOT s MATCHES "^\\$<")
            cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${sdir} NORMALIZE)
            list(APPEND mine "${sdir}|${s}")
          endif()
        endforeach()
        list(REMOVE_DUPLICATES mine)
        list(APPEND all ${mine})
      endforeach()
    endwhile()
    list(SORT all)
    set(shared "")
    set(previous "")
    foreach(entry ${all})
      if(entry STREQUAL previous)
        list(APPEND shared ${entry})
      endif()
      set(previous ${entry})
    endforeach()
    list(REMOVE_DUPLICATES shared)
    set_property(GLOBAL PROPERTY VR_UNITY_SHARED_SOURCES "${shared}")
    set_property(GLOBAL PROPERTY VR_UNITY_ALL_SOURCES_DONE ON)
  endif()
  get_property(shared GLOBAL PROPERTY VR_UNITY_SHARED_SOURCES)
  set(${out} "${shared}" PARENT_SCOPE)
endfunction()

function(_vr_unity_write target batch order)
  _vr_unity_shared_sources(shared)
  get_target_property(sources ${target} SOURCES)
  get_target_property(sdir ${target} SOURCE_DIR)
  # A source's unit group (VR_UNITY_GROUP) keeps it to units of its own group.
  set(groups "")
  foreach(s ${sources})
    if(s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${sdir} NORMALIZE)
    if(s MATCHES "\\.c$")
      set(lang c)
    elseif(s MATCHES "\\.(cpp|cc|cxx)$")
      set(lang cxx)
    else()
      continue()
    endif()
    set(own OFF)
    foreach(p GENERATED SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
              COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(v ${s} TARGET_DIRECTORY ${target} ${p})
      if(v)
        set(own ON)
      endif()
    endforeach()
    if(own OR "${sdir}|${s}" IN_LIST shared)
      continue()
    endif()
    get_source_file_property(group ${s} TARGET_DIRECTORY ${target} VR_UNITY_GROUP)
    if(group)
      set(key ${lang}_${group})
    else()
      set(key ${lang})
    endif()
    if(NOT key IN_LIST groups)
      list(APPEND groups ${key})
      set(files_${key} "")
    endif()
    list(APPEND files_${key} ${s})
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(units "")
  set(grouped_units "")
  set(firsts "")
  set(included "")
  set(index_c 0)
  set(index_cxx 0)
  # The sources of no group first, C before C++, then the groups in the order their first
  # sources come.
  set(plain "")
  set(others "")
  foreach(g ${groups})
    if(g MATCHES "^(c|cxx)$")
      list(APPEND plain ${g})
    else()
      list(APPEND others ${g})
    endif()
  endforeach()
  list(SORT plain)
  foreach(g ${plain} ${others})
    string(REGEX REPLACE "_.*" "" lang "${g}")
    if(lang STREQUAL "c")
      set(ext c)
    else()
      set(ext cpp)
    endif()
    set(files ${files_${g}})
    set(index ${index_${lang}})
    list(LENGTH files n)
    set(start 0)
    while(start LESS n)
      list(SUBLIST files ${start} ${batch} chunk)
      list(LENGTH chunk taken)
      math(EXPR start "${start} + ${taken}")
      if(taken GREATER 1)
        set(text "// A unity unit of ${target}: these sources compile as one translation unit.\n")
        foreach(f ${chunk})
          file(RELATIVE_PATH rel ${dir} ${f})
          string(APPEND text "#include \"${rel}\"\n")
        endforeach()
        set(unit ${dir}/unity_${index}.${ext})
        file(WRITE ${unit}.new "${text}")
        file(COPY_FILE ${unit}.new ${unit} ONLY_IF_DIFFERENT)
        file(REMOVE ${unit}.new)
        list(APPEND units ${unit})
        if(NOT g MATCHES "^(c|cxx)$")
          list(APPEND grouped_units ${unit})
        endif()
        list(GET chunk 0 first)
        list(APPEND firsts ${first})
        list(APPEND included ${chunk})
        math(EXPR index "${index} + 1")
      endif()
    endwhile()
    set(index_${lang} ${index})
  endforeach()
  # Units of an earlier configure that this one no longer writes go.
  file(GLOB stale ${dir}/unity_*)
  foreach(f ${stale})
    if(NOT f IN_LIST units)
      file(REMOVE ${f})
    endif()
  endforeach()
  if(NOT units)
    return()
  endif()
  # The units are marked generated: the build check of the include boundaries reads a
  # target's own sources, which the units are not.
  set_source_files_properties(${units} TARGET_DIRECTORY ${target} PROPERTIES GENERATED ON)
  set_source_files_properties(${included} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  # The order of the objects is the order of static construction and, in a test program, of
  # the tests. A library's unit takes the place of its first source; a test program's units
  # come first, the last unit first, then the units of a group and the files on their own
  # (the order of the unity builds these replace, which the tests' order follows).
  set(ordered "")
  if(order STREQUAL "TESTS")
    set(ordered ${units})
    if(grouped_units)
      list(REMOVE_ITEM ordered ${grouped_units})
    endif()
    list(REVERSE ordered)
    list(APPEND ordered ${grouped_units} ${sources})
  else()
    foreach(s ${sources})
      set(full ${s})
      if(NOT s MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH full BASE_DIRECTORY ${sdir} NORMALIZE)
      endif()
      list(FIND firsts "${full}" at)
      if(at GREATER -1)
        list(GET units ${at} unit)
        list(APPEND ordered ${unit})
      endif()
      list(APPEND ordered ${s})
    endforeach()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
endfunction()

# The libraries that compile with a precompiled image of <windows.h>: those of many compiles
# (an image costs about as much as ten of them; the three named save 10 to 25 % of their CPU time).
set(VR_PCH_LIBRARIES coresvc kelrun layoutrt CACHE STRING "Libraries compiled with a precompiled <windows.h>")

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
  # A build with the fuzz targets keeps every symbol visible: the targets read through the
  # libraries' own routines, not only through their exports.
  if(NOT target IN_LIST VR_UNMARKED_LIBRARIES AND NOT VR_FUZZ)
    set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                          VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  vr_unity(${target} ${VR_LIBRARY_UNITY_BATCH})
  if(target IN_LIST VR_PCH_LIBRARIES)
    # The image is the library's own (its flags and definitions are); the test programs' is
    # shared. A file that includes the X headers compiles without it.
    target_precompile_headers(${target} PRIVATE <windows.h>)
    vr_test_pch_launcher(${target})
    foreach(source ${A_SOURCES})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
      set(xheaders "")
      if(EXISTS ${path})
        file(STRINGS ${path} xheaders REGEX "#include [<\"]X11/")
      endif()
      if(xheaders)
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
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
  vr_links_library(found winkernel ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether what a target links reaches the library wanted.
function(vr_links_library out wanted)
  set(found OFF)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL wanted)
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

# The measured time of each ctest entry, in seconds (cmake/test-costs.txt, written by
# tools/test-costs.py from a run's cost data): its COST. ctest starts the entries of the highest
# cost first; without it a run that has no cost data of its own (a fresh clone) starts them in the
# order they are declared, and a long entry declared late ends alone on one core.
set(VR_TEST_COSTS ${CMAKE_SOURCE_DIR}/cmake/test-costs.txt)
set(VR_TEST_COST_LINES "")
if(EXISTS ${VR_TEST_COSTS})
  file(STRINGS ${VR_TEST_COSTS} VR_TEST_COST_LINES REGEX "^[^# ]+ [0-9.]+$")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VR_TEST_COSTS})
endif()

# vr_test_cost(<test>): gives the entry <test> its measured time as its COST, when it has one.
function(vr_test_cost test)
  string(REPLACE "." "\\." pattern "${test}")
  set(lines ${VR_TEST_COST_LINES})
  list(FILTER lines INCLUDE REGEX "^${pattern} ")
  if(lines)
    list(GET lines 0 line)
    string(REGEX REPLACE "^[^ ]+ " "" cost "${line}")
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endfunction()

# vr_test(<target> SOURCES ... [LIBS ...] [NO_MAIN] [BY_SUITE])
# BY_SUITE: ctest runs each suite of the program's tests as an entry of its own
# (<target>.<Suite>, see vr_test_by_suite), so that a long program's suites run side by side.
function(vr_test target)
  if(NOT VR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_MAIN;BY_SUITE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  if(A_NO_MAIN)
    target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads ${CMAKE_DL_LIBS})
  else()
    target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                          Threads::Threads ${CMAKE_DL_LIBS})
  endif()
  target_link_options(${target} PRIVATE -Wl,-z,now)
  # The whole-file and folder helpers and the child processes every test may use
  # (testsupport/hostfiles.h, testsupport/child.h).
  target_link_libraries(${target} PRIVATE vrhostfiles vrchild)
  # A test program of the engine's users asks it for the least password-hashing work.
  vr_links_library(engine zqeldr ${A_LIBS})
  if(engine)
    target_link_libraries(${target} PRIVATE vrleastwork)
  endif()
  vr_test_precompiled_headers(${target} ${A_LIBS})
  # Test files compile sixteen to a unit: each file's fixed cost (the test framework, the
  # sanitizers' instrumentation of its headers, the precompiled image) is paid once per unit,
  # and a 2-core machine still has several units of the largest targets to build at once.
  # Helpers of a test file live in a namespace of that file's own, so that two files of one
  # unit never clash.
  vr_unity(${target} 16 TESTS)
  # The files that include the X headers compile in units of their own: the headers' macros
  # (None, Bool, Status, True) would reach the other files after one in a batch.
  foreach(source ${A_SOURCES})
    file(STRINGS ${source} xheaders REGEX "#include [<\"](X11/|testsupport/xvfb\\.h)")
    if(xheaders)
      set_source_files_properties(${source} PROPERTIES VR_UNITY_GROUP x11)
    endif()
  endforeach()
  if(A_BY_SUITE)
    vr_test_by_suite(${target})
    return()
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED testhome
    ENVIRONMENT "VANDREL_HOME=${CMAKE_BINARY_DIR}/testhome/${target};VANDREL_HEADLESS=1;VR_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=${VR_TEST_ASAN_OPTIONS};LSAN_OPTIONS=${VR_TEST_LSAN_OPTIONS}"
    TIMEOUT 600)
  vr_test_cost(${target})
endfunction()

# One ctest entry per suite of a test program: <target>.<Suite> runs --gtest_filter=<Suite>.*
# with a home folder of its own (testhome/<target>/<Suite>), so that suites run side by side do
# not share one. The suites are what the program lists after each link (cmake/VrTestSuites.cmake
# writes them to <target>_suites.txt); a new file of tests, or a new suite in one, needs nothing
# more. Before the program is first built the whole program is the one entry. Each entry's COST
# is its line of cmake/test-costs.txt, read when ctest reads the entries.
function(vr_test_by_suite target)
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${suites} -P ${CMAKE_SOURCE_DIR}/cmake/VrTestSuites.cmake
    VERBATIM)
  set(env "VANDREL_HEADLESS=1;VR_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=${VR_TEST_ASAN_OPTIONS};LSAN_OPTIONS=${VR_TEST_LSAN_OPTIONS}")
  set(home ${CMAKE_BINARY_DIR}/testhome/${target})
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  file(GENERATE OUTPUT ${include} CONTENT "# ctest's entries of ${target}, one a suite.
set(suites)
if(EXISTS \"${suites}\")
  file(STRINGS \"${suites}\" suites)
endif()
set(costs)
if(EXISTS \"${VR_TEST_COSTS}\")
  file(STRINGS \"${VR_TEST_COSTS}\" costs REGEX \"^${target}[. ]\")
endif()
foreach(line IN LISTS costs)
  if(line MATCHES \"^([^ ]+) ([0-9.]+)$\")
    set(\"cost_\${CMAKE_MATCH_1}\" \${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT EXISTS \"$<TARGET_FILE:${target}>\")
  # The build failed before the program: an entry that fails says so, in place of its suites.
  add_test(${target}.not_built \"${CMAKE_COMMAND}\" -E echo \"${target} was not built: the build failed\")
  set_tests_properties(${target}.not_built PROPERTIES FAIL_REGULAR_EXPRESSION \"was not built\")
elseif(NOT suites)
  add_test(${target} \"$<TARGET_FILE:${target}>\")
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED testhome TIMEOUT 1500
    ENVIRONMENT \"VANDREL_HOME=${home};${env}\")
  if(DEFINED \"cost_${target}\")
    set_tests_properties(${target} PROPERTIES COST \${cost_${target}})
  endif()
endif()
foreach(suite IN LISTS suites)
  add_test(${target}.\${suite} \"$<TARGET_FILE:${target}>\" --gtest_filter=\${suite}.*)
  set_tests_properties(${target}.\${suite} PROPERTIES FIXTURES_REQUIRED testhome TIMEOUT 600
    WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
    ENVIRONMENT \"VANDREL_HOME=${home}/\${suite};${env}\")
  if(DEFINED \"cost_${target}.\${suite}\")
    set_tests_properties(${target}.\${suite} PROPERTIES COST \${cost_${target}.\${suite}})
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# Sanitizer options of every test run: the leak checker is on, everything else keeps the
# sanitizers' defaults.
set(VR_TEST_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0")
# Leaks inside outside libraries that cannot be freed are listed in cmake/lsan.supp.
set(VR_TEST_LSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")

find_package(Threads REQUIRED)
