# The counted loop of the executor's benchmark, compiled from Kelscript source, run beside the
# same loop in Lua 5.4 and CPython.
vr_program(kelcomp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelcomp_bench.cpp LIBS kelcomp kelexec kelrun coresvc winkernel)
target_compile_definitions(kelcomp_bench PRIVATE KX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
