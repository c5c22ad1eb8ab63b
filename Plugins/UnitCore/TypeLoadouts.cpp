// The type's current loadouts: the four fixed-name ".LO" files in the type's folder, which the
// front end replaces by copying a chosen file over them; and any listed choice, read as it is.
#include <filesystem>

#include "Include/DataFileLines.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantFactory.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFixedLoadoutFiles[4] = {"GUNS.LO", "BOMBS.LO", "TORPEDOS.LO", "ROCKETS.LO"};

// The name decides which file gets written over, so it may only name a file of the type's own
// folder.
bool IsPlainFileName(const char* name) {
    if (!name || !*name || std::strlen(name) >= size_t(kLoadoutNameChars)) return false;
    if (std::strpbrk(name, "\\/:") || !paths_confined(name)) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The fixed-name file is kept read-only between choices; it is made writable only to be
// replaced.
bool CopyOver(const std::string& sourceName, const std::string& targetName) {
    fs::path source = paths_resolve(sourceName);
    fs::path target = paths_resolve_new(targetName);
    if (source.empty() || target.empty()) return false;
    // Both lie in the type's folder; a link there must not send the copy elsewhere.
    const fs::path folder = target.parent_path();
    if (!paths_inside(folder, source) || !paths_inside(folder, target)) return false;
    std::error_code error;
    if (fs::exists(target, error) && fs::equivalent(source, target, error)) return true;
    if (fs::exists(target, error))
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, error);
    error.clear();
    bool copied = fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    std::error_code ignored;
    fs::permissions(target,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ignored);
    return copied && !error;
}

void CutLineEnd(char* line) {
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
}

int32_t AddRounds(int32_t total, int32_t rounds) {
    return DataClamped(int64_t(total) + rounds);
}

void CopyOut(char* out, const char* name, int32_t* roundsOut, int32_t rounds) {
    if (out) DataCopyText(out, size_t(kLoadoutNameChars), name);
    if (roundsOut) *roundsOut = rounds;
}

}  // namespace

bool cOccupantData::SetLoadout(const char* gunFile, const char* bombFile, const char* torpedoFile,
                               const char* rocketFile) {
    if (!mResourceRead) ReadResource();
    const char* chosen[4] = {gunFile, bombFile, torpedoFile, rocketFile};
    for (const char* name : chosen) {
        if (!IsPlainFileName(name) || !IsLoadoutAvailable(name)) return false;
    }
    char* current[4] = {mGunLoadout, mBombLoadout, mTorpedoLoadout, mRocketLoadout};
    for (int i = 0; i < 4; ++i) DataCopyText(current[i], size_t(kLoadoutNameChars), chosen[i]);
    bool copied = true;
    for (int i = 0; i < 4; ++i) {
        copied = CopyOver(DataPath(mFolder, chosen[i]), DataPath(mFolder, kFixedLoadoutFiles[i])) &&
                 copied;
    }
    mLoadoutInfoRead = 0;  // read the files again next time, whatever was copied
    return copied;
}

bool cOccupantData::GetLoadout(char* gunName, int32_t* gunRounds, char* bombName,
                               int32_t* bombRounds, char* torpedoName, int32_t* torpedoRounds,
                               char* rocketName, int32_t* rocketRounds) {
    if (!mResourceRead) ReadResource();
    if (!mLoadoutInfoRead && !ReadFixedLoadouts()) return false;
    CopyOut(gunName, mGunLoadout, gunRounds, mLoadoutRounds[0]);
    CopyOut(bombName, mBombLoadout, bombRounds, mLoadoutRounds[1]);
    CopyOut(torpedoName, mTorpedoLoadout, torpedoRounds, mLoadoutRounds[2]);
    CopyOut(rocketName, mRocketLoadout, rocketRounds, mLoadoutRounds[3]);
    return true;
}

namespace {

// One loadout file's NAME (kept unchanged when the file gives none) and summed rounds.
bool ReadLoadoutLines(cICodedTextFile* files, const std::string& path, char* name,
                      int32_t* rounds) {
    cDataLineReader reader(files, path);
    if (!reader.IsOpen()) return false;
    char line[256 + 1];
    while (reader.Next(line, sizeof line)) {
        if (nocase_starts(line, "NAME: ")) {
            CutLineEnd(line);
            DataCopyText(name, size_t(kLoadoutNameChars), line + 6);
        } else if (nocase_starts(line, "WEAPON: ")) {
            *rounds = AddRounds(*rounds, DataWhole(cDataWords(line)[10]));
        }
    }
    return true;
}

}  // namespace

bool cOccupantData::ReadFixedLoadouts() {
    for (int32_t& rounds : mLoadoutRounds) rounds = 0;
    if (!mOwner || !mOwner->mHost) return false;
    cICodedTextFile* files = mOwner->mHost->GetCodedFileService();
    char* names[4] = {mGunLoadout, mBombLoadout, mTorpedoLoadout, mRocketLoadout};
    for (int i = 0; i < 4; ++i) {
        if (!ReadLoadoutLines(files, DataPath(mFolder, kFixedLoadoutFiles[i]), names[i],
                              &mLoadoutRounds[i]))
            return false;
    }
    mLoadoutInfoRead = 1;
    return true;
}

bool cOccupantData::ReadLoadoutChoice(const char* fileName, char* name, int32_t* rounds) {
    if (name) name[0] = '\0';
    if (rounds) *rounds = 0;
    if (!mResourceRead) ReadResource();
    if (!IsPlainFileName(fileName) || !IsLoadoutAvailable(fileName)) return false;
    if (!mOwner || !mOwner->mHost) return false;
    char read[kLoadoutNameChars] = {};
    int32_t total = 0;
    if (!ReadLoadoutLines(mOwner->mHost->GetCodedFileService(), DataPath(mFolder, fileName), read,
                          &total))
        return false;
    if (name) DataCopyText(name, size_t(kLoadoutNameChars), read);
    if (rounds) *rounds = total;
    return true;
}
