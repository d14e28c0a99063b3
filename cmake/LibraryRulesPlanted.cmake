# The include rules (cmake/LibraryRules.cmake) catch what they are there to
# catch: a small tree with one file in each folder passes, and each include
# planted across a front end's border fails it, naming the file. Run as a
# script with LIBRARY_RULES (the rules' script) and WORK (a scratch folder).
set(folders core stages records game session platform/sdl platform/win32 platform/web
            platform/headless platform/disk)
# file|include planted|whether the rules allow it
set(cases
    "platform/web/Page.cpp|platform/headless/Headless.h|no"
    "platform/web/Page.cpp|platform/disk/ReplayFile.h|no"
    "platform/web/Page.cpp|platform/sdl/Keys.h|no"
    "platform/headless/Headless.cpp|platform/disk/ReplayFile.h|no"
    "platform/headless/Headless.cpp|game/Form.h|no"
    "platform/sdl/Keys.cpp|platform/win32/WideText.h|no"
    "platform/sdl/Keys.cpp|platform/headless/Headless.h|no"
    "platform/win32/Pacing.cpp|platform/headless/Headless.h|no"
    "platform/win32/Pacing.cpp|platform/web/PageStore.h|no"
    "platform/disk/ReplayFile.cpp|platform/sdl/Keys.h|no"
    "session/Session.cpp|platform/disk/ReplayFile.h|no"
    "platform/sdl/Keys.cpp|platform/disk/ReplayFile.h|yes"
    "platform/win32/Pacing.cpp|platform/disk/ReplayFile.h|yes"
    "platform/web/Page.cpp|session/RunVerdict.h|yes"
    "platform/disk/ReplayFile.cpp|session/RunArgument.h|yes"
    "platform/headless/Headless.cpp|session/Session.h|yes")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 planted_in)
  list(GET parts 1 include)
  list(GET parts 2 allowed)
  set(tree ${WORK}/tree${index})
  math(EXPR index "${index} + 1")
  file(REMOVE_RECURSE ${tree})
  foreach(dir IN LISTS folders)
    file(WRITE ${tree}/${dir}/Plain.h "// nothing of the project\n#include <string>\n")
  endforeach()
  file(WRITE ${tree}/${planted_in} "// planted\n#include \"${include}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMIRELVON_SOURCE_DIR=${tree} -P ${LIBRARY_RULES}
                  RESULT_VARIABLE failed ERROR_VARIABLE said OUTPUT_QUIET)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${said}") # as one line, however it was wrapped
  if(allowed STREQUAL "yes" AND failed)
    message(FATAL_ERROR "${planted_in} including ${include} should pass the rules: ${said}")
  elseif(allowed STREQUAL "no" AND NOT failed)
    message(FATAL_ERROR "${planted_in} including ${include} passed the rules")
  elseif(allowed STREQUAL "no" AND NOT said MATCHES "${planted_in} includes")
    message(FATAL_ERROR "${planted_in} including ${include} failed, but not for it: ${said}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
