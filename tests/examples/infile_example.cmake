# The simulation example run from its text input file, end to end: example_sim writes the
# training image and the wells, example_sim_infile runs examples/example_sim.in on them, and
# its realizations must equal those of example_sim byte for byte. From a folder without the
# data files the run must stop with the code of the missing training image.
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

# File names in the input are relative to the working folder: here they name nothing.
execute_process(COMMAND "${EXAMPLE_SIM_INFILE}" "${INPUT}" WORKING_DIRECTORY "${WORK}/empty"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
string(FIND "${err}" "ERROR 00112: training image file can not be opened" at)
if(rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "a missing training image gave ${rc}: ${err}")
endif()
file(GLOB left "${WORK}/empty/*")
if(left)
  message(FATAL_ERROR "a failed load wrote files: ${left}")
endif()

file(REMOVE_RECURSE "${WORK}")
