# The game library holds no mutable global: a game's settings and ranking are
# values owned by its session, so two games can live side by side in one
# process. Checked on the built library (cmake -P, as a test): no object of
# it may sit in a writable section (.data, .bss and their thread-local
# kinds; the read-only relocated data of constants is fine). Only the
# compiler's own exception-handling reference and the sanitizers' markers
# are let through.
#   -DOBJDUMP=... -DLIBRARY=path/to/libmirelvon_game.a
if(NOT OBJDUMP OR NOT LIBRARY)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=objdump -DLIBRARY=lib.a -P NoMutableGlobals.cmake")
endif()
execute_process(COMMAND ${OBJDUMP} -t -C ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE failed ERROR_VARIABLE why)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}: ${why}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(found "")
set(objects 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES " O ")
    continue()
  endif()
  math(EXPR objects "${objects} + 1")
  if(line MATCHES " O \\.(data|bss|tdata|tbss)" AND NOT line MATCHES " O \\.data\\.rel\\.ro"
     AND NOT line MATCHES "DW\\.ref\\." AND NOT line MATCHES "[ \t](__odr_asan|__asan|__ubsan|__sancov)")
    string(REGEX REPLACE "^.* O [^ \t]+[ \t]+[0-9a-fA-F]+[ \t]+" "" name "${line}")
    string(APPEND found "\n  ${name}")
  endif()
endforeach()
if(objects EQUAL 0)
  message(FATAL_ERROR "no object found in ${LIBRARY}: the check would prove nothing")
endif()
if(found)
  message(FATAL_ERROR "the game library holds mutable globals; make them a session's values:${found}")
endif()
message(STATUS "${objects} objects of the game library, none of them a mutable global")
