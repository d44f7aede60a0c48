# Build-time font conversion: font_gen turns the Debian font files into C++ tables in
# ${CMAKE_BINARY_DIR}/generated/platform_fonts.cpp, compiled into pc_platform.
find_package(ZLIB REQUIRED)
add_executable(font_gen ${CMAKE_CURRENT_LIST_DIR}/font_gen.cpp)
target_link_libraries(font_gen PRIVATE ZLIB::ZLIB)
set(VOQ_BITMAP_FONT /usr/share/fonts/X11/misc/clR8x8.pcf.gz CACHE FILEPATH "8x8 bitmap font (PCF)")
set(VOQ_HERSHEY_DIR /usr/share/hershey-fonts CACHE PATH "Hershey .jhf fonts")
set(font_inputs ${VOQ_BITMAP_FONT} ${VOQ_HERSHEY_DIR}/rowmant.jhf ${VOQ_HERSHEY_DIR}/rowmans.jhf
    ${VOQ_HERSHEY_DIR}/rowmand.jhf ${VOQ_HERSHEY_DIR}/gothiceng.jhf)
foreach(f ${font_inputs})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Font file ${f} is missing: install the packages in packages.txt")
  endif()
endforeach()
set(font_out ${CMAKE_BINARY_DIR}/generated/platform_fonts.cpp)
add_custom_command(OUTPUT ${font_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND font_gen ${font_out} ${font_inputs}
  DEPENDS font_gen ${font_inputs}
  COMMENT "Converting fonts"
  VERBATIM)
# pc_platform is defined in the top directory, which does not see this directory's custom
# commands: a target here runs the conversion and the source is marked generated there.
add_custom_target(platform_fonts DEPENDS ${font_out})
add_dependencies(pc_platform platform_fonts)
set_source_files_properties(${font_out} DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES GENERATED TRUE)
target_sources(pc_platform PRIVATE ${font_out})
