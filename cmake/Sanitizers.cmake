# LUMIO_SANITIZE=address turns on AddressSanitizer with UndefinedBehaviorSanitizer;
# LUMIO_SANITIZE=thread turns on ThreadSanitizer. Applied to every target of the tree.
if(LUMIO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMIO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUMIO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMIO_SANITIZE must be empty, address or thread")
endif()

# The fuzz preset instruments every library for coverage; only the fuzz_* programs link the
# fuzzer's main (fuzz/CMakeLists.txt).
if(LUMIO_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
