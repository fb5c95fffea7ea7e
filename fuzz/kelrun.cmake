# Readers of the script values: pictures from outside.

# The bitmap records of the Graphic value and the drawing layer's reader of packed DIBs, compiled
# into each target so that they are instrumented.
set(kelrun_fuzz_picture_sources ${CMAKE_SOURCE_DIR}/kelrun/RTL/bitmaprec.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32/gdi/packeddib.cpp)

# A graphic and a binary field's stored bytes as the database objects take them.
vr_fuzz(graphic_field
  SOURCES fuzz_graphic_field.cpp ${kelrun_fuzz_picture_sources}
  LIBS kelrun coresvc wingdi winuser winkernel)

# The Graphic value's BMP files.
vr_fuzz(graphic_bmp
  SOURCES fuzz_graphic_bmp.cpp ${kelrun_fuzz_picture_sources}
  LIBS kelrun coresvc wingdi winuser winkernel)
