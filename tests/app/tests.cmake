# The command line, the main window and its layout on the screens people have.
# The command-line test starts the built program.
vm_qtest(app tst_commandline LINKS vm_app)
add_dependencies(app_tst_commandline velmarrow)
# The main window's tests see the application icon as the program does.
vm_qtest(app tst_mainwindow LINKS vm_app SOURCES ${PROJECT_SOURCE_DIR}/resources/app.qrc)
# The pointer effects, the skin, the sample and help buttons as the window shows them.
vm_qtest(app tst_windowextras LINKS vm_app)
vm_qtest(app tst_windowlayout LINKS vm_app)
vm_qtest(app tst_windowlist LINKS vm_app)
# The main window's buttons and closing it during a run (in a child process of its own).
vm_qtest(app windowrun LINKS vm_app TIMEOUT 120 FUNCTION_TIMEOUT 60000)

# The main window on the screens people have: size in pixels and scale (QT_SCALE_FACTOR), each
# an offscreen screen of its own described in a file that the platform plugin reads. The last
# one is too low for the window even without the list's height: there the form scrolls.
vm_qtest(app tst_screenfit LINKS vm_app)
set(VM_SCREENS 1920x1080@1 1920x1080@1.5 1920x1080@2 1366x768@1 1366x768@1.25 1366x768@1.5 1366x768@2
               1280x800@1.25 1024x600@1.5)
foreach(screen ${VM_SCREENS})
  string(REGEX MATCH "^([0-9]+)x([0-9]+)@(.+)$" parsed ${screen})
  set(width ${CMAKE_MATCH_1})
  set(height ${CMAKE_MATCH_2})
  set(scale ${CMAKE_MATCH_3})
  set(config ${CMAKE_CURRENT_BINARY_DIR}/screens/${width}x${height}.json)
  file(WRITE ${config} "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \
\"width\": ${width}, \"height\": ${height}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \
\"dpr\": 1}]}\n")
  add_test(NAME app.screenfit.${screen} COMMAND app_tst_screenfit)
  set_tests_properties(app.screenfit.${screen} PROPERTIES TIMEOUT 120 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${config};QT_SCALE_FACTOR=${scale};QTEST_FUNCTION_TIMEOUT=60000")
endforeach()
# "Movie Options": the dialog, its estimate, and the main window's button.
vm_qtest(app tst_movieoptionsdialog LINKS vm_app)
