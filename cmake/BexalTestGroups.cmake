# Read by ctest (through the include file bexal_test writes): registers a test program's cases
# from the list the program wrote of them (BexalListTests.cmake), one ctest entry per test suite
# of the program, or per part of a large suite, rather than one per case. A test process costs
# its start, the loading of the renderer and of Mesa and a first OpenGL context, often more than
# the case itself; a suite's cases share that in one process. Each entry names its cases in its
# filter, so every case runs, and gtest's output in a failing entry's log names the failing case.
#
# Set by the include file:
#   bexal_program         the ctest name of the program (its target)
#   bexal_executable      the program
#   bexal_list_file       the list it wrote at build time
#   bexal_working_dir     where its cases run
#   bexal_properties      properties of every entry
#   bexal_apart_suites    suites whose cases stay one entry each (see bexal_test_cases_apart)
#   bexal_apart_cases     cases that stay an entry of their own (see bexal_test_run_alone)
#   bexal_suite_part_size the most cases of one entry
# Defines ${bexal_program}_TESTS, the entries, and for each case "bexal_entry_of.<case>", its entry.

if(NOT EXISTS "${bexal_list_file}")
  # Not built yet: one entry that fails, naming the program, rather than no entries at all.
  add_test("${bexal_program}_NOT_BUILT" "${bexal_program}_NOT_BUILT")
  set(${bexal_program}_TESTS "${bexal_program}_NOT_BUILT")
  return()
endif()

file(STRINGS "${bexal_list_file}" bexal_lines)
set(bexal_suites "")
set(bexal_suite "")
foreach(bexal_line IN LISTS bexal_lines)
  # A value parameter's or a type's printed value follows as a comment: not part of the name.
  string(REGEX REPLACE " *#.*$" "" bexal_line "${bexal_line}")
  if(bexal_line MATCHES "^([^ ].*)\\.$")
    set(bexal_suite "${CMAKE_MATCH_1}")
    list(APPEND bexal_suites "${bexal_suite}")
    set("bexal_cases.${bexal_suite}" "")
  elseif(bexal_line MATCHES "^  ([^ ]+)$" AND NOT bexal_suite STREQUAL "")
    set(bexal_case "${CMAKE_MATCH_1}")
    # Cases named DISABLED_ do not run, as gtest does not run them unasked.
    if(NOT bexal_case MATCHES "^DISABLED_" AND NOT bexal_suite MATCHES "^(.*/)?DISABLED_")
      list(APPEND "bexal_cases.${bexal_suite}" "${bexal_case}")
    endif()
  endif()
endforeach()

set(${bexal_program}_TESTS "")
macro(bexal_add_entry bexal_entry bexal_filter bexal_entry_cases)
  add_test("${bexal_entry}" "${bexal_executable}" "--gtest_filter=${bexal_filter}")
  set_tests_properties("${bexal_entry}" PROPERTIES WORKING_DIRECTORY "${bexal_working_dir}" ${bexal_properties})
  list(APPEND ${bexal_program}_TESTS "${bexal_entry}")
  foreach(bexal_case IN LISTS ${bexal_entry_cases})
    set("bexal_entry_of.${bexal_case}" "${bexal_entry}")
  endforeach()
endmacro()

foreach(bexal_suite IN LISTS bexal_suites)
  set(bexal_grouped "")
  foreach(bexal_case IN LISTS "bexal_cases.${bexal_suite}")
    set(bexal_name "${bexal_suite}.${bexal_case}")
    # The suite without the instantiation prefix is what bexal_test_cases_apart names.
    string(REGEX REPLACE "^[^/.]*/" "" bexal_bare_suite "${bexal_suite}")
    # (list(FIND), not if(IN_LIST): ctest reads this file under the oldest policies.)
    list(FIND bexal_apart_cases "${bexal_name}" bexal_case_apart)
    list(FIND bexal_apart_suites "${bexal_bare_suite}" bexal_suite_apart)
    if(bexal_case_apart GREATER -1 OR bexal_suite_apart GREATER -1)
      set(bexal_alone "${bexal_name}")
      bexal_add_entry("${bexal_name}" "${bexal_name}" bexal_alone)
      # A single case skipped by its test shows as skipped, as before.
      set_tests_properties("${bexal_name}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    else()
      list(APPEND bexal_grouped "${bexal_name}")
    endif()
  endforeach()
  list(LENGTH bexal_grouped bexal_count)
  if(bexal_count EQUAL 0)
    continue()
  endif()
  # Parts as even as the part size allows, named "<suite>:<part>" when there are several.
  math(EXPR bexal_parts "(${bexal_count} + ${bexal_suite_part_size} - 1) / ${bexal_suite_part_size}")
  math(EXPR bexal_last_part "${bexal_parts} - 1")
  foreach(bexal_part RANGE ${bexal_last_part})
    math(EXPR bexal_begin "${bexal_count} * ${bexal_part} / ${bexal_parts}")
    math(EXPR bexal_end "${bexal_count} * (${bexal_part} + 1) / ${bexal_parts}")
    math(EXPR bexal_length "${bexal_end} - ${bexal_begin}")
    list(SUBLIST bexal_grouped ${bexal_begin} ${bexal_length} bexal_part_cases)
    if(bexal_parts EQUAL 1)
      set(bexal_entry "${bexal_suite}")
    else()
      math(EXPR bexal_number "${bexal_part} + 1")
      set(bexal_entry "${bexal_suite}:${bexal_number}")
    endif()
    list(JOIN bexal_part_cases ":" bexal_filter)
    bexal_add_entry("${bexal_entry}" "${bexal_filter}" bexal_part_cases)
  endforeach()
endforeach()
