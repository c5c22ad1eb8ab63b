// The ".OCC" reader: one key per line, the first key of the table that begins the line handles
// it, and the owning factory's SetData gets every other line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Include/DataFileLines.h"
#include "Include/Units.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/OccEffectData.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitCore/SpawnRecord.h"
#include "Plugins/UnitCore/StringList.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// What a handler gets for one line. Handlers that split the whole line count the key's own words
// too: after "CHILD: " the first field is word 1, after "DAMAGE POINT: " it is word 2. Those that
// split value count from 0.
struct sOccLine {
    cOccupantData& data;
    const char* line;   // normalised, key included
    const char* value;  // right after the key's compared length
    cOccupantFactory* owner;
    cISimHost* host;
};

using tKeyHandler = void (*)(const sOccLine&);

// One row of the key table. ignoreCase chooses the comparison in HandleLine: nocase_starts when
// true, DataLineHasKey when false.
struct sOccKey {
    const char* key;
    bool ignoreCase;
    tKeyHandler handle;
};

float Number(const char* text) {
    return float(DataNumber(text));
}

uint8_t Flag(const char* text) {
    return DataFlag(text) ? 1 : 0;
}

// The shape keys' settings count as on only above 0.
uint8_t PositiveFlag(const char* text) {
    // So -1 gives 0 and 2 gives 1.
    return DataWhole(text) > 0 ? 1 : 0;
}

// Takes three words in a row, from index first on, as metres and turns them into world units, 1024
// to the metre: "1.5" becomes 1536.
sVector Lengths(const cDataWords& words, int first) {
    return {DataMetresToWu(DataNumber(words[first])), DataMetresToWu(DataNumber(words[first + 1])),
            DataMetresToWu(DataNumber(words[first + 2]))};
}

// The same for three words in degrees, taken in the order of sAspect's fields.
sAspect Angles(const cDataWords& words, int first) {
    return {DataDegreesToAu(DataNumber(words[first])),
            DataDegreesToAu(DataNumber(words[first + 1])),
            DataDegreesToAu(DataNumber(words[first + 2]))};
}

// Null stands both for a key that is absent and for an entry that holds null; a caller that must
// tell them apart has to ask Find itself. The table must exist.
template <class T>
T* TableValue(cTable* table, const char* key) {
    void* value = table->Find(key);
    return value == ContainerEnd() ? nullptr : static_cast<T*>(value);
}

// Takes the pointer by reference, so the new table is stored in the type's data. A table stays
// null until a line needs it, which is why OrderNearestDamagePoints and CheckPlayerType test for
// null first.
cTable* Created(cTable*& table) {
    if (!table) table = new cTable;
    return table;
}

// Words 1 and 2 are the child's factory and type, 3 to 5 its offset, 6 to 8 its angles. The limit
// is tested before anything is allocated, so lines beyond kMaxChildTypes are dropped without a
// trace.
void ReadChild(const sOccLine& l) {
    cOccupantData& d = l.data;
    if (d.mChildCount >= kMaxChildTypes) return;
    cDataWords w(l.line);
    cOccupantData* child = new cOccupantData;
    DataCopyText(child->mChildFactory, w[1]);
    DataCopyText(child->mChildType, w[2]);
    child->mChildOffset = Lengths(w, 3);
    child->mChildAngles = Angles(w, 6);
    d.mChildren[d.mChildCount++] = child;
}

// Unlike the shape, sound, spawn and damage point keys, which keep the first entry of a name, this
// one lets a later line overwrite the name, effect, offset and attachment of the entry.
void ReadEffect(const sOccLine& l) {
    cDataWords w(l.line);
    cTable* effects = Created(l.data.mEffects);
    char name[32];
    DataCopyText(name, w[1]);
    // A later line of the same name changes the effect already there.
    cOccEffectData* effect = TableValue<cOccEffectData>(effects, name);
    if (!effect) {
        // TableValue also answers null for an entry that holds null; erasing it first leaves the
        // key free for the insert.
        effects->Erase(name);
        effect = new cOccEffectData(l.host);
        effects->Insert(name, effect);
    }
    DataCopyText(effect->mName, name);
    DataCopyText(effect->mEffectName, w[2]);
    effect->mOffset = Lengths(w, 3);
    // Attached unless the line says otherwise: without word 6 the effect follows the occupant, and
    // only a word that reads as 0 fixes it in the world.
    effect->mAttached = (!w.Has(6) || DataWhole(w[6]) != 0) ? 1 : 0;
}

