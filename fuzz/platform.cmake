# Readers of the platform layer (files, resources, registry, clipboard, profiles).

# Resource blocks of resource libraries: finding, loading and enumerating resources, and
# the string tables. The target exports the block it reads as its own.
vr_fuzz(resources SOURCES fuzz_resources.cpp LIBS winuser winkernel)
set_target_properties(fuzz_resources PROPERTIES ENABLE_EXPORTS ON)

# Dialog and menu templates, read from a resource block and in memory.
vr_fuzz(templates SOURCES fuzz_templates.cpp LIBS winuser wingdi winkernel)
set_target_properties(fuzz_templates PROPERTIES ENABLE_EXPORTS ON)

# The registry file.
vr_fuzz(registry SOURCES fuzz_registry.cpp LIBS winregistry winkernel)
target_include_directories(fuzz_registry PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/registry)

# Profile (INI) files.
vr_fuzz(profile SOURCES fuzz_profile.cpp LIBS winkernel)

# Image files (bitmaps, icons, cursors) and the images of icon and cursor resources, and
# the clipboard file: the window manager's readers and the drawing layer's DIB code.
vr_fuzz(image_file SOURCES fuzz_image_file.cpp LIBS winuser wingdi winkernel)
set_target_properties(fuzz_image_file PROPERTIES ENABLE_EXPORTS ON)
vr_fuzz(clipboard SOURCES fuzz_clipboard.cpp LIBS winuser wingdi winkernel)
set_target_properties(fuzz_clipboard PROPERTIES ENABLE_EXPORTS ON)

# Binary archives of the framework (values, texts, collections, objects by class tag), read
# through a memory file.
vr_fuzz(archive SOURCES fuzz_archive.cpp LIBS vrmfc winuser wingdi winole winkernel)

# The frames of the conversation wire between programs.
vr_fuzz(dde_wire SOURCES fuzz_dde_wire.cpp LIBS winddeml winuser winkernel)
# The mail library's reader of stored messages.
vr_fuzz(mail_message SOURCES fuzz_mail_message.cpp LIBS winmapi winkernel)
target_include_directories(fuzz_mail_message PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/mapi)

# The frames of the scanner library, made into a page by the scanner link.
vr_fuzz(scanner_frames SOURCES fuzz_scanner_frames.cpp LIBS wintwain winuser winkernel)

# The frame checks of the scanner sources over what a scanner library says, and the page made of
# the bytes read.
vr_fuzz(scan_frame SOURCES fuzz_scan_frame.cpp LIBS wintwain winuser winkernel)
# The memory and file transfers of the scanner sources, over a scanner library whose frames and
# reads the input gives.
vr_fuzz(scan_transfer SOURCES fuzz_scan_transfer.cpp LIBS wintwain winuser winkernel)
# The stand-in scanner library of the tests (header only; the fuzz build has no test support).
target_include_directories(fuzz_scan_transfer PRIVATE ${CMAKE_SOURCE_DIR}/testsupport/scanner/include)
# Compound files of any size through the readers that give them to libgsf: storages, OLE 1
# objects' native data and spreadsheet files.
vr_fuzz(compound_file SOURCES fuzz_compound_file.cpp LIBS winole sklk110 winuser winkernel)
vr_fuzz(metafile SOURCES fuzz_metafile.cpp LIBS wingdi winkernel)
