# End-to-end checks of the installed programs, as shell scripts run by ctest.
# Exit code 77 means skipped: a tool or a shipped piece they need is not there.
set(VM_E2E ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME e2e.install COMMAND bash ${VM_E2E}/install-check.sh ${CMAKE_BINARY_DIR}
                                  ${PROJECT_SOURCE_DIR})
add_test(NAME e2e.package COMMAND bash ${VM_E2E}/package-check.sh ${CMAKE_BINARY_DIR})
add_test(NAME e2e.first_run COMMAND bash ${VM_E2E}/first-run-check.sh ${CMAKE_BINARY_DIR})
# The manual pages against the programs' --help, and the software-centre entry.
add_test(NAME e2e.manpages COMMAND bash ${VM_E2E}/manpage-check.sh ${CMAKE_BINARY_DIR}
                                   ${PROJECT_SOURCE_DIR})
add_test(NAME e2e.metainfo COMMAND bash ${VM_E2E}/metainfo-check.sh ${PROJECT_SOURCE_DIR}
                                   ${PROJECT_VERSION})
set_tests_properties(e2e.install e2e.manpages e2e.metainfo PROPERTIES TIMEOUT 120
                     SKIP_RETURN_CODE 77)
# lintian alone takes half a minute on a busy machine.
set_tests_properties(e2e.package PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
set_tests_properties(e2e.first_run PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
# The result box's buttons on a private X server, with and without a file manager on a session
# bus of the check's own; the file manager is a stand-in that prints what it is asked.
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(fake_file_manager ${VM_E2E}/fake_file_manager.cpp)
target_link_libraries(fake_file_manager PRIVATE Qt6::DBus)
set_target_properties(fake_file_manager PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME e2e.result_box COMMAND bash ${VM_E2E}/result-box-check.sh ${CMAKE_BINARY_DIR}
                                     $<TARGET_FILE:fake_file_manager>)
set_tests_properties(e2e.result_box PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
# The movie player on a private X server.
add_test(NAME e2e.player COMMAND bash ${VM_E2E}/player-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.player PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
# "Movie Options" on a private X server: the dialog by keyboard and mouse, and the movie made.
add_test(NAME e2e.movie_options COMMAND bash ${VM_E2E}/movie-options-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.movie_options PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