// The shape keys keep the first shape of a name; a later one is not made at all.
cAnimShape* NewShape(const sOccLine& l, const char* name) {
    // The name is copied into the key buffer before the lookup, so the search, the shape and the
    // insert all use the same text. On a null answer the caller must leave the line alone.
    cTable* shapes = Created(l.data.mAnimShapes);
    char key[64];
    DataCopyText(key, name);
    if (shapes->Find(key) != ContainerEnd()) return nullptr;
    cAnimShape* shape = new cAnimShape(nullptr, key, l.host);
    DataCopyText(shape->mShapeFolder, l.data.mFolder);
    shapes->Insert(key, shape);
    return shape;
}

// The internal and the external key differ only in the three flags set from inside. One name
// serves as table key and shape file, so when both keys name the same file the second line makes
// nothing.
void ReadViewShape(const sOccLine& l, bool inside) {
    cDataWords w(l.line);
    std::string name = w[2];
    // Four characters go, whatever they are: "COCKPIT.FSD" has 11 and keeps the first 7,
    // "COCKPIT". A name of fewer than four becomes empty instead of wrapping the unsigned size.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);  // less the ".FSD"
    cAnimShape* shape = NewShape(l, name.c_str());
    if (!shape) return;
    DataCopyText(shape->mShapeFile, name.c_str());
    shape->mShowFirstPerson = inside ? 1 : 0;
    shape->mShowOutside = inside ? 0 : 1;
    shape->mShowOwn = inside ? 1 : 0;
    shape->mShowOthers = 1;
    shape->mSmooth = 1;
    shape->mCycleTime = 0.0f;
    shape->mLoop = 0;
    shape->mClearElementBits = 0;
}

// Handles "ANIM SHAPE: " and "SET SHAPE: " alike. Word 2 is the name, 3 the file, 4 to 8 the flags
// listed below, and the rest are optional settings in a fixed order. Each optional word is read
// only if the line has it, so a short line keeps the values the new shape came with.
void ReadAnimShape(const sOccLine& l) {
    cDataWords w(l.line);
    cAnimShape* shape = NewShape(l, w[2]);
    if (!shape) return;
    DataCopyText(shape->mShapeFile, w[3]);
    uint8_t* flags[] = {&shape->mShowFirstPerson, &shape->mShowOutside, &shape->mShowOwn,
                        &shape->mShowOthers, &shape->mSmooth};
    int at = 4;
    // The index moves on with each flag: word 4 is mShowFirstPerson and word 8 is mSmooth. The
    // order of the array is therefore part of the file format.
    for (uint8_t* flag : flags) {
        if (w.Has(at)) *flag = PositiveFlag(w[at]);
        ++at;
    }
    if (w.Has(9)) shape->mCycleTime = Number(w[9]);
    if (w.Has(10)) shape->mLoop = PositiveFlag(w[10]);
    if (w.Has(11)) shape->mClearElementBits = PositiveFlag(w[11]);
    if (w.Has(12)) shape->mFollowParent = PositiveFlag(w[12]);
    // Giving the x offset is what marks the shape as having one, even when it is 0. Fields go by
    // position, so a line cannot give y or z without x.
    if (w.Has(13)) {
        shape->mOffset.x = DataMetresToWu(DataNumber(w[13]));
        shape->mHasOffset = 1;
    }
    if (w.Has(14)) shape->mOffset.y = DataMetresToWu(DataNumber(w[14]));
    if (w.Has(15)) shape->mOffset.z = DataMetresToWu(DataNumber(w[15]));
    if (w.Has(16)) shape->mAngles.pitch = DataDegreesToAu(DataNumber(w[16]));
    if (w.Has(17)) shape->mAngles.heading = DataDegreesToAu(DataNumber(w[17]));
    if (w.Has(18)) shape->mAngles.roll = DataDegreesToAu(DataNumber(w[18]));
    if (w.Has(19)) shape->mMarkElement = PositiveFlag(w[19]);
    if (w.Has(20)) shape->mDamageMode = DataWhole(w[20]);
}

