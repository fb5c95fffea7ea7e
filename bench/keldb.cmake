# The database objects: a scan that sums and updates every record, as a Kelscript script over
# TCursor beside the same loop in CPython's sqlite3 over the same table file. The script runs
# on the test desktop (test support, built with the benchmarks with or without the tests).
vr_program(keldb_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/keldb_bench.cpp
           LIBS kelcomp kelexec kelrun coresvc vrtestdesk zqeldr winuser winkernel)
target_compile_definitions(keldb_bench PRIVATE KX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
