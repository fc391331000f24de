# The file list and the ways of filling and editing it (the samples among them).
vm_qtest(filelist tst_unreadablepath LINKS vm_filelist)
vm_qtest(filelist tst_dialogadd LINKS vm_filelist)
vm_qtest(filelist tst_filelistmodel LINKS vm_filelist)
vm_qtest(filelist tst_filelistview LINKS vm_filelist)
vm_qtest(filelist tst_folderadd LINKS vm_filelist)
vm_qtest(filelist tst_listextras LINKS vm_filelist)
vm_qtest(filelist tst_samples LINKS vm_filelist)