void ReadType(const sOccLine& l) {
    cOccupantData& d = l.data;
    // Several TYPE lines add up. The word itself is the key and the value is null, since only its
    // presence matters; TableValue would answer null for it whether present or not.
    Created(d.mTypeWords)->Insert(l.value, nullptr);
    if (nocase_equal(l.value, "SHIP")) {
        // A ship's default deck, already in world units: 40960 is 40 m and 204800 is 200 m. A
        // HEIGHT line writes the same two fields, so whichever of the two lines comes later in the
        // file decides.
        static constexpr int32_t kShipDeck[6] = {-40959, 0, 204800, 40960, 0, -204799};
        d.mDeckHeight = 16.0f;
        std::memcpy(d.mDeckBox, kShipDeck, sizeof kShipDeck);
    }
}

// Serves the available and the default names alike; count is the caller's field and moves on with
// each name stored. Names beyond kMaxTypeLoadouts are dropped.
void AppendLoadoutName(char (*names)[kLoadoutNameChars], int32_t& count, const char* name) {
    if (count >= kMaxTypeLoadouts) return;
    DataCopyText(names[count++], name);
}

// Splits the value, so the fields count from 0. Six box edges are turned from metres into world
// units, while the seventh word, the height, is stored as written: "16" stays 16.
void ReadDeck(const sOccLine& l) {
    cDataWords w(l.value);
    for (int i = 0; i < 6; ++i) l.data.mDeckBox[i] = DataMetresToWu(DataNumber(w[i]));
    l.data.mDeckHeight = Number(w[6]);
}

// Puts a point into the table by name and into every nearest list. Word 2 is the name, 3 to 5 the
// position, 6 to 10 the numbers, 11 to 14 the effect and sound names. The lists are only filled
// here; OrderNearestDamagePoints sorts them once the whole file is read.
void ReadDamagePoint(const sOccLine& l) {
    cOccupantData& d = l.data;
    cDataWords w(l.line);
    cTable* points = Created(d.mDamagePoints);
    char name[32];
    DataCopyText(name, w[2]);
    // Refused, not stored: the nearest lists have room for kMaxDamagePoints, and a second
    // point of a name would sit in the lists without being in the table.
    if (points->Find(name) != ContainerEnd() || points->GetSize() >= kMaxDamagePoints) return;
    cDamagePoint* point = new cDamagePoint;
    DataCopyText(point->mName, name);
    point->mPosition = Lengths(w, 3);
    point->mRadius = Number(w[6]);
    point->mHardness = Number(w[7]);
    point->mVolatility = Number(w[8]);
    point->mFlamability = Number(w[9]);
    point->mHitPoints = DataWhole(w[10]);
    // A new point starts undamaged.
    point->mRemainingHitPoints = point->mHitPoints;
    char* texts[] = {point->mDamageEffect, point->mDestructionEffect, point->mFeedbackEffect,
                     point->mSound};
    for (int i = 0; i < 4; ++i) {
        // A word that begins with "." means none given and leaves the point's own default. The
        // size of mSound is used for all four texts, so the other three arrays must not be
        // smaller.
        if (w[11 + i][0] != '.') DataCopyText(texts[i], sizeof point->mSound, w[11 + i]);
    }
    points->Insert(name, point);
    int32_t n = points->GetSize();
    // The size already counts the new point, so it goes into the first free slot: the third point
    // into slot 2 of each list. This holds only while table and lists grow together.
    for (auto& list : d.mNearestDamagePoints) list[n - 1] = point;
}

