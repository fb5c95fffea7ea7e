# Summaries of a running form: a Sum and a Min over a table recalculated in a full pass, against
# raw SQLite's SUM and MIN over the same table file.
find_package(SQLite3 REQUIRED)
vr_program(formsummary_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/formsummary_bench.cpp
           LIBS layoutrt objsvc coresvc zqeldr winkernel winuser SQLite::SQLite3)
add_dependencies(formsummary_bench vrres09 vncoed32)
