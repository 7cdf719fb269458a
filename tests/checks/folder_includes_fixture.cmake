# The layout check over a small tree that breaks each rule of the hosts once,
# and the order of the folders once (a screenkit unit that includes viewer):
# it must fail, name every breach, and pass what the rules allow.
if(NOT CHECK OR NOT FIXTURE)
  message(FATAL_ERROR "give -DCHECK=<folder_includes.cmake> -DFIXTURE=<tree>")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output_out)
string(APPEND output "${output_out}")
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")  # the message is wrapped
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the layout:\n${output}")
endif()

set(expected
  "hosts/lines/counter.cpp includes <unistd.h>: a header of posix"
  "hosts/lines/counter.cpp includes <windows.h>: a header of windows"
  "hosts/platform/posix/pty_backend.cpp includes \"platform/windows/console_backend.h\": platform/windows/ is for its own units"
  "hosts/platform/seam.h includes \"platform/posix/pty_backend.h\": platform/posix/ is for its own units"
  "hosts/platform/vms/terminal.h lies in platform/vms/, which is no host folder"
  "hosts/platform/windows/console_backend.h includes <fcntl.h>: a header of posix"
  "hosts/screenkit/prompt.cpp includes \"viewer/key_bar.h\": screenkit includes only platform, lines, screenkit"
  "hosts/shell/command_loop.cpp includes \"platform/windows/console_backend.h\""
  "hosts/shell/windows_main.cpp includes \"platform/posix/pty_backend.h\"")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report: ${line}\nit said: ${output}")
  endif()
endforeach()

# What the rules allow: a host's own headers in its folder and its main.
set(allowed "pty_backend.cpp includes <unistd.h>" "pty_backend.cpp includes <sys/stat.h>"
  "prompt.cpp includes \"platform/seam.h\"" "main.cpp includes <termios.h>" "shell/main.cpp includes \"platform/posix" "windows_main.cpp includes <windows.h>"
  "windows_main.cpp includes \"platform/windows")
foreach(line IN LISTS allowed)
  string(FIND "${output}" "${line}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused what the layout allows: ${line}\nit said: ${output}")
  endif()
endforeach()
list(LENGTH expected count)
message(STATUS "the check named all ${count} breaches of the fixture and nothing it allows")
