# The search page of vidora's main window against the fixture server, with the stand-in recorder
# in the place of Player and torrents made by mktorrent.
if(NOT TARGET vidora_ui)
  return()
endif()
add_executable(vidora_search_test "${CMAKE_CURRENT_LIST_DIR}/VidoraSearch_test.cpp")
target_link_libraries(vidora_search_test PRIVATE vidora_ui standin_support test_support Qt6::Test
                                                 lumio_warnings)
add_test(NAME vidora_search_test COMMAND vidora_search_test)
set_tests_properties(vidora_search_test PROPERTIES LABELS "gui" TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
