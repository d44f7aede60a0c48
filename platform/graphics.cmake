# The graphics library, its fonts (converted at build time) and PNG output.
target_sources(pc_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_fill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/fonts/fonts.cmake)
