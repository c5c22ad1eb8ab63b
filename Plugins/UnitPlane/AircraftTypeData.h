#pragma once
// The aircraft's own keys of an occupant type file. The factory keeps one record per type,
// made by the first aircraft key of the type's file, or with the defaults when the type has none
// (so every aircraft can read its record).
#include <cstdint>
#include <string>

inline constexpr size_t kAircraftTextChars = 255;  // longest value of a text field
inline constexpr size_t kPilotWordChars = 63;

struct sAircraftTypeData {
    int32_t gunCount = -1;
    int32_t hptf = 250;
    std::string flightModelType = "P51";
    std::string flightModelDir = "Data";
    float fuelCapacity = -1.0f;  // above 0 replaces the model's own full-tank figure
    float wingspan = 0.0f;
    std::string pilotFactory;
    std::string pilotType;
    std::string aiFlightModelFile;
    std::string easyFlightModelFile;
    std::string relaxedFlightModelFile;
};

// Reads one upper-cased line of a type file into the record; false when no aircraft key
// matched. A value longer than its field is refused whole (the field keeps its value) rather
// than cut into another name.
bool ReadAircraftKey(const char* line, sAircraftTypeData* data);
// True when the line starts with one of the aircraft keys.
bool IsAircraftKey(const char* line);
