# Late-bound property reads of a compiled script on the in-process test automation server,
# against as many built-in method calls on a Point in the same run.
vr_program(oleauto_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/oleauto_bench.cpp
           LIBS vrscripttest vrtestdesk kelcomp kelexec kelrun coresvc winkernel vrautoserver)
