# Record containers: a running form's 20-row table frame scrolled row by row through 100 000
# orders (the rows painted in a window), against raw SQLite stepping the same rows.
find_package(SQLite3 REQUIRED)
vr_program(tableframe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tableframe_bench.cpp
           LIBS layoutrt objsvc coresvc zqeldr winkernel winuser wingdi SQLite::SQLite3)
add_dependencies(tableframe_bench vrres09 vncoed32)
