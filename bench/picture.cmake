# Pictures: JPEG, TIFF and GIF files read into picture records against their libraries
# decoding alone, and PCX files against Pillow (picture_pcx.py), each side in processes of its
# own, alternating.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
vr_program(picture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp
           LIBS coresvc winkernel JPEG::JPEG GIF::GIF PkgConfig::VR_TIFF)
target_compile_definitions(picture_bench PRIVATE PICTURE_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
