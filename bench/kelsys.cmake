# The system services: a text file written and read back line by line through TextStream, beside
# the same loop in CPython. The script runs on the test desktop
# (test support, built with the benchmarks with or without the tests).
vr_program(kelsys_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelsys_bench.cpp
           LIBS kelcomp kelexec kelrun coresvc vrtestdesk zqeldr winuser winkernel)
target_compile_definitions(kelsys_bench PRIVATE KX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
