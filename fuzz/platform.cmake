# Readers of the platform layer (files, resources, registry, clipboard, profiles).

# Resource blocks of resource libraries: finding, loading and enumerating resources, and
# the string tables. The target exports the block it reads as its own.
vr_fuzz(resources
  SOURCES fuzz_resources.cpp
          ${CMAKE_SOURCE_DIR}/platform/win32/kernel/resources.cpp
          ${CMAKE_SOURCE_DIR}/platform/win32/user/loadstring.cpp
  LIBS winkernel)
set_target_properties(fuzz_resources PROPERTIES ENABLE_EXPORTS ON)

# Dialog and menu templates, read from a resource block and in memory. The window manager
# is built into the target whole, so that one copy of its state serves every call.
file(GLOB vr_fuzz_user_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/user/*.cpp)
vr_fuzz(templates
  SOURCES fuzz_templates.cpp ${vr_fuzz_user_sources}
  LIBS wingdi winkernel)
set_target_properties(fuzz_templates PROPERTIES ENABLE_EXPORTS ON)

# The registry file.
vr_fuzz(registry
  SOURCES fuzz_registry.cpp ${CMAKE_SOURCE_DIR}/platform/win32/registry/regfile.cpp
  LIBS winkernel)
target_include_directories(fuzz_registry PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/registry)

# Profile (INI) files.
vr_fuzz(profile
  SOURCES fuzz_profile.cpp ${CMAKE_SOURCE_DIR}/platform/win32/kernel/profile.cpp
  LIBS winkernel)

# Image files (bitmaps, icons, cursors) and the images of icon and cursor resources, and
# the clipboard file. The window manager is built in whole, as for the templates, with the
# drawing layer's DIB code, so that both are instrumented.
set(vr_fuzz_image_sources ${CMAKE_SOURCE_DIR}/platform/win32/gdi/blit.cpp
                          ${CMAKE_SOURCE_DIR}/platform/win32/gdi/bitmap.cpp)
file(GLOB vr_fuzz_image_user_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/user/*.cpp)
vr_fuzz(image_file
  SOURCES fuzz_image_file.cpp ${vr_fuzz_image_user_sources} ${vr_fuzz_image_sources}
  LIBS wingdi winkernel)
set_target_properties(fuzz_image_file PROPERTIES ENABLE_EXPORTS ON)
vr_fuzz(clipboard
  SOURCES fuzz_clipboard.cpp ${vr_fuzz_image_user_sources} ${vr_fuzz_image_sources}
  LIBS wingdi winkernel)
set_target_properties(fuzz_clipboard PROPERTIES ENABLE_EXPORTS ON)

# Binary archives of the framework (values, texts, collections, objects by class tag), read
# through a memory file. The archive code is built in; the rest of the framework is linked.
vr_fuzz(archive
  SOURCES fuzz_archive.cpp ${CMAKE_SOURCE_DIR}/platform/mfc/src/archive.cpp
  LIBS vrmfc winuser wingdi winole winkernel)
