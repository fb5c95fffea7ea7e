# Readers of the database engine (configuration, table files, description rows, filters).

# The engine is built into each target whole (its sources instrumented), over SQLite.
find_package(SQLite3 REQUIRED)
file(GLOB vr_fuzz_zqe_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/zqe/src/*.cpp)
list(FILTER vr_fuzz_zqe_sources EXCLUDE REGEX "/coed[^/]*\\.cpp$")
foreach(t zqe_config zqe_table zqe_filter)
  vr_fuzz(${t} SOURCES fuzz_${t}.cpp ${vr_fuzz_zqe_sources} LIBS winkernel SQLite::SQLite3)
  target_include_directories(fuzz_${t} PRIVATE ${CMAKE_SOURCE_DIR}/platform/zqe/include
                                               ${CMAKE_SOURCE_DIR}/platform/zqe/src)
endforeach()

# Query-by-example text and the SQL dialect: the reader, writer, compiler and translator.
vr_fuzz(zqe_qbe SOURCES fuzz_zqe_qbe.cpp ${CMAKE_SOURCE_DIR}/platform/zqe/src/qbe_text.cpp
        ${CMAKE_SOURCE_DIR}/platform/zqe/src/qbe_compile.cpp ${CMAKE_SOURCE_DIR}/platform/zqe/src/sqlxlate.cpp
        LIBS winkernel)
target_include_directories(fuzz_zqe_qbe PRIVATE ${CMAKE_SOURCE_DIR}/platform/zqe/include
                                                ${CMAKE_SOURCE_DIR}/platform/zqe/src)
