/*
 * Turns two small key/value text files into the fixed-size game and player records that the front
 * end reads. A file is found in the options folder, made writable, rewritten on disk into
 * upper-case "KEY: value" lines, read whole, cut at trailing zeros, matched line by line against
 * the keys, and then renamed to its backup. The game file's reader also resets the player's side
 * and create flag, so the kept player text has to be applied after it. The player file must
 * therefore be read before the host's options are taken, and the player's own game file set aside
 * before the networker can write a new one.
 */
#include "Plugins/FrontEnd/Model/OptionsStore.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Include/TextZeros.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

// Paths are built from this at each call, so a new folder applies from the next look-up on.
std::filesystem::path gOptionsFolder;

constexpr std::string_view kMapKey = "MAP: ";
// Stands in only for a "MAP: " line with nothing after the key; a text without such a line leaves
// the record's map empty.
constexpr const char* kDefaultMap = "FF01";

// The number at the start of a value: blanks skipped, an optional sign, digits; no digits
// read as 0 and a value past the 32-bit range stops at its end.
int32_t ReadInt(std::string_view value) {
    size_t at = 0;
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t' || value[at] == '\v' ||
                                 value[at] == '\f' || value[at] == '\r' || value[at] == '\n'))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
    int64_t number = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        number = number * 10 + (value[at] - '0');
        // Holding the number at 2147483648 keeps the next multiplication far inside 64 bits and
        // still lets -2147483648 come out exactly. "99999999999" sticks there and the final clamp
        // makes it 2147483647.
        if (number > int64_t(INT32_MAX) + 1) number = int64_t(INT32_MAX) + 1;
    }
    if (negative) number = -number;
    return int32_t(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
}

// A value longer than its field is cut so that the terminator always fits.
template <size_t tBytes>
void CopyText(char (&field)[tBytes], std::string_view value) {
    // Clearing the whole field supplies the terminator and leaves nothing of a longer earlier text
    // behind a shorter one.
    std::memset(field, 0, tBytes);
    std::memcpy(field, value.data(), std::min(value.size(), tBytes - 1));
}

// Ties a key to the record byte it sets. The key includes the colon and the blank, so the value
// starts at key.size() and "TORQUE EFFECTS:1" does not match.
struct sFlagKey {
    std::string_view key;
    uint8_t sGameOptions::*field;
};
constexpr sFlagKey kFlagKeys[] = {
    {"FUEL CONSUMPTION: ", &sGameOptions::fuelConsumption},
    {"SUN BLIND: ", &sGameOptions::sunBlind},
    {"BLACK OUT: ", &sGameOptions::blackOut},
    {"PROP WASH: ", &sGameOptions::propWash},
    {"REAL DAMAGE: ", &sGameOptions::realDamage},
    {"PLANE COLLISIONS: ", &sGameOptions::planeCollisions},
    {"BULLET GRAVITY: ", &sGameOptions::bulletGravity},
    {"ID ENEMIES: ", &sGameOptions::idEnemies},
    {"TARGET LOCATION: ", &sGameOptions::targetLocation},
    {"TORQUE EFFECTS: ", &sGameOptions::torqueEffects},
    {"TRUE WEIGHT: ", &sGameOptions::trueWeight},
    {"UNLIMITED AMMO: ", &sGameOptions::unlimitedAmmo},
    {"REAL CANNON: ", &sGameOptions::realCannon},
    {"SPIN EFFECTS: ", &sGameOptions::spinEffects},
    {"TRUE THRUST: ", &sGameOptions::trueThrust},
};
static_assert(std::size(kFlagKeys) == 15);

struct sNumberKey {
    std::string_view key;
    int32_t sGameOptions::*field;
    int32_t scale;  // the file gives minutes where the record keeps seconds
};
constexpr sNumberKey kNumberKeys[] = {
    {"GAME TYPE: ", &sGameOptions::gameType, 1}, {"SCENARIO: ", &sGameOptions::scenario, 1},
    {"MAX AXIS: ", &sGameOptions::maxAxis, 1},   {"MAX ALLIES: ", &sGameOptions::maxAllies, 1},
    {"MAX TOTAL: ", &sGameOptions::maxTotal, 1}, {"KILLS: ", &sGameOptions::killLimit, 1},
    {"TIME: ", &sGameOptions::timeLimitS, 60},
};

bool StartsWith(std::string_view line, std::string_view key) {
    return line.size() >= key.size() && line.compare(0, key.size(), key) == 0;
}

std::filesystem::path Resolve(const char* name) {
    return paths_resolve(name, gOptionsFolder);
}

// An options file is a few dozen key/value lines.
constexpr uint64_t kMaxOptionsFileBytes = uint64_t(1) << 20;

bool ReadWhole(const std::filesystem::path& path, std::string* out) {
    return paths_read_file(path, kMaxOptionsFileBytes, out);
}

