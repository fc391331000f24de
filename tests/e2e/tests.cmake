# End-to-end checks of the installed programs, as shell scripts run by ctest.
# Exit code 77 means skipped: a tool or a shipped piece they need is not there.
set(VM_E2E ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME e2e.install COMMAND bash ${VM_E2E}/install-check.sh ${CMAKE_BINARY_DIR}
                                  ${PROJECT_SOURCE_DIR})
add_test(NAME e2e.package COMMAND bash ${VM_E2E}/package-check.sh ${CMAKE_BINARY_DIR})
add_test(NAME e2e.first_run COMMAND bash ${VM_E2E}/first-run-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.install e2e.package PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
set_tests_properties(e2e.first_run PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
