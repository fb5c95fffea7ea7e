# Readers of graphkit: the chart stream.
vr_fuzz(chartstream SOURCES fuzz_chartstream.cpp LIBS graphkit winkernel wingdi winuser)
