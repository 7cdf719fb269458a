# Runs the built program with standard input, output and error on pipes (no
# terminal anywhere): --help and --version are answered on standard output
# with exit code 0, any other argument is refused with one line on standard
# error and exit code 2, and an answer that cannot be written ends with code 1.
# cmake -DBINARY=path/to/lorvan -DVERSION=x.y.z -P program_arguments.cmake
if(NOT BINARY OR NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "BINARY names no program: '${BINARY}'")
endif()
if(NOT VERSION)
  message(FATAL_ERROR "VERSION is not given")
endif()

# run(<args> ...): the program's exit code, standard output and error in
# rc, out and err.
macro(run)
  execute_process(COMMAND "${BINARY}" ${ARGN} INPUT_FILE /dev/null
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endmacro()

function(expect what actual wanted)
  if(NOT "${actual}" STREQUAL "${wanted}")
    message(SEND_ERROR "${what}: got\n'${actual}'\nwanted\n'${wanted}'")
  endif()
endfunction()

function(expect_in what text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${what} lacks '${part}':\n${text}")
  endif()
endfunction()

run(--help)
expect("--help: exit code" "${rc}" 0)
expect("--help: standard error" "${err}" "")
expect_in("--help: standard output" "${out}" "Gebruik: lorvan [--help | --version]\n")
expect_in("--help: standard output" "${out}" "in de directory waarin VORDANE.VDN staat")
expect_in("--help: standard output" "${out}" "Toetsen:\n")

run(--version)
expect("--version: exit code" "${rc}" 0)
expect("--version: standard error" "${err}" "")
expect("--version: standard output" "${out}" "lorvan ${VERSION}\n")

set(refused "lorvan: geen argumenten nodig; start het programma in de directory van VORDANE.VDN.\n")
foreach(arguments IN ITEMS "-x" "--helpx" "--help;--version" "VORDANE.VDN")
  run(${arguments})
  expect("${arguments}: exit code" "${rc}" 2)
  expect("${arguments}: standard output" "${out}" "")
  expect("${arguments}: standard error" "${err}" "${refused}")
endforeach()

# Without arguments the viewer runs, which needs a terminal.
run()
expect("no argument and no terminal: exit code" "${rc}" 1)
expect("no argument and no terminal: standard output" "${out}" "")

if(EXISTS /dev/full)
  execute_process(COMMAND "${BINARY}" --version INPUT_FILE /dev/null OUTPUT_FILE /dev/full
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  expect("--version to a full device: exit code" "${rc}" 1)
  expect("--version to a full device: standard error" "${err}"
    "lorvan: de tekst kon niet naar standaarduitvoer geschreven worden.\n")
endif()
