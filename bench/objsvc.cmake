# The design-object runtime: event dispatch to a built-in handler and property reads by id,
# beside Lua 5.4 doing as many method calls and field reads on a table.
vr_program(objsvc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/objsvc_bench.cpp LIBS objsvc coresvc winkernel winuser)
target_compile_definitions(objsvc_bench PRIVATE OBJ_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
add_dependencies(objsvc_bench vrres09)
# The runtime loads the forms engine beside it at its start.
add_dependencies(objsvc_bench layoutrt)
