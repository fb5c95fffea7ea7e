# The print server: 1,000 empty PRINT jobs from four clients until all are completed, against as
# many request and answer round trips over a Unix-domain socket.
vr_program(printhost_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printhost_bench.cpp LIBS printhost winuser winkernel)
