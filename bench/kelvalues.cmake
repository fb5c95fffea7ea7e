# Script values: concatenating, searching and splitting Strings, filling and reading an Array
# and a DynArray of 1 000 000 elements.
vr_program(kelvalues_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelvalues_bench.cpp LIBS kelrun coresvc winkernel)
