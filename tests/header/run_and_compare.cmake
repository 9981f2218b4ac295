# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=<exe> [-DRUNNER=<wine-run>] -DEXPECTED=<file> -P run_and_compare.cmake:
# runs the program and fails unless it exits 0 and prints exactly the expected bytes
# (line ends as on Linux).
execute_process(COMMAND ${RUNNER} ${PROGRAM} OUTPUT_VARIABLE out RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} exited ${status} and printed:\n${out}\nexpected:\n${expected}")
endif()
