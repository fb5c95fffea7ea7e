# The database engine: a cursor against raw SQLite statements on the same table file.
find_package(SQLite3 REQUIRED)
vr_program(zqe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_bench.cpp LIBS zqeldr winkernel SQLite::SQLite3)
# Auto-increment numbers of four processes inserting at once.
vr_program(zqe_autoinc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_autoinc_bench.cpp LIBS zqeldr winkernel SQLite::SQLite3)
# A join with grouping through a query-by-example text against hand-written SQLite.
vr_program(zqe_qbe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_qbe_bench.cpp LIBS zqeldr winkernel SQLite::SQLite3)
# Scans and keyed seeks over a dBASE table against a native table of the same records.
vr_program(zqe_dbase_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_dbase_bench.cpp LIBS zqeldr winkernel)
# A server table through the engine's cursor against libpq on the same private server
# (the server's starter is test support, header only).
vr_program(zqe_pgsql_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_pgsql_bench.cpp LIBS zqeldr winkernel vrpgserver)
# Record numbers asked on every move of a walk, against the same walk without them, over a
# native, a dBASE and a server table.
vr_program(zqe_recno_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_recno_bench.cpp LIBS zqeldr winkernel vrpgserver)
