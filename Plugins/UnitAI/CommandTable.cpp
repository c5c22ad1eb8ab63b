/*
 * Holds the command vocabulary and answers lookups in it by keyword or by code. Before the program
 * can run, a static_assert pairs each table row with its record in CommandRows.h, so the formats
 * blocks are measured by and the fields controllers read cannot drift apart. The lookups scan the
 * table from the top and return pointers into it, so the caller owns nothing. A row's family is
 * not stored but worked out from its keyword's prefix.
 */
#include "Plugins/UnitAI/CommandTable.h"

#include <cstring>

#include "Plugins/UnitAI/BlockFormat.h"
#include "Plugins/UnitAI/CommandRows.h"

// Row order is part of the data: names are searched in this order and the first match wins.
constexpr sAICommandDef kAICommandTable[kAICommandRows] = {
    {"acGO_TO_WAYPOINT", 0, "dddddl"},
    {"acTAKEOFF", 1, "d"},
    {"acLAND", 2, "ddddd"},
    {"acLEVEL_BOMB", 3, "lddlll"},
    {"acDIVE_BOMB", 4, "llll"},
    {"acSTRAFE", 5, "ll"},
    {"acTORPEDO", 6, "llll"},
    {"acFORMATE", 7, "llddd"},
    {"acAVOID_GROUND", 8, "ddd"},
    {"acAVOID_OBJECT", 9, ""},
    {"acDISENGAGE", 10, "l"},
    {"acDEFEND", 11, "llddd"},
    {"acDOGFIGHT", 12, "l"},
    {"acINTERCEPT", 13, "l"},
    {"acSEARCH_AND_DESTROY_AIR", 14, ""},
    {"acSEARCH_AND_DESTROY_GROUND", 15, ""},
    {"tankDRIVE_TO_WAYPOINT", 0, "ddddl"},
    {"tankATTACK_TARGET", 1, "l"},
    {"tankSEARCH_AND_DESTROY", 2, "dddd"},
    {"tankEVASIVE_MANUEVERS", 3, "bd"},
    {"tankHOLD_POSITION", 4, "dddldd"},
    {"tankFOLLOW_OBJECT", 5, "l"},
    {"tankFORMATE_ON_OBJECT", 6, "lddd"},
    {"boatSTEER_TO_WAYPOINT", 0, "ddddl"},
    {"boatEVASIVE_MANUEVERS", 1, "bd"},
    {"boatATTACK_LAND_TARGET", 2, "l"},
    {"boatATTACK_WATER_TARGET", 3, "l"},
    {"boatINTERCEPT", 4, "l"},
    {"boatFOLLOW_BOAT", 5, "l"},
    {"boatFORMATE_ON_BOAT", 6, "lddd"},
    {"gunSEARCH", 0, ""},
    {"gunSEARCH_AND_DESTROY", 1, ""},
    {"gunSEARCH_AND_DESTROY_WITH_FILTER", 2, "ldddddd"},
    {"gunENGAGE_OBJECT", 3, "lddddddd"},
    {"gunDISENGAGE", 4, ""},
    {"acROCKET", 16, "llll"},
    {"acLEVEL_FLIGHT", 18, "ddddl"},
    {"acPATROL", 17, "dddddld"},
    {"acKAMIKAZE", 19, "l"},
    {"acDO_NOTHING", 20, "dd"},
    {"aiPLAY_SOUND", kAICodePlaySound, "s(256)"},
    {"acSEEK_DESTROY", 21, "ddlddddld"},
    {"boatSEEK_DESTROY", 7, "dlddddld"},
    {"tankSEEK_DESTROY", 7, "dlddddld"},
    {"boatHOLD_POSITION", 8, "dddldd"},
    {"boatLAUNCH_AC", 9, "dlds(256)dd"},
    {"boatRECOVER_AC", 10, "dll"},
    {"tankFOLLOW_AS_TRAIN", 8, "ld"},
    {"acTURN", 22, "dddl"},
    {"aiLOAD_MISSION_FILE", kAICodeLoadMissionFile, "s(256)"},
    {"aiWAIT", kAICodeWait, "dd"},
    {"acLAND_CARRIER", 23, "ld"},
};

