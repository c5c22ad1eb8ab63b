#pragma once
// Keys of the builder's type and map tables: the record's folder text, "\" and its name, each
// read up to its zero or the end of its field.
#include <cstddef>
#include <string>

class cOccupantData;
struct sMapInfo;

std::string phrase_key(const char* folder, size_t folderBytes, const char* name, size_t nameBytes);
std::string phrase_type_key(const cOccupantData& data);
std::string phrase_map_key(const sMapInfo& map);
