# End-to-end tests of the converter: pictures are made at test time, every movie is read back
# by the tests' own reader and by ffmpeg/ffprobe.
add_library(vm_moviekit STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/jpeg2swf/fixtures/MovieKit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/jpeg2swf/fixtures/MovieKit.h)
target_include_directories(vm_moviekit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/jpeg2swf/fixtures)
target_link_libraries(vm_moviekit PUBLIC vm_testsupport Qt6::Core Qt6::Gui
  PkgConfig::TURBOJPEG ZLIB::ZLIB)
pkg_check_modules(VM_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(vm_moviekit PRIVATE PkgConfig::VM_LIBJPEG)

vm_qtest(jpeg2swf tst_movie LINKS vm_moviekit)
vm_qtest(jpeg2swf tst_movie_errors LINKS vm_moviekit)
vm_qtest(jpeg2swf tst_movie_inputs LINKS vm_moviekit)
vm_qtest(jpeg2swf tst_movie_music LINKS vm_moviekit)
vm_qtest(jpeg2swf tst_movie_mutations LINKS vm_moviekit)
vm_qtest(jpeg2swf tst_movie_timing LINKS vm_moviekit)

# Unit tests of the converter's internals link its core library.
vm_qtest(jpeg2swf tst_unit_jpeg LINKS jpeg2swf_core)
vm_qtest(jpeg2swf tst_unit_swf LINKS jpeg2swf_core)
vm_qtest(jpeg2swf tst_unit_sound LINKS jpeg2swf_core)
vm_qtest(jpeg2swf tst_unit_timing LINKS jpeg2swf_core)
