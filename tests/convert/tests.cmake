# Closing the main window during a run: the test starts itself as a child with a real
# main window, so it needs the app library.
add_executable(convert_closeduringrun ${CMAKE_CURRENT_SOURCE_DIR}/convert/closeduringrun.cpp)
target_link_libraries(convert_closeduringrun PRIVATE vm_testsupport vm_app)
set_target_properties(convert_closeduringrun PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME convert.closeduringrun COMMAND convert_closeduringrun)
set_tests_properties(convert.closeduringrun PROPERTIES TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=60000")
add_dependencies(convert_closeduringrun jpeg2swf shipped_files)
