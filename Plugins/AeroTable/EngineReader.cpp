// The engine and propeller descriptions and their tables. Every table's dimensions are checked
// against the space the record has for it before a single value is stored, and a zero step is
// refused rather than counted through.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/TokenReader.h"

namespace {

// Three values for each of 7 columns make the 21 floats of one Mach row, the stride used to index
// jetThrust.
constexpr int32_t kJetAltitudeColumns = 7;
constexpr int32_t kJetMachRows = 23;

void ReportError(const char* message) {
    std::fprintf(stderr, "%s: %s\n", message, std::strerror(errno));
}

// The rows of "0 .. highest / step, both inclusive, compared as floats"; -1 when the step is
// not positive or the count passes limit.
int32_t InclusiveCount(float highest, float step, int32_t limit) {
    // Negated comparisons, so that a NaN from the file is refused too.
    if (!(step > 0.0f) || !(highest >= 0.0f)) return -1;
    const float last = highest / step;
    // With a limit of 7, 30000 / 5000 = 6 passes and counts 0 to 6, seven rows; 35000 / 5000 = 7
    // would need an eighth and is refused.
    if (!(last < float(limit))) return -1;
    int32_t count = 0;
    for (float i = 0.0f; i <= last && count <= limit; i += 1.0f) ++count;
    return count <= limit ? count : -1;
}

// "0 .. trunc(range / step)", inclusive; -1 when the step is not positive or it passes limit.
int32_t TruncatedCount(float range, float step, int32_t limit) {
    if (!(step > 0.0f)) return -1;
    const float last = range / step;
    // A range of 100 in steps of 30 gives 3.33, cut to 3, so 4 entries. A highest temperature
    // under the lowest makes the range negative and is refused here.
    if (!(last >= 0.0f) || !(last < float(limit))) return -1;
    return int32_t(last) + 1;
}

// Returns false only when the file opens but a value cannot be read; a missing file is noted and
// returns true. The rows go to a local array first, so a table that fails halfway leaves the
// curves in af as they were.
bool ReadProfile(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    if (!files.Read(name, &text)) {
        std::printf("Cannot open engine profile curves %s\n", name);
        NoteMissing(files, name, "the engine's power curves");
        return true;
    }
    cTokenReader in(text);
    float row[6];
    float lines[kProfileLines][5];
    for (auto& line : lines) {
        for (float& v : row) {
            if (!in.Raw(&v)) {
                NoteFault(files, name, in, "the engine's power curves");
                return false;
            }
        }
        // The first number of each row is read but dropped: the row's position is what counts, and
        // the engine code looks rows up by whole percent of mixture or throttle.
        for (int c = 0; c < 5; ++c) line[c] = row[c + 1];
    }
    for (int i = 0; i < kProfileLines; ++i) {
        af->profile1[i] = lines[i][0];
        af->profile2[i] = lines[i][1];
        af->profile3[i] = lines[i][2];
        af->profile4[i] = lines[i][3];
        af->profile5[i] = lines[i][4];
    }
    return true;
}

// The counts come from the Mach and altitude limits already in af, so the caller must store those
// first. Values go straight into af, and a short file leaves those read so far in place.
void ReadJetThrust(cDescriptionSource& files, const char* name, sAirframeData* af) {
    const int32_t machRows = InclusiveCount(af->highestMach, af->machStep, kJetMachRows);
    const int32_t altitudeColumns =
        InclusiveCount(af->highestAltitudeFt, af->altitudeStepFt, kJetAltitudeColumns);
    std::string text;
    if (!files.Read(name, &text)) {
        std::printf("Cannot open file %s\n", name);
        return;
    }
    if (machRows < 0 || altitudeColumns < 0) {
        ReportError("Engine data tables returned an error");
        return;
    }
    cTokenReader in(text);
    for (int32_t p = 0; p < 3; ++p) {
        for (int32_t j = 0; j < machRows; ++j) {
            for (int32_t m = 0; m < altitudeColumns; ++m) {
                // The file holds three planes one after the other, while the array keeps a cell's
                // three values side by side. Plane 1, column 2, row 3 lands at 1 + 6 + 63 = 70.
                // The stride stays 21 even when fewer than 7 columns are in use.
                if (!in.Raw(&af->jetThrust[p + 3 * m + 21 * j])) {
                    ReportError("Unexpected end of file in prop thrust data");
                    return;
                }
            }
        }
    }
}

void ReadTorque(cDescriptionSource& files, const char* name, sAirframeData* af) {
    // Rows step through altitude from zero and columns through temperature from lowestTempC;
    // Turboprop must index the table the same way.
    const int32_t rows = TruncatedCount(af->highestAltitudeFt, af->altitudeStepFt, kTorqueRows);
    const int32_t columns =
        TruncatedCount(af->highestTempC - af->lowestTempC, af->temperatureStepC, kTorqueColumns);
    std::string text;
    if (!files.Read(name, &text)) {
        std::printf("Cannot open file %s\n", name);
        return;
    }
    if (rows < 0 || columns < 0) {
        ReportError("TurboProp data tables returned an error");
        return;
    }
    cTokenReader in(text);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            if (!in.Raw(&af->torqueTable[r][c])) {
                ReportError("Unexpected end of file in turbine torque data");
                return;
            }
        }
    }
}

}  // namespace

