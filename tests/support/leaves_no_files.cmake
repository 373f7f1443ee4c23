# Runs the test program PROGRAM (only the cases that FILTER selects) from the empty folder WORK
# and fails when the program leaves anything there: tests write only into their own temporary
# folders, so a program run from a source tree never leaves pictures or data behind in it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${PROGRAM} --gtest_filter=${FILTER} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${code}):\n${out}${err}")
endif()
file(GLOB_RECURSE left RELATIVE ${WORK} LIST_DIRECTORIES true ${WORK}/*)
if(left)
  message(FATAL_ERROR "${PROGRAM} left files in the folder it ran from: ${left}")
endif()
