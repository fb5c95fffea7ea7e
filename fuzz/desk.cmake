# Readers of the desktop program's libraries.

# The feature table file of the feature log, read into a queue that then records, writes and
# reads back a feature block under the groups the table made.
vr_fuzz(featlog_table SOURCES fuzz_featlog_table.cpp LIBS featlog coresvc winkernel)

# The feature block read back into the objects of a document being loaded.
vr_fuzz(featlog_block SOURCES fuzz_featlog_block.cpp LIBS featlog coresvc winkernel)

# The desktop settings files of the working directory and of the Windows folder: sections, key
# lines, placement lines, saved-window lines and catalogue lines.
vr_fuzz(desk_settings
  SOURCES fuzz_desk_settings.cpp
          ${CMAKE_SOURCE_DIR}/deskrun/deskstate.cpp
          ${CMAKE_SOURCE_DIR}/deskrun/settings.cpp
          ${CMAKE_SOURCE_DIR}/deskrun/project.cpp
  LIBS coresvc winregistry winuser winkernel)
target_include_directories(fuzz_desk_settings PRIVATE ${CMAKE_SOURCE_DIR}/deskrun/include)
foreach(t fuzz_featlog_table fuzz_featlog_block)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/featlog/include)
endforeach()

# The editor engine: command streams, search patterns and replacements, loaded and inserted text.
vr_fuzz(editcore_commands SOURCES fuzz_editcore_commands.cpp LIBS editcore)
