# GoogleTest through CTest: one executable per module, labelled unit, integration or slow.

if(VANTOREL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Test sources are compiled for build speed: light optimisation, line tables only, and one
# precompiled header of the test framework made by the first test target and reused by the rest.
# The code under test keeps the project's flags. At -O1 g++ 12 reports std::string's own copies
# as out of bounds (-Warray-bounds and -Wstringop-overflow false positives inside libstdc++); the sanitizer builds check
# the tests' real bounds.
function(vantorel_test_compile_options name)
  target_compile_options(${name} PRIVATE -O1 -g1 -Wno-array-bounds -Wno-stringop-overflow)
  get_property(pch_owner GLOBAL PROPERTY VANTOREL_TEST_PCH_OWNER)
  if(NOT pch_owner)
    set_property(GLOBAL PROPERTY VANTOREL_TEST_PCH_OWNER ${name})
    target_precompile_headers(${name} PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <cstring> <filesystem> <memory>
      <string> <vector>)
  else()
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  endif()
endfunction()

# A unity batch hides a source that uses what only a batch mate defines or includes, and the
# shared precompiled header hides a standard header the source forgot (the test framework's own
# headers drag many in). So with batches on, each test source is also checked alone, syntax
# only, against nothing but the test framework's main header precompiled: a check runs again
# only when its source or a header it reads has changed since the last build. A new build folder
# checks only the sources its last commit changed (cmake/CheckAlone.sh), so a clean build costs
# next to nothing more.
function(vantorel_alone_framework out)
  get_property(gch GLOBAL PROPERTY VANTOREL_ALONE_GCH)
  if(NOT gch)
    set(dir ${PROJECT_BINARY_DIR}/alone)
    file(MAKE_DIRECTORY ${dir})
    # Written once: a newer header would make every check run again.
    if(NOT EXISTS ${dir}/TestFramework.h)
      file(WRITE ${dir}/TestFramework.h "#include <gtest/gtest.h>\n")
    endif()
    set(gch ${dir}/TestFramework.h.gch)
    set(defs "$<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_DEFINITIONS>")
    add_custom_command(OUTPUT ${gch}
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>"
              -x c++-header ${dir}/TestFramework.h -o ${gch}
      DEPENDS ${dir}/TestFramework.h
      COMMENT "Precompiling the test framework for the checks of single test sources"
      COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(VantorelAloneFramework DEPENDS ${gch})
    set_property(GLOBAL PROPERTY VANTOREL_ALONE_GCH ${gch})
  endif()
  set(${out} ${gch} PARENT_SCOPE)
endfunction()

# Called once the test's folder is read, so sources added after vantorel_test count too.
function(vantorel_check_alone name)
  vantorel_alone_framework(gch)
  string(REGEX REPLACE "\\.gch$" "" framework ${gch})
  get_target_property(sources ${name} SOURCES)
  get_target_property(source_dir ${name} SOURCE_DIR)
  set(includes "$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>")
  set(defs "$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>")
  set(stamps)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    # A source several tests compile is checked with the first.
    get_property(checked GLOBAL PROPERTY VANTOREL_ALONE_CHECKED)
    if(path IN_LIST checked)
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY VANTOREL_ALONE_CHECKED ${path})
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE shown)
    string(MAKE_C_IDENTIFIER ${shown} key)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/alone/${key}.ok)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/CheckAlone.sh ${stamp} ${stamp}.d ${path}
              ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -w -Winvalid-pch
              "-I$<JOIN:${includes},;-I>" "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>"
              -include ${framework} -MD -MF ${stamp}.d -MT ${stamp} ${path}
      DEPENDS ${path}
      DEPFILE ${stamp}.d
      COMMENT "Checking ${shown} alone"
      COMMAND_EXPAND_LISTS VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  if(stamps)
    add_custom_target(${name}Alone ALL DEPENDS ${stamps})
    add_dependencies(${name}Alone VantorelAloneFramework)
  endif()
endfunction()

# vantorel_test(<name> SOURCES ... [LIBS ...] [LABELS unit|integration|slow] [TIMEOUT seconds]
#                [COST seconds] [PROCESSORS count])
# COST is about how long each of the executable's tests runs: ctest starts the longest first, so
# on few cores they do not end the suite alone (a clean build has no timings of its own yet).
# PROCESSORS is how many of ctest's parallel slots each of its tests takes.
function(vantorel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST;PROCESSORS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} TestSupport GTest::gtest GTest::gtest_main)
  vantorel_test_compile_options(${name})
  if(VANTOREL_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    # In a batch every source is an included file, so g++ takes a fixture in an anonymous
    # namespace for one a header would give to every file including it; the build without
    # batches still reports the real case.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    if(VANTOREL_CHECK_ALONE)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL vantorel_check_alone [[${name}]])")
    endif()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Sanitizer builds run several times slower (the whole-program tests stretch their own bounds
  # to match).
  if(SANITIZE)
    math(EXPR timeout "${ARG_TIMEOUT} * 9")
    set(properties TIMEOUT ${timeout})
  else()
    set(properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_PROCESSORS)
    list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
  endif()
  if(SANITIZE MATCHES "address")
    # Leaks inside the system's D-Bus library, which SDL's start-up under a display makes (a
    # bare SDL program shows the same), are suppressed for the tests and the programs they
    # start; every other leak is still reported.
    list(APPEND properties ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.txt")
  endif()
  # Every test program runs with a runtime folder of its own, so that the single-instance names
  # of its windows are never a running game's nor another suite's.
  set(launcher ${PROJECT_SOURCE_DIR}/tests/support/OwnRuntime.sh)
  if(SANITIZE)
    # The GL driver that SDL's accelerated renderers load leaks when it is unloaded (and can
    # then no longer be named in a suppression), and its threads are not ours to race-check: on
    # a display these builds present through SDL's software renderer, so every report left is
    # one we can attribute. (Set through the test's launcher: the discovered tests take a single
    # environment entry.)
    list(APPEND launcher env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
  # The discovery writes each property's value out as loose words, so a test with two labels
  # would take the properties after them as more labels (losing its timeout and environment):
  # the labels are set on the discovered tests afterwards instead.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file} "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# vantorel_test_lock(<executable> <resource> <test names...>): the discovered tests named hold the
# resource (a fixed port, say) while they run, so no two tests of the suite that need it overlap.
function(vantorel_test_lock name resource)
  set(lock_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_lock_${resource}.cmake)
  file(WRITE ${lock_file} "")
  foreach(test IN LISTS ARGN)
    # (CTest reads this without the policies that would allow IN_LIST.)
    file(APPEND ${lock_file} "list(FIND ${name}_TESTS \"${test}\" found)\n"
      "if(NOT found EQUAL -1)\n"
      "  set_tests_properties(\"${test}\" PROPERTIES RESOURCE_LOCK ${resource})\n"
      "endif()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_file})
endfunction()
