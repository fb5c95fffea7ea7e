# The database engine: a cursor against raw SQLite statements on the same table file.
find_package(SQLite3 REQUIRED)
vr_program(zqe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zqe_bench.cpp LIBS zqeldr winkernel SQLite::SQLite3)
