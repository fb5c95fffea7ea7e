# Readers of the database engine (configuration, table files, description rows, filters, the
# encrypted files of protected tables).

# The engine is built into each target whole (its sources instrumented), over SQLite.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VR_FUZZ_SODIUM REQUIRED IMPORTED_TARGET libsodium)
file(GLOB vr_fuzz_zqe_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/zqe/src/*.cpp)
# Compiled once, instrumented, into a static library that each target draws on.
add_library(vr_fuzz_zqe STATIC ${vr_fuzz_zqe_sources})
target_compile_options(vr_fuzz_zqe PRIVATE ${VR_FUZZ_FLAGS})
target_include_directories(vr_fuzz_zqe PUBLIC ${CMAKE_SOURCE_DIR}/platform/zqe/include
                                              ${CMAKE_SOURCE_DIR}/platform/zqe/src)
target_link_libraries(vr_fuzz_zqe PUBLIC winkernel SQLite::SQLite3 PkgConfig::VR_FUZZ_SODIUM)

# Query-by-example text and the SQL dialect (the reader, writer, compiler and translator) are
# among them.
foreach(t zqe_config zqe_table zqe_filter zqe_qbe zqe_crypt)
  vr_fuzz(${t} SOURCES fuzz_${t}.cpp LIBS vr_fuzz_zqe)
  # The field layouts of the engine's tests (zqe_fields.h).
  target_include_directories(fuzz_${t} PRIVATE ${CMAKE_SOURCE_DIR}/platform/zqe/tests)
endforeach()
