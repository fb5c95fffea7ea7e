# Fonts: measuring and breaking 1 MB of text in three fonts through the width cache, against
# FreeType's own advance sum over the same text, each side in processes of its own, alternating.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
vr_program(fonts_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonts_bench.cpp
           LIBS coresvc winkernel Freetype::Freetype Fontconfig::Fontconfig)
