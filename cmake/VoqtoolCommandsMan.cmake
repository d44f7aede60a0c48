# Writes the COMMANDS section of voqtool's manual page (a help2man include file) from the
# program itself: the commands "voqtool --help" lists, each with what "voqtool COMMAND --help"
# prints, so that the page says what the program says.
#   cmake -DVOQTOOL=path -DOUT=file -P VoqtoolCommandsMan.cmake
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${VOQTOOL} --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${VOQTOOL} --help failed")
endif()
# The command lines of the usage: "  NAME   ARGS: what it does".
string(REGEX MATCHALL "\n  [a-z][a-z0-9]*  " lines "${usage}")
set(page "[COMMANDS]\n")
foreach(line ${lines})
  string(STRIP "${line}" name)
  execute_process(COMMAND ${VOQTOOL} ${name} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${VOQTOOL} ${name} --help failed")
  endif()
  # Roff: a backslash is written \e, and a line may not begin with a control character.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND page ".SS ${name}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUT} "${page}")
