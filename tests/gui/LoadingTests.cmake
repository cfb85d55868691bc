# The loader window in process, against the fixture server; it also leaves a screenshot of the
# splash during a run in the build directory (loading_splash.png).
if(TARGET loading_ui)
  add_executable(LoadingWindow_test "${CMAKE_CURRENT_LIST_DIR}/LoadingWindow_test.cpp")
  target_link_libraries(LoadingWindow_test PRIVATE loading_ui test_support Qt6::Test lumio_warnings)
  loading_embed_pictures(LoadingWindow_test)
  add_test(NAME LoadingWindow_test COMMAND LoadingWindow_test)
  set_tests_properties(LoadingWindow_test PROPERTIES LABELS "gui" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
endif()
