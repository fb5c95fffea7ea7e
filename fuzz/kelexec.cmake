# Readers of kelexec.

# The byte-code checker over the code of modules from outside.
vr_fuzz(kelexec_code
  SOURCES fuzz_kelexec_code.cpp
          ${CMAKE_SOURCE_DIR}/kelexec/EXECUTE/verify.cpp
          ${CMAKE_SOURCE_DIR}/kelexec/EXECUTE/opcodes.cpp
  LIBS kelexec kelrun)

# The compiled-module loader over module files from outside (with the checker it calls).
vr_fuzz(kelmodule
  SOURCES fuzz_kelmodule.cpp
          ${CMAKE_SOURCE_DIR}/kelexec/module.cpp
          ${CMAKE_SOURCE_DIR}/kelexec/EXECUTE/verify.cpp
          ${CMAKE_SOURCE_DIR}/kelexec/EXECUTE/opcodes.cpp
  LIBS kelexec kelrun)
# The sources compiled here include the executor's own headers ("EXECUTE/interp.h").
foreach(t fuzz_kelexec_code fuzz_kelmodule)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/kelexec)
endforeach()
