# Fuzz harnesses. A harness is one source defining LLVMFuzzerTestOneInput plus its corpus folder
# (seeds and whatever its runs found). Every harness is built twice:
#   - with -DFUZZ=ON (a build folder of its own, configured with clang) as a libFuzzer program
#     <name>Fuzz under ASan/UBSan:
#       CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON
#       cmake --build build-fuzz --target <name>Fuzz
#       mkdir -p /tmp/<name> && cd /tmp/<name> && \
#         <build-fuzz>/Tools/Fuzz/<name>/<name>Fuzz -max_len=1052672 -max_total_time=300 new <corpus>
#     (-max_len keeps whole the seeds just past the 1 MiB frame and file limits, which libFuzzer
#     would cut at 1 MiB)
#   - in every test build as <name>FuzzReplay, run by CTest over the corpus with the normal
#     compiler, so an input that once crashed stays fixed and CI needs no clang.
#
# vantorel_fuzz_harness(<name> SOURCES ... [LIBS ...] [CORPUS <folder>])
# CORPUS defaults to the calling folder's corpus/.

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz harnesses need clang (CC=clang CXX=clang++).")
  endif()
  # Everything the harnesses reach carries the coverage instrumentation and the sanitizers.
  # The undefined group leaves out out-of-range conversions from floating point.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

function(vantorel_fuzz_harness name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  endif()
  if(FUZZ)
    set(fuzz_flags -fsanitize=fuzzer,address,undefined,float-cast-overflow
        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_executable(${name}Fuzz ${ARG_SOURCES})
    target_compile_options(${name}Fuzz PRIVATE ${fuzz_flags})
    target_link_options(${name}Fuzz PRIVATE ${fuzz_flags})
    target_link_libraries(${name}Fuzz PRIVATE ${ARG_LIBS})
  endif()
  if(VANTOREL_TESTS)
    add_executable(${name}FuzzReplay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/Tools/Fuzz/Replay/ReplayMain.cpp)
    target_link_libraries(${name}FuzzReplay PRIVATE ${ARG_LIBS})
    set_target_properties(${name}FuzzReplay PROPERTIES RUNTIME_OUTPUT_DIRECTORY
      ${PROJECT_BINARY_DIR}/tests)
    # Readers that look for further files by name look in an empty folder of the harness's own.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/replay-work)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name}FuzzCorpus COMMAND ${name}FuzzReplay ${ARG_CORPUS} WORKING_DIRECTORY ${work})
    set_tests_properties(${name}FuzzCorpus PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endfunction()
