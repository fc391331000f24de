# The desktop seam, the settings store, the application folder and the error report.
vm_qtest(platform tst_appinfo LINKS vm_platform)
vm_qtest(platform tst_errortrap LINKS vm_platform)
vm_qtest(platform tst_qtdesktop LINKS vm_platform)
vm_qtest(platform tst_settingsstore LINKS vm_platform)
vm_qtest(platform tst_movieoptions LINKS vm_platform)
