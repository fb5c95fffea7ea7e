# The database engine: its operations over SQLite, reached through the loader zqeldr by ordinal.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The server driver reaches PostgreSQL through libpq; no other library sees it.
pkg_check_modules(PQ REQUIRED IMPORTED_TARGET libpq)
file(GLOB zqe_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
# The server driver's sources, the statements' and the cursors' name what they share from
# their private header unqualified: they share unity units only with their own.
file(GLOB zqe_pgsql_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/pgsql*.cpp)
set_source_files_properties(${zqe_pgsql_sources} PROPERTIES VR_UNITY_GROUP pgsql)
file(GLOB zqe_stmt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/stmt*.cpp)
set_source_files_properties(${zqe_stmt_sources} PROPERTIES VR_UNITY_GROUP statements)
file(GLOB zqe_cursor_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/cursor*.cpp)
set_source_files_properties(${zqe_cursor_sources} PROPERTIES VR_UNITY_GROUP cursors)
vr_library(zqeldr SOURCES ${zqe_sources} LIBS winkernel)
target_include_directories(zqeldr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(zqeldr PRIVATE SQLite::SQLite3 PkgConfig::SODIUM PkgConfig::PQ)
# The engine's own calls between its files bind inside the library (nothing interposes
# them), so they are direct calls that the compiler may also inline.
target_compile_options(zqeldr PRIVATE -fno-semantic-interposition)
target_link_options(zqeldr PRIVATE -Wl,-Bsymbolic-functions)

# The co-editing library over the engine's locks, in coed/ (its header, zqe/coed.h, stays
# with the engine's: it also declares the engine's side of co-editing, and the table links
# bind the library by name through it).
file(GLOB coed_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/coed/*.cpp)
vr_library(vncoed32 SOURCES ${coed_sources} LIBS zqeldr)

file(GLOB zqe_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/coed/tests/*.cpp)
# One ctest entry a suite (zqe_tests.<Suite>): the engine's suites run side by side.
vr_test(zqe_tests BY_SUITE SOURCES ${zqe_test_sources} LIBS zqeldr vncoed32 winkernel SQLite::SQLite3 PkgConfig::SODIUM
        vrpgserver)
# The co-editing tests share the engine tests' fixtures.
if(TARGET zqe_tests)
  target_include_directories(zqe_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # The dBASE tests read the index files through the engine's own readers.
  target_include_directories(zqe_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
endif()
