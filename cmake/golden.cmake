# Golden-output check for one script:
#   cmake -DSQ=<runner> -DSCRIPT=<dir/NAME.nut> -DEXPECTED=<dir/NAME.out> -DWORKDIR=<scratch dir>
#         -P golden.cmake
# The script is copied into a fresh WORKDIR and run there by its file name, so the source name in
# error reports is just NAME.nut and any file the script writes stays in the scratch folder.
# stdout must equal EXPECTED byte for byte; if dir/NAME.exit exists it holds the expected exit
# code, otherwise any normal exit is accepted. A crash (signal) always fails. dir/NAME.args, if
# present, lists the script arguments one per line.
foreach(var SQ SCRIPT EXPECTED WORKDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "golden.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(name ${SCRIPT} NAME)
get_filename_component(stem ${SCRIPT} NAME_WE)
get_filename_component(dir ${SCRIPT} DIRECTORY)

# NAME.args, if present, holds the script's command-line arguments, one per line.
if(EXISTS ${dir}/${stem}.args)
  file(STRINGS ${dir}/${stem}.args ARGS ENCODING UTF-8)
endif()

file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(COPY ${SCRIPT} DESTINATION ${WORKDIR})

execute_process(
  COMMAND ${SQ} ${name} ${ARGS}
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE rc
  TIMEOUT 60)

file(READ ${EXPECTED} expected)
set(failed FALSE)

if(NOT rc MATCHES "^[0-9]+$")
  message("${name}: the runner did not exit normally: ${rc}")
  set(failed TRUE)
elseif(EXISTS ${dir}/${stem}.exit)
  file(STRINGS ${dir}/${stem}.exit want_rc LIMIT_COUNT 1)
  string(STRIP "${want_rc}" want_rc)
  if(NOT rc EQUAL want_rc)
    message("${name}: exit code ${rc}, expected ${want_rc}")
    set(failed TRUE)
  endif()
endif()

if(NOT actual STREQUAL expected)
  set(failed TRUE)
  file(WRITE ${WORKDIR}/${stem}.actual "${actual}")
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${WORKDIR}/${stem}.actual OUTPUT_VARIABLE d)
    message("${name}: output differs (expected vs actual):\n${d}")
  else()
    message("${name}: output differs.\n--- expected\n${expected}\n--- actual\n${actual}")
  endif()
endif()

if(errors)
  message("${name}: stderr:\n${errors}")
endif()

if(failed)
  message(FATAL_ERROR "${name}: golden test failed")
endif()
