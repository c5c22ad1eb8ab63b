# The run tree build/game/ holds the programs, the plug-in modules and the generated data,
# laid out as the host expects to find them.

set(VANTOREL_GAME_DIR ${PROJECT_BINARY_DIR}/game)
file(MAKE_DIRECTORY ${VANTOREL_GAME_DIR})

# The whole run tree: every program, plug-in module, shared library and data set in it. A test
# that runs the game on the tree (or a copy of it) depends on this, so that a test built on its
# own never flies without a file the tree should hold.
add_custom_target(GameRunTree)

# vantorel_program(<Name> SOURCES ...): a program placed at the top of the run tree.
function(vantorel_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VANTOREL_GAME_DIR}
    ENABLE_EXPORTS ON)
  vantorel_run_tree_rpath(${name} ${VANTOREL_GAME_DIR})
  add_dependencies(GameRunTree ${name})
endfunction()

# The run tree stands on its own: a module finds the tree's shared libraries by its own place
# in the tree, never by the build folder's path, so a copied or moved tree loads only what it
# holds. CMake's own build run paths (absolute) are left out.
function(vantorel_run_tree_rpath name out)
  file(RELATIVE_PATH lib ${out} ${VANTOREL_GAME_DIR}/lib)
  set_target_properties(${name} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN;$ORIGIN/${lib}")
endfunction()

# vantorel_plugin(<Name> [SYSTEM] [FOLDER <sub/folder>] SOURCES ... [LIBS ...])
# Builds the plug-in module <Name>.DLL (an ELF shared object) into
# build/game/Plugins/<FOLDER or Name>/ or, with SYSTEM, into build/game/System/.
# Only GetPlugin is exported; everything else has hidden visibility.
function(vantorel_plugin name)
  cmake_parse_arguments(ARG "SYSTEM" "FOLDER" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_SYSTEM)
    set(out ${VANTOREL_GAME_DIR}/System)
  elseif(ARG_FOLDER)
    set(out ${VANTOREL_GAME_DIR}/Plugins/${ARG_FOLDER})
  else()
    set(out ${VANTOREL_GAME_DIR}/Plugins/${name})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".DLL"
    LIBRARY_OUTPUT_DIRECTORY ${out}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  vantorel_run_tree_rpath(${name} ${out})
  target_compile_definitions(${name} PRIVATE VANTOREL_PLUGIN_NAME="${name}")
  # Static libraries linked in (platform layers, NetCommon) stay private to the module.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  add_dependencies(GameRunTree ${name})
  set_property(GLOBAL APPEND PROPERTY VANTOREL_MODULE_TARGETS ${name})
endfunction()

# vantorel_shared_library(<Name> SOURCES ... [LIBS ...]): a shared library linked by
# plug-ins (UnitCore, UnitAI), placed in build/game/lib and found through $ORIGIN run paths.
function(vantorel_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VANTOREL_GAME_DIR}/lib
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  vantorel_run_tree_rpath(${name} ${VANTOREL_GAME_DIR}/lib)
  add_dependencies(GameRunTree ${name})
  set_property(GLOBAL APPEND PROPERTY VANTOREL_MODULE_TARGETS ${name})
endfunction()
