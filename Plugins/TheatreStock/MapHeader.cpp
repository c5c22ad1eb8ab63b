/*
 * Turns the header lines of a map file into fields of one sMapInfo record. A table pairs each key
 * with a kind of value and a place in the record, and one dispatcher converts the value and writes
 * it there, so a plain new field needs a table row and no new code. The record must first be
 * filled with defaults by MapInfoInit; lines are then applied one at a time, in file order, and a
 * key that is absent leaves its default standing. Callsigns are the one part held on the heap, so
 * MapInfoFreeCallsigns must run before the record is deleted.
 */
#include "Plugins/TheatreStock/MapHeader.h"

#include <cstring>
#include <iterator>
#include <new>

#include "Include/DataFileLines.h"

namespace {

// Colour and extraction-point lines are split into words of at most this many characters.
constexpr size_t kShortWordChars = 15;
constexpr int32_t kDefaultSelectCount = 1000;
constexpr char kCallsignKey[] = "CALLSIGN: ";

// The kind decides both the conversion and how many bytes are written. The two metre kinds differ
// on fractions: "1.5" gives 1024 as kMetres, because atoi stops at the point, but 1536 as
// kMetresReal.
enum class eValue {
    kText,        // copied as it stands, cut to the field
    kWhole,       // atoi
    kMetres,      // atoi x 1024
    kMetresReal,  // atof x 1024 + 0.5, cut toward zero
    kDegrees,     // atoi x 182
    kTimes182,    // the sun's size and distance: atoi x 182, although they are distances
    kFloat,       // atof as a 32-bit float
    kColour,      // red green blue alpha
    kType,
    kOccupantSelect,
    kCallsign,
    kTerrainLevels,
    kExtractionPoint,
};

// Nothing checks that the kind suits the field: ApplyKey writes four bytes at the offset for each
// number kind, so a row that names a narrower field would overwrite its neighbour.
struct sHeaderKey {
    const char* key;
    eValue value;
    size_t offset;  // of the field in sMapInfo (0 for the list kinds)
    size_t bytes;   // of a text field
};

// Each macro fills the last two members of a row. A number row gives 0 bytes because only kText
// reads the size.
#define FIELD(name) offsetof(sMapInfo, name), sizeof(sMapInfo::name)
#define NUMBER(name) offsetof(sMapInfo, name), 0

// Each key ends in a colon and a space, so SUNTEXTURE cannot match a SUNTEXTUREDIRECTORY line and
// the order of the rows does not matter.
constexpr sHeaderKey kKeys[] = {
    {"NAME: ", eValue::kText, FIELD(name)},
    {"DESCRIPTION: ", eValue::kText, FIELD(description)},
    {"MENUANIMATION: ", eValue::kText, FIELD(menuAnimation)},
    {"TYPE: ", eValue::kType, 0, 0},
    {"OCCUPANT SELECT: ", eValue::kOccupantSelect, 0, 0},
    {kCallsignKey, eValue::kCallsign, 0, 0},
    {"MAPPIC: ", eValue::kText, FIELD(mapPic)},
    {"KNEEMAP: ", eValue::kText, FIELD(kneeMap)},
    {"WIDTH: ", eValue::kFloat, NUMBER(width)},
    {"TERRAIN LEVELS: ", eValue::kTerrainLevels, 0, 0},
    {"EXTRACTIONTIME: ", eValue::kWhole, NUMBER(extractionTimeS)},
    {"EXTRACTIONPOINT: ", eValue::kExtractionPoint, 0, 0},
    {"TERRAINHEIGHTDIR: ", eValue::kText, FIELD(terrainHeightDir)},
    {"TERRAINTEXTUREDIR: ", eValue::kText, FIELD(terrainTextureDir)},
    {"SKYTEXTUREDIR: ", eValue::kText, FIELD(skyTextureDir)},
    {"NEARCLIP: ", eValue::kMetresReal, NUMBER(nearClipWu)},
    {"FARCLIP: ", eValue::kMetresReal, NUMBER(farClipWu)},
    {"MAXVIEWDISTANCE: ", eValue::kMetres, NUMBER(maxViewDistanceWu)},
    {"SKYTOPTEXTURE: ", eValue::kText, FIELD(skyTopTexture)},
    {"SKYFRINGEHEIGHT: ", eValue::kMetres, NUMBER(skyFringeHeightWu)},
    {"SKYFRINGETEXTURE: ", eValue::kText, FIELD(skyFringeTexture)},
    {"SKYBOTTOMHEIGHT: ", eValue::kMetres, NUMBER(skyBottomHeightWu)},
    {"SKYTILESIZE: ", eValue::kMetres, NUMBER(skyTileSizeWu)},
    {"SKYTOPHEIGHT: ", eValue::kMetres, NUMBER(skyTopHeightWu)},
    {"HORIZONCOLOR: ", eValue::kColour, NUMBER(horizonColour)},
    {"TERRAINCOLOR: ", eValue::kColour, NUMBER(terrainColour)},
    {"FOGGROUNDCOLOR: ", eValue::kColour, NUMBER(fogGroundColour)},
    {"FOGGROUNDSTART: ", eValue::kMetres, NUMBER(fogGroundStartWu)},
    {"FOGGROUNDEND: ", eValue::kMetres, NUMBER(fogGroundEndWu)},
    {"FOGGROUNDDENSITY: ", eValue::kMetres, NUMBER(fogGroundDensity)},
    {"FOGSKYCOLOR: ", eValue::kColour, NUMBER(fogSkyColour)},
    {"SUNCOLOR: ", eValue::kColour, NUMBER(sunColour)},
    {"SUNTEXTUREDIRECTORY: ", eValue::kText, FIELD(sunTextureDirectory)},
    {"SUNTEXTURE: ", eValue::kText, FIELD(sunTexture)},
    {"SUNANGLE: ", eValue::kDegrees, NUMBER(sunAngleAu)},
    {"SUNSIZE: ", eValue::kTimes182, NUMBER(sunSize)},
    {"SUNDISTANCE: ", eValue::kTimes182, NUMBER(sunDistance)},
    {"AXISPOINTS: ", eValue::kWhole, NUMBER(axisPoints)},
    {"ALLIEDPOINTS: ", eValue::kWhole, NUMBER(alliedPoints)},
    {"AXISSTARTS: ", eValue::kWhole, NUMBER(axisStarts)},
    {"ALLIEDSTARTS: ", eValue::kWhole, NUMBER(alliedStarts)},
    {"TIME: ", eValue::kWhole, NUMBER(timeLimitS)},
    {"KILL LIMIT: ", eValue::kWhole, NUMBER(killLimit)},
    {"ALLIED BRIEF: ", eValue::kText, FIELD(alliedBrief)},
    {"AXIS BRIEF: ", eValue::kText, FIELD(axisBrief)},
    {"NEXTMAP: ", eValue::kText, FIELD(nextMap)},
};
// MapHeaderKey checks its index against this constant and not against the table, so the two must
// agree or an index could run past the end.
static_assert(std::size(kKeys) == kMapHeaderKeyCount);

#undef FIELD
#undef NUMBER

// The record is byte-packed: fields are written through memcpy, never through a misaligned
// reference.
void PutI32(sMapInfo* record, size_t offset, int32_t value) {
    std::memcpy(reinterpret_cast<char*>(record) + offset, &value, sizeof value);
}
void PutFloat(sMapInfo* record, size_t offset, float value) {
    std::memcpy(reinterpret_cast<char*>(record) + offset, &value, sizeof value);
}

// A word of a colour or extraction-point line, cut to the short word length.
std::string ShortWord(const cDataWords& words, int index) {
    std::string word = words[index];
    if (word.size() > kShortWordChars) word.resize(kShortWordChars);
    return word;
}

// Multiplies in 64 bits because a large number in the file would overflow 32: 3000000 x 1024 is
// 3072000000, above the int32_t limit of 2147483647.
int32_t Times(int32_t value, int32_t factor) {
    return DataClamped(int64_t(value) * factor);
}

// Takes the whole line, so word 0 is the key and the numbers are words 1 to 4.
void ApplyColour(sMapInfo* record, size_t offset, const char* line) {
    cDataWords words(line);
    // A missing number reads as 0.
    sColour colour;
    // The cast keeps the low eight bits and does not limit the number: 300 is stored as 44 and -1
    // as 255.
    colour.red = uint8_t(DataWhole(ShortWord(words, 1).c_str()));
    colour.green = uint8_t(DataWhole(ShortWord(words, 2).c_str()));
    colour.blue = uint8_t(DataWhole(ShortWord(words, 3).c_str()));
    colour.alpha = uint8_t(DataWhole(ShortWord(words, 4).c_str()));
    std::memcpy(reinterpret_cast<char*>(record) + offset, &colour, sizeof colour);
}

// Repeated TYPE lines add up, unlike plain fields, where the last line wins. Once the list is
// full, further types are dropped and the line still counts as handled.
void ApplyType(sMapInfo* record, const char* value) {
    const int32_t count = record->typeCount;
    if (count < 0 || count >= kMapListEntries) return;
    DataCopyText(record->types[count], value);
    record->typeCount = count + 1;
}

void ApplyOccupantSelect(sMapInfo* record, const char* value) {
    const int32_t count = record->occupantSelectCount;
    if (count < 0 || count >= kMapListEntries) return;
    // The words come from the value and not the line, since this key itself holds a space and
    // would take up two words.
    cDataWords words(value);
    int32_t chosen = DataWhole(words[1]);
    // A missing, zero, negative or unreadable number selects the default of 1000.
    if (chosen <= 0) chosen = kDefaultSelectCount;
    DataCopyText(record->occupantSelectNames[count], words[0]);
    record->occupantSelectRemaining[count] = chosen;
    record->occupantSelectInitial[count] = chosen;
    record->occupantSelectCount = count + 1;
}

// The record owns an array of pointers, each to its own fixed-size text. If memory runs out the
// callsign is dropped and those already stored stay valid.
void ApplyCallsign(sMapInfo* record, const char* value) {
    using tText = char[kMapCallsignBytes];
    if (record->callsignCount >= record->callsignCapacity) {
        // Capacity goes 0, 1, 2, 4, 8, so the fifth callsign makes room for eight.
        const uint32_t capacity = record->callsignCapacity ? record->callsignCapacity * 2 : 1;
        tText** grown = new (std::nothrow) tText*[capacity];
        if (!grown) return;
        // Only the pointers are copied, so the texts stay where they are and a pointer from
        // MapInfoCallsign outlives the growth.
        for (uint32_t i = 0; i < record->callsignCount; ++i) grown[i] = record->callsigns[i];
        delete[] record->callsigns;
        record->callsigns = grown;
        record->callsignCapacity = capacity;
    }
    tText* text = new (std::nothrow) tText[1];
    if (!text) return;
    DataCopyText(*text, kMapCallsignBytes, value);
    // The count rises only once the text exists, so each slot below it can be read and freed.
    record->callsigns[record->callsignCount++] = text;
}

// "%d %d %d %d": numbers missing at the end, or after something that is not a number, keep
// the values they had.
void ApplyTerrainLevels(sMapInfo* record, const char* value) {
    const char* at = value;
    // With the defaults 12 12 24 12, the value "10 8" gives 10 8 24 12, and "10 x 5" changes only
    // the first level.
    for (int level = 0; level < kMapTerrainLevels; ++level) {
        while (DataIsBlank(*at)) ++at;
        // A second pointer looks past the sign for a digit while "at" stays on the sign, so that
        // DataWhole still reads "-3" as negative.
        const char* digits = at;
        if (*digits == '-' || *digits == '+') ++digits;
        if (*digits < '0' || *digits > '9') return;
        record->terrainLevels[level] = DataWhole(at);
        while (*digits >= '0' && *digits <= '9') ++digits;
        at = digits;
    }
}

// Expects side, x, y, z, radius and flag after the key. A line whose side is neither AXIS nor
// ALLIED is ignored.
void ApplyExtractionPoint(sMapInfo* record, const char* line) {
    cDataWords words(line);
    const std::string side = ShortWord(words, 1);
    // The sides have separate arrays of the same shape, so choosing four offsets lets one piece of
    // code below serve both.
    size_t positions, radii, flags, count;
    if (nocase_equal(side.c_str(), "AXIS")) {
        positions = offsetof(sMapInfo, axisExtractionPositions);
        radii = offsetof(sMapInfo, axisExtractionRadii);
        flags = offsetof(sMapInfo, axisExtractionFlags);
        count = offsetof(sMapInfo, axisExtractionCount);
    } else if (nocase_equal(side.c_str(), "ALLIED")) {
        positions = offsetof(sMapInfo, alliedExtractionPositions);
        radii = offsetof(sMapInfo, alliedExtractionRadii);
        flags = offsetof(sMapInfo, alliedExtractionFlags);
        count = offsetof(sMapInfo, alliedExtractionCount);
    } else {
        return;
    }
    char* base = reinterpret_cast<char*>(record);
    int32_t index;
    std::memcpy(&index, base + count, sizeof index);
    // The count is also the next free slot; points beyond the array's size are dropped.
    if (index < 0 || index >= kMapExtractionPoints) return;
    // "EXTRACTIONPOINT: AXIS 10 20 30 500 1" stores the position 10240, 20480, 30720. The radius
    // is not scaled and stays 500.
    const sVector position{Times(DataWhole(ShortWord(words, 2).c_str()), kWuPerMetre),
                           Times(DataWhole(ShortWord(words, 3).c_str()), kWuPerMetre),
                           Times(DataWhole(ShortWord(words, 4).c_str()), kWuPerMetre)};
    const float radius = float(DataNumber(ShortWord(words, 5).c_str()));
    const int32_t flag = DataWhole(ShortWord(words, 6).c_str());
    std::memcpy(base + positions + size_t(index) * sizeof position, &position, sizeof position);
    std::memcpy(base + radii + size_t(index) * sizeof radius, &radius, sizeof radius);
    std::memcpy(base + flags + size_t(index) * sizeof flag, &flag, sizeof flag);
    // Position, radius and flag share one index, so the count moves on only after all three are
    // written.
    PutI32(record, count, index + 1);
}

void ApplyKey(sMapInfo* record, const sHeaderKey& key, const char* line) {
    // The value starts straight after the key's own space; any further blanks are part of a text
    // value.
    const char* value = line + std::strlen(key.key);
    char* field = reinterpret_cast<char*>(record) + key.offset;
    switch (key.value) {
        case eValue::kText:
            DataCopyText(field, key.bytes, value);
            break;
        case eValue::kWhole:
            PutI32(record, key.offset, DataWhole(value));
            break;
        case eValue::kMetres:
            PutI32(record, key.offset, Times(DataWhole(value), kWuPerMetre));
            break;
        case eValue::kMetresReal:
            PutI32(record, key.offset, DataMetresToWu(DataNumber(value)));
            break;
        case eValue::kDegrees:
        case eValue::kTimes182:
            PutI32(record, key.offset, Times(DataWhole(value), kAuPerDegree));
            break;
        case eValue::kFloat:
            PutFloat(record, key.offset, float(DataNumber(value)));
            break;
        case eValue::kColour:
            // Colours and extraction points get the whole line, because their word numbers count
            // the key as word 0.
            ApplyColour(record, key.offset, line);
            break;
        case eValue::kType:
            ApplyType(record, value);
            break;
        case eValue::kOccupantSelect:
            ApplyOccupantSelect(record, value);
            break;
        case eValue::kCallsign:
            ApplyCallsign(record, value);
            break;
        case eValue::kTerrainLevels:
            ApplyTerrainLevels(record, value);
            break;
        case eValue::kExtractionPoint:
            ApplyExtractionPoint(record, line);
            break;
    }
}

}  // namespace

