# The floor a converter is measured against (bench/bench_jpeg2swf.sh).
add_executable(jpeg_floor ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_floor.cpp)
target_link_libraries(jpeg_floor PRIVATE PkgConfig::TURBOJPEG)
set_target_properties(jpeg_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
