# The display memory of the emulated adapter.
target_sources(pc_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/display.cpp)
