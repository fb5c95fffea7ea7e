# Scanning: a page of 200 by 200 mm (the test backend's largest) at 300 dots an inch from the scanner library's test backend through the
# scanner link in memory transfer, against the scanner library's own scanimage over the same page,
# each side in processes of its own, alternating.
vr_program(scan_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp LIBS scanlink wintwain winuser winkernel)
