# Readers of kelexec.

# The executor's sources, compiled into each target so that the interpreter that runs what the
# checker passes is instrumented too.
file(GLOB kelexec_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kelexec/*.cpp
     ${CMAKE_SOURCE_DIR}/kelexec/EXECUTE/*.cpp)

# The byte-code checker over the code of modules from outside, and the interpreter over what it
# passes.
vr_fuzz(kelexec_code
  SOURCES fuzz_kelexec_code.cpp ${kelexec_fuzz_sources}
  LIBS kelrun coresvc mfcsvc winuser winkernel)

# The compiled-module loader over module files from outside (with the checker it calls), and the
# interpreter over the modules that bind.
vr_fuzz(kelmodule
  SOURCES fuzz_kelmodule.cpp ${kelexec_fuzz_sources}
  LIBS kelrun coresvc mfcsvc winuser winkernel)
# The sources compiled here include the executor's own headers ("EXECUTE/interp.h").
foreach(t fuzz_kelexec_code fuzz_kelmodule)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/kelexec ${CMAKE_SOURCE_DIR}/kelexec/include
                             ${CMAKE_BINARY_DIR}/kelexec/generated)
endforeach()