namespace {

// Stands in for strncmp, which cannot be called in a constant expression. A difference or a shared
// terminator ends the loop, so neither text is read past its end.
constexpr bool SameText(const char* a, const char* b, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// Every row has exactly one field list, and each list carries its row's format.
template <class... tRows>
constexpr bool FieldListsMatchTable() {
    const char* names[] = {tRows::kName...};
    const char* formats[] = {tRows::kFormat.Format()...};
    // Equal counts plus one match for each row leave no list over that names no row, provided the
    // table's keywords are distinct.
    if (sizeof...(tRows) != kAICommandRows) return false;
    for (const sAICommandDef& row : kAICommandTable) {
        int lists = 0;
        for (size_t i = 0; i < sizeof...(tRows); ++i) {
            if (!SameText(row.name, names[i], kAICommandNameChars)) continue;
            // One differing letter fails the build, for example "ddl" in the record against "dld"
            // in the table, which would move the last two fields.
            if (!SameText(row.format, formats[i], kAICommandFormatChars)) return false;
            ++lists;
        }
        // 0 means a row without a record, 2 or more a record listed twice.
        if (lists != 1) return false;
    }
    return true;
}

static_assert(
    FieldListsMatchTable<
        sAIPlaySoundRow, sAILoadMissionFileRow, sAIWaitRow, sAcGoToWaypointRow, sAcTakeoffRow,
        sAcLandRow, sAcLevelBombRow, sAcDiveBombRow, sAcRocketRow, sAcStrafeRow, sAcTorpedoRow,
        sAcFormateRow, sAcAvoidGroundRow, sAcAvoidObjectRow, sAcDisengageRow, sAcDefendRow,
        sAcDogfightRow, sAcInterceptRow, sAcSearchAndDestroyAirRow, sAcSearchAndDestroyGroundRow,
        sAcLevelFlightRow, sAcPatrolRow, sAcKamikazeRow, sAcDoNothingRow, sAcSeekDestroyRow,
        sAcTurnRow, sAcLandCarrierRow, sTankDriveToWaypointRow, sTankAttackTargetRow,
        sTankSearchAndDestroyRow, sTankEvasiveManeuversRow, sTankHoldPositionRow,
        sTankFollowObjectRow, sTankFormateOnObjectRow, sTankSeekDestroyRow, sTankFollowAsTrainRow,
        sBoatSteerToWaypointRow, sBoatEvasiveManeuversRow, sBoatAttackLandTargetRow,
        sBoatAttackWaterTargetRow, sBoatInterceptRow, sBoatFollowBoatRow, sBoatFormateOnBoatRow,
        sBoatSeekDestroyRow, sBoatHoldPositionRow, sBoatLaunchAircraftRow, sBoatRecoverAircraftRow,
        sGunSearchRow, sGunSearchAndDestroyRow, sGunSearchWithFilterRow, sGunEngageObjectRow,
        sGunDisengageRow>());

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

eAIFamily AICommandFamily(const sAICommandDef& row) {
    // "ai" before "ac": both begin with 'a'.
    if (StartsWith(row.name, "ai")) return eAIFamily::kGeneric;
    if (StartsWith(row.name, "ac")) return eAIFamily::kAircraft;
    if (StartsWith(row.name, "tank")) return eAIFamily::kTank;
    if (StartsWith(row.name, "boat")) return eAIFamily::kBoat;
    if (StartsWith(row.name, "gun")) return eAIFamily::kGun;
    // A keyword with none of the prefixes gets a family of its own, so a lookup by code for a real
    // controller never returns it.
    return eAIFamily::kUnknown;
}

// The comparison covers the whole keyword: "acLAND" does not match "acLAND_CARRIER", because the
// terminator is compared too.
const sAICommandDef* FindAICommand(const char* name) {
    if (!name) return nullptr;
    for (const sAICommandDef& row : kAICommandTable)
        if (std::strncmp(row.name, name, kAICommandNameChars) == 0) return &row;
    return nullptr;
}

// Codes repeat between families, so the code alone is not enough. For kBoat and 7 the scan passes
// acFORMATE, also 7 but an aircraft row, and returns boatSEEK_DESTROY.
const sAICommandDef* FindAICommandByCode(eAIFamily family, int32_t code) {
    // A negative code overrides the caller's family: -5 finds aiWAIT for a ship, a gun or an
    // aircraft.
    const eAIFamily wanted = code < 0 ? eAIFamily::kGeneric : family;
    for (const sAICommandDef& row : kAICommandTable)
        if (row.code == code && AICommandFamily(row) == wanted) return &row;
    return nullptr;
}

// Sums the field widths without padding: "dlds(256)dd" gives 8 + 4 + 8 + 256 + 8 + 8 = 292, "bd"
// gives 9, and a format with no fields gives 0.
int32_t AIBlockLength(const char* format) {
    int32_t length = 0;
    ForEachAIField(format, kAICommandFormatChars,
                   [&](const sAIField& field) { length += field.bytes; });
    return length;
}
