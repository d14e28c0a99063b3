# Draws the atlas again and compares it with the one kept for the browser.
execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE result COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${KEPT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${KEPT} is not what the font draws now: copy ${OUT} over it")
endif()
