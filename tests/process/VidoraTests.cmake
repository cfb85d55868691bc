# vidora in temporary install directories (GoogleTest), with a stand-in that records how it was
# started, in the places of Loading and Player.
if(NOT TARGET vidora)
  return()
endif()
add_executable(standin_recorder "${CMAKE_CURRENT_LIST_DIR}/StandinRecorder.cpp")
target_link_libraries(standin_recorder PRIVATE lumio_warnings)

# vidora carrying the stand-in as its loader image.
lumio_vidora_program(vidora_standin standin_recorder)

# Reading what the stand-in recorded; the GUI tests use it too.
add_library(standin_support STATIC "${CMAKE_CURRENT_LIST_DIR}/StandinCalls.cpp")
target_include_directories(standin_support PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(standin_support PUBLIC test_support common PRIVATE lumio_warnings)
target_compile_definitions(standin_support PUBLIC
  LUMIO_STANDIN_RECORDER="$<TARGET_FILE:standin_recorder>")
add_dependencies(standin_support standin_recorder)

add_library(process_support STATIC "${CMAKE_CURRENT_LIST_DIR}/ProcessSupport.cpp")
target_link_libraries(process_support PUBLIC standin_support platform PRIVATE lumio_warnings)
target_compile_definitions(process_support PUBLIC
  LUMIO_VIDORA_STANDIN="$<TARGET_FILE:vidora_standin>")
add_dependencies(process_support vidora_standin)

add_executable(vidora_process_tests "${CMAKE_CURRENT_LIST_DIR}/VidoraProcessTests.cpp")
target_link_libraries(vidora_process_tests PRIVATE process_support GTest::gtest_main lumio_warnings)
gtest_discover_tests(vidora_process_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS "process" TIMEOUT 300
             ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
