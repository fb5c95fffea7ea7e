# The desktop program: start to first paint, the program run headless again and again.
vr_program(deskstart_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/deskstart_bench.cpp LIBS)
if(TARGET deskrun)
  add_dependencies(deskstart_bench deskrun deskrun_selftest)
endif()

# The desktop program's close: from the window manager's close to the program's end, on Xvfb.
find_package(X11)
if(X11_FOUND)
  vr_program(deskclose_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/deskclose_bench.cpp LIBS)
  target_link_libraries(deskclose_bench PRIVATE X11::X11)
  if(TARGET deskrun)
    add_dependencies(deskclose_bench deskrun mkexamples)
  endif()
endif()
