// How each kind of sentence argument becomes text.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "Include/cINetPlayerRegistry.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Include/TextZeros.h"
#include "Platform/Paths.h"
#include "Plugins/PhraseBook/PhraseBook.h"
#include "Plugins/PhraseBook/TableKeys.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr int kNumberChars = 100;
constexpr int32_t kTextRankFirst = 330;  // rank indices 0 to 10
constexpr int32_t kRankCount = 11;
constexpr int32_t kTextOrderFirst = 150;  // order indices 0 to 7
constexpr int32_t kOrderCount = 8;
constexpr int32_t kTextAllied = 480;
constexpr int32_t kTextAxis = 481;
constexpr int32_t kTextNoSide = 482;
constexpr std::streamsize kBriefingLineChars = 32766;
// A briefing is a page of text; a file far beyond it is no briefing.
constexpr uint64_t kMaxBriefingFileBytes = uint64_t(1) << 20;

struct sDamagePart {
    const char* code;
    int32_t textId;
};

constexpr sDamagePart kDamageParts[] = {
    {"GUN1", 400}, {"GUN2", 401}, {"GUN3", 402}, {"GUN4", 403}, {"GUN5", 404}, {"GUN6", 405},
    {"GUN7", 406}, {"GUN8", 407}, {"GUN9", 408}, {"ENG1", 420}, {"ENG2", 421}, {"ENG3", 422},
    {"ENG4", 423}, {"GRLT", 430}, {"GRRT", 431}, {"GRCR", 432}, {"LAIL", 435}, {"RAIL", 436},
    {"LFLA", 440}, {"RFLA", 441}, {"RUDR", 445}, {"LELE", 450}, {"RELE", 451},
};

template <class... tValues>
std::u16string Format(const char* format, tValues... values) {
    char buffer[kNumberChars];
    int length = std::snprintf(buffer, sizeof buffer, format, values...);
    if (length < 0) length = 0;
    if (length >= kNumberChars) length = kNumberChars - 1;
    return phrase_widen(std::string(buffer, size_t(length)));
}

std::u16string WidenField(const char* field, size_t bytes) {
    return phrase_widen(std::string(field, strnlen(field, bytes)));
}

// A player record's name, which comes from the network: at most its 64 bytes are read even
// when no zero ends it.
std::u16string PlayerName(const sPilotRecord& record) {
    return WidenField(record.name, sizeof record.name);
}

// The name of the tabled type of key; false when the table has none.
bool TypeName(const std::map<std::string, cOccupantData*>& types, const std::string& key,
              std::u16string* text) {
    auto it = types.find(key);
    if (it == types.end()) return false;
    *text = WidenField(it->second->mName, sizeof it->second->mName);
    return true;
}

// Appends a briefing file's lines to text. The name comes from map data and is put directly
// behind the map's folder text, so it must stay below that folder: a name that climbs out
// ("..") or names a drive adds nothing. A leading separator only joins it to the folder.
// A map that names its briefing and leaves the page blank says which file: the host names it
// once for the player.
void AppendBriefing(cISimHost* host, const std::string& folder, const std::string& name,
                    std::string* text) {
    std::string_view relative = name;
    while (!relative.empty() && (relative.front() == '\\' || relative.front() == '/')) {
        relative.remove_prefix(1);
    }
    // "." is the map's own default: no briefing named.
    if (relative.empty() || relative == "." || !paths_confined(relative)) return;
    auto blank = [&](const char* why) {
        if (host) host->ReportDataFile((folder + name).c_str(), why, true);
    };
    const std::filesystem::path path = paths_resolve(folder + name);
    if (path.empty()) return blank("the briefing is missing; its page is blank");
    // Nor may a link below the map's folder lead out of it.
    const std::filesystem::path own =
        folder.empty() ? std::filesystem::path{} : paths_resolve(folder);
    if ((!folder.empty() && own.empty()) || !paths_inside(own, path)) return;
    // A folder or a named pipe in its place adds nothing: a pipe's read would wait for ever.
    std::string bytes, why;
    if (!paths_read_file(path, kMaxBriefingFileBytes, &bytes, &why)) {
        const std::string said = why.empty() ? std::string("it cannot be read") : why;
        return blank((said + "; its page is blank").c_str());
    }
    // Zeros are what an interrupted copy leaves: said as such, with where they begin.
    if (const size_t line = TextZerosLine(bytes))
        return blank((TextZerosProblem(line) + "; its page is blank").c_str());
    // Random bytes or another kind of file would be shown as garbage: a text holds no control
    // byte but its line ends, tabs and form feeds (and the old end-of-file mark at its end).
    const size_t textEnd =
        !bytes.empty() && bytes.back() == '\x1a' ? bytes.size() - 1 : bytes.size();
    for (size_t i = 0; i < textEnd; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return blank(("it is not text (byte " + std::to_string(i) +
                          " is a control byte; spoiled?); its page is blank")
                             .c_str());
    }
    std::istringstream file(bytes);
    const size_t before = text->size();
    phrase_append_briefing_lines(file, text);
    if (text->find_first_not_of(" \t\r\n", before) == std::string::npos)
        blank("the briefing is empty or cannot be read; its page is blank");
}

}  // namespace

