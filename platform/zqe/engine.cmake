# The database engine: its operations over SQLite, reached through the loader zqeldr by ordinal.
find_package(SQLite3 REQUIRED)
file(GLOB zqe_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
vr_library(zqeldr SOURCES ${zqe_sources} LIBS winkernel)
target_include_directories(zqeldr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(zqeldr PRIVATE SQLite::SQLite3)

file(GLOB zqe_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
vr_test(zqe_tests SOURCES ${zqe_test_sources} LIBS zqeldr winkernel SQLite::SQLite3)
