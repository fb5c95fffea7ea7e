# The design window's rulers: pointer moves shown by both rulers' position indicators (two XNOR
# copies each), beside plain copies of the same rectangles through the same drawing layer.
vr_program(rulers_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/rulers_bench.cpp
           LIBS layoutrt objsvc coresvc winkernel winuser wingdi)
add_dependencies(rulers_bench vrres09)
