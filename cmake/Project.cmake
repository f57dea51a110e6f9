# Shared build settings and the helpers that define the project's libraries, tests,
# benchmarks and fuzz targets. Every target of the project goes through these helpers.

# ccache, when installed, makes the rebuild of an unchanged file a cache hit (CCACHE_DISABLE=1
# turns it off for one run). A launcher given on the command line or in the environment wins;
# -DCMAKE_CXX_COMPILER_LAUNCHER= (empty) builds without one.
find_program(VORNA_CCACHE ccache)
foreach(lang C CXX)
  if(VORNA_CCACHE AND NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER
     AND NOT DEFINED ENV{CMAKE_${lang}_COMPILER_LAUNCHER})
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${VORNA_CCACHE} CACHE STRING "Compiler launcher")
  endif()
endforeach()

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

# The thread checker: a separate build tree, not combined with the address sanitizer.
if(VORNA_TSAN)
  if(VORNA_SANITIZE)
    message(FATAL_ERROR "VORNA_TSAN and VORNA_SANITIZE cannot be combined")
  endif()
  target_compile_options(vorna_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vorna_options INTERFACE -fsanitize=thread)
endif()

# lld links the large programs of a sanitizer build with debug information in less than half
# the time of the default linker; it is used when installed (scripts/setup.sh installs it).
option(VORNA_LLD "Link with lld when the compiler can use it" ON)
if(VORNA_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VORNA_HAVE_LLD)
  if(VORNA_HAVE_LLD)
    target_link_options(vorna_options INTERFACE -fuse-ld=lld)
  endif()
endif()

find_package(Threads REQUIRED)
target_link_libraries(vorna_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

include(${CMAKE_CURRENT_LIST_DIR}/LayerMap.cmake)
vorna_read_layer_map(${PROJECT_SOURCE_DIR}/src/layers.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/layers.txt)

# vorna_layer_sources(<out> <library>): the .cpp files of the library's folders in the layer map.
# A file already claimed by another library stops the configure step.
function(vorna_layer_sources out lib)
  set(sources "")
  foreach(folder IN LISTS VORNA_LAYER_FOLDERS_${lib})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    foreach(f IN LISTS found)
      get_property(owner GLOBAL PROPERTY VORNA_OWNER_${f})
      if(owner)
        message(FATAL_ERROR "${f} belongs to two libraries, ${owner} and ${lib}")
      endif()
      set_property(GLOBAL PROPERTY VORNA_OWNER_${f} ${lib})
    endforeach()
    list(APPEND sources ${found})
  endforeach()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

# vorna_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One static library per layer, built from the .cpp files of its folders in src/layers.txt.
# DEPS are part of its interface (the layer below, header-only libraries its headers use);
# PRIVATE_DEPS are libraries only its sources call (decoders, SDL).
function(vorna_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT name IN_LIST VORNA_LAYERS)
    message(FATAL_ERROR "vorna_library(${name}): no folder of src/layers.txt is built into it")
  endif()
  vorna_layer_sources(sources ${name})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC vorna_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE vorna_options ${ARG_DEPS})
  endif()
endfunction()

# Stops the configure step when a source file or header under src/ lies in a folder the layer
# map does not name, or when a .cpp file was built into no library. Call after every library and
# program of src/ is defined.
function(vorna_check_source_owners)
  file(GLOB_RECURSE files RELATIVE ${PROJECT_SOURCE_DIR}/src CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  set(problems "")
  foreach(f IN LISTS files)
    get_filename_component(folder ${f} DIRECTORY)
    get_property(owner GLOBAL PROPERTY VORNA_OWNER_${PROJECT_SOURCE_DIR}/src/${f})
    if(NOT DEFINED VORNA_LAYER_OF_${folder})
      string(APPEND problems "\n  src/${f}: its folder ${folder} is not in src/layers.txt")
    elseif(f MATCHES "\\.cpp$" AND NOT owner)
      string(APPEND problems "\n  src/${f}: built into no library or program")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Every source file belongs to exactly one library:${problems}")
  endif()
endfunction()

if(VORNA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORNA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  target_compile_options(vorna_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
