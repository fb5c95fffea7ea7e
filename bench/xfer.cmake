# Import and export: 1 000 000 delimited rows through the engine's text driver against the
# sqlite3 shell's .import and CSV output of the same file.
vr_program(xfer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer_bench.cpp LIBS zqeldr winkernel)
