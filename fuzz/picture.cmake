# Picture files read by extension: the PCX, TIFF (with the preview of EPS files) and GIF
# decoders of the picture services, and the outside reader of BMP and JPEG files, each a target
# of its own over one source.
foreach(reader pcx tiff gif outside)
  set(extensions "\"pcx\"")
  if(reader STREQUAL "tiff")
    set(extensions "\"tif\",\"eps\"")
  elseif(reader STREQUAL "gif")
    set(extensions "\"gif\"")
  elseif(reader STREQUAL "outside")
    set(extensions "\"bmp\",\"jpg\"")
  endif()
  vr_fuzz(picture_${reader} SOURCES fuzz_picture_file.cpp LIBS coresvc winkernel winuser)
  target_compile_definitions(fuzz_picture_${reader} PRIVATE "PICTURE_EXTENSIONS=${extensions}")
endforeach()
# The targets that read BMP files load the outside reader and free it after each read. The
# fuzzer's coverage counters of an instrumented library must stay mapped, so every target over
# the picture services links the reader, which keeps it loaded.
get_property(vr_picture_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(t ${vr_picture_targets})
  get_target_property(libs ${t} LINK_LIBRARIES)
  if(t MATCHES "^fuzz_" AND libs AND "coresvc" IN_LIST libs)
    target_link_libraries(${t} PRIVATE rvdlgfx)
    target_link_options(${t} PRIVATE "LINKER:--no-as-needed")
  endif()
endforeach()
