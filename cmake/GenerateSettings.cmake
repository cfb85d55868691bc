# Script mode: enciphers the stored addresses with the cipher tool and writes the settings header.
function(encipher value out_var)
  execute_process(COMMAND "${CIPHER_TOOL}" encrypt --key "${LUMIO_CIPHER_KEY}" "${value}"
                  OUTPUT_VARIABLE cipher RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cipher tool failed on a stored address")
  endif()
  set(${out_var} "${cipher}" PARENT_SCOPE)
endfunction()

encipher("${LUMIO_SITE_URL}" LUMIO_SITE_URL_CIPHER)
encipher("${LUMIO_MIRROR1_URL}" LUMIO_MIRROR1_URL_CIPHER)
encipher("${LUMIO_MIRROR2_URL}" LUMIO_MIRROR2_URL_CIPHER)
encipher("${LUMIO_MANIFEST_PATH}" LUMIO_MANIFEST_PATH_CIPHER)
configure_file("${TEMPLATE}" "${OUT}.tmp" @ONLY)
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
