# The designer's property sheet: selection changes shown by a modeless sheet of 12 pages, beside
# making and destroying the same 12 page dialogs from their template.
vr_program(propsheet_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/propsheet_bench.cpp
           LIBS layoutrt objsvc coresvc winkernel winuser wincomctl)
add_dependencies(propsheet_bench vrres09)
