# Drawing: fills and blits on a 1024x768 32-bit surface, and short text runs.
vr_program(gdi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_bench.cpp LIBS wingdi winkernel)
