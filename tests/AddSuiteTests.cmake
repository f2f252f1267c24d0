# Run by CTest before the tests (listed in TEST_INCLUDE_FILES): asks a test executable for its suites and adds
# one CTest test per suite, so each suite runs in one process (start-up costs once per suite, not per case).
# The list is kept beside the executable and made again only when the executable is newer.
# Variables: EXE (the executable), PREFIX (CTest name prefix), LIST (the generated file), TIMEOUT (seconds).
if(NOT EXISTS "${EXE}")
  add_test("${PREFIX}_NOT_BUILT" "${EXE}")
  return()
endif()
if(NOT EXISTS "${LIST}" OR "${EXE}" IS_NEWER_THAN "${LIST}")
  # A busy machine can make the first listing of a big executable slow: it is asked twice before giving up.
  foreach(_try RANGE 1)
    execute_process(COMMAND "${EXE}" --gtest_list_tests
      OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 120)
    if(_rc EQUAL 0)
      break()
    endif()
  endforeach()
  if(NOT _rc EQUAL 0)
    # A listing that failed must fail the run: otherwise none of the executable's tests would run, unnoticed.
    string(REPLACE "\n" " " _why "${_rc} ${_err}")
    string(REPLACE "'" "" _why "${_why}")
    add_test("${PREFIX}_LIST_FAILED" sh -c "echo 'listing the tests of ${EXE} failed: ${_why}'; exit 1")
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_content "")
  foreach(_line IN LISTS _lines)
    # Suite lines start in the first column and end with a dot (a comment may follow for typed suites).
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(_suite "${CMAKE_MATCH_1}")
      string(APPEND _content
        "add_test([=[${PREFIX}.${_suite}]=] [=[${EXE}]=] [=[--gtest_filter=${_suite}.*]=] --gtest_brief=1)\n"
        "set_tests_properties([=[${PREFIX}.${_suite}]=] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${TIMEOUT})\n")
    endif()
  endforeach()
  file(WRITE "${LIST}" "${_content}")
endif()
include("${LIST}")
