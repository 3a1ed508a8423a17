# An example run from its text input file, end to end: the example program writes the data
# files and its realizations, the runner runs the input on those data files, and its
# realizations must equal the example's byte for byte. Broken copies of the input stop at the
# step that finds the fault, with its code, and write nothing.
# Called by ctest with
#   -DEXAMPLE=...        the example program (or interpreter), run with [EXAMPLE_SCRIPT] and "."
#   -DRUNNER=...         the program that runs a text input file
#   -DINPUT=... -DWORK=...
#   -DBY_HAND=... -DFROM_FILE=...  the names that the example's and the input's files start with
#   -DNREAL=...          the number of realizations
#   -DEXPECT=...         lines of the runner's output, separated by '|'
#   -DINVALID_FROM=... -DINVALID_TO=... -DINVALID_CODE=...  an edit of the input that only its
#                        validation refuses, and the code it gives ("ERROR 00675:")
#   -DMISSING_CODE=...   the code of the first data file that the input names, when it is absent
foreach(var EXAMPLE RUNNER INPUT WORK BY_HAND FROM_FILE NREAL EXPECT INVALID_FROM INVALID_TO INVALID_CODE
        MISSING_CODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
string(REPLACE "|" ";" EXPECT "${EXPECT}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/run" "${WORK}/empty")

execute_process(COMMAND "${EXAMPLE}" ${EXAMPLE_SCRIPT} . WORKING_DIRECTORY "${WORK}/run"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example failed (${rc}): ${err}")
endif()

# Runs the runner on an input in a folder; it must fail at `step` with the message of `code`
# and leave no output file of the run behind.
function(expect_failure input folder step code)
  execute_process(COMMAND "${RUNNER}" "${input}" WORKING_DIRECTORY "${folder}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(FIND "${err}" "${step} failed: ${code}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "expected \"${step} failed: ${code}\", got ${rc}: ${err}")
  endif()
  # under the address checker a leak on the way out shows only here
  string(FIND "${err}" "Sanitizer" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${step}: ${err}")
  endif()
  file(GLOB left "${folder}/${FROM_FILE}*")
  if(left)
    message(FATAL_ERROR "a failed run wrote ${left}")
  endif()
endfunction()

# A copy of the input with `from` replaced by `to`.
function(edited_input name from to)
  file(READ "${INPUT}" text)
  string(REPLACE "${from}" "${to}" changed "${text}")
  if(changed STREQUAL text)
    message(FATAL_ERROR "\"${from}\" not found in ${INPUT}")
  endif()
  file(WRITE "${WORK}/${name}" "${changed}")
endfunction()

edited_input(no_end.in "\nEND\n" "\n")
expect_failure("${WORK}/no_end.in" "${WORK}/run" "reading the input file" "ERROR 00870:")
edited_input(invalid.in "${INVALID_FROM}" "${INVALID_TO}")
expect_failure("${WORK}/invalid.in" "${WORK}/run" "validating the input" "${INVALID_CODE}")
# File names in the input are relative to the working folder: here they name nothing.
expect_failure("${INPUT}" "${WORK}/empty" "loading the files named by the input" "${MISSING_CODE}")
expect_failure("${WORK}/absent.in" "${WORK}/run" "opening the input file" "ERROR 00109:")

execute_process(COMMAND "${RUNNER}" "${INPUT}" WORKING_DIRECTORY "${WORK}/run"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the run of the input file failed (${rc}): ${out}${err}")
endif()
foreach(expected IN LISTS EXPECT)
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${expected}\" missing from the output:\n${out}")
  endif()
endforeach()
string(FIND "${out}" "(missing)" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "an output file is missing:\n${out}")
endif()

math(EXPR last "${NREAL} - 1")
foreach(r RANGE ${last})
  # the index on five digits
  string(LENGTH "${r}" digits)
  math(EXPR npad "5 - ${digits}")
  string(REPEAT "0" ${npad} pad)
  set(byHand "${WORK}/run/${BY_HAND}_real${pad}${r}.gslib")
  set(fromFile "${WORK}/run/${FROM_FILE}_real${pad}${r}.gslib")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${byHand}" "${fromFile}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "realization ${r} from the input file differs from the example's")
  endif()
endforeach()
file(READ "${WORK}/run/${FROM_FILE}_report.txt" report)
string(FIND "${report}" "No warning encountered" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the report of the run does not end as expected")
endif()

file(REMOVE_RECURSE "${WORK}")