// Like the two functions after it, compares without regard to case and answers kSpawnAny for a
// word it does not know, so a misspelt word restricts nothing.
int32_t StateCode(const char* word) {
    if (nocase_equal(word, "HEALTHY")) return kSpawnHealthy;
    if (nocase_equal(word, "CRASH")) return kSpawnCrash;
    return kSpawnAny;
}

int32_t PlacementCode(const char* word) {
    if (nocase_equal(word, "ABOVETERRAIN")) return kSpawnAboveTerrain;
    if (nocase_equal(word, "ONTERRAIN")) return kSpawnOnTerrain;
    return kSpawnAny;
}

int32_t SurfaceCode(const char* word) {
    if (nocase_equal(word, "ONWATER")) return kSpawnOnWater;
    if (nocase_equal(word, "ONGROUND")) return kSpawnOnGround;
    return kSpawnAny;
}

// Reads either of two line forms, told apart by whether word 8 is there. The long one gives
// factory, type, three flags and three codes in words 3 to 10. Both take the scatter flag from
// word 7. The first record of a name stays.
void ReadSpawn(const sOccLine& l) {
    cDataWords w(l.line);
    cTable* spawns = Created(l.data.mSpawnRecords);
    char name[64];
    DataCopyText(name, w[2]);
    if (spawns->Find(name) != ContainerEnd()) return;
    cSpawnRecord* spawn = new cSpawnRecord;
    DataCopyText(spawn->mName, name);
    spawn->mHost = l.host;
    // In "SPAWN OCCUPANT: DEBRIS WING" word 2, DEBRIS, is both name and factory, and word 3, WING,
    // is the type. The codes and the other two flags keep the record's defaults.
    if (!w.Has(8)) {
        // The short form: the name is also the factory's.
        DataCopyText(spawn->mFactoryName, name);
        DataCopyText(spawn->mTypeName, w[3]);
        spawn->mScatter = Flag(w[7]);
    } else {
        DataCopyText(spawn->mFactoryName, w[3]);
        DataCopyText(spawn->mTypeName, w[4]);
        spawn->mOnGround = Flag(w[5]);
        spawn->mKeepVelocity = Flag(w[6]);
        spawn->mScatter = Flag(w[7]);
        spawn->mStateCode = StateCode(w[8]);
        spawn->mPlacementCode = PlacementCode(w[9]);
        spawn->mSurfaceCode = SurfaceCode(w[10]);
    }
    spawns->Insert(name, spawn);
}

// Words 1 and 2 are key and wave file, 3 the loop flag, 4 the folder, 5 the range, 6 the 3D flag,
// 7 to 9 the orientation, 10 the frequency and 11 the stop fraction.
void ReadSound(const sOccLine& l) {
    cOccupantData& d = l.data;
    cDataWords w(l.line);
    cTable* sounds = Created(d.mSounds);
    char key[64];
    DataCopyText(key, w[1]);
    if (sounds->Find(key) != ContainerEnd()) return;  // the first sound of a key stays
    // Both flags are read ahead of the other fields because they decide which constructor makes
    // the sound.
    uint8_t loop = Flag(w[3]);
    uint8_t use3D = Flag(w[6]);
    cSound* sound = use3D ? new cSound(l.host, w[2], loop ? 3 : 1) : new cSound(l.host);
    DataCopyText(sound->mKey, key);
    DataCopyText(sound->mWaveFile, w[2]);
    // An empty folder is the shared "." (the "WAVS" folder); "." names the type's own folder.
    const char* folder = w[4];
    if (!*folder) {
        folder = ".";
    } else if (std::strcmp(folder, ".") == 0) {
        // The type's folder is copied now, so mFolder must be set before the file is read.
        folder = d.mFolder;
    }
    DataCopyText(sound->mFolder, folder);
    sound->mLoop = loop;
    sound->mUse3D = use3D;
    sound->mOrientation = Angles(w, 7);
    sound->mStopFraction = Number(w[11]);
    if (w.Has(10)) sound->mFrequency = float(ToWholeUnits(DataNumber(w[10])));
    float range = Number(w[5]);
    // A range of 0 or less keeps the one the sound was made with.
    if (range > 0.0f) sound->mRange = range;
    sounds->Insert(key, sound);
}

