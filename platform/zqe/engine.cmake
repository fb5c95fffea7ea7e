# The database engine: its operations over SQLite, reached through the loader zqeldr by ordinal.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
file(GLOB zqe_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
list(FILTER zqe_sources EXCLUDE REGEX "/coed[^/]*\\.cpp$")
vr_library(zqeldr SOURCES ${zqe_sources} LIBS winkernel)
target_include_directories(zqeldr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(zqeldr PRIVATE SQLite::SQLite3 PkgConfig::SODIUM)
# The engine's own calls between its files bind inside the library (nothing interposes
# them), so they are direct calls that the compiler may also inline.
target_compile_options(zqeldr PRIVATE -fno-semantic-interposition)
target_link_options(zqeldr PRIVATE -Wl,-Bsymbolic-functions)

# The co-editing library over the engine's locks.
file(GLOB coed_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/coed*.cpp)
vr_library(vncoed32 SOURCES ${coed_sources} LIBS zqeldr)

file(GLOB zqe_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
vr_test(zqe_tests SOURCES ${zqe_test_sources} LIBS zqeldr vncoed32 winkernel SQLite::SQLite3 PkgConfig::SODIUM)
