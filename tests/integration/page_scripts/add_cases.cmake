# Writes the ctest entries of the page-script tests (cmake -P, after each
# build): one entry per test, named <TEST_PREFIX><Suite>.<Test>, each a process
# of its own on the run's shared display. A value-parameterized test is a
# table, and its rows share one entry: every process starts the engine again,
# which costs more than all of a table's rows together. `--gtest_filter` still
# picks one row by hand.
#
# Inputs: TEST_EXECUTABLE, TEST_PREFIX, DISPLAY_SCRIPT, DISPLAY_DIR, FIXTURE,
# TIMEOUT, CTEST_FILE.

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE listed
  TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(entries "")
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    # "Rows/7" is row 7 of the table "Rows".
    string(REGEX REPLACE "/.*" "" table "${test}")
    set(entry "${suite}.${table}")
    if(entry IN_LIST entries)
      continue()
    endif()
    list(APPEND entries "${entry}")
    if(table STREQUAL test)
      set(filter "${entry}")
    else()
      set(filter "${entry}/*")
    endif()
    set(name "${TEST_PREFIX}${entry}")
    string(APPEND script
      "add_test([==[${name}]==] \"${DISPLAY_SCRIPT}\" --on \"${DISPLAY_DIR}\" \"${TEST_EXECUTABLE}\" "
      "[==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES LABELS integration TIMEOUT ${TIMEOUT} "
      "FIXTURES_REQUIRED ${FIXTURE} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
