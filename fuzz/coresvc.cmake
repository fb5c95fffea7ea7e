# Readers of coresvc.

# The tagged-record stream of documents.
vr_fuzz(biostream
  SOURCES fuzz_biostream.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/biostream.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fastmem.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/debugprint.cpp
  LIBS winkernel winuser)
