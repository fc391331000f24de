# Help, the slideshow preview and the files shipped beside the programs.
vm_qtest(extras tst_help LINKS vm_extras)
vm_qtest(extras tst_resources LINKS vm_extras)
vm_qtest(extras tst_slideshowpreview LINKS vm_extras)
vm_qtest(extras tst_swfmovie LINKS vm_extras)
vm_qtest(extras tst_playerwindow LINKS vm_extras)
vm_qtest(extras tst_streamsound LINKS vm_extras)
