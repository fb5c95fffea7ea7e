# The Project Viewer listing a folder of many documents, against `ls -1 | sort -f` of the same
# folder in the same run. It runs on the test desktop (test support, built with the benchmarks).
vr_program(viewer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cpp
           LIBS miniview coresvc vrtestdesk zqeldr winuser winkernel)
add_dependencies(viewer_bench vrres09)