// The order of the reads is the file format, so moving one shifts the fields after it. Bad is
// asked only at the end, when the values are already in af. A missing file returns true; an
// unknown engine type or a bad close returns false.
bool ReadEngineDescription(cDescriptionSource& files, std::string_view name, sAirframeData* af) {
    std::string text;
    if (name.empty() || !files.Read(name, &text)) {
        std::printf("Cannot open engine description file %.*s\n", int(name.size()), name.data());
        NoteMissing(files, name, "the engine");
        return true;
    }
    cTokenReader in(text);
    bool namesFit = in.Word(af->engineName, sizeof af->engineName);
    af->engineType = in.Int();
    af->fuelWeightPerUnit = in.Value();
    // The file gives this rate per hour; the engine code multiplies it by a sub-step in seconds.
    af->specificFuel = in.Value() / 3600.0f;
    af->fuelConstantPerS = in.Value() / 3600.0f;
    af->engineLagS = in.Value();
    af->fullRpm = in.Value();
    af->ratedRpm = in.Value();
    af->idleRpm = in.Value();
    af->gauge13612 = in.Value();
    af->gauge13604 = in.Value();
    af->gauge13608 = in.Value();
    af->gauge13600 = in.Value();
    af->unused13596 = in.Value();
    char tableName[kMaxTokenChars + 1] = {};
    switch (af->engineType) {
        case 4:
            af->fuelInjection = in.Value();
            af->unused13128 = in.Value();
            af->exhaustThrustPerHp = in.Value();
            af->fuelLineCapacity = in.Value();
            af->torqueFactor = in.Value() * 0.15f;
            af->turbopropPower1 = in.Value();
            af->turbopropPower2 = in.Value();
            af->propGearRatio = in.Value();
            af->highestAltitudeFt = in.Value();
            af->altitudeStepFt = in.Value();
            af->lowestTempC = in.Value();
            af->highestTempC = in.Value();
            af->temperatureStepC = in.Value();
            // Word stands left of the && so that the name is consumed even when the engine name
            // did not fit; otherwise the closing mark would be looked for in the wrong place.
            namesFit = in.Word(tableName, sizeof tableName) && namesFit;
            ReadTorque(files, tableName, af);
            break;
        case 0:
        case 1:
        case 2:
            af->fuelInjection = in.Value();
            af->unused13128 = in.Value();
            af->exhaustThrustPerHp = in.Value();
            // The file lists boost[1] ahead of boost[0]; Supercharged picks boost[0] when the
            // boost control is 0.
            af->boost[1] = in.Value();
            af->boost[0] = in.Value();
            af->unused13584 = in.Value();
            af->manifoldOffset[0] = in.Value();
            af->speedOffset[0] = in.Value();
            af->ramFactor = in.Value();
            af->manifoldLoss = in.Value();
            af->magnetoDrop2 = in.Value();
            af->magnetoDrop1 = in.Value();
            af->fuelLineCapacity = in.Value();
            af->torqueFactor = in.Value() * 0.15f;
            af->propGearRatio = in.Value();
            // 360000 is 3600 seconds times 100, since the mixture control this is multiplied by
            // runs in percent.
            af->mixtureFuelFactor = in.Value() / 360000.0f;
            af->manifoldExponent[0] = in.Value();
            af->speedExponent[0] = in.Value();
            af->temperatureExponent[0] = in.Value();
            af->powerFactor[0] = in.Value();
            af->ratedManifold[0] = in.Value();
            // Type 2 has a second gear, whose constants go to index 1, followed by the altitudes
            // for changing up and down.
            if (af->engineType == 2) {
                af->manifoldOffset[1] = in.Value();
                af->speedOffset[1] = in.Value();
                af->manifoldExponent[1] = in.Value();
                af->speedExponent[1] = in.Value();
                af->temperatureExponent[1] = in.Value();
                af->powerFactor[1] = in.Value();
                af->ratedManifold[1] = in.Value();
                af->shiftUpAltFt = in.Value();
                af->shiftDownAltFt = in.Value();
            }
            namesFit = in.Word(tableName, sizeof tableName) && namesFit;
            if (!ReadProfile(files, tableName, af))
                ReportError("Engine data tables returned an error");
            break;
        case 3:
            namesFit = in.Word(tableName, sizeof tableName) && namesFit;
            af->highestAltitudeFt = in.Value();
            af->highestMach = in.Value();
            af->altitudeStepFt = in.Value();
            af->machStep = in.Value();
            // The table's name precedes its limits in this layout, so the load waits until the
            // four values are stored.
            ReadJetThrust(files, tableName, af);
            break;
        default:
            return false;
    }
    // The mark is read first, so Bad covers that read as well. An extra value further up leaves
    // something else here, which is how a shifted file is noticed.
    const bool closed = in.Value() == -999.0f && namesFit && !in.Bad();
    if (!closed) {
        const std::string fault = in.Fault();
        NoteSubFileProblem(files.Where(name),
                           (fault.empty() ? std::string("it does not close with -999") : fault) +
                               "; the aircraft flies without part of its engine");
    }
    return closed;
}

