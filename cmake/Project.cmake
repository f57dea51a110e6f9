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

# Debug information of functions and line tables only (-g1, without the types and local
# variables of -g): the sanitizers' reports and the crash report still name each frame's function,
# file and line, and a build from scratch compiles about 7% faster with objects 13% smaller.
# CI turns it on (.ci/run); a developer's tree keeps the full information for the debugger.
option(VORNA_LINE_DEBUG_INFO "Compile with line tables and function names only (-g1)" OFF)
if(VORNA_LINE_DEBUG_INFO)
  target_compile_options(vorna_options INTERFACE -g1)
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

# Unity builds: each library and test program is compiled from batches of its sources, one
# translation unit per batch, so the standard library, Boost and GoogleTest headers are parsed
# once per batch instead of once per file. A full build takes about half the time; a rebuild
# after editing one file compiles its whole batch, so it is meant for CI and full builds
# (scripts/test.sh turns it on through VORNA_UNITY). Files with compile settings of their own
# are built alone.
option(VORNA_UNITY "Compile libraries and test programs in batches of sources (unity build)" OFF)
# With 32 sources to a batch the framework library compiles in 45% of the processor time it takes
# with 8 (59 s against 130 s; 16 took 80 s), and a batch of the game's tests peaks at 1.3 GB of
# memory, so two compile at once on a small machine.
set(VORNA_UNITY_BATCH 32 CACHE STRING "Sources per translation unit of a unity build")

# In a batch the file-local names of its sources (anonymous namespaces, static functions and
# variables, constants, classes, aliases and macros of a .cpp file) meet, and which sources
# share a batch changes whenever one is added. So every build, with batches or without, checks
# each library and test program for a file-local name that two of its sources define
# (cmake/checks/file_local_names.py) before compiling it: the clash fails the build naming both
# files, whichever batches they fall in. The check reruns when one of the sources changes.
find_program(VORNA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VORNA_PYTHON)
  find_program(VORNA_PYTHON NAMES python3 REQUIRED)
endif()
set(VORNA_FILE_LOCAL_NAMES ${CMAKE_CURRENT_LIST_DIR}/checks/file_local_names.py)

# vorna_unity(<targets...>): checks the targets' file-local names, and builds the targets in
# batches when VORNA_UNITY is on. GCC warns when a class of an included file holds a type of a
# file-local namespace, which is meant for headers: in a batch every source is an included file,
# so the warning is left to the build without batches.
# A source that depends on what precedes it in its translation unit is always built alone: one
# that defines a macro before its first include (to change what a system header declares), or
# one that compiles its functions for another processor (a target pragma around its code and
# the headers it includes for that).
function(vorna_unity)
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    set(batched "")
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      file(STRINGS ${source} lines REGEX "^#[ \t]*(define|include|pragma)")
      list(GET lines 0 first)
      if(first MATCHES "^#[ \t]*define" OR lines MATCHES "#[ \t]*pragma[ \t]+(GCC|clang)[^;]*target")
        if(VORNA_UNITY)
          set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                                      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      else()
        list(APPEND batched ${source})
      endif()
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_file_local_names.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${VORNA_PYTHON} ${VORNA_FILE_LOCAL_NAMES} --target ${target}
              --root ${PROJECT_SOURCE_DIR} --stamp ${stamp} ${batched}
      DEPENDS ${VORNA_FILE_LOCAL_NAMES} ${batched}
      COMMENT "Checking the file-local names of ${target}'s sources"
      VERBATIM)
    add_custom_target(${target}_file_local_names DEPENDS ${stamp})
    add_dependencies(${target} ${target}_file_local_names)
    # clang-tidy checks a batch as one file (scripts/tidy-cached.py): it would take each of the
    # batch's includes of a .cpp file for a mistake.
    if(VORNA_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${VORNA_UNITY_BATCH}
        UNITY_BUILD_CODE_BEFORE_INCLUDE "// NOLINTNEXTLINE(bugprone-suspicious-include)")
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
  endforeach()
endfunction()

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

# The software drawing's inner loops (blending a row of pixels; the blits, stretches, rotations
# and clears that call it for every row; the triangle rasteriser's spans) and the particles'
# steps. An unoptimised build (Debug) makes a call of every small helper of theirs, and under the
# sanitizers the tests that draw whole screens frame by frame spent three quarters of their time
# in them. In such a build these few files are compiled at -O1, the sanitizers' instrumentation
# and the frame pointers kept, so that their reports stay as useful; each is compiled alone,
# outside the unity batches.
set(VORNA_HOT_SOURCES
  lark/graphics/SoftwareBlendSpans.cpp
  lark/graphics/SoftwareBlendWide.cpp
  lark/graphics/SurfaceBlitters.cpp
  lark/graphics/MemoryImage.cpp
  lark/graphics/MemoryImageDraw.cpp
  lark/graphics/MemoryImageTransform.cpp
  lark/graphics/DDImage.cpp
  lark/raster/Members.cpp
  vorna/tindra/gui/ParticleSystem.cpp)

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
    vorna_unity(${name})
    foreach(hot IN LISTS VORNA_HOT_SOURCES)
      if(${PROJECT_SOURCE_DIR}/src/${hot} IN_LIST sources)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/src/${hot} PROPERTIES
          COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O1>;$<$<CONFIG:Debug>:-fno-omit-frame-pointer>")
      endif()
    endforeach()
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