// The search stops at the first match. No key here begins another, since each runs up to its colon
// ("DAMAGE: " against "DAMAGE POINT: "), so the order does not matter; a new key must keep it so
// or stand before the shorter one. "HEAT:" and "SHADOW SHAPE:" end at the colon, so their value
// may begin with a blank. The lambdas capture nothing, which lets them convert to tKeyHandler.
const sOccKey kOccKeys[] = {
    {"NAME: ", false, [](const sOccLine& l) { DataCopyText(l.data.mName, l.value); }},
    {"DESCRIPTION: ", false, [](const sOccLine& l) { DataCopyText(l.data.mDescription, l.value); }},
    {"CHILD: ", false, ReadChild},
    {"MENUANIMATION: ", false,
     [](const sOccLine& l) { DataCopyText(l.data.mMenuAnimation, l.value); }},
    {"NATION: ", true, [](const sOccLine& l) { DataCopyText(l.data.mNation, l.value); }},
    {"EFFECT: ", true, ReadEffect},
    {"INTERNAL SHAPE: ", false, [](const sOccLine& l) { ReadViewShape(l, true); }},
    {"EXTERNAL SHAPE: ", false, [](const sOccLine& l) { ReadViewShape(l, false); }},
    {"TARGET: ", false, [](const sOccLine& l) { DataCopyText(l.data.mTarget, l.value); }},
    {"MARKER: ", false, [](const sOccLine& l) { DataCopyText(l.data.mMarker, l.value); }},
    {"MARKER POP IN DISTANCE: ", false,
     [](const sOccLine& l) { l.data.mMarkerPopIn = Number(l.value); }},
    {"MARKER POP OUT DISTANCE: ", false,
     [](const sOccLine& l) { l.data.mMarkerPopOut = Number(l.value); }},
    {"HEALTHY TO: ", false, [](const sOccLine& l) { l.data.mHealthyTo = Number(l.value); }},
    {"CAMERA OFFSET: ", false,
     [](const sOccLine& l) { l.data.mCameraOffset = Lengths(cDataWords(l.line), 2); }},
    {"TYPE: ", false, ReadType},
    {"AVAILABLE LOADOUT: ", false,
     [](const sOccLine& l) {
         AppendLoadoutName(l.data.mAvailableLoadouts, l.data.mAvailableLoadoutCount, l.value);
     }},
    {"DEFAULT LOADOUT: ", false,
     [](const sOccLine& l) {
         AppendLoadoutName(l.data.mDefaultLoadouts, l.data.mDefaultLoadoutCount, l.value);
     }},
    {"INPUT: ", false, [](const sOccLine& l) { l.owner->ReadInputs(l.value, &l.data); }},
    {"LOADOUT: ", false,
     [](const sOccLine& l) {
         if (!l.data.mLoadoutFiles) l.data.mLoadoutFiles = new cStringList;
         // Stored as a path in the type's folder, not as the bare name.
         l.data.mLoadoutFiles->Append(DataPath(l.data.mFolder, l.value).c_str());
     }},
    {"POINT VALUE: ", false, [](const sOccLine& l) { l.data.mPointValue = DataWhole(l.value); }},
    {"POINTS PER HIT: ", false,
     [](const sOccLine& l) { l.data.mPointsPerHit = DataWhole(l.value); }},
    {"DAMAGE: ", false, [](const sOccLine& l) { l.data.mDamage = DataWhole(l.value); }},
    {"HIT POINTS TO FAILURE: ", false,
     [](const sOccLine& l) { l.data.mHitPointsToFailure = DataWhole(l.value); }},
    {"CONDITIONAL: ", false, [](const sOccLine& l) { l.data.mConditional = Flag(l.value); }},
    {"FIRE INTERVAL: ", false,
     [](const sOccLine& l) {
         // Seconds become milliseconds in 64 bits and are then clamped: 3000000 s would be
         // 3000000000 ms, more than an int32_t holds.
         l.data.mFireInterval = DataClamped(int64_t(DataWhole(l.value)) * kMsPerSecond);
     }},
    {"IS SPAWNED: ", false, [](const sOccLine& l) { l.data.mIsSpawned = Flag(l.value); }},
    {"MISSION FILE: ", false,
     [](const sOccLine& l) { DataCopyText(l.data.mMissionFile, l.value); }},
    {"RADIUS: ", false, [](const sOccLine& l) { l.data.mRadius = Number(l.value); }},
    {"WEIGHT: ", false, [](const sOccLine& l) { l.data.mWeight = Number(l.value); }},
    {"HEIGHT: ", false, ReadDeck},
    {"DAMAGE POINT: ", false, ReadDamagePoint},
    {"TTL: ", false,
     [](const sOccLine& l) {
         // Widened and clamped for the same reason as the fire interval.
         l.data.mTimeToLive = DataClamped(int64_t(DataWhole(l.value)) * kMsPerSecond);
     }},
    {"CREATE ON NETWORK: ", false,
     [](const sOccLine& l) { l.data.mCreateOnNetwork = Flag(l.value); }},
    {"UPDATE ON NETWORK: ", false,
     [](const sOccLine& l) { l.data.mUpdateOnNetwork = Flag(l.value); }},
    {"COLLIDE ON NETWORK: ", false,
     [](const sOccLine& l) { l.data.mCollideOnNetwork = Flag(l.value); }},
    {"REMOVE FROM NETWORK: ", false,
     [](const sOccLine& l) { l.data.mRemoveFromNetwork = Flag(l.value); }},
    {"SEQUENCE NUMBER: ", false,
     [](const sOccLine& l) {
         // The file's 5 is stored as 2005. The sum is made in 64 bits so that a number near the
         // int32_t limit is clamped instead of overflowing.
         l.data.mSequenceNumber = DataClamped(int64_t(DataWhole(l.value)) + 2000);
     }},
    {"HARDNESS: ", false,
     [](const sOccLine& l) { l.data.mHardness = PercentToFraction(Number(l.value)); }},
    {"PENETRATION: ", false,
     [](const sOccLine& l) { l.data.mPenetration = PercentToFraction(Number(l.value)); }},
    {"FLAMABILITY: ", false,
     [](const sOccLine& l) { l.data.mFlamability = PercentToFraction(Number(l.value)); }},
    {"HEAT:", false, [](const sOccLine& l) { l.data.mHeat = PercentToFraction(Number(l.value)); }},
    {"VOLATILITY: ", false,
     [](const sOccLine& l) { l.data.mVolatility = PercentToFraction(Number(l.value)); }},
    {"EXPLOSIVENESS: ", false,
     [](const sOccLine& l) { l.data.mExplosiveness = PercentToFraction(Number(l.value)); }},
    {"NETWORK UPDATE INTERVAL: ", false,
     [](const sOccLine& l) {
         // Kept as a float, so parts of a second count: "0.5" gives 500.
         l.data.mNetworkUpdateInterval = Number(l.value) * float(kMsPerSecond);
     }},
    {"GRAVITY: ", false, [](const sOccLine& l) { l.data.mGravity = Flag(l.value); }},
    {"COLLISION INTERVAL: ", false,
     [](const sOccLine& l) { l.data.mCollisionInterval = Number(l.value); }},
    {"SHADOW SHAPE:", false,
     [](const sOccLine& l) { DataCopyText(l.data.mShadowShape, cDataWords(l.value)[0]); }},
    {"MIN TIME TO REJUVINATE: ", false,
     [](const sOccLine& l) { l.data.mMinTimeToRejuvinate = ToWholeUnits(DataNumber(l.value)); }},
    {"ANIM SHAPE: ", false, ReadAnimShape},
    {"SET SHAPE: ", false, ReadAnimShape},
    {"SPAWN OCCUPANT: ", false, ReadSpawn},
    {"SOUND: ", false, ReadSound},
    {"SPAWN DISTANCE: ", false, [](const sOccLine& l) { l.data.mSpawnDistance = Number(l.value); }},
    {"CONDITIONAL POINTS: ", true,
     [](const sOccLine& l) { l.data.mConditionalPoints = DataWhole(l.value); }},
    {"ICON FIXED FILE: ", false,
     [](const sOccLine& l) { DataCopyText(l.data.mIconFixedFile, l.value); }},
    {"ICON ROTATING FILE: ", false,
     [](const sOccLine& l) { DataCopyText(l.data.mIconRotatingFile, l.value); }},
    {"ICON SIZE: ", false, [](const sOccLine& l) { l.data.mIconSize = DataWhole(l.value); }},
    {"OBSERVER RANGE: ", false, [](const sOccLine& l) { l.data.mObserverRange = Number(l.value); }},
    {"SPEED OF FLAP DAMAGE: ", false,
     [](const sOccLine& l) { l.data.mFlapDamageSpeed = Number(l.value) * kMpsPerMph; }},
};

}  // namespace

