# Readers of kelexec.

# The byte-code checker over the code of modules from outside.
vr_fuzz(kelexec_code SOURCES fuzz_kelexec_code.cpp LIBS kelexec kelrun)

# The compiled-module loader over module files from outside (with the checker it calls).
vr_fuzz(kelmodule SOURCES fuzz_kelmodule.cpp LIBS kelexec kelrun)
# The targets include the executor's own headers ("EXECUTE/interp.h").
foreach(t fuzz_kelexec_code fuzz_kelmodule)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/kelexec ${CMAKE_SOURCE_DIR}/kelexec/include
                             ${CMAKE_BINARY_DIR}/kelexec/generated)
endforeach()
