# The stand-ins that need no test framework: the display drivers that keep surfaces in memory or
# record every call, and PaneKit's memory host. The fuzz harnesses link them too, so they are
# defined here for the tests and for fuzz builds without the tests alike.
include_guard(GLOBAL)

add_library(TestDoubles STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DriverEmulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryDevice.cpp)
target_include_directories(TestDoubles PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(TestDoubles PUBLIC Engine)

# PaneKit's code driven through a host whose surfaces live in memory.
add_library(PaneHost STATIC ${PROJECT_SOURCE_DIR}/tests/Plugins/PaneKit/PaneHost.cpp)
target_include_directories(PaneHost PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(PaneHost PUBLIC VantorelInclude)
