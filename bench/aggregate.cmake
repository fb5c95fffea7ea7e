# Column statistics: cSum, cAverage and cMax of a Kelscript Table over a million records,
# beside SELECT sum(), avg(), max() in SQLite on the same table file.
vr_program(aggregate_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/aggregate_bench.cpp
           LIBS kelcomp kelexec kelrun coresvc vrtestdesk zqeldr winuser winkernel SQLite::SQLite3)
