# Runs the program with one option and compares what it prints on standard
# output, line ends aside, with a file: the answer every build of the game
# must give alike (the Linux program, the Windows one under Wine; the page
# compares its own with the same file).
#
# cmake -DCOMMAND=<program and its emulator, separated by |> -DOPTION=<option>
#       -DFILE=<its argument> -DEXPECTED=<file> -DSTATUS=<exit status> -P ProgramAnswer.cmake
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} ${OPTION} ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE status)
string(REPLACE "\r" "" out "${out}")
file(READ "${EXPECTED}" want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "${OPTION} ${FILE} printed\n${out}\ninstead of\n${want}")
endif()
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "${OPTION} ${FILE} ended with status ${status}, not ${STATUS}")
endif()
message(STATUS "${OPTION} ${FILE}:\n${out}")
