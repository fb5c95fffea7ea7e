# A report of one order whose table frame of five columns shows its 100 000 lines, composed to
# its last page and written as RTF, beside SQLite reading the same rows with a plain writer
# putting them into an RTF table.
find_package(SQLite3 REQUIRED)
vr_program(tableframereport_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tableframereport_bench.cpp
           LIBS layoutrt objsvc coresvc vrtestdesk zqeldr winkernel winuser SQLite::SQLite3)
add_dependencies(tableframereport_bench vrres09 vncoed32)
