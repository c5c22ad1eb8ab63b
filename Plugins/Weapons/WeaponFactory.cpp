/*
 * Loads the weapon definitions of a folder tree once, at construction, and makes weapons by type
 * name from them. The constructor fills a map keyed by the upper-cased file name without its
 * extension; Create looks a name up there, falls back to GUN, and gives the new weapon a raw
 * pointer to a definition that the map goes on owning. Files that were refused or hold no
 * projectile still take a place in the map, so their names do not turn into GUN. The host is
 * needed for reading and for reporting, so without one nothing is loaded.
 */
#include "Plugins/Weapons/WeaponFactory.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "Include/DataFileLines.h"
#include "Include/InterfaceIds.h"
#include "Include/PluginEntry.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/Weapons/Weapon.h"
#include "Plugins/UnitCore/UnknownNames.h"

namespace {

constexpr char kExtension[] = ".WPN";
constexpr size_t kExtensionChars = sizeof kExtension - 1;
constexpr int32_t kMaxMissingSaid = 16;

// A name that can stand for a file of the folder: a plain word. Anything else (control bytes,
// separators, a name over a word's length) is logged only.
bool IsFileWord(const char* name) {
    // Reading stops one character past the limit: enough to tell a name that just fits from one
    // that is too long, without scanning an endless one.
    const size_t length = strnlen(name, kDataWordChars + 1);
    if (length == 0 || length > size_t(kDataWordChars)) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        // The ranges are spelled out so that the answer does not hang on the locale; a dot or a
        // slash fails, so the word cannot climb out of the folder.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool IsFolderToEnter(const std::filesystem::path& folder, const sPathsEntry& entry) {
    // The leading dot also covers "." and "..", which would make the recursion run in circles.
    if (!entry.isDirectory || entry.name.empty() || entry.name[0] == '.') return false;
    std::error_code error;
    // Links are not entered, since one pointing at a parent folder would never end. The overload
    // with an error code does not throw on a file system error; a status that cannot be read does
    // not count as a link.
    return !std::filesystem::is_symlink(
        std::filesystem::symlink_status(folder / entry.name, error));
}

}  // namespace

cWeaponFactory::cWeaponFactory(cISimHost* host)
    : cWeaponFactory(host, PluginFolder<cWeaponFactory>()) {}

// A null folder is kept as empty text, because a std::string must not be built from null, while
// LoadDefinitions gets the pointer as it came and returns on null.
cWeaponFactory::cWeaponFactory(cISimHost* host, const char* folder)
    : mHost(host), mFolder(folder ? folder : "") {
    mGUID = IID_WeaponFactory;
    if (mHost) mVersion = mHost->GetVersion();
    LoadDefinitions(folder);
}

cWeaponFactory::~cWeaponFactory() {
    PluginEntryForget(this);
}

int32_t cWeaponFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_WeaponFactory, IID_Plugin});
}

sWeaponDefinition* cWeaponFactory::Find(const char* key) {
    // The match is exact and the keys are upper case, so "GUN" finds what "gun" does not.
    auto found = mDefinitions.find(key ? key : "");
    return found == mDefinitions.end() ? nullptr : found->second.get();
}

bool cWeaponFactory::Create(cIWeapon** out, const char* typeName) {
    if (!out) return false;
    *out = nullptr;
    sWeaponDefinition* definition = Find(typeName);
    if (!definition) {
        LogUnknownName("WPN = ", typeName);
        definition = Find("GUN");
        ReportMissing(typeName, definition != nullptr);
    }
    if (!definition) return false;
    *out = new (std::nothrow) cWeapon(mHost, definition);
    return *out != nullptr;
}

void cWeaponFactory::ReportMissing(const char* typeName, bool gunFound) {
    if (!mHost || !typeName || !IsFileWord(typeName) || mMissingSaid >= kMaxMissingSaid) return;
    const std::string file =
        DataPath(mFolder.c_str(), (std::string(typeName) + kExtension).c_str());
    const char* instead = gunFound ? "; the weapon fires as GUN does"
                                   : "; there is no GUN.WPN either, so the weapon does not fire";
    // Only a report that the host answers with true uses up one of the allowed number.
    if (mHost->ReportDataFile(file.c_str(), (std::string("missing") + instead).c_str(), true))
        ++mMissingSaid;
}

// Subfolders are loaded at the point where the listing names them, so with the same file name in
// two folders the listing order decides which one is kept.
void cWeaponFactory::LoadDefinitions(const char* folder) {
    if (!folder || !mHost) return;
    std::filesystem::path where = paths_resolve(folder);
    std::vector<sPathsEntry> entries;
    if (where.empty() || !paths_list(where, &entries)) return;
    for (const sPathsEntry& entry : entries) {
        if (entry.isDirectory) {
            if (IsFolderToEnter(where, entry))
                LoadDefinitions(DataPath(folder, entry.name.c_str()).c_str());
            continue;
        }
        if (entry.name.size() <= 3) continue;
        std::string upper = entry.name;
        for (char& c : upper) c = DataUpper(c);
        if (upper.size() < kExtensionChars ||
            upper.compare(upper.size() - kExtensionChars, kExtensionChars, kExtension) != 0)
            continue;
        const std::string path = DataPath(folder, entry.name.c_str());
        cDataLineReader reader(mHost->GetCodedFileService(), path);
        // "gun.wpn" becomes "GUN.WPN", and its 7 characters less the 4 of the extension leave the
        // key "GUN".
        std::string key = upper.substr(0, upper.size() - kExtensionChars);
        if (!reader.IsOpen()) {
            // One that stands there but was refused (an interrupted copy's zeros) stays the
            // weapon of its name, with nothing to fire: in place of GUN it would fire at a rate
            // and with rounds that are not its own.
            const std::string why = reader.Refusal();
            // Without a reason for the refusal the name stays unknown, and Create then goes to GUN
            // for it.
            if (why.empty() || mDefinitions.count(key)) continue;
            auto refused = std::make_unique<sWeaponDefinition>();
            refused->folder = std::string(folder, strnlen(folder, kWeaponTextChars));
            mHost->ReportDataFile(path.c_str(), (why + "; the weapon does not fire").c_str(), true);
            mDefinitions.emplace(std::move(key), std::move(refused));
            continue;
        }
        if (mDefinitions.count(key)) continue;  // the first of a name wins
        auto definition = std::make_unique<sWeaponDefinition>();
        definition->folder = std::string(folder, strnlen(folder, kWeaponTextChars));
        char line[kWeaponLineChars + 1];
        std::string cut;
        while (reader.Next(line, sizeof line)) {
            WeaponDefinitionReadLine(definition.get(), line);
            // The first damaged line is the one reported; the lines after it are still read into
            // the definition.
            if (cut.empty()) cut = WeaponLineCut(line, reader.LineEnded());
        }
        // A weapon with nothing to fire would stay silent in flight, one cut short would fire
        // at a rate or with rounds its file never gave: the player learns why.
        if (definition->projectileTypes.empty())
            mHost->ReportDataFile(path.c_str(),
                                  "the weapon file names no projectile (empty or spoiled); the "
                                  "weapon does not fire",
                                  true);
        else if (!cut.empty())
            mHost->ReportDataFile(
                path.c_str(),
                (cut + " (cut short?); the weapon fires without what its file lost").c_str(), true);
        mDefinitions.emplace(std::move(key), std::move(definition));
    }
}
