# Readers of kelcomp: the compiler over source text from outside.

# The compiler's sources, compiled into each target so that they are instrumented.
set(kelcomp_fuzz_sources
    ${CMAKE_SOURCE_DIR}/kelcomp/compile.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/scanner.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/parse.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/symtab.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/codegen.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/objexpr.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/stmts.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/propnames.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/calcfield.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/uses.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/symblock.cpp
    ${CMAKE_SOURCE_DIR}/kelcomp/objlookup.cpp
)

# The compiler: source text compiled as one of the request sequences, the module finished and
# its code put through the executor's byte-code checker.
vr_fuzz(kelsource
  SOURCES fuzz_kelsource.cpp ${kelcomp_fuzz_sources}
  LIBS kelexec kelrun coresvc winuser winkernel)

# The compiler over a script library's symbol block: the block written into a library module
# file that a fixed script's Uses block names, the script compiled against it and its code
# checked.
vr_fuzz(kelsymbols
  SOURCES fuzz_kelsymbols.cpp ${kelcomp_fuzz_sources}
  LIBS kelexec kelrun coresvc winuser winkernel)
foreach(t fuzz_kelsource fuzz_kelsymbols)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/kelcomp/include ${CMAKE_BINARY_DIR}/kelcomp/generated)
endforeach()
