# Rich text: typing into formatted texts of 10 KB, 100 KB and 1 MB with the re-layout and the
# line images of a screen, a full layout of 1 MB, and RTF of 1 MB read and written, beside pandoc
# reading and writing the same file.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  vr_program(richtext_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/richtext_bench.cpp
             LIBS richtext coresvc winkernel benchmark::benchmark)
endif()
