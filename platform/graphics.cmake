# The graphics library.
target_sources(pc_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp)
