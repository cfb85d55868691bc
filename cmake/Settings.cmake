# Deployment values. Their defaults point at the demo network on 127.0.0.1 (tools/demo).
# Environment variables of the same names override every value at run time.
set(LUMIO_SITE_HOST "127.0.0.1:18080" CACHE STRING "Host of the product's web site")
set(LUMIO_APP_HOST "127.0.0.1:18080" CACHE STRING "Host of the product's application site")
set(LUMIO_PORTAL_HOST "127.0.0.1:18081" CACHE STRING "Host of the video portal")
set(LUMIO_PLAYPAGE_HOST "127.0.0.1:18082" CACHE STRING "Host of the video portal's play pages")
set(LUMIO_SEARCH_HOST "127.0.0.1:18083" CACHE STRING "Host of the file-sharing search site")
set(LUMIO_SITE_URL "http://127.0.0.1:18080/" CACHE STRING "Site address (plain; the build stores it enciphered)")
set(LUMIO_MIRROR1_URL "http://127.0.0.1:18084/" CACHE STRING "Update mirror 1 (plain; stored enciphered)")
set(LUMIO_MIRROR2_URL "http://127.0.0.1:18085/" CACHE STRING "Update mirror 2 (plain; stored enciphered)")
set(LUMIO_MANIFEST_PATH "update/filelist.dat" CACHE STRING "Manifest path below a mirror (plain; stored enciphered)")
set(LUMIO_CIPHER_KEY "A35C19E7428BD671" CACHE STRING "The 8-byte cipher key as 16 hexadecimal digits")
set(LUMIO_INSTANCE_GUID "{6F1C2B7A-3D4E-4A5B-9C8D-1E2F3A4B5C6D}" CACHE STRING "Single-instance name")
set(LUMIO_ANSI_CODEPAGE "936" CACHE STRING "The ANSI code page of texts (936 = GBK)")

if(NOT LUMIO_CIPHER_KEY MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "LUMIO_CIPHER_KEY must be 16 hexadecimal digits")
endif()
string(LENGTH "${LUMIO_CIPHER_KEY}" _lumio_key_length)
if(NOT _lumio_key_length EQUAL 16)
  message(FATAL_ERROR "LUMIO_CIPHER_KEY must be 16 hexadecimal digits")
endif()

# Generates GeneratedSettings.h for target `common`; the stored addresses are enciphered by the
# build's own cipher tool so that the binaries carry cipher text only.
function(lumio_generate_settings out_header)
  add_custom_command(
    OUTPUT "${out_header}"
    COMMAND "${CMAKE_COMMAND}"
            -DCIPHER_TOOL=$<TARGET_FILE:lumio-cipher>
            -DOUT=${out_header}
            -DTEMPLATE=${PROJECT_SOURCE_DIR}/cmake/GeneratedSettings.h.in
            "-DLUMIO_SITE_HOST=${LUMIO_SITE_HOST}"
            "-DLUMIO_APP_HOST=${LUMIO_APP_HOST}"
            "-DLUMIO_PORTAL_HOST=${LUMIO_PORTAL_HOST}"
            "-DLUMIO_PLAYPAGE_HOST=${LUMIO_PLAYPAGE_HOST}"
            "-DLUMIO_SEARCH_HOST=${LUMIO_SEARCH_HOST}"
            "-DLUMIO_SITE_URL=${LUMIO_SITE_URL}"
            "-DLUMIO_MIRROR1_URL=${LUMIO_MIRROR1_URL}"
            "-DLUMIO_MIRROR2_URL=${LUMIO_MIRROR2_URL}"
            "-DLUMIO_MANIFEST_PATH=${LUMIO_MANIFEST_PATH}"
            "-DLUMIO_CIPHER_KEY=${LUMIO_CIPHER_KEY}"
            "-DLUMIO_INSTANCE_GUID=${LUMIO_INSTANCE_GUID}"
            "-DLUMIO_ANSI_CODEPAGE=${LUMIO_ANSI_CODEPAGE}"
            -P "${PROJECT_SOURCE_DIR}/cmake/GenerateSettings.cmake"
    DEPENDS lumio-cipher "${PROJECT_SOURCE_DIR}/cmake/GeneratedSettings.h.in"
            "${PROJECT_SOURCE_DIR}/cmake/GenerateSettings.cmake"
    COMMENT "Generating the settings header"
    VERBATIM)
endfunction()
