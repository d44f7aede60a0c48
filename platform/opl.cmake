# The FM card and our YM3812 emulator.
target_sources(pc_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_registers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_operators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_timers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl3812_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fm_card.cpp
)
