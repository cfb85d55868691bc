# The updater as a real process, copied into a scratch program directory beside a stand-in vidora.
if(TARGET Loading)
  add_executable(Loading_process_test "${CMAKE_CURRENT_LIST_DIR}/Loading_process_test.cpp")
  target_link_libraries(Loading_process_test PRIVATE loading_core test_support GTest::gtest_main
                                                     lumio_warnings)
  target_compile_definitions(Loading_process_test PRIVATE
                             "LUMIO_LOADING_EXE=\"$<TARGET_FILE:Loading>\"")
  add_dependencies(Loading_process_test Loading)
  gtest_discover_tests(Loading_process_test DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "process" TIMEOUT 300
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
endif()
