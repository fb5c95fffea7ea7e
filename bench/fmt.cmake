# Value formats: compiling specification strings and formatting values of every type.
vr_program(fmt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmt_bench.cpp LIBS coresvc winkernel)
