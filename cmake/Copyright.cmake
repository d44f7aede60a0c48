# Writes the package's copyright file: our own notice, then the notices of the fonts that the
# build converts into the programs, each under the name of the Debian package it came from.
#   cmake -DOUT=file -DHEAD=our-notice "-DNOTICES=file;file" -P Copyright.cmake
file(READ ${HEAD} text)
foreach(notice ${NOTICES})
  get_filename_component(dir ${notice} DIRECTORY)
  get_filename_component(package ${dir} NAME)
  file(READ ${notice} body)
  string(APPEND text "\n---- The font data from the Debian package ${package}: its copyright file ----\n\n${body}")
endforeach()
file(WRITE ${OUT} "${text}")
