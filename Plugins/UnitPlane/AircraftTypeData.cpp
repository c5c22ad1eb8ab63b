/*
 * Recognises the aircraft's own lines in its type data and stores their values. A table gives each
 * key its case rule and the form of its value; MatchKey finds the entry that begins the line, and
 * ReadAircraftKey parses the rest by that form and picks the field by the key's name.
 * IsAircraftKey makes the same match without storing anything.
 */
#include "Plugins/UnitPlane/AircraftTypeData.h"
#include "Platform/NoCase.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class eValue { kWhole, kDecimal, kFirstWord, kRest, kPilotWords };

struct sAircraftKey {
    const char* key;
    bool ignoreCase;
    eValue value;
};

// A key includes its colon and one space and must begin the line, so "HPTF:5" does not match. A
// new key also needs its field chosen in ReadAircraftKey: an extra kWhole key, for instance, would
// otherwise land in gunCount.
const sAircraftKey kAircraftKeys[] = {
    {"GUNCOUNT: ", false, eValue::kWhole},          {"HPTF: ", false, eValue::kWhole},
    {"AIFLIGHTMODEL: ", false, eValue::kFirstWord}, {"FLIGHT MODEL TYPE: ", false, eValue::kRest},
    {"FLIGHT MODEL DIR: ", false, eValue::kRest},   {"WINGSPAN: ", false, eValue::kDecimal},
    {"FUELCAP: ", false, eValue::kDecimal},         {"PILOT OCCUPANT: ", true, eValue::kPilotWords},
    {"EASY FLIGHT MODEL: ", true, eValue::kRest},   {"RELAXED FLIGHT MODEL: ", true, eValue::kRest},
};

const sAircraftKey* MatchKey(const char* line) {
    if (!line) return nullptr;
    for (const sAircraftKey& k : kAircraftKeys) {
        size_t n = std::strlen(k.key);
        bool same = k.ignoreCase ? nocase_starts(line, k.key) : std::strncmp(line, k.key, n) == 0;
        if (same) return &k;
    }
    return nullptr;
}

// Text over the limit is dropped whole, not cut, and the field keeps its earlier value.
void StoreText(std::string* field, const std::string& value, size_t limit) {
    if (value.size() <= limit) *field = value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool IsAircraftKey(const char* line) {
    return MatchKey(line) != nullptr;
}

bool ReadAircraftKey(const char* line, sAircraftTypeData* data) {
    const sAircraftKey* key = MatchKey(line);
    if (!key || !data) return false;
    const char* value = line + std::strlen(key->key);
    const std::string name = key->key;
    switch (key->value) {
        case eValue::kWhole: {
            long n = std::strtol(value, nullptr, 10);
            // long may be wider than 32 bits, so the value is clamped before the cast. Text
            // without digits reads as 0.
            int32_t whole = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
            (name == "HPTF: " ? data->hptf : data->gunCount) = whole;
            break;
        }
        case eValue::kDecimal: {
            float f = std::strtof(value, nullptr);
            (name == "WINGSPAN: " ? data->wingspan : data->fuelCapacity) = f;
            break;
        }
        case eValue::kFirstWord: {
            while (IsBlank(*value)) ++value;
            size_t n = 0;
            while (value[n] && !IsBlank(value[n])) ++n;
            StoreText(&data->aiFlightModelFile, std::string(value, n), kAircraftTextChars);
            break;
        }
        case eValue::kRest: {
            std::string* field = name == "FLIGHT MODEL TYPE: "   ? &data->flightModelType
                                 : name == "FLIGHT MODEL DIR: "  ? &data->flightModelDir
                                 : name == "EASY FLIGHT MODEL: " ? &data->easyFlightModelFile
                                                                 : &data->relaxedFlightModelFile;
            StoreText(field, value, kAircraftTextChars);
            break;
        }
        case eValue::kPilotWords: {
            // Up to ten words; only the first two are kept.
            std::string words[2];
            const char* p = value;
            for (int w = 0; w < 10; ++w) {
                while (IsBlank(*p)) ++p;
                if (!*p) break;
                const char* start = p;
                while (*p && !IsBlank(*p)) ++p;
                if (w < 2) words[w].assign(start, size_t(p - start));
            }
            // A missing word is stored as an empty string and so clears its field, and each word
            // is held to the limit separately.
            StoreText(&data->pilotFactory, words[0], kPilotWordChars);
            StoreText(&data->pilotType, words[1], kPilotWordChars);
            break;
        }
    }
    // True means the key was recognised, even if its text was too long to store.
    return true;
}