void MakeWritable(const std::filesystem::path& path) {
    // Errors are dropped because the file may not exist yet, as with a first backup; "add" leaves
    // the other permission bits alone.
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::add, ignored);
}

// Reads a ".net" file after normalising it; false when there is none.
bool ReadOptionsFile(const char* name, std::string* text, std::filesystem::path* path) {
    *path = Resolve(name);
    if (path->empty() || paths_is_directory(*path)) return false;
    // Has to come before the normalising, which opens the file for writing, and that before the
    // read, so that the text is already in line form.
    MakeWritable(*path);
    NormaliseOptionsFile(*path);
    if (!ReadWhole(*path, text)) return false;
    // An interrupted copy leaves the rest of the file zeros: only the whole lines before them
    // are the file's own, and the file is named.
    if (const size_t line = TextCutAtZeros(text)) {
        if (cISimHost* host = GetHost())
            host->ReportDataFile(
                path->string().c_str(),
                (TextZerosProblem(line) + "; the lines before them are used").c_str(), true);
    }
    return true;
}

// The file is consumed: an older ".bak" of any spelling is replaced, so the same settings are
// never read twice.
void RetireOptionsFile(const std::filesystem::path& path, const char* backupName) {
    const std::filesystem::path backup = paths_resolve_new(backupName, gOptionsFolder);
    // Without a place for the backup the file stays where it is under its own name.
    if (backup.empty()) return;
    MakeWritable(backup);
    MakeWritable(path);
    // A failed rename is not reported: by now the callers have applied or kept the text.
    std::error_code ignored;
    std::filesystem::rename(path, backup, ignored);
}

}  // namespace

void SetOptionsFolder(const std::filesystem::path& folder) {
    gOptionsFolder = folder;
}

const std::filesystem::path& OptionsFolder() {
    return gOptionsFolder;
}

// No key is the start of another, so the order of the tests does not matter.
void cGameOptionsStore::ApplyGameOptionsText(std::string_view text) {
    // Keys the text does not name end up 0 or empty, not at the defaults the record was
    // constructed with. mMapName is not cleared here and keeps the name of an earlier text until a
    // "MAP: " line comes. If a key is repeated, its last line wins.
    std::memset(&mGame, 0, sizeof mGame);
    ForEachOptionLine(text, [this](std::string_view line) {
        if (StartsWith(line, "NAME: ")) {
            CopyText(mGame.name, line.substr(6));
        } else if (StartsWith(line, "REAL: ")) {
            CopyText(mGame.realism, line.substr(6));
        } else if (StartsWith(line, kMapKey)) {
            // The name is the value right after its key, as the networkers write it.
            const std::string_view value = line.substr(kMapKey.size());
            CopyText(mGame.map, value.empty() ? std::string_view(kDefaultMap) : value);
            // Taken from the field, not from the line, so both hold the same name after any cut.
            mMapName = mGame.map;
        } else {
            for (const sFlagKey& flag : kFlagKeys) {
                if (!StartsWith(line, flag.key)) continue;
                // Any number but 0 counts as on: "2" and "-1" give 1, while "ON" has no digits and
                // gives 0.
                mGame.*flag.field = ReadInt(line.substr(flag.key.size())) != 0 ? 1 : 0;
                // Leaves only the visitor for this line; the walk goes on with the next one.
                return;
            }
            for (const sNumberKey& number : kNumberKeys) {
                if (!StartsWith(line, number.key)) continue;
                // Multiplied in 64 bits and then clamped: "TIME: 5" gives 300 seconds, and "TIME:
                // 40000000" would be 2400000000 and is held at 2147483647.
                const int64_t value =
                    int64_t(ReadInt(line.substr(number.key.size()))) * number.scale;
                mGame.*number.field = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
                return;
            }
        }
    });
}

// Resets nothing first: a field without a line keeps its value, so callers that want a fresh start
// set side and create themselves.
void cGameOptionsStore::ApplyPlayerOptionsText(std::string_view text) {
    ForEachOptionLine(text, [this](std::string_view line) {
        if (StartsWith(line, "SIDE: ")) {
            mPlayer.side = ReadInt(line.substr(6));
        } else if (StartsWith(line, "JOIN: ")) {
            // The whole rest of the line must be "CREATE"; anything else, even with a trailing
            // blank, means joining.
            mPlayer.create = line.substr(6) == "CREATE" ? 1 : 0;
        }
    });
}

void cGameOptionsStore::ReadGameOptions() {
    // Done before the file is looked for, so the reset holds even when there is none; the game
    // record is then left as it was.
    mPlayer.side = 0;
    mPlayer.create = 1;
    std::string text;
    std::filesystem::path path;
    if (!ReadOptionsFile(kGameOptionsNet, &text, &path)) return;
    ApplyGameOptionsText(text);
    RetireOptionsFile(path, kGameOptionsBak);
}

