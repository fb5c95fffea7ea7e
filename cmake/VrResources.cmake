# Resource libraries: resource sources compiled by the resource compiler vrrc (tools/rc) into one
# resource block, which is the library's only content (no code).
set(VR_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

# vr_resource_library(<target> <file name without .DLL> <source.rc>); usable from any folder
# read after tools/.
function(vr_resource_library target file source)
  get_property(vrrc_command GLOBAL PROPERTY VR_VRRC_COMMAND)
  get_filename_component(source_dir ${source} DIRECTORY)
  set(block ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  add_custom_command(
    OUTPUT ${block}
    COMMAND ${vrrc_command} -I ${source_dir} -I ${VR_RESOURCES_DIR} --depfile ${block}.d -o ${block} ${source}
    DEPENDS vrrc ${source}
    DEPFILE ${block}.d
    COMMENT "Compiling the resources of ${file}.DLL"
    VERBATIM)
  add_custom_target(${target}_block DEPENDS ${block})
  # The object takes the block in with .incbin (resdata.S, one copy per library): it
  # depends on the block, and no compiler cache may answer for it.
  set(data ${CMAKE_CURRENT_BINARY_DIR}/${target}_data.S)
  configure_file(${VR_RESOURCES_DIR}/resdata.S ${data} COPYONLY)
  add_library(${target} SHARED ${data})
  add_dependencies(${target} ${target}_block)
  set_source_files_properties(${data} PROPERTIES OBJECT_DEPENDS ${block})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file} PREFIX "" SUFFIX ".DLL" LINKER_LANGUAGE C
    ASM_COMPILER_LAUNCHER "" C_COMPILER_LAUNCHER "")
  target_compile_definitions(${target} PRIVATE "VR_RESOURCE_FILE=\"${block}\"")
  target_link_options(${target} PRIVATE -nostdlib)
endfunction()
