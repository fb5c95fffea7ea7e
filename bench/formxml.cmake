# Publishing forms: the XML of a form page of 2 000 boxes written by the forms engine, beside
# libxml2's text writer writing the same elements.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
vr_program(formxml_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/formxml_bench.cpp
           LIBS layoutrt objsvc coresvc winkernel winuser wingdi PkgConfig::LIBXML2)
add_dependencies(formxml_bench vrres09)
