# The machine: time, interrupts, ports, keyboard, console, DOS services, mouse driver, hosts.
target_sources(pc_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timekeeping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_window.cpp)

# The console's 8x14 font, converted from Debian's Terminus package when the build runs.
set(console_font_pcf /usr/share/fonts/X11/misc/ter-u14n_ibm437.pcf.gz)
set(console_font_notice /usr/share/doc/xfonts-terminus-dos/copyright)
set(console_font_header ${CMAKE_BINARY_DIR}/generated/console_font.h)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${console_font_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/console_font_gen.py
          ${console_font_pcf} ${console_font_notice} ${console_font_header}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/console_font_gen.py ${console_font_pcf}
  COMMENT "Converting the console's 8x14 font"
  VERBATIM)
add_custom_target(console_font DEPENDS ${console_font_header})
add_dependencies(pc_platform console_font)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/console.cpp PROPERTIES OBJECT_DEPENDS ${console_font_header})