void phrase_append_briefing_lines(std::istream& file, std::string* text) {
    std::string line(size_t(kBriefingLineChars) + 1, '\0');
    for (;;) {
        // A line that cannot be read (nothing left, or longer than the limit) ends the file.
        file.getline(line.data(), kBriefingLineChars + 1);
        if (file.fail()) return;
        const bool atEnd = file.eof();
        size_t length = size_t(file.gcount()) - (atEnd ? 0 : 1);
        // A CR LF line end counts as one line end, as a text-mode reader takes it.
        if (length > 0 && line[length - 1] == '\r') --length;
        text->append(line.data(), length);
        if (atEnd) return;
        text->push_back('\n');
    }
}

int32_t phrase_damage_part_text_id(const std::string& code) {
    for (const sDamagePart& part : kDamageParts) {
        if (code == part.code) return part.textId;
    }
    return kDamageParts[0].textId;
}

const sMapInfo* cSentenceBuilder::FindMap(const std::string& folder,
                                          const std::string& fileName) const {
    auto it = mMapTable.find(folder + '\\' + fileName);
    return it == mMapTable.end() ? nullptr : it->second;
}

bool cSentenceBuilder::Convert(const sSentenceArgument& argument, std::u16string* text) {
    text->clear();
    switch (argument.kind) {
        case kArgInt:
            *text = Format("%d", argument.value);
            return true;
        case kArgFloat:
            *text = Format("%f", double(argument.floatValue));
            return true;
        case kArgWideString:
            *text = argument.wide;
            return true;
        case kArgTime: {
            const int32_t minutes = argument.value / 60;
            const int32_t seconds = argument.value % 60;
            *text = Format(seconds < 10 ? "%d:0%d" : "%d:%d", minutes, seconds);
            return true;
        }
        case kArgOccupant:
            return ConvertOccupant(argument.value, text);
        case kArgTypeName:
            return TypeName(mTypeTable, argument.folder + '\\' + argument.name, text);
        case kArgMapName: {
            const sMapInfo* map = FindMap(argument.folder, argument.name);
            if (!map) return false;
            *text = WidenField(map->name, sizeof map->name);
            return true;
        }
        case kArgRank:
            if (argument.value >= 0 && argument.value < kRankCount) {
                *text = phrase_load_text(kTextRankFirst + argument.value);
            }
            return true;
        case kArgPlayerName: {
            cINetPlayerRegistry* registry = mOwner ? mOwner->GetNetPlayerRegistry() : nullptr;
            const sPilotRecord* record =
                registry ? registry->GetPlayer(uint32_t(argument.value)) : nullptr;
            if (!record) return false;
            *text = PlayerName(*record);
            return true;
        }
        case kArgPlayerRankAndName:
            return ConvertPlayerRankAndName(argument.value, text);
        case kArgOrder:
            if (argument.value >= 0 && argument.value < kOrderCount) {
                *text = phrase_load_text(kTextOrderFirst + argument.value);
            }
            return true;
        case kArgBriefing:
            return ConvertBriefing(argument, text);
        case kArgSide:
            *text = phrase_load_text(argument.allied ? kTextAllied
                                     : argument.axis ? kTextAxis
                                                     : kTextNoSide);
            return true;
        case kArgDamagePart:
            *text = phrase_load_text(phrase_damage_part_text_id(argument.code));
            return true;
        default:
            return true;
    }
}

bool cSentenceBuilder::ConvertOccupant(int32_t netId, std::u16string* text) {
    cIWorldService* service = mOwner ? mOwner->GetWorldService() : nullptr;
    if (!service) return false;
    cIWorld* world = service->GetWorld();
    if (!world) return false;
    cIOccupant* occupant = world->FindOccupant(uint32_t(netId));
    if (!occupant) return true;  // gone already: nothing to name
    cOccupantData* data = occupant->GetOccupantData();
    if (!data) return false;
    return TypeName(mTypeTable, phrase_type_key(*data), text);
}

// "<rank abbreviation> <name>", made as a sentence of its own on this builder.
bool cSentenceBuilder::ConvertPlayerRankAndName(int32_t playerId, std::u16string* text) {
    cINetPlayerRegistry* registry = mOwner ? mOwner->GetNetPlayerRegistry() : nullptr;
    const sPilotRecord* record = registry ? registry->GetPlayer(uint32_t(playerId)) : nullptr;
    if (!record) return false;
    const int32_t rank = record->stats[kStatsCareer][kStatRank];

    int32_t nested = 0;
    bool ok = Begin(kTextRankAndName, &nested);
    ok = ok && AddTableText7(nested, rank);
    ok = ok && AddPlayerName(nested, playerId);
    int32_t length = 0;
    ok = ok && Compose(nested, &length);
    if (ok) *text = mSentences[nested]->text;
    // Deleted whether or not it composed, so failures leave no sentence behind.
    mSentences.erase(nested);
    return ok;
}

bool cSentenceBuilder::ConvertBriefing(const sSentenceArgument& argument, std::u16string* text) {
    const sMapInfo* map = FindMap(argument.folder, argument.name);
    if (!map) return false;
    const std::string folder(map->folder, strnlen(map->folder, sizeof map->folder));
    std::string collected;
    if (argument.allied) {
        AppendBriefing(
            mOwner, folder,
            std::string(map->alliedBrief, strnlen(map->alliedBrief, sizeof map->alliedBrief)),
            &collected);
    }
    if (argument.axis) {
        AppendBriefing(mOwner, folder,
                       std::string(map->axisBrief, strnlen(map->axisBrief, sizeof map->axisBrief)),
                       &collected);
    }
    *text = phrase_widen(collected);
    return true;
}
