# Run by CTest (through the include file vorna_add_test_suites writes): lists the test suites of
# one GoogleTest program and adds one CTest entry per suite. The listing is written to
# ${vorna_suites_listing} and reused until the program is newer than it.
#
# Inputs: vorna_suites_program, vorna_suites_prefix, vorna_suites_workdir,
#         vorna_suites_environment (VAR=value entries, ';'-separated), vorna_suites_listing.

if(NOT EXISTS "${vorna_suites_program}")
  # Not built: one entry that fails and says so, rather than silently no tests.
  add_test("${vorna_suites_prefix}.NOT_BUILT" "${vorna_suites_program}")
elseif(NOT EXISTS "${vorna_suites_listing}" OR "${vorna_suites_program}" IS_NEWER_THAN "${vorna_suites_listing}"
       OR "${CMAKE_CURRENT_LIST_DIR}/../tests/test_costs.txt" IS_NEWER_THAN "${vorna_suites_listing}")
  include("${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake")
  foreach(entry IN LISTS vorna_suites_environment)
    if(entry MATCHES "^([^=]+)=(.*)$")
      set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  execute_process(COMMAND "${vorna_suites_program}" --gtest_list_tests
    WORKING_DIRECTORY "${vorna_suites_workdir}"
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${vorna_suites_program} --gtest_list_tests failed (${status}):\n${output}${errors}")
  endif()

  # The listing: "<suite>." on a line of its own (a typed or parameterised suite adds
  # "  # TypeParam = ..."), then each of its tests indented by two spaces.
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^(.*/)?DISABLED_")
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
      endif()
    elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND DEFINED count_${suite})
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()

  # Until CTest has timed a run, the longest suites start first (COST): the seconds
  # tests/test_costs.txt gives, or a tenth of a second per test for a suite it does not list.
  set(text "# Written by cmake/TestSuitesAdd.cmake from ${vorna_suites_program} --gtest_list_tests\n")
  foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    math(EXPR whole "${count_${suite}} / 10")
    math(EXPR tenths "${count_${suite}} % 10")
    vorna_test_cost(cost "${vorna_suites_prefix}.${suite}" "${whole}.${tenths}")
    string(APPEND text
      "add_test([==[${vorna_suites_prefix}.${suite}]==] [==[${vorna_suites_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${vorna_suites_prefix}.${suite}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${vorna_suites_workdir}]==]"
      " ENVIRONMENT [==[${vorna_suites_environment}]==]"
      " LABELS [==[${vorna_suites_prefix}]==]"
      " COST ${cost})  # tests: ${count_${suite}}\n")
  endforeach()
  file(WRITE "${vorna_suites_listing}" "${text}")
endif()
if(EXISTS "${vorna_suites_program}")
  include("${vorna_suites_listing}")
endif()