bool cGameOptionsStore::ReadPlayerOptions() {
    std::filesystem::path path;
    if (!ReadOptionsFile(kPlayerOptionsNet, &mPlayerText, &path)) return false;
    ApplyPlayerOptionsText(mPlayerText);
    RetireOptionsFile(path, kPlayerOptionsBak);
    return true;
}

void cGameOptionsStore::SetAsideOwnGameOptions() {
    // Once: a second call would take the game's file for the player's own.
    if (mOwnSetAside) return;
    // Set whether or not a file is found, so that one appearing later is never taken for the
    // player's own.
    mOwnSetAside = true;
    std::filesystem::path path;
    mHaveOwnGameText = ReadOptionsFile(kGameOptionsNet, &mOwnGameText, &path);
    if (mHaveOwnGameText) RetireOptionsFile(path, kGameOptionsBak);
}

void cGameOptionsStore::UseHostGameOptions() {
    if (TakeGameOptionsFromHost()) return;
    // The same reset ReadGameOptions makes, so both ways start alike before the player text puts
    // its own choice back. Without a text of the player's own the game record is left unchanged.
    mPlayer.side = 0;
    mPlayer.create = 1;
    if (mHaveOwnGameText) ApplyGameOptionsText(mOwnGameText);
    ApplyPlayerOptionsText(mPlayerText);
}

bool cGameOptionsStore::TakeGameOptionsFromHost() {
    // Looked for here because ReadGameOptions does not tell its caller whether it found a file.
    const std::filesystem::path path = Resolve(kGameOptionsNet);
    if (path.empty() || paths_is_directory(path)) return false;
    ReadGameOptions();
    ApplyPlayerOptionsText(mPlayerText);
    return true;
}

int32_t cGameOptionsStore::GetJoinSide() const {
    // The record keeps whatever number the file gave; a side such as 2 becomes -1 only here.
    return mPlayer.side == 0 || mPlayer.side == 1 ? mPlayer.side : -1;
}

bool cGameOptionsStore::GetMapName(std::string* out) const {
    if (out) *out = mMapName;
    return true;
}

bool HaveOptionsFiles() {
    const std::filesystem::path game = Resolve(kGameOptionsNet);
    const std::filesystem::path player = Resolve(kPlayerOptionsNet);
    return !game.empty() && !player.empty() && !paths_is_directory(game) &&
           !paths_is_directory(player);
}

// Works in place and never changes the length, since each rule swaps two characters for two. "Map
// 'ff01' Side '1' " becomes "MAP: FF01", a line break, "SIDE: 1" and a line break.
void NormaliseOptionsText(std::string* text) {
    // An empty text must stop here, or size() - 1 would wrap round to a huge index.
    if (!text || text->empty()) return;
    std::string& s = *text;
    // The last character is never looked at: every rule needs the one after it.
    const size_t last = s.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        if (s[i] >= 'a' && s[i] <= 'z') {
            s[i] = char(s[i] - 'a' + 'A');
        } else if (s[i] == '\'' && s[i + 1] == ' ') {
            s[i] = '\r';
            s[++i] = '\n';
        } else if (s[i] == '\'' && s[i + 1] == '\r') {
            // Where a line feed follows the carriage return, it stays and makes an empty line,
            // which matches no key.
            s[i] = '\r';
            s[++i] = '\n';
        } else if (s[i] == ' ' && s[i + 1] == '\'') {
            s[i] = ':';
            // The step skips the blank just written. In "MAP '' " that blank stands before the
            // closing quote and would otherwise be taken for the start of another value.
            s[++i] = ' ';
        }
    }
}

void NormaliseOptionsFile(const std::filesystem::path& path) {
    std::string text;
    if (!ReadWhole(path, &text) || text.empty()) return;
    const std::string before = text;
    NormaliseOptionsText(&text);
    // A file already in its final form is not written again.
    if (text == before) return;
    // Binary, so the "\r\n" pairs reach the disk exactly as they stand in the text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

bool RestoreMasterOptions() {
    const std::pair<const char*, const char*> pairs[] = {{kGameOptionsMst, kGameOptionsNet},
                                                         {kPlayerOptionsMst, kPlayerOptionsNet}};
    for (const auto& [master, target] : pairs) {
        const std::filesystem::path from = Resolve(master);
        const std::filesystem::path to = paths_resolve_new(target, gOptionsFolder);
        if (to.empty()) continue;
        MakeWritable(to);
        std::error_code ignored;
        // A missing master leaves the present target in place.
        if (!from.empty())
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                       ignored);
        // Repeated because the copy can bring the master's read-only permission along.
        MakeWritable(to);
    }
    return true;
}
