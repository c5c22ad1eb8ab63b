#pragma once
// A list the player must choose from that comes out empty because the catalogues refused data
// files must not leave the player guessing: the refused files are named over the pages, each
// with what is wrong with it, as the log named them (the host's data notice).
#include <cstdint>
#include <string>
#include <vector>

// Shows why the catalogue's map at that index cannot be flown; false when it can (or there is
// no such map), and nothing is shown then.
bool ShowMapProblem(int32_t index);
// Every refused map; every refused aircraft type.
void ShowRefusedMaps();
bool ShowRefusedTypes();  // false: the catalogue refused no type
// The lines of every refused map, every refused aircraft type: for a page to show itself.
std::vector<std::string> RefusedMapLines();
std::vector<std::string> RefusedTypeLines();
