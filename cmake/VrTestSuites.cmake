# Writes the suites of a GoogleTest program (PROGRAM), one a line, to OUT: what the program
# lists with --gtest_list_tests. Run after each link of a program whose suites ctest runs one by
# one (vr_test_by_suite); the file changes only when the suites do.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result})")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends with a period (a typed suite's with a comment).
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    list(APPEND suites ${CMAKE_MATCH_1})
  endif()
endforeach()
list(JOIN suites "\n" text)
set(text "${text}\n")
if(EXISTS ${OUT})
  file(READ ${OUT} before)
endif()
if(NOT "${before}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
