# Unit tests of jpeg2swf's internals (tst_unit*.cpp) link its core library.
file(GLOB jpeg2swf_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_unit*.cpp)
foreach(t ${jpeg2swf_unit_tests})
  get_filename_component(name ${t} NAME_WE)
  target_link_libraries(jpeg2swf_${name} PRIVATE jpeg2swf_core)
endforeach()
