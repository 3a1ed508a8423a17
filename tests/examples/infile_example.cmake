# The simulation example run from its text input file, end to end: example_sim writes the
# training image and the wells, example_sim_infile runs examples/example_sim.in on them, and
# its realizations must equal those of example_sim byte for byte. Broken copies of the input
# stop at the step that finds the fault, with its code, and write nothing.
# Called by ctest with -DEXAMPLE_SIM=... -DEXAMPLE_SIM_INFILE=... -DINPUT=... -DWORK=...
foreach(var EXAMPLE_SIM EXAMPLE_SIM_INFILE INPUT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/run" "${WORK}/empty")

execute_process(COMMAND "${EXAMPLE_SIM}" . WORKING_DIRECTORY "${WORK}/run"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "example_sim failed (${rc}): ${err}")
endif()

# Runs the runner on an input in a folder; it must fail at `step` with the message of `code`
# and leave no output file of the run behind.
function(expect_failure input folder step code)
  execute_process(COMMAND "${EXAMPLE_SIM_INFILE}" "${input}" WORKING_DIRECTORY "${folder}"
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
  file(GLOB left "${folder}/example_sim_infile*")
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
edited_input(too_large_scan.in "\n0.25 " "\n2 ")
expect_failure("${WORK}/too_large_scan.in" "${WORK}/run" "validating the input" "ERROR 00675:")
# File names in the input are relative to the working folder: here they name nothing.
expect_failure("${INPUT}" "${WORK}/empty" "loading the files named by the input" "ERROR 00112:")
expect_failure("${WORK}/absent.in" "${WORK}/run" "opening the input file" "ERROR 00109:")

execute_process(COMMAND "${EXAMPLE_SIM_INFILE}" "${INPUT}" WORKING_DIRECTORY "${WORK}/run"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "example_sim_infile failed (${rc}): ${out}${err}")
endif()
foreach(expected "100 x 100 x 1 grid" "150 x 150 x 1" "1 point set(s) of 75 point(s)" "3 realization(s), seed 2024")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${expected}\" missing from the output:\n${out}")
  endif()
endforeach()
string(FIND "${out}" "(missing)" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "an output file is missing:\n${out}")
endif()

foreach(r 0 1 2)
  set(byHand "${WORK}/run/example_sim_real0000${r}.gslib")
  set(fromFile "${WORK}/run/example_sim_infile_real0000${r}.gslib")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${byHand}" "${fromFile}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "realization ${r} from the input file differs from example_sim's")
  endif()
endforeach()
file(READ "${WORK}/run/example_sim_infile_report.txt" report)
string(FIND "${report}" "No warning encountered" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the report of the run does not end as expected")
endif()

file(REMOVE_RECURSE "${WORK}")
