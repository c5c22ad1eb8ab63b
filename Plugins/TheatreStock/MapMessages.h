#pragma once
// The map's network messages: the spawn question a machine sends the session host and the
// answer it gets back. Integers are little-endian; a text is a u16 length and its bytes, with
// no terminator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Include/SpawnAnswer.h"

struct sByteReader;

inline constexpr uint32_t kRawMapKind = 2;        // first word of every map message
inline constexpr uint32_t kMapRequestSpawn = 7;   // the spawn question
inline constexpr size_t kMapRequestBytes = 1000;  // request buffer, kind word included
inline constexpr size_t kMapReplyBytes = 1000;    // reply buffer of the asking machine
inline constexpr size_t kSpawnSideChars = 9;      // kept of a received side
inline constexpr size_t kSpawnTypeChars = 63;     // kept of a received type name
inline constexpr uint16_t kSpawnTextCapacity = 64;

struct sSpawnRequest {
    uint32_t code = 0;
    uint32_t askerId = 0;
    uint32_t requestId = 0;
    std::string side;
    std::string factoryType;
    std::string occupantType;
};

// The whole request as handed to the networker, kind word first; empty when it would not fit
// the request buffer.
std::vector<uint8_t> MapBuildSpawnRequest(const sSpawnRequest& request);
// Reads a request after its kind word. False, with nothing kept, when any field runs past the
// message; texts are cut to what the host keeps of them.
bool MapParseSpawnRequest(sByteReader* reader, sSpawnRequest* out);

std::vector<uint8_t> MapBuildSpawnAnswer(const char* factoryType, const char* occupantType);
// Reads an answer into the two buffers, each cut to its capacity - 1 and terminated. False
// when a text runs past the reply (the buffers then hold "").
bool MapParseSpawnAnswer(const uint8_t* reply, size_t length, char* factoryType,
                         uint16_t factoryCapacity, char* occupantType, uint16_t occupantCapacity);
