# Charts: a line chart of 100 000 points and a 3-D bar chart of 8 000 bars computed, drawn and
# hit-tested, beside cairo stroking the same polylines and filling the same faces on an image
# surface.
find_package(PkgConfig)
find_package(benchmark QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND AND benchmark_FOUND)
  vr_program(graphkit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphkit_bench.cpp
             LIBS graphkit wingdi winkernel benchmark::benchmark PkgConfig::CAIRO)
endif()
