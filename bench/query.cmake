# Queries: a two-table grouped query run 100 times through a Kelscript Query value, beside the
# same join and grouping written by hand against SQLite over the same table files.
vr_program(query_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_bench.cpp
           LIBS kelcomp kelexec kelrun coresvc vrtestdesk zqeldr winuser winkernel SQLite::SQLite3)
