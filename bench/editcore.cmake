# The editor engine: loading a large text, replace-all of a word and a pattern search across the
# text, against GNU sed and grep doing the same work, each side in processes of its own,
# alternating.
vr_program(editcore_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/editcore_bench.cpp LIBS editcore)
