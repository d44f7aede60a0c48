# Writes the page OUT from the page IN of web/: its line "/* module head start: FILE.wasm */"
# becomes the script of SNIPPET that starts fetching and compiling that module from the page's
# head (the same script in every page).
#   cmake -DIN=... -DOUT=... -DSNIPPET=... -P page_html.cmake
file(READ ${IN} page)
file(READ ${SNIPPET} snippet)
string(REGEX MATCH "[ ]*/\\* module head start: ([^ ]+) \\*/\n" line "${page}")
if(line)
  string(REPLACE "@MODULE@" "${CMAKE_MATCH_1}" snippet "${snippet}")
  string(REPLACE "${line}" "${snippet}" page "${page}")
endif()
file(WRITE ${OUT} "${page}")
