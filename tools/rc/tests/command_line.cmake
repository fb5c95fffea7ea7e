# vrrc as the build runs it: a bad source gives file:line, a non-zero exit and no output
# file (an older one is removed); a good source gives the block and its dependency list.
#   cmake -DVRRC=<command> -DWORK=<folder> -P command_line.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/ids.h "#define IDS_OK 1\n")
file(WRITE ${WORK}/bad.rc "#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_OK \"ok\"\n  2 oops\nEND\n")
file(WRITE ${WORK}/good.rc "#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_OK \"ok\"\nEND\n")
file(WRITE ${WORK}/out.res "an older block")

execute_process(COMMAND ${VRRC} -o ${WORK}/out.res ${WORK}/bad.rc
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "a bad source compiled")
endif()
if(NOT errors MATCHES "bad.rc:5: error: expected a string after the string id")
  message(FATAL_ERROR "unexpected message: ${errors}")
endif()
if(EXISTS ${WORK}/out.res OR EXISTS ${WORK}/out.res.tmp)
  message(FATAL_ERROR "a failed compile left an output file")
endif()

execute_process(COMMAND ${VRRC} --depfile ${WORK}/out.d -o ${WORK}/out.res ${WORK}/good.rc
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a good source failed: ${errors}")
endif()
file(READ ${WORK}/out.res head LIMIT 4)
if(NOT head STREQUAL "VRES")
  message(FATAL_ERROR "the output is not a resource block")
endif()
file(READ ${WORK}/out.d deps)
if(NOT deps MATCHES "out.res:" OR NOT deps MATCHES "good.rc" OR NOT deps MATCHES "ids.h")
  message(FATAL_ERROR "incomplete dependency list: ${deps}")
endif()
