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
