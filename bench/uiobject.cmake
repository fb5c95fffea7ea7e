# A running form's script reading a bound field's Value through a UIObject value, beside Lua 5.4
# reading a table field as often.
vr_program(uiobject_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiobject_bench.cpp
           LIBS layoutrt objsvc kelexec kelrun coresvc winkernel winuser)
target_compile_definitions(uiobject_bench PRIVATE UIOBJECT_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
add_dependencies(uiobject_bench vrres09 vncoed32)
