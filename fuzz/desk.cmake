# Readers of the desktop program's libraries.

# The feature table file of the feature log, read into a queue that then records, writes and
# reads back a feature block under the groups the table made.
vr_fuzz(featlog_table
  SOURCES fuzz_featlog_table.cpp
          ${CMAKE_SOURCE_DIR}/featlog/featqueue.cpp
          ${CMAKE_SOURCE_DIR}/featlog/features.cpp
  LIBS coresvc winkernel)

# The feature block read back into the objects of a document being loaded.
vr_fuzz(featlog_block
  SOURCES fuzz_featlog_block.cpp
          ${CMAKE_SOURCE_DIR}/featlog/featqueue.cpp
          ${CMAKE_SOURCE_DIR}/featlog/features.cpp
  LIBS coresvc winkernel)
