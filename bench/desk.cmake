# The desktop program: start to first paint, the program run headless again and again.
vr_program(deskstart_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/deskstart_bench.cpp LIBS)
if(TARGET deskrun)
  add_dependencies(deskstart_bench deskrun deskrun_selftest)
endif()
