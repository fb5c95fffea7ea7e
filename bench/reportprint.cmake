# A report of 100 000 orders in 100 groups composed and printed to a PDF file, beside SQLite's
# GROUP BY over the same table file with cairo writing the same lines into a PDF surface; and a
# page back in its preview, which composes one page.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND)
  vr_program(reportprint_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/reportprint_bench.cpp
             LIBS layoutrt objsvc coresvc vrtestdesk zqeldr winwinspool wingdi winkernel winuser SQLite::SQLite3
                  PkgConfig::CAIRO)
  add_dependencies(reportprint_bench vrres09 vncoed32)
endif()