// A missing description leaves the propeller fields alone, while a faulty one has already
// overwritten them by the time the fault is noted.
void ReadPropellerDescription(cDescriptionSource& files, std::string_view name, sAirframeData* af) {
    std::string text;
    if (name.empty() || !files.Read(name, &text)) {
        std::printf("Cannot open prop description file %.*s\n", int(name.size()), name.data());
        NoteMissing(files, name, "the propeller");
        return;
    }
    cTokenReader in(text);
    af->propType = in.Int();
    af->propDiameterFt = in.Value();
    af->propInertia = in.Value();
    af->unused19356 = in.Int();
    af->thrustAngle = in.Value();
    af->windmill = in.Value();
    af->jMax = in.Value();
    af->cpMax = in.Value();
    af->propRows = in.Int();
    af->propColumns = in.Int();
    af->jStep = in.Value();
    af->cpStep = in.Value();
    char tableName[kMaxTokenChars + 1] = {};
    if (!in.Word(tableName, sizeof tableName)) {
        const std::string fault = in.Fault();
        NoteSubFileProblem(files.Where(name),
                           (fault.empty() ? std::string("it names no thrust table") : fault) +
                               "; the aircraft flies without its propeller");
        return;
    }
    NoteFault(files, name, in, "part of its propeller");

    // Cleared before the table is opened, so a missing or short table leaves zeros and not the
    // values of an earlier load.
    std::memset(af->propTable, 0, sizeof af->propTable);
    std::string table;
    if (!files.Read(tableName, &table)) {
        std::printf("Cannot open prop thrust table %s\n", tableName);
        NoteMissing(files, tableName, "the propeller's thrust");
        return;
    }
    // These are counts, so the full size is allowed; zero rows pass and read nothing.
    if (af->propRows < 0 || af->propRows > kPropRows || af->propColumns < 0 ||
        af->propColumns > kPropColumns) {
        ReportError("prop table returned an error");
        return;
    }
    cTokenReader raw(table);
    for (int32_t r = 0; r < af->propRows; ++r) {
        for (int32_t c = 0; c < af->propColumns; ++c) {
            if (!raw.Raw(&af->propTable[r][c])) {
                ReportError("Unexpected end of file in prop thrust data");
                NoteFault(files, tableName, raw, "the propeller's thrust");
                return;
            }
        }
    }
    // Only type 2 reads blade angles, which follow the thrust values in the same table file.
    if (af->propType != 2) return;
    for (float& v : af->bladeAngle) {
        if (!raw.Raw(&v)) {
            ReportError("Unexpected end of file in prop beta data");
            NoteFault(files, tableName, raw, "the propeller's thrust");
            return;
        }
    }
}
