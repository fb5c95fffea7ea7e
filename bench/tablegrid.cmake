# The table view: opening a view over a large table and paging down through it, against SQLite
# reading the same pages by key and cairo drawing them. The view runs on the test desktop (test
# support, built with the benchmarks with or without the tests).
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
vr_program(tablegrid_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tablegrid_bench.cpp
           LIBS tablegrid textobj richtext objsvc coresvc vrtestdesk zqeldr winuser winkernel SQLite::SQLite3
                PkgConfig::CAIRO)
add_dependencies(tablegrid_bench vrres09 vncoed32)  # the view loads the co-editing library by name
