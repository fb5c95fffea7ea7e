# Readers of the maker's libraries.

# The user-interface library's layout files (toolbars and status bar), read back into a
# frame's bars and stored again. The library's sources are built into the target with
# fixed text metrics, so that the platform's font library is never started.
file(GLOB vr_fuzz_tlvui_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/maker/tlvui90/tlvui_*.cpp)
vr_fuzz(tlvui_layout
  SOURCES fuzz_tlvui_layout.cpp ${vr_fuzz_tlvui_sources}
  LIBS tlvctl90 vrmfc wincomctl winuser wingdi winkernel)
target_include_directories(fuzz_tlvui_layout PRIVATE ${CMAKE_SOURCE_DIR}/platform/maker/tlvui90/include)
target_compile_definitions(fuzz_tlvui_layout PRIVATE TLVUI_FIXED_METRICS)

# The string-list library's files.
vr_fuzz(stringlist SOURCES fuzz_stringlist.cpp LIBS txtlist winkernel)

# The conversion filters' readers: Excel record streams (plain and compound files) and
# notebook records, a cell range of each turned into delimited text.
vr_fuzz(sklk_cells SOURCES fuzz_sklk_cells.cpp LIBS sklk110 winkernel)
