#pragma once
// The files the AI library reads by the names data and commands give it (private): mission
// scripts and aircraft performance files.
#include <cstddef>
#include <string>

// Reads at most `maxBytes` of the named file into *out. The name is taken as the occupant holds
// it - either separator, any case - relative to the game's root folder (Platform/Paths; the
// working folder unless set otherwise). Names from another machine are checked before they get
// here (cAIController::LoadMissionFile). *more (may be null) tells whether the file holds more
// than was read. False when there is no such file or it cannot be read.
bool ReadAIFile(const char* name, size_t maxBytes, std::string* out, bool* more);
