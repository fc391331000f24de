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

file(GLOB vm_movie_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/jpeg2swf/tst_movie*.cpp)
foreach(t ${vm_movie_tests})
  get_filename_component(name ${t} NAME_WE)
  target_link_libraries(jpeg2swf_${name} PRIVATE vm_moviekit)
endforeach()
