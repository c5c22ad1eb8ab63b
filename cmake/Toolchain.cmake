# Compiler settings shared by every target: warnings, ccache, sanitizers.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The tests' precompiled header needs these to be cached; build folders anywhere share hits.
  set(ccache_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime
      CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

add_compile_options(-Wall -Wextra)

# -DSANITIZE=address,undefined or -DSANITIZE=thread
set(SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")
if(SANITIZE)
  set(sanitizers ${SANITIZE})
  # The compiler's undefined group leaves out out-of-range conversions from floating point.
  if(SANITIZE MATCHES "undefined")
    string(APPEND sanitizers ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=${sanitizers})
  # The plug-in modules are loaded with dlopen; keep their symbols resolvable against the
  # sanitizer runtime linked into the executables.
  if(SANITIZE MATCHES "address")
    add_compile_definitions(VANTOREL_ASAN=1)
  endif()
  if(SANITIZE MATCHES "thread")
    add_compile_definitions(VANTOREL_TSAN=1)
  endif()
endif()

option(VANTOREL_TESTS "Build the tests" ON)
# A unity build compiles a test executable's sources a few at a time as one file: a clean build
# spends far less time parsing the same headers (the test framework's above all). Each source's
# file-local names must then differ from its batch mates'. Off, every source is compiled alone.
option(VANTOREL_UNITY_BUILD "Compile each test executable's sources in batches" ON)
# With batches, each test source is also checked alone (syntax only) when it changes, so one
# that leans on a batch mate fails the build that batches it too (cmake/Testing.cmake).
option(VANTOREL_CHECK_ALONE "Check each batched test source alone" ON)
