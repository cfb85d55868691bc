# The main window of vidora with fixture pages on 127.0.0.1 and the stand-in recorder in the
# place of Player.
if(NOT TARGET vidora_ui)
  return()
endif()
add_executable(vidora_window_test "${CMAKE_CURRENT_LIST_DIR}/VidoraWindow_test.cpp")
target_link_libraries(vidora_window_test PRIVATE vidora_ui standin_support test_support Qt6::Test
                                                 lumio_warnings)
add_test(NAME vidora_window_test COMMAND vidora_window_test)
set_tests_properties(vidora_window_test PROPERTIES LABELS "gui" TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
