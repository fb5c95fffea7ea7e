# The print server: 1,000 empty PRINT jobs from four clients until all are completed, against as
# many request and answer round trips over a Unix-domain socket.
vr_program(printhost_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printhost_bench.cpp LIBS printhost winuser winkernel)
# A 100-page queue-code job of text, boxes and a bitmap run to the PDF File printer and published
# as PDF, beside cairo drawing the same pages into a PDF surface; and asking for PostScript on a
# PostScript printer, beside cairo's PostScript surface.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND)
  vr_program(printhost_job_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printhost_job_bench.cpp
             LIBS printhost phqcwriter winwinspool winuser winkernel PkgConfig::CAIRO)
endif()
