# The forms engine's data layer: a running form's DataNextRecord through orders with a
# one-to-many detail, against raw SQLite statements doing the same walk on the same files (the
# co-editing library is loaded at run time).
find_package(SQLite3 REQUIRED)
vr_program(formdata_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/formdata_bench.cpp
           LIBS layoutrt objsvc coresvc zqeldr winkernel winuser SQLite::SQLite3)
add_dependencies(formdata_bench vrres09 vncoed32)
