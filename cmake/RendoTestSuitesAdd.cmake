# Run by ctest for one test binary (variables set by rendo_add_test_suites): lists its tests and adds
# a ctest test per suite, or per test for the isolated suites, named "<binary>.<suite>[.<test>]":
# two binaries may have a suite of one name.
# No policy is set here: ctest includes this script from its own files, where a policy change
# would leak out and make ctest warn about it.
if(NOT EXISTS "${TEST_EXECUTABLE}")
  add_test("${TEST_TARGET}_NOT_BUILT" "${TEST_EXECUTABLE}")
  return()
endif()
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  add_test("${TEST_TARGET}_NOT_LISTED" "${TEST_EXECUTABLE}" --gtest_list_tests)
  return()
endif()

function(rendo_suite_test name filter)
  add_test("${name}" "${TEST_EXECUTABLE}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES
    WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
    TIMEOUT ${TEST_TIMEOUT}
    LABELS "${TEST_TARGET}"
    ${TEST_PROPERTIES})
endfunction()

string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(isolated -1)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND TEST_ISOLATED "${suite}" isolated)
    if(isolated EQUAL -1)
      rendo_suite_test("${TEST_TARGET}.${suite}" "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ #]+)" AND NOT isolated EQUAL -1)
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      rendo_suite_test("${TEST_TARGET}.${suite}.${test}" "${suite}.${test}")
    endif()
  endif()
endforeach()
