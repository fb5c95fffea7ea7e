# A report run's data: two group levels with a Sum, an Avg, a Count and a Unique Count over a
# million records, beside SQLite's GROUP BY with COUNT(DISTINCT) over the same table file.
find_package(SQLite3 REQUIRED)
vr_program(reportrun_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/reportrun_bench.cpp
           LIBS layoutrt objsvc coresvc vrtestdesk zqeldr winkernel winuser SQLite::SQLite3)
add_dependencies(reportrun_bench vrres09 vncoed32)