// For a fresh record only: clearing one that holds callsigns would lose the pointers and leak the
// texts.
void MapInfoInit(sMapInfo* record) {
    // Must come before the defaults. It also leaves the callsign pointer null and both counts at
    // 0, which ApplyCallsign relies on for its first growth.
    std::memset(record, 0, sizeof *record);
    DataCopyText(record->nextMap, ".");
    DataCopyText(record->alliedBrief, ".");
    DataCopyText(record->axisBrief, ".");
    DataCopyText(record->skyTextureDir, ".");
    DataCopyText(record->terrainTextureDir, ".");
    DataCopyText(record->terrainHeightDir, ".");
    DataCopyText(record->sunTextureDirectory, ".");
    DataCopyText(record->reserved12848, ".");
    const sColour haze = ColourFromArgb(0xFF4273A5);  // red 66, green 115, blue 165
    record->sunColour = ColourFromArgb(0xFFF0F0FF);
    // 45 degrees x 182.
    record->sunAngleAu = 8190;
    record->sunSize = 819200;
    record->sunDistance = 6144000;
    record->fogSkyColour = haze;
    // 1000 metres, and the end below 9000, at 1024 units each. No key in the table sets these two,
    // so header lines leave them as they are here.
    record->skyFogStartWu = 1024000;
    record->skyFogEndWu = 9216000;
    record->fogGroundColour = haze;
    record->fogGroundStartWu = 1024000;
    record->fogGroundEndWu = 9216000;
    record->horizonColour = haze;
    record->skyBottomHeightWu = 3072000;
    record->skyTopHeightWu = 3123200;
    record->skyTileSizeWu = 6144000;
    record->skyFringeHeightWu = 9216000;
    record->terrainColour = ColourFromArgb(0xFFFFFFFF);
    record->farClipWu = 1024;
    record->nearClipWu = 1024;
    record->maxViewDistanceWu = 11264000;
    record->width = 128.0f;
    // Kept apart from 0, which a "TIME: 0" line would store; the two limits below work the same
    // way.
    record->timeLimitS = -1;
    record->killLimit = -1;
    record->extractionTimeS = -1;
    const int32_t levels[kMapTerrainLevels] = {12, 12, 24, 12};
    std::memcpy(record->terrainLevels, levels, sizeof levels);
}

