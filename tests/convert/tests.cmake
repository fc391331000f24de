# The main window's buttons and closing it during a run (in a child process of its own):
# these need the app library.
add_executable(convert_windowrun ${CMAKE_CURRENT_SOURCE_DIR}/convert/windowrun.cpp)
target_link_libraries(convert_windowrun PRIVATE vm_testsupport vm_app)
set_target_properties(convert_windowrun PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME convert.windowrun COMMAND convert_windowrun)
set_tests_properties(convert.windowrun PROPERTIES TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=60000")
add_dependencies(convert_windowrun jpeg2swf shipped_files)
