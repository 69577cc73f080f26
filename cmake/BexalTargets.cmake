# Shared settings for every target of the project.
function(bexal_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A static library for one subsystem or platform layer. Every library is listed, so that the
# library graph can be written out for the layer test (bexal_write_library_graph).
function(bexal_library name)
  add_library(${name} STATIC ${ARGN})
  bexal_target_defaults(${name})
  bexal_product_pch(${name})
  set_property(GLOBAL APPEND PROPERTY BEXAL_LIBRARIES ${name})
endfunction()

# The standard headers most product files include, parsed once per build into one precompiled
# header that every subsystem library reuses, instead of once per file. Only standard headers go
# in, so that no library sees a project header of a layer above it. The header is built with the
# libraries' own options (bexal_target_defaults, position-independent code); a target compiled
# otherwise (the renderer library hides its symbols, the data generator is a program) builds its
# own (bexal_product_pch_headers).
function(bexal_product_pch_support)
  set(source ${PROJECT_BINARY_DIR}/ProductPch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled standard headers of the product libraries; no code of its own.\n")
  endif()
  add_library(bexal_product_pch STATIC ${source})
  bexal_target_defaults(bexal_product_pch)
  bexal_product_pch_headers(bexal_product_pch)
endfunction()

function(bexal_product_pch_headers target)
  # A precompiled header the compiler cannot use would silently cost the whole saving: an error.
  target_compile_options(${target} PRIVATE -Werror=invalid-pch)
  target_precompile_headers(${target} PRIVATE
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstring> <functional> <memory> <string> <string_view>
    <utility> <vector>)
endfunction()

function(bexal_product_pch target)
  target_compile_options(${target} PRIVATE -Werror=invalid-pch)
  target_precompile_headers(${target} REUSE_FROM bexal_product_pch)
endfunction()

# The library of a subsystem folder, linked to the libraries below it that it uses. While the
# folder has no sources yet, an interface library keeps its name and its dependencies.
function(bexal_subsystem name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPENDS" ${ARGN})
  bexal_sources(sources ${dir} EXCLUDE ${ARG_EXCLUDE})
  if(sources)
    bexal_library(${name} ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY BEXAL_LIBRARIES ${name})
  endif()
endfunction()

# Writes each listed library with the project libraries it links directly, one line each
# ("name: dependency dependency"), for the layer test to check against the layer table.
function(bexal_write_library_graph file)
  get_property(libraries GLOBAL PROPERTY BEXAL_LIBRARIES)
  list(APPEND libraries lumora device_interface)
  set(text "")
  foreach(library ${libraries})
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${library} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    set(dependencies)
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST libraries)
        list(APPEND dependencies ${link})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES dependencies)
    list(JOIN dependencies " " dependencies)
    string(APPEND text "${library}: ${dependencies}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# The shared main of every test program, and the one precompiled header they all use: the test
# framework and the standard headers most tests include are parsed once per build, not once per
# test file. Every test file is compiled with the options set here.
function(bexal_test_support)
  add_library(bexal_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  bexal_test_options(bexal_test_main)
  target_link_libraries(bexal_test_main PUBLIC GTest::gtest)
  # Compiled as the test programs are (position-independent executable code, not library code),
  # or the compiler refuses the header for them.
  target_compile_options(bexal_test_main PRIVATE -fPIE)
  target_precompile_headers(bexal_test_main PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional> <memory>
    <string> <vector>)
endfunction()

# Test code is compiled lighter than the product: unoptimised, with line tables (enough for a
# sanitizer's or debugger's backtrace) instead of full debug information, which costs more than
# half of a test file's compile time. The product code the tests spend their time in keeps its
# optimisation. Optimising the test files themselves nearly doubled their compile (about 900 CPU
# seconds at -O1 against 470 for the suite's) and won back only a fifth of the long scripted plays'
# time (some 60 s of CPU in all). The precompiled header is only used under the same options.
function(bexal_test_options target)
  bexal_target_defaults(${target})
  # A precompiled header the compiler cannot use would silently cost the whole saving: an error.
  target_compile_options(${target} PRIVATE -O0 -g1 -Werror=invalid-pch)
  if(BEXAL_SANITIZE)
    # Test code is checked by AddressSanitizer only: the undefined-behaviour checks cost a third of
    # a sanitized test file's compile time (26.5 s of CPU instead of 35 for a batch of twelve) and
    # find little in the tests' own arithmetic. They stay on for the product libraries and the
    # program, whose code the tests run; a product header's inline function that a test file also
    # compiles may end up unchecked for undefined behaviour in that test program.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  target_compile_definitions(${target} PRIVATE
    BEXAL_DATA_DIR="${BEXAL_DATA_DIR}"
    BEXAL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    BEXAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# One test program per test folder. Its cases are ctest entries by test suite, a large suite in
# parts of a few cases (cmake/BexalTestGroups.cmake): one process runs a suite's cases, which share
# its start, the renderer's and Mesa's loading and the first OpenGL context. Each case still runs in
# a fresh temporary folder of its own (tests/support/TestMain.cpp). A suite whose cases cannot share
# a process (or need not: cases of seconds each, where the start costs nothing beside them) is
# named with bexal_test_cases_apart, with the reason beside it. Tests run in their own build
# folder with the demo data set at BEXAL_DATA_DIR, headless (tests/support).
# The time limits only end a hung run: under the sanitizers on two loaded cores the longest
# program-run test took 335 s, where the plain build runs it in 10 s on a quiet machine.
#
# The files of a program compile in batches of twelve files each (CMake's unity build): test files
# of a folder share most of their headers, which are then parsed once a batch instead of once a
# file (twelve files took 0.71x the CPU of the same files in two batches of six), and batches keep
# a parallel build from waiting on one huge file. A file added to the folder
# joins a batch by itself. A file that cannot join (a name of its own file scope that another file
# of the program also has, a macro it leaves defined, a using-directive that would reach the files
# after it) is named with bexal_test_apart, with the reason beside it.
#
# PLAIN_SUITE_ONLY: a program whose cases need no second run under the sanitizers (what they run
# is covered there by other tests). Its cases carry the label "plain-only", which the sanitized
# suite leaves out, and the sanitized build does not even build it.
function(bexal_test name)
  cmake_parse_arguments(ARG "PLAIN_SUITE_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  bexal_test_options(${name})
  target_precompile_headers(${name} REUSE_FROM bexal_test_main)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} bexal_test_main GTest::gmock)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 12)
  # A test's fixture of its own file scope is the base of the test classes: in a batch, where the
  # file is included rather than compiled, the compiler would warn of that for every test.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  set(properties TIMEOUT 1800)
  if(ARG_PLAIN_SUITE_ONLY)
    if(BEXAL_SANITIZE)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    list(APPEND properties LABELS plain-only)
  endif()
  # The program lists its cases once built; ctest makes its entries from that list.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}-cases.txt)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D LIST_FILE=${list_file} -D TIMEOUT=300
            -P ${PROJECT_SOURCE_DIR}/cmake/BexalListTests.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  # The suites and cases kept apart are added to this file by the functions below, which the
  # folder's CMakeLists calls after this one.
  set(apart_file ${CMAKE_CURRENT_BINARY_DIR}/${name}-apart.cmake)
  file(WRITE ${apart_file} "")
  set_property(DIRECTORY APPEND PROPERTY BEXAL_TEST_PROGRAMS ${name})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}-entries.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "set(bexal_program [=[${name}]=])
