// The ".LO" reader: "NAME: ", "DESCRIPTION: ", "WFPM: ", "CONVERGE: " and one "WEAPON: " line
// per weapon point; every other line is ignored.
#include <string>

#include "Include/DataFileLines.h"
#include "Include/Units.h"
#include "Include/cISimHost.h"
#include "Plugins/UnitCore/Loadout.h"

namespace {

// A weapon point's line: type, offset x y z, pitch, roll, heading, sound, effect, rounds.
constexpr int kWeaponFields = 10;

// The fields the line gives; fewer than kWeaponFields is a line cut short.
int ReadWeapon(cLoadout* loadout, const char* value) {
    cDataWords w(value);
    if (w.Count() == 0) return 0;  // not even its weapon: no point to make
    cWeaponPoint* point = new cWeaponPoint;
    DataCopyText(point->mWeaponType, w[0]);
    // The angles take the lengths' factor, not the degrees': the files are written that way.
    point->mOffset = {DataMetresToWu(DataNumber(w[1])), DataMetresToWu(DataNumber(w[2])),
                      DataMetresToWu(DataNumber(w[3]))};
    point->mAngles.pitch = DataMetresToWu(DataNumber(w[4]));
    point->mAngles.roll = DataMetresToWu(DataNumber(w[5]));
    point->mAngles.heading = DataMetresToWu(DataNumber(w[6]));
    point->mSoundOn = std::strcmp(w[7], "SOUNDOFF") == 0 ? 0 : 1;
    if (w.Has(8) && std::strcmp(w[8], "DEFAULT") != 0) DataCopyText(loadout->mFeedbackEffect, w[8]);
    point->mRounds = DataWhole(w[9]);
    point->mRoundsCopy = point->mRounds;
    loadout->AddPoint(point);
    return w.Count();
}

int32_t WholeMetresToWu(const char* text) {
    return DataClamped(int64_t(DataWhole(text)) * kWuPerMetre);
}

// One normalised line; lines of no key are ignored (false). *fields: a weapon line's count of
// fields, else kWeaponFields.
bool ReadLoadoutLine(cLoadout* loadout, const char* line, int* fields) {
    *fields = kWeaponFields;
    if (DataLineHasKey(line, "WEAPON: ")) {
        *fields = ReadWeapon(loadout, line + 8);
    } else if (DataLineHasKey(line, "NAME: ")) {
        DataCopyText(loadout->mName, line + 6);
    } else if (DataLineHasKey(line, "DESCRIPTION: ")) {
        DataCopyText(loadout->mDescription, line + 13);
    } else if (DataLineHasKey(line, "WFPM: ")) {
        loadout->mFireRate = DataWhole(line + 6);
    } else if (DataLineHasKey(line, "CONVERGE: ")) {
        cDataWords w(line + 10);
        loadout->mConvergence = {WholeMetresToWu(w[0]), WholeMetresToWu(w[1]),
                                 WholeMetresToWu(w[2])};
    } else {
        return false;
    }
    return true;
}

}  // namespace

cLoadout* ReadLoadoutFile(cISimHost* host, const char* path) {
    if (!host || !path) return nullptr;
    cDataLineReader reader(host->GetCodedFileService(), path);
    // The type lists the file: without it, or with nothing in it, the aircraft would fly unarmed
    // and the player would not know why.
    if (!reader.IsOpen()) {
        host->ReportDataFile(path, "the loadout file is missing or cannot be read; it arms nothing",
                             true);
        return nullptr;
    }
    cLoadout* loadout = new cLoadout;
    loadout->mHost = host;
    char line[kDataLineChars + 1];
    bool anyKey = false;
    std::string cut;  // what shows the file was cut short, when something does
    while (reader.Next(line, sizeof line)) {
        DataLineNormalise(line);
        int fields = kWeaponFields;
        anyKey = ReadLoadoutLine(loadout, line, &fields) || anyKey;
        if (!cut.empty()) continue;
        if (fields < kWeaponFields) {
            cut = "a WEAPON line holds " + std::to_string(fields) + " of its " +
                  std::to_string(kWeaponFields) +
                  " fields (cut short?); its point lacks the rest, its rounds among them";
        } else if (DataLineIsCutKey(
                       line, reader.LineEnded(),
                       {"WEAPON: ", "NAME: ", "DESCRIPTION: ", "WFPM: ", "CONVERGE: "})) {
            cut = std::string("its last line, \"") + line +
                  "\", is only the start of a key: the file is cut short and arms less than it "
                  "should";
        }
    }
    // A loadout of no weapon is a choice ("no bombs"), but one of no line at all is spoiled.
    if (!anyKey)
        host->ReportDataFile(path,
                             "the loadout file holds no loadout line (empty or spoiled); it "
                             "arms nothing",
                             true);
    else if (!cut.empty())
        host->ReportDataFile(path, cut.c_str(), true);
    loadout->Init();
    return loadout;
}
