# The PC speaker and the audio output (mixer, host device, WAV capture).
target_sources(pc_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/speaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp)