// Fills this type from its file in one pass: each line goes through HandleLine, then come the
// steps that need the whole file. mTypeName, mFolder, mOwner and the owner's host must be set
// before the first call, because a call that finds no owner or host still counts as the one read.
void cOccupantData::ReadResource() {
    if (mResourceRead) return;
    mResourceRead = 1;  // read at most once, also when the file cannot be opened
    // Changes the stored name itself, so the path below and later users of mTypeName see capitals.
    for (char* at = mTypeName; *at; ++at) *at = DataUpper(*at);
    if (!mOwner || !mOwner->mHost) return;
    std::string path = DataPath(mFolder, mTypeName) + ".OCC";
    cDataLineReader reader(mOwner->mHost->GetCodedFileService(), path);
    if (!reader.IsOpen()) {
        // One that stands there but was refused (an interrupted copy's zeros) would otherwise
        // make a type of defaults: an aircraft without its guns, flown as if whole.
        const std::string why = reader.Refusal();
        // Without a refusal text the type simply keeps its defaults and is not marked unusable.
        if (!why.empty()) RefuseType(path, why + "; the type is not made");
        return;
    }
    // Only a MISSION FILE line of this file may set it; an earlier value goes.
    mMissionFile[0] = '\0';
    char line[kDataLineChars + 1];
    bool lineEnded = true;
    bool anyKey = false;
    while (reader.Next(line, sizeof line)) {
        // Overwritten for each line, so after the loop it tells about the last one.
        lineEnded = reader.LineEnded();
        DataLineNormalise(line);
        // HandleLine stands on the left of ||, so it still runs for the lines after the first
        // known key.
        anyKey = HandleLine(line) || anyKey;
    }
    // Waits for the end of the loop because a TYPE line may stand anywhere in the file.
    if (IsType("BULLET")) mWorldGridFlag = 0;
    OrderNearestDamagePoints();
    if (!anyKey) {
        // Emptied or spoiled: nothing of the type is left, so nothing of it can be made.
        RefuseType(path,
                   "the occupant file holds no line this type is made from (empty or spoiled); "
                   "the type is not made");
        return;
    }
    CheckPlayerType(path, lineEnded);
}

