# Stand-in run trees: a SimHost run tree made of the stand-in plug-ins, for whole-program tests.
#
# standin_run_tree(<tree> [OMIT <stand-in>...] [SYSTEM_EXTRA <target>...]
#                  [PLUGINS_EXTRA <target>...])
#
# Lays out ${PROJECT_BINARY_DIR}/tests/trees/<tree>/ as the plug-in loader expects:
#   System/<Name>/<Name>.DLL    the window manager stand-in and every SYSTEM_EXTRA module
#   Plugins/<Name>/<Name>.DLL   every other stand-in and every PLUGINS_EXTRA module
# where <Name> is the module target's name. The stand-ins, named for OMIT:
#   WindowManager (System), PlayerRegistry, TextBank, PhraseBook, FrontEnd, WorldRegistry,
#   Networker ("NETWORKSOLO"), and LocalUser (the run tree's own local-user plug-in).
# OMIT leaves stand-ins out, to test a missing plug-in or to put a module of your own in
# their place through SYSTEM_EXTRA / PLUGINS_EXTRA (MODULE targets built like plug-ins).
#
# The tree is rebuilt whenever one of its modules is. Link the INTERFACE target
# StandInTree_<tree> to have the tree built first and its folder in the compile definition
# STANDIN_TREE_<tree> (so <tree> must be a C identifier). Tests copy the tree into a folder of
# their own and run SimHost there: the stand-ins write their log into the working folder.
#
# A folder processed before tests/integration includes this file itself.
include_guard(GLOBAL)

function(_standin_target name out)
  if(name STREQUAL "LocalUser")
    set(${out} LocalUser PARENT_SCOPE)
  else()
    set(${out} StandIn${name} PARENT_SCOPE)
  endif()
endfunction()

function(standin_run_tree tree)
  cmake_parse_arguments(ARG "" "" "OMIT;SYSTEM_EXTRA;PLUGINS_EXTRA" ${ARGN})
  set(STANDIN_SYSTEM_MODULES WindowManager)
  set(STANDIN_PLUGINS_MODULES PlayerRegistry TextBank PhraseBook FrontEnd WorldRegistry Networker
      LocalUser)
  foreach(name IN LISTS ARG_OMIT)
    if(NOT name IN_LIST STANDIN_SYSTEM_MODULES AND NOT name IN_LIST STANDIN_PLUGINS_MODULES)
      message(FATAL_ERROR "standin_run_tree(${tree}): no stand-in named ${name}")
    endif()
  endforeach()

  set(system ${ARG_SYSTEM_EXTRA})
  set(plugins ${ARG_PLUGINS_EXTRA})
  foreach(kind system plugins)
    string(TOUPPER ${kind} upper)
    foreach(name IN LISTS STANDIN_${upper}_MODULES)
      if(NOT name IN_LIST ARG_OMIT)
        _standin_target(${name} target)
        list(APPEND ${kind} ${target})
      endif()
    endforeach()
  endforeach()

  set(dir ${PROJECT_BINARY_DIR}/tests/trees/${tree})
  set(stamp ${PROJECT_BINARY_DIR}/tests/trees/${tree}.stamp)
  # Emptied first, so a module left out since the last build does not stay behind.
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
  foreach(kind system plugins)
    if(kind STREQUAL "system")
      set(top System)
    else()
      set(top Plugins)
    endif()
    foreach(target IN LISTS ${kind})
      list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${top}/${target}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${dir}/${top}/${target}/)
    endforeach()
  endforeach()
  # The shared libraries the real plug-ins link, in the tree's own lib/ where they look.
  list(APPEND commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/lib
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:UnitCore> $<TARGET_FILE:UnitAI> ${dir}/lib/)
  add_custom_command(OUTPUT ${stamp}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${system} ${plugins} UnitCore UnitAI
    COMMENT "Stand-in run tree ${tree}"
    VERBATIM)
  add_custom_target(StandInTreeFiles_${tree} DEPENDS ${stamp})

  add_library(StandInTree_${tree} INTERFACE)
  target_compile_definitions(StandInTree_${tree} INTERFACE STANDIN_TREE_${tree}="${dir}")
  add_dependencies(StandInTree_${tree} StandInTreeFiles_${tree})
endfunction()
