# lumio_embed_resource(<target> <NAME> <file> [DEPENDS <target>])
# Carries <file> byte for byte inside <target> as the resource <NAME>, found at run time with
# lumio::platform::FindResource. The bytes are pulled in by the assembler (.incbin), so large
# files cost no compile time.
function(lumio_embed_resource target name file)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/resources")
  set(asm "${dir}/${id}.S")
  set(reg "${dir}/${id}.cpp")
  file(MAKE_DIRECTORY "${dir}")
  file(CONFIGURE OUTPUT "${asm}" CONTENT "\
    .section .rodata\n\
    .balign 16\n\
    .global lumio_resource_${id}_begin\n\
lumio_resource_${id}_begin:\n\
    .incbin \"${file}\"\n\
    .global lumio_resource_${id}_end\n\
lumio_resource_${id}_end:\n\
    .section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT "${reg}" CONTENT "\
#include \"ResourceRegistry.h\"\n\
extern \"C\" const unsigned char lumio_resource_${id}_begin[];\n\
extern \"C\" const unsigned char lumio_resource_${id}_end[];\n\
static const lumio::platform::ResourceRegistration kRegistration(\n\
    \"${name}\", lumio_resource_${id}_begin, lumio_resource_${id}_end);\n")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}" "${reg}")
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