// Marks the type unusable, keeps the reason in mProblem with the path in its display form, and
// reports it to the host under the real path. mOwner and its host must not be null; ReadResource
// has checked both before it calls.
void cOccupantData::RefuseType(const std::string& path, const std::string& problem) {
    mUnusable = 1;
    std::snprintf(mProblem, sizeof mProblem, "%s: %s", paths_display(path).c_str(),
                  problem.c_str());
    mOwner->mHost->ReportDataFile(path.c_str(), problem.c_str(), true);
}

// A type the player may choose must have what its menus and its flight show: a name, a
// picture and a shape. A file cut short (its last line without its line break) loses them,
// its last lines first: such a type is named on the standard error and marked unusable, so
// the menus do not offer it.
void cOccupantData::CheckPlayerType(const std::string& path, bool lastLineEnded) {
    std::string missing;
    // Collects the missing things into one text with commas between: a type without name and shape
    // gives "NAME, a shape".
    auto need = [&missing](bool present, const char* what) {
        if (present) return;
        missing += missing.empty() ? "" : ", ";
        missing += what;
    };
    // For other types the list stays empty, so a file cut short is reported below but the type
    // stays usable.
    if (IsType("PLAYER")) {
        need(mName[0] != '\0', "NAME");
        need(mMenuAnimation[0] != '\0', "MENUANIMATION (its picture)");
        need(mAnimShapes && mAnimShapes->GetSize() > 0, "a shape");
    }
    if (lastLineEnded) return;  // a whole file is the modder's choice, whatever it leaves out
    if (!missing.empty()) {
        mUnusable = 1;
        const std::string problem =
            "the file ends in the middle of a line (cut short?) and the type has no " + missing +
            "; it is not offered";
        std::snprintf(mProblem, sizeof mProblem, "%s: %s", paths_display(path).c_str(),
                      problem.c_str());
        // The menus show the line where the type would have been.
        mOwner->mHost->ReportDataFile(path.c_str(), problem.c_str(), false);
    } else {
        mOwner->mHost->ReportDataFile(path.c_str(),
                                      "the file ends in the middle of a line: cut short?", true);
    }
}

