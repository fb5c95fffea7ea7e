# The executor's dispatch loop: a counted loop of arithmetic and a string append, run beside
# the same loop in Lua 5.4 and CPython (the peers are started by the benchmark itself).
vr_program(kelexec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelexec_bench.cpp LIBS kelexec kelrun coresvc winkernel)
target_compile_definitions(kelexec_bench PRIVATE KX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
# The byte-code checker over a module at the compiler's code limit.
vr_program(kelexec_check_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelexec_check_bench.cpp LIBS kelexec kelrun coresvc winkernel)
