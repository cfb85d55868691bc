# Every target of the project builds warning-free with these flags.
add_library(lumio_warnings INTERFACE)
if(MSVC)
  target_compile_options(lumio_warnings INTERFACE /W4)
else()
  target_compile_options(lumio_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endif()
