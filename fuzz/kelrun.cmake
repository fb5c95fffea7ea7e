# Readers of the script values: pictures from outside (the bitmap records of the Graphic value
# and the drawing layer's reader of packed DIBs, instrumented with the libraries that hold them).

# A graphic and a binary field's stored bytes as the database objects take them.
vr_fuzz(graphic_field SOURCES fuzz_graphic_field.cpp LIBS kelrun coresvc wingdi winuser winkernel)

# The Graphic value's BMP files.
vr_fuzz(graphic_bmp SOURCES fuzz_graphic_bmp.cpp LIBS kelrun coresvc wingdi winuser winkernel)

# The bytes of .QBE and .SQL files as the Query and SQL values read them.
vr_fuzz(query_file SOURCES fuzz_query_file.cpp LIBS kelrun coresvc wingdi winuser winkernel)
if(TARGET fuzz_query_file)
  target_include_directories(fuzz_query_file PRIVATE ${CMAKE_SOURCE_DIR}/kelrun)
endif()

# Key scripts as sendKeysFromFile reads them from a file.
vr_fuzz(keyscript SOURCES fuzz_keyscript.cpp LIBS kelrun coresvc wingdi winuser winkernel)
if(TARGET fuzz_keyscript)
  target_include_directories(fuzz_keyscript PRIVATE ${CMAKE_SOURCE_DIR}/kelrun)
endif()

# The script pattern engine: patterns of both styles compiled, matched over a text and through a
# memo's reader, and their replacements built.
vr_fuzz(regexp SOURCES fuzz_regexp.cpp LIBS kelrun coresvc winkernel)
