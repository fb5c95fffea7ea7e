# Readers of the database engine (configuration, table files, description rows, filters, the
# encrypted files of protected tables).

find_package(SQLite3 REQUIRED)
# Query-by-example text and the SQL dialect (the reader, writer, compiler and translator) are
# among them. The targets reach the engine's own routines (its src folder).
# The dBASE readers (table header and key expressions, memo, MDX and NDX files) too.
foreach(t zqe_config zqe_table zqe_filter zqe_qbe zqe_crypt zqe_text zqe_dbf zqe_dbt zqe_mdx zqe_ndx)
  vr_fuzz(${t} SOURCES fuzz_${t}.cpp LIBS zqeldr winkernel SQLite::SQLite3)
  # The field layouts of the engine's tests (zqe_fields.h).
  target_include_directories(fuzz_${t} PRIVATE ${CMAKE_SOURCE_DIR}/platform/zqe/src
                                                ${CMAKE_SOURCE_DIR}/platform/zqe/tests)
endforeach()

# The server driver's reading of the values of a server's answers.
vr_fuzz(pg_values SOURCES fuzz_pg_values.cpp LIBS zqeldr winkernel SQLite::SQLite3)
target_include_directories(fuzz_pg_values PRIVATE ${CMAKE_SOURCE_DIR}/platform/zqe/src)
