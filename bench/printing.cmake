# Printing: 100 pages of text, boxes and a picture through a printer context and the print path
# to a PDF, beside cairo drawing the same pages into a PDF surface.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND)
  vr_program(printing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printing_bench.cpp
             LIBS winwinspool wingdi winkernel PkgConfig::CAIRO)
endif()
