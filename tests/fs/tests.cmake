# Path helpers, the folder dialog and the directory walker.
vm_qtest(fs tst_folderbrowser LINKS vm_fs)
vm_qtest(fs tst_paths LINKS vm_fs)
vm_qtest(fs tst_walker LINKS vm_fs)
