# The main window's tests see the application icon as the program does.
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/app.qrc)
  target_sources(app_tst_mainwindow PRIVATE ${PROJECT_SOURCE_DIR}/resources/app.qrc)
endif()
# The command-line test starts the built program.
add_dependencies(app_tst_commandline velmarrow)
