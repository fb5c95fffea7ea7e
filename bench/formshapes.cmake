# The forms engine's simple objects: a form of 1 000 boxes, 1 000 ellipses, 1 000 lines and 120 texts
# painted through their draw operations, beside the same shapes drawn with the platform's calls and by
# cairo.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
vr_program(formshapes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/formshapes_bench.cpp
           LIBS layoutrt objsvc coresvc winkernel winuser wingdi PkgConfig::CAIRO)
add_dependencies(formshapes_bench vrres09)
