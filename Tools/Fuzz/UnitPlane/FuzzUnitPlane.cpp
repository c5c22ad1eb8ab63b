// Type-file lines as the type reader hands them over (cut at line ends, at most 1000 bytes),
// into one aircraft record: every field stays within its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Plugins/UnitPlane/AircraftTypeData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sAircraftTypeData record;
    std::string line;
    auto take = [&] {
        if (line.size() > 1000) line.resize(1000);
        ReadAircraftKey(line.c_str(), &record);
        line.clear();
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r' || data[i] == 0) {
            take();
        } else {
            line.push_back(char(data[i]));
        }
    }
    take();
    for (const std::string* text :
         {&record.flightModelType, &record.flightModelDir, &record.aiFlightModelFile,
          &record.easyFlightModelFile, &record.relaxedFlightModelFile}) {
        if (text->size() > kAircraftTextChars) std::abort();
    }
    if (record.pilotFactory.size() > kPilotWordChars || record.pilotType.size() > kPilotWordChars)
        std::abort();
    return 0;
}
