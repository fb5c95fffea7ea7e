# Value formats: compiling specification strings, formatting and parsing values of every
# type, and matching input masks.
vr_program(fmt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmt_bench.cpp LIBS coresvc winkernel zqeldr)
