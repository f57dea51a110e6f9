# The platform seam check, run by the test suite: cmake -DROOT=<source folder> -P SystemHeaders.cmake
#
# Only src/platform/ talks to the operating system and SDL. Fails when a source or header under
# src/ outside it includes a POSIX or SDL header. The standard C and C++ headers are fine.
cmake_minimum_required(VERSION 3.25)

# The files excepted, each with its reason.
set(allowed
)

# Headers that belong to POSIX or SDL rather than to standard C or C++.
set(system_header_pattern
  "^(sys/.*|unistd\\.h|fcntl\\.h|dirent\\.h|dlfcn\\.h|execinfo\\.h|pthread\\.h|signal\\.h|spawn\\.h|poll\\.h|pwd\\.h|grp\\.h|termios\\.h|netdb\\.h|arpa/.*|netinet/.*|sched\\.h|semaphore\\.h|link\\.h|ucontext\\.h|glob\\.h|fnmatch\\.h|libgen\\.h|iconv\\.h|langinfo\\.h|syslog\\.h|utime\\.h|wordexp\\.h|strings\\.h|aio\\.h|mqueue\\.h|ftw\\.h|elf\\.h|SDL2?/.*|SDL.*\\.h)$")

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.cpp ${ROOT}/src/*.h)
set(failures "")
set(used_allowances "")
foreach(file IN LISTS files)
  if(file MATCHES "^src/platform/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    if(NOT header MATCHES "${system_header_pattern}")
      continue()
    endif()
    if(file IN_LIST allowed)
      list(APPEND used_allowances "${file}")
      continue()
    endif()
    string(APPEND failures "\n  ${file}: includes <${header}>")
  endforeach()
endforeach()

foreach(entry IN LISTS allowed)
  if(NOT entry IN_LIST used_allowances)
    message(STATUS "system-headers: the exception \"${entry}\" is no longer needed; remove it")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "system-headers: only src/platform/ calls POSIX or SDL; add what you need "
                      "to the platform layer and call that:${failures}")
endif()
list(LENGTH files count)
message(STATUS "system-headers: ${count} files outside src/platform/ use no POSIX or SDL header")
