# The forms engine: writing and reading a form of 2 000 objects, beside a plain walk of the same
# file's records through the record stream.
vr_program(layoutrt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/layoutrt_bench.cpp
           LIBS layoutrt objsvc coresvc winkernel winuser)
add_dependencies(layoutrt_bench vrres09)
