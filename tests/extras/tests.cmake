# The window-level tests build the main window itself.
target_link_libraries(extras_tst_window PRIVATE vm_app)
