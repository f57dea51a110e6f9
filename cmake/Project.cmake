# Shared build settings and the helpers that define the project's libraries, tests,
# benchmarks and fuzz targets. Every target of the project goes through these helpers.

add_library(vorna_options INTERFACE)
target_compile_options(vorna_options INTERFACE
  -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual -Wsuggest-override
  -Wimplicit-fallthrough -Wold-style-cast -ffp-contract=off -fno-fast-math
  $<$<BOOL:${VORNA_WERROR}>:-Werror>)
target_include_directories(vorna_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(VORNA_SANITIZE)
  target_compile_options(vorna_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vorna_options INTERFACE -fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
target_link_libraries(vorna_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

# vorna_library(<name> GLOBS <patterns relative to src/...> [DEPS <targets...>])
# One static library per layer. Its sources are the .cpp files matching the patterns;
# its tests are the .cpp files matching the same patterns under tests/, built into
# one test program named test_<name>.
set(VORNA_LIBRARIES "" CACHE INTERNAL "")
function(vorna_library name)
  cmake_parse_arguments(ARG "" "" "GLOBS;DEPS" ${ARGN})
  set(sources "")
  set(test_globs "")
  foreach(g IN LISTS ARG_GLOBS)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${g})
    list(APPEND sources ${found})
    list(APPEND test_globs ${g})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC vorna_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE vorna_options ${ARG_DEPS})
  endif()
  set_property(GLOBAL PROPERTY VORNA_TEST_GLOBS_${name} "${test_globs}")
  set(VORNA_LIBRARIES "${VORNA_LIBRARIES};${name}" CACHE INTERNAL "")
endfunction()

if(VORNA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORNA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  target_compile_options(vorna_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