// Leaves the record empty but usable, so a second call does nothing and new callsigns can be
// added. The record itself stays the caller's to delete.
void MapInfoFreeCallsigns(sMapInfo* record) {
    for (uint32_t i = 0; i < record->callsignCount; ++i) delete[] record->callsigns[i];
    delete[] record->callsigns;
    record->callsigns = nullptr;
    record->callsignCount = 0;
    record->callsignCapacity = 0;
}

// The key comes back with its colon and space; an index outside the table gives null.
const char* MapHeaderKey(int index) {
    return index >= 0 && index < kMapHeaderKeyCount ? kKeys[index].key : nullptr;
}

// True means the key was known, not that something was stored: a TYPE line met with a full list
// still returns true. ReadMapFile looks for player starts and units only in lines that return
// false here.
bool MapHeaderApplyLine(sMapInfo* record, const char* line) {
    for (const sHeaderKey& key : kKeys) {
        if (DataLineHasKey(line, key.key)) {
            ApplyKey(record, key, line);
            return true;
        }
    }
    return false;
}

// The text belongs to the record and is valid until MapInfoFreeCallsigns; an index past the last
// callsign gives null.
const char* MapInfoCallsign(const sMapInfo* record, uint32_t index) {
    if (index >= record->callsignCount || !record->callsigns) return nullptr;
    return *record->callsigns[index];
}
