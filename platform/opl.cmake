# The FM card and our YM3812 emulator.
set(opl_sources
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_registers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_operators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_timers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fm_card.cpp
)
target_sources(pc_platform PRIVATE ${opl_sources})
# The chip renders every sample of the audio: optimise it fully in every build type (the
# sample loop runs about twice as fast at -O3 as at -O2).
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/opl3812_envelope.cpp
    ${CMAKE_CURRENT_LIST_DIR}/opl3812_operators.cpp
    TARGET_DIRECTORY pc_platform
    PROPERTIES COMPILE_OPTIONS "-O3")
endif()
