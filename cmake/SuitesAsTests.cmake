# Read by ctest before it runs (a test include file): one ctest entry per
# GoogleTest suite of a cross-built program, instead of one per test. Under
# Wine every start of the program costs seconds, so the suites share them.
#
# The suites are listed by the program itself (--gtest_list_tests under the
# emulator), again only when the program is newer than the list, so none can
# be left out. Set before including: MIRELVON_SUITES_PROGRAM (the program),
# MIRELVON_SUITES_EMULATOR (a list), MIRELVON_SUITES_LIST (a cache file) and
# MIRELVON_SUITES_DIR (the working directory) and MIRELVON_SUITES_CMAKE.
set(program "${MIRELVON_SUITES_PROGRAM}")
set(list_file "${MIRELVON_SUITES_LIST}")
if(NOT EXISTS "${program}")
  add_test(mirelvon_tests_NOT_BUILT "${MIRELVON_SUITES_CMAKE}" -E echo "${program} is missing")
  set_tests_properties(mirelvon_tests_NOT_BUILT PROPERTIES WILL_FAIL TRUE)
  return()
endif()
if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}")
  execute_process(
    COMMAND ${MIRELVON_SUITES_EMULATOR} "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${MIRELVON_SUITES_DIR}"
    TIMEOUT 300
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # A visible failure rather than an empty, passing suite.
    file(REMOVE "${list_file}")
    string(REPLACE "\n" " " errors "${errors}")
    add_test(mirelvon_tests_NOT_LISTED "${MIRELVON_SUITES_CMAKE}" -E echo
             "listing the suites failed (${result}): ${errors}")
    set_tests_properties(mirelvon_tests_NOT_LISTED PROPERTIES WILL_FAIL TRUE)
    return()
  endif()
  string(REPLACE "\r" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # ..."),
    # test lines are indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${suites}")
endif()
file(READ "${list_file}" suites)
foreach(suite IN LISTS suites)
  add_test("${suite}" ${MIRELVON_SUITES_EMULATOR} "${program}" "--gtest_filter=${suite}.*"
           --gtest_also_run_disabled_tests)
  set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${MIRELVON_SUITES_DIR}"
                       FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endforeach()