// Answers true only for a key of the table. Lines passed on to SetData answer false, so a file
// made of nothing else is refused by ReadResource as holding no line of the type.
bool cOccupantData::HandleLine(char* line) {
    for (const sOccKey& key : kOccKeys) {
        bool matches =
            key.ignoreCase ? nocase_starts(line, key.key) : DataLineHasKey(line, key.key);
        if (!matches) continue;
        key.handle({*this, line, line + std::strlen(key.key), mOwner, mOwner->mHost});
        return true;
    }
    mOwner->SetData(line, this, mFolder);
    return false;
}

// Sorts each list by distance from its own corner of a box reaching 100 m from the origin along
// each axis, nearest first. Every list holds all the points; only the order differs. Must run
// after the last damage point is read, as ReadDamagePoint appends in file order.
void cOccupantData::OrderNearestDamagePoints() {
    int32_t count = mDamagePoints ? mDamagePoints->GetSize() : 0;
    if (count > kMaxDamagePoints) count = kMaxDamagePoints;
    for (int k = 0; k < kNearestDamageLists; ++k) {
        // The bits of k choose the corner: 4 for x, 2 for y, 1 for z. List 5 (4 + 1) belongs to
        // (100, -100, 100).
        const double corner[3] = {(k & 4) ? 100.0 : -100.0, (k & 2) ? 100.0 : -100.0,
                                  (k & 1) ? 100.0 : -100.0};
        auto distance = [&](const cDamagePoint* p) {
            double dx = WuToMetres(p->mPosition.x) - corner[0];
            double dy = WuToMetres(p->mPosition.y) - corner[1];
            double dz = WuToMetres(p->mPosition.z) - corner[2];
            // The square is enough: it orders the points as the distance itself would, without a
            // root.
            return dx * dx + dy * dy + dz * dz;
        };
        // A stable sort keeps points at equal distance in file order, so the same file gives the
        // same lists each time.
        std::stable_sort(mNearestDamagePoints[k], mNearestDamagePoints[k] + count,
                         [&](const cDamagePoint* a, const cDamagePoint* b) {
                             return distance(a) < distance(b);
                         });
    }
}
