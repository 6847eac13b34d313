# Registers a GoogleTest binary with CTest as one test per suite, so that the tests of a suite share
# one process (and what it builds once, such as the reference databases). Suites named in ISOLATED
# keep one process per test; PROPERTIES go to every test made. The suites are read from the binary
# when ctest starts.
set(RENDO_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/RendoTestSuitesAdd.cmake)

function(rendo_add_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ISOLATED;PROPERTIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 1800)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(TEST_TARGET [==[${target}]==])
set(TEST_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TEST_ISOLATED [==[${ARG_ISOLATED}]==])
set(TEST_TIMEOUT ${ARG_TIMEOUT})
set(TEST_PROPERTIES [==[${ARG_PROPERTIES}]==])
include([==[${RENDO_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
