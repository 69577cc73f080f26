# Run after a test program is built (bexal_test): writes the program's list of test cases to
# LIST_FILE, which ctest reads (BexalTestGroups.cmake). A program that cannot list its cases fails
# the build, naming the program, rather than leaving its cases silently unregistered.
#   -D PROGRAM=<test program> -D LIST_FILE=<file to write> -D TIMEOUT=<seconds>
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
          ${PROGRAM} --gtest_list_tests
  TIMEOUT ${TIMEOUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its test cases (${result}):\n${output}\n${errors}")
endif()
# Written whole then renamed, so that ctest never reads half a list.
file(WRITE ${LIST_FILE}.new "${output}")
file(RENAME ${LIST_FILE}.new ${LIST_FILE})