set(bexal_executable [=[$<TARGET_FILE:${name}>]=])
set(bexal_list_file [=[${list_file}]=])
set(bexal_working_dir [=[${CMAKE_CURRENT_BINARY_DIR}]=])
set(bexal_properties [=[${properties}]=])
set(bexal_suite_part_size 12)
set(bexal_apart_suites \"\")
set(bexal_apart_cases \"\")
include([=[${apart_file}]=])
include([=[${PROJECT_SOURCE_DIR}/cmake/BexalTestGroups.cmake]=])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Test suites of a program (names without an instantiation prefix) whose cases stay one ctest
# entry and one process each (see bexal_test), with the reason beside the call.
function(bexal_test_cases_apart name)
  file(APPEND ${CMAKE_CURRENT_BINARY_DIR}/${name}-apart.cmake "list(APPEND bexal_apart_suites ${ARGN})\n")
endfunction()

# Test files (relative to the current folder) that compile on their own, outside the batches of
# their program (see bexal_test).
function(bexal_test_apart name)
  foreach(file ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "bexal_test_apart: ${CMAKE_CURRENT_SOURCE_DIR}/${file} does not exist")
    endif()
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${name}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Labels the entries of a test program whose test suite (the name before the dot or part number,
# after any instantiation prefix) is listed "plain-only": the sanitized suite leaves them out (see
# bexal_test's PLAIN_SUITE_ONLY). For the long runs of the real program whose code paths the
# sanitized unit, handler and shorter program tests already cover. Set when ctest reads the entries
# made from the cases the program listed, so a case added later to a listed suite is labelled too.
function(bexal_test_plain_suite_only name)
  list(JOIN ARGN "|" suites)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}-plain-only.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${name}_TESTS)
  if(test MATCHES \"^([^/.:]*/)?(${suites})([.:]|$)\")
    set_tests_properties(\"\${test}\" PROPERTIES LABELS plain-only)
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Sets properties on the entries of test cases (names "Suite.Case") that exist only once their
# program has listed them: written to a file of the build folder that ctest reads after the
# entries are made. The property holds for the whole entry a case runs in.
function(bexal_found_tests_property file_name properties)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${file_name}.cmake)
  set(content "")
  foreach(test ${ARGN})
    # A case no program of the folder has is an error of ctest's, as a misspelt name should be.
    string(APPEND content "if(DEFINED [=[bexal_entry_of.${test}]=])
  set_tests_properties(\"\${bexal_entry_of.${test}}\" PROPERTIES ${properties})
else()
  set_tests_properties([=[${test}]=] PROPERTIES ${properties})
endif()
")
  endforeach()
  file(WRITE ${file} "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Test cases that use one fixed resource of this machine (the master server's port, where every
# listed host announces itself) run one at a time, whichever test programs they are in: a listed
# host of one case would show in another case's server list. The lock holds for the whole entry
# the case runs in.
function(bexal_test_resource_lock lock)
  bexal_found_tests_property(${lock}-lock "RESOURCE_LOCK ${lock}" ${ARGN})
endfunction()

# Test cases that play a long stretch of the real program whose outcome a fully loaded machine
# was once seen to change run with nothing else beside them, in an entry of their own.
function(bexal_test_run_alone)
  get_property(programs DIRECTORY PROPERTY BEXAL_TEST_PROGRAMS)
  # A folder whose programs are all plain-suite-only has none in the sanitized build.
  if(NOT programs)
    return()
  endif()
  foreach(program ${programs})
    file(APPEND ${CMAKE_CURRENT_BINARY_DIR}/${program}-apart.cmake "list(APPEND bexal_apart_cases ${ARGN})\n")
  endforeach()
  bexal_found_tests_property(run-alone "RUN_SERIAL TRUE" ${ARGN})
endfunction()

# The one precompiled header of the benchmark programs: the benchmark library and the standard
# headers most benchmarks include, parsed once per build. Built as the programs are compiled
# (position-independent executable code), or the compiler refuses it for them.
function(bexal_benchmark_support)
  set(source ${PROJECT_BINARY_DIR}/BenchmarkPch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled headers of the benchmark programs; no code of its own.\n")
  endif()
  add_library(bexal_benchmark_pch STATIC ${source})
  bexal_target_defaults(bexal_benchmark_pch)
  target_link_libraries(bexal_benchmark_pch PUBLIC benchmark::benchmark)
  target_compile_options(bexal_benchmark_pch PRIVATE -fPIE -Werror=invalid-pch)
  target_precompile_headers(bexal_benchmark_pch PRIVATE
    <benchmark/benchmark.h> <algorithm> <cmath> <cstdio> <cstdlib> <filesystem> <memory> <string> <vector>)
endfunction()

# Every benchmark program is listed in benchmarks.txt of the build folder, for the smoke run
# (scripts/bench-smoke.sh). KEEPS_STATE: the program holds a fixture in a static until its exit
# (a map, a device, a level made once for its benchmarks), so that what each benchmark leaves to
# the exit differs from a whole run's; the smoke run also runs each of its benchmarks alone, and
# those programs are listed in benchmarks-alone.txt.
function(bexal_benchmark name)
  cmake_parse_arguments(ARG "KEEPS_STATE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  bexal_target_defaults(${name})
  target_compile_options(${name} PRIVATE -Werror=invalid-pch)
  target_precompile_headers(${name} REUSE_FROM bexal_benchmark_pch)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY BEXAL_BENCHMARKS ${name})
  if(ARG_KEEPS_STATE)
    set_property(GLOBAL APPEND PROPERTY BEXAL_BENCHMARKS_KEEPING_STATE ${name})
  endif()
endfunction()

# Adds every sub-folder of the current folder that has its own CMakeLists.txt, so that a new
# layer or test folder needs no edit of its parent.
function(bexal_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The sources of a folder tree, minus the listed sub-folders and files.
function(bexal_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER found EXCLUDE REGEX "^${dir}/${ex}(/|$)")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Compiles the sources of one folder of a library as a single file (CMake's unity build, by group):
# files of a folder share most of their headers, which are then parsed once instead of once per
# file. The rest of the library compiles file by file. A file that cannot join (a name of its own
# file scope that another file of the folder also has, a macro it leaves defined, a using-directive
# that would reach the files after it) is named in EXCLUDE with the reason beside it. BATCH n
# splits a large folder into groups of at most n files, so that one group does not hold up a
# parallel build as a single long step.
function(bexal_unity_folder target dir)
  cmake_parse_arguments(ARG "" "BATCH" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    if(NOT EXISTS ${dir}/${ex})
      message(FATAL_ERROR "bexal_unity_folder: ${dir}/${ex} does not exist")
    endif()
    list(REMOVE_ITEM sources ${dir}/${ex})
  endforeach()
  list(SORT sources)
  get_filename_component(group ${dir} NAME)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(NOT ARG_BATCH)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${target}_${group})
    return()
  endif()
  list(LENGTH sources count)
  set(index 0)
  set(batch 0)
  while(index LESS count)
    list(SUBLIST sources ${index} ${ARG_BATCH} part)
    set_source_files_properties(${part} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${target}_${group}_${batch})
    math(EXPR index "${index} + ${ARG_BATCH}")
    math(EXPR batch "${batch} + 1")
  endwhile()
endfunction()

# Compiles a whole folder tree of a library in groups (CMake's unity build): the files of each
# folder form one group, of at most BATCH files when given, so the headers they share are parsed
# once a group instead of once a file. A file or folder added later joins its folder's group by
# itself. A file that cannot join (a name of its own file scope that another file of its folder
# also has, a macro it leaves defined, a using-directive that would reach the files after it) is
# named in EXCLUDE, relative to the tree, with the reason beside it, and compiles on its own.
# WHOLE: the tree's files form groups together, whatever their folder (a tree of small folders).
function(bexal_unity_tree target dir)
  cmake_parse_arguments(ARG "WHOLE" "BATCH" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    if(NOT EXISTS ${dir}/${ex})
      message(FATAL_ERROR "bexal_unity_tree: ${dir}/${ex} does not exist")
    endif()
    list(REMOVE_ITEM sources ${dir}/${ex})
  endforeach()
  list(SORT sources)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    file(RELATIVE_PATH folder ${dir} ${folder})
    if(ARG_WHOLE)
      set(folder all)
    endif()
    string(MAKE_C_IDENTIFIER "${target}_${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
      set(batch_${key} 0)
    elseif(ARG_BATCH AND count_${key} EQUAL ARG_BATCH)
      set(count_${key} 0)
      math(EXPR batch_${key} "${batch_${key}} + 1")
    endif()
    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP ${key}_${batch_${key}})
    math(EXPR count_${key} "${count_${key}} + 1")
  endforeach()
endfunction()
