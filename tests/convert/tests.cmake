# The conversion run and its texts, the delay's reading, the converter's command line and the
# check of the listed files.
vm_qtest(convert tst_conversionrun LINKS vm_convert)
vm_qtest(convert tst_resulttexts LINKS vm_convert)
vm_qtest(convert tst_delayentry LINKS vm_convert)
vm_qtest(convert tst_convertercommand LINKS vm_convert)
vm_qtest(convert tst_jpegcheck LINKS vm_convert)
vm_qtest(convert tst_toolrunner LINKS vm_convert)
vm_qtest(convert tst_movieestimate LINKS vm_convert)
