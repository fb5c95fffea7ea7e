# Spreadsheet import: a 100 000-row, 10-column BIFF8 workbook converted into delimited text and
# read into a table, against Gnumeric's ssconvert turning the same workbook into CSV.
vr_program(xferbook_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/xferbook_bench.cpp LIBS sklk110 zqeldr winkernel)
