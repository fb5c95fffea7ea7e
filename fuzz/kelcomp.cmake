# Readers of kelcomp: the compiler over source text from outside.

# The compiler: source text compiled as one of the request sequences, the module finished and
# its code put through the executor's byte-code checker.
vr_fuzz(kelsource SOURCES fuzz_kelsource.cpp LIBS kelcomp kelexec kelrun coresvc winuser winkernel)

# The compiler over a script library's symbol block: the block written into a library module
# file that a fixed script's Uses block names, the script compiled against it and its code
# checked.
vr_fuzz(kelsymbols SOURCES fuzz_kelsymbols.cpp LIBS kelcomp kelexec kelrun coresvc winuser winkernel)
