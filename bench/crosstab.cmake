# A running form's crosstab of 20 customers by 12 months over 100 000 orders, refreshed from
# its summary query to its drawn grid, against SQLite's GROUP BY and a hand-written pivot of
# the same answer over the same table file.
find_package(SQLite3 REQUIRED)
vr_program(crosstab_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/crosstab_bench.cpp
           LIBS layoutrt objsvc coresvc zqeldr winkernel winuser wingdi SQLite::SQLite3)
add_dependencies(crosstab_bench vrres09 vncoed32)
