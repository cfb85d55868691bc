# Tests of the tools as real processes (Qt Test): every tools test is its own program; the
# paths of the built programs reach them as definitions.
file(GLOB process_tests CONFIGURE_DEPENDS Player_test.cpp Publish_test.cpp)
# A test that needs a program which is not built here is left out.
set(Publish_test_needs lumio-publish)
foreach(source IN LISTS process_tests)
  get_filename_component(name "${source}" NAME_WE)
  if(DEFINED ${name}_needs AND NOT TARGET ${${name}_needs})
    continue()
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE common platform test_support Qt6::Test Qt6::Core
                                        lumio_warnings)
  foreach(program Player Loading vidora lumio-publish)
    if(TARGET ${program})
      string(TOUPPER "${program}" upper)
      string(REPLACE "-" "_" upper "${upper}")
      target_compile_definitions(${name} PRIVATE "LUMIO_${upper}_EXE=\"$<TARGET_FILE:${program}>\"")
      add_dependencies(${name} ${program})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "process" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
endforeach()
