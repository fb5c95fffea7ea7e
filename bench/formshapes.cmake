# The forms engine's simple objects: a form of 1 000 boxes, 1 000 ellipses and 1 000 lines painted
# through their draw operations, beside the same shapes drawn with the platform's calls.
vr_program(formshapes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/formshapes_bench.cpp
           LIBS layoutrt objsvc coresvc winkernel winuser wingdi)
add_dependencies(formshapes_bench vrres09)
