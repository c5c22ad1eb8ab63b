#pragma once
// The game's settings and the local player's choice for a network game, read from the text
// files "gameopts.net" and "playeropts.net" that the networker writes before a game. Each file
// is read once: it takes its ".bak" name afterwards. The files come from the network or the
// online service, so every line is read bounded and every text is cut to its field.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Include/sGameOptions.h"
#include "Plugins/FrontEnd/Kit/Singleton.h"

inline constexpr const char* kGameOptionsNet = "gameopts.net";
inline constexpr const char* kGameOptionsBak = "gameopts.bak";
inline constexpr const char* kGameOptionsMst = "gameopts.mst";
inline constexpr const char* kPlayerOptionsNet = "playeropts.net";
inline constexpr const char* kPlayerOptionsBak = "playeropts.bak";
inline constexpr const char* kPlayerOptionsMst = "playeropts.mst";

class cGameOptionsStore : public cSingleton<cGameOptionsStore> {
  public:
    virtual ~cGameOptionsStore() = default;

    void ReadGameOptions();    // resets the player's side to 0 and create flag to 1 first
    bool ReadPlayerOptions();  // false when there is no file; its text is kept for the below
    // A network game is decided by its host's options alone. At the network's start, before
    // the networker can write anything, a "gameopts.net" already there is the player's own: it
    // is kept here and its file retired, so a "gameopts.net" found later is the game's, written
    // by the networker from the options the host published.
    void SetAsideOwnGameOptions();
    // The host's options: the game's file when one was written since the start, else its own
    // (the defaults without one); then the player options again, as the files' order has it.
    void UseHostGameOptions();
    // A joiner's: the game's file, then the player options again; false while there is none.
    bool TakeGameOptionsFromHost();
    // The lines of a file already read (and normalised): what the two readers do with it.
    void ApplyGameOptionsText(std::string_view text);
    void ApplyPlayerOptionsText(std::string_view text);

    sGameOptions* GetGameOptionsRecord() { return &mGame; }  // valid while the store lives
    sPlayerOptions* GetPlayerOptionsRecord() { return &mPlayer; }
    int32_t GetJoinSide() const;  // -1, 0 or 1
    bool GetMapName(std::string* out) const;

  private:
    friend class cSingleton<cGameOptionsStore>;
    cGameOptionsStore() = default;

    sGameOptions mGame = kDefaultGameOptions;
    sPlayerOptions mPlayer = kDefaultPlayerOptions;
    std::string mMapName;  // set only by a "MAP: " line
    std::string mPlayerText;
    std::string mOwnGameText;
    bool mHaveOwnGameText = false;
    bool mOwnSetAside = false;
};

// The folder the options files live in; empty (the default) is the working folder.
void SetOptionsFolder(const std::filesystem::path& folder);
const std::filesystem::path& OptionsFolder();

bool HaveOptionsFiles();
// Rewrites a file of the online service's quoted form ("KEY 'value' ") into "KEY: value"
// lines, upper-cased; a file already in line form only changes case.
void NormaliseOptionsFile(const std::filesystem::path& path);
void NormaliseOptionsText(std::string* text);
bool RestoreMasterOptions();  // true in every case

// The lines of an options file as the readers see them: at most 999 characters each (a longer
// line goes on in the next), upper-cased and ended at the first byte below 20 or of 128 and
// more. The last line is read whether or not a line break follows it.
template <class tVisit>
void ForEachOptionLine(std::string_view text, tVisit&& visit) {
    constexpr size_t kLineChars = 999;
    size_t at = 0;
    std::string line;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && end - at < kLineChars && text[end] != '\n') ++end;
        if (end < text.size() && text[end] == '\n' && end - at < kLineChars) ++end;
        line.assign(text.substr(at, end - at));
        at = end;
        size_t keep = 0;
        while (keep < line.size() && static_cast<signed char>(line[keep]) >= 20) {
            if (line[keep] >= 'a' && line[keep] <= 'z') line[keep] = char(line[keep] - 'a' + 'A');
            ++keep;
        }
        line.resize(keep);
        visit(std::string_view(line));
    }
}
