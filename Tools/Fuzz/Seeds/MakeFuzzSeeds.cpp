// Writes the seed inputs of the fuzz harnesses whose files the data kit makes, from small
// numbers of our own: MakeFuzzSeeds <Tools/Fuzz folder>. Each seed is the harness's selector
// byte followed by a whole, valid file, so the fuzzer starts from every branch of each reader.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Platform/DirectPlay/Frame.h"
#include "MatchServer/Core/NetServer.h"
#include "Plugins/Network/NetCommon/NetMessages.h"
#include "ScoreWire/ScoreStatements.h"
#include "ScoreWire/SqlWire.h"
#include "Tools/DataKit/FastFileWriter.h"
#include "Tools/DataKit/GroundTextureWriter.h"
#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/MapWriter.h"
#include "Tools/DataKit/OccupantTypes.h"
#include "Tools/DataKit/PaletteWriter.h"
#include "Tools/DataKit/SurWriter.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "Tools/DataKit/UfnWriter.h"
#include "Tools/DataKit/WeaponTypes.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t((seed >> 8) % 7 < 3 ? 0 : seed >> 16);  // runs and singles
    }
    return out;
}

bool Seed(const fs::path& folder, const std::string& name, uint8_t selector,
          const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.put(char(selector));
    out << bytes;
    return bool(out);
}

sSurEncoding Encoding(uint16_t type, uint16_t storage, int w, int h, int levels, uint16_t tag) {
    sSurEncoding e;
    e.tag = tag;
    e.pixelType = type;
    e.pixelBits = type == 0 ? 8 : 32;
    e.storage = storage;
    for (int k = 0; k < levels; ++k)
        e.levels.push_back(Pattern(size_t(w >> k) * (h >> k) * (type == 0 ? 1 : 4), k + 5));
    return e;
}

std::string Sur(uint16_t version, std::vector<sSurEncoding> encodings) {
    sSurFile f;
    f.version = version;
    f.width = 16;
    f.height = 8;
    f.mipLevels = 2;
    f.mipDistance = 1;
    f.flags = 2;
    f.encodings = std::move(encodings);
    return SurBytes(f);
}

bool GraphSeeds(const fs::path& folder) {
    sPcxImage eight;
    eight.width = 13;
    eight.height = 9;
    eight.pixels = Pattern(13 * 9, 1);
    sPcxImage rgb = eight;
    rgb.planes = 3;
    rgb.pixels = Pattern(13 * 9 * 3, 2);
    sUfnFont bits;
    bits.kind = 2;
    bits.spacing = 1;
    bits.glyphs.push_back(UfnGlyphFromRows('A', 1, {".#.", "#.#", "###", "#.#"}));
    bits.glyphs.push_back(UfnGlyphFromRows('B', 0, {"##.", "#.#", "##.", "#.#", "##."}));
    sUfnFont colours;
    colours.kind = 16 | 1;
    for (uint16_t code : {uint16_t('A'), uint16_t(200)}) {
        sUfnGlyph g;
        g.code = code;
        g.width = 3;
        g.height = 4;
        g.top = uint8_t(code % 3);
        g.data = Pattern(3 * 4 * 3, code);
        colours.glyphs.push_back(g);
    }
    std::vector<sFcdEntry> entries;
    std::array<sRgb, 256> palette{};
    std::array<bool, 256> candidates{};
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        candidates[size_t(i)] = i % 3 != 0;
    }
    for (int i = 10; i < 16; ++i) entries.push_back({i, palette[size_t(i)]});
    bool ok = Seed(folder, "pcx8", 0, PcxBytes(eight));
    ok &= Seed(folder, "pcx24.texture", 0x80, PcxBytes(rgb));
    ok &= Seed(folder, "tga", 1, TgaBytes(11, 7, Pattern(11 * 7 * 4, 3)));
    ok &= Seed(folder, "sur.v0", 2,
               Sur(0, {Encoding(0, 1, 16, 8, 3, 0), Encoding(2, 0, 16, 8, 3, 2)}));
    ok &= Seed(folder, "sur.v1.texture", 0x82, Sur(1, {Encoding(2, 2, 16, 8, 3, 0)}));
    ok &= Seed(folder, "sur.v3", 2,
               Sur(3, {Encoding(2, 2, 16, 8, 4, 3), Encoding(0, 1, 16, 8, 4, 1)}));
    ok &= Seed(folder, "ufn.bits", 3, UfnBytes(bits));
    ok &= Seed(folder, "ufn.rgb", 3, UfnBytes(colours));
    ok &= Seed(folder, "colours", 4, FcdText(entries, {{10, 3}, {11, 1}}));
    ok &= Seed(folder, "inverse", 5, FpiBytes(palette, candidates).substr(0, 1024));
    return ok;
}

bool FileIOSeeds(const fs::path& folder) {
    cFastFileWriter writer;
    writer.Add("A.BIN", "0123456789");
    writer.Add("N1.TXT", "12 -7 # note\n\"q\\\"x\" word 1 2 3 ff");
    writer.Add("B.BIN", std::string("abc\x1A"
                                    "ef",
                                    6));
    bool ok = Seed(folder, "archive", 0, writer.Bytes());
    ok &= Seed(folder, "text", 1, "12 -7 # note\n\"a \\\"b\\\\\" word 1 2 3\r\nff 0x10 +5 \"open");
    ok &= Seed(folder, "text.binary", 3, "  #only a comment\n-2147483648 2147483648 FFFFFFFFF");
    return ok;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whole blocks of the default world as the data kit writes them, so the terrain harness starts
// from full-size heights, ids and shape tiles: the airfield's block (the field, its runway's
// shapes, fields and the first hills) and the block east of it. The harness reads every file as
// the block at the origin.
bool TerrainSeeds(const fs::path& folder) {
    const fs::path made =
        fs::temp_directory_path() / ("vantorel-terrain-seeds-" + std::to_string(getpid()));
    fs::remove_all(made);
    fs::create_directories(made);
    const sTerrainKitWorld world;
    if (!WriteTerrainWorld(world, made.string(), 1) || !WriteGroundShapes(world, made.string(), 1))
        return false;
    const struct {
        const char* seed;
        uint8_t selector;
        const char* file;
    } kBlocks[] = {
        {"heights_kit_field", 0, "T001001.FTD"},
        {"heights_kit_east", 0, "T002001.FTD"},
        {"ids_kit_field", 1, "T001001.FTC"},
        {"shapes_kit_field", 2, "T001001.FTS"},
    };
    bool ok = true;
    for (const auto& b : kBlocks) {
        const std::string bytes = ReadFile(made / b.file);
        ok &= !bytes.empty() && Seed(folder, b.seed, b.selector, bytes);
    }
    fs::remove_all(made);
    return ok;
}

// The default maps (header and body) and the default world's tile types, each also in the
// coded form the game's files take (selector bit 2).
bool MapFileSeeds(const fs::path& folder) {
    constexpr uint8_t kCoded = 4;
    bool ok = true;
    for (const sDefaultMap& m : DefaultMaps()) {
        ok &= Seed(folder, m.fileName, 0, m.map.Contents());
        ok &= Seed(folder, "coded_" + m.fileName, kCoded, m.map.Contents());
    }
    ok &= Seed(folder, "TILETYPE.DAT", 1, DefaultTileTypes().Contents());
    ok &= Seed(folder, "coded_TILETYPE.DAT", 1 | kCoded, DefaultTileTypes().Contents());
    return ok;
}

// Texture lists of several shapes, each once for each ground mode the harness sets it up in:
// the default list; one texture over the whole atlas; regions of four sizes that round up to
// powers of two; textures only in the atlas's lower half (beyond a short A file); and a list
// with a comment word and a last line without its line end. The selector byte is the harness's
// index of the mode (its order is 2, 3, 0, 1, 4).
bool GroundTextureSeeds(const fs::path& folder) {
    const fs::path made =
        fs::temp_directory_path() / ("vantorel-ground-seeds-" + std::to_string(getpid()));
    fs::remove_all(made);
    fs::create_directories(made);
    const bool written = WriteGroundTextures(made.string());
    const std::string list = ReadFile(made / "GNDTEX.FTI");
    fs::remove_all(made);
    if (!written || list.empty()) return false;
    // A region from (x, y) of w x h, in 65536ths of the atlas.
    auto region = [](int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
        return sGroundKitEntry{
            id, "t" + std::to_string(id), {x, x, x + w, x + w}, {y + h, y, y, y + h}};
    };
    std::vector<sGroundKitEntry> sizes;
    const int32_t kSides[] = {16384, 12000, 6000, 3000};
    for (int32_t id = 1; id <= kGroundKitTextures; ++id) {
        const int32_t side = kSides[(id - 1) % 4];
        sizes.push_back(region(id, ((id - 1) % 4) * 16384, ((id - 1) / 4) * 16384, side, side));
    }
    std::vector<sGroundKitEntry> lower;
    for (int32_t id = 1; id <= kGroundKitTextures; ++id)
        lower.push_back(
            region(id, ((id - 1) % 4) * 16384, 32768 + ((id - 1) / 4) * 16384, 16384, 16384));
    std::string loose =
        GroundFtiBytes({region(1, 0, 0, 16384, 16384), region(2, 16384, 0, 16384, 16384)});
    loose.insert(loose.find('\n') + 1, "# made by hand\n");
    while (!loose.empty() && loose.back() == '\n') loose.pop_back();
    const struct {
        const char* name;
        std::string text;
    } kLists[] = {
        {"default", list},
        {"whole", GroundFtiBytes({region(1, 0, 0, 65535, 65535)})},
        {"sizes", GroundFtiBytes(sizes)},
        {"lower", GroundFtiBytes(lower)},
        {"loose", loose},
    };
    static const int kModes[] = {2, 3, 0, 1, 4};
    bool ok = true;
    for (const auto& l : kLists) {
        for (uint8_t index = 0; index < 5; ++index)
            ok &= Seed(folder,
                       "gndtex_" + std::string(l.name) + "_mode" + std::to_string(kModes[index]),
                       index, l.text);
    }
    return ok;
}

// The default types of the three plug-ins that read keys of their own: ships, ground units,
// projectiles.
bool OccupantKeySeeds(const fs::path& folder) {
    bool ok = true;
    for (const sOccupantTypeFiles& t : DefaultOccupantTypes()) {
        if (t.plugin == "UnitShip") ok &= Seed(folder, "ship_" + t.typeName, 0, t.occ.Contents());
        if (t.plugin == "UnitVehicle")
            ok &= Seed(folder, "ground_" + t.typeName, 1, t.occ.Contents());
    }
    for (const sProjectileFile& p : DefaultProjectiles())
        ok &= Seed(folder, "projectile_" + p.typeName, 2, p.lines.Contents());
    // The first of each in the coded form (selector bit 2) the game's own type files take.
    constexpr uint8_t kCoded = 4;
    bool ship = false, ground = false;
    for (const sOccupantTypeFiles& t : DefaultOccupantTypes()) {
        if (t.plugin == "UnitShip" && !ship)
            ship = true, ok &= Seed(folder, "coded_ship_" + t.typeName, kCoded, t.occ.Contents());
        if (t.plugin == "UnitVehicle" && !ground)
            ground = true,
            ok &= Seed(folder, "coded_ground_" + t.typeName, 1 | kCoded, t.occ.Contents());
    }
    const std::vector<sProjectileFile> projectiles = DefaultProjectiles();
    if (!projectiles.empty()) {
        ok &= Seed(folder, "coded_projectile_" + projectiles.front().typeName, 2 | kCoded,
                   projectiles.front().lines.Contents());
    }
    return ok;
}

bool Whole(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

// A configuration file naming the score listener, with the lines the reader skips.
bool ServerConfigSeeds(const fs::path& folder) {
    bool ok = Whole(folder, "listener",
                    "# where the scores go\r\nSCORE HOST: 127.0.0.1\r\nscore port: 6661\r\n");
    ok &= Whole(folder, "other-programs", "; kept for others\nMOTD: welcome\n\n  Score Port :7\n");
    // Past the reader's bounds: a line longer than a line may be, with the listener after it;
    // a file longer than the reader reads, the listener named past its end.
    ok &= Whole(folder, "long-line",
                "MOTD: " + std::string(kConfigLineChars + 100, 'w') + "\nSCORE HOST: 127.0.0.2\n");
    std::string large = "SCORE PORT: 6662\n";
    while (large.size() <= size_t(kConfigMaxBytes)) large += "# " + std::string(60, '-') + "\n";
    ok &= Whole(folder, "over-size", large + "SCORE HOST: 127.0.0.3\n");
    return ok;
}

// The three requests MatchServer sends, each whole, and one cut inside its body.
bool SqlRequestSeeds(const fs::path& folder) {
    std::array<int32_t, kCareerValues> career{};
    for (size_t i = 0; i < career.size(); ++i) career[i] = int32_t(i * 3);
    std::string select, insert, update;
    if (!BuildSelectStatement("Rook", &select) || !BuildInsertStatement("Rook", career, &insert) ||
        !BuildUpdateStatement("Rook", career, &update))
        return false;
    bool ok = true;
    for (const auto& [name, statement] :
         {std::pair{"select", select}, std::pair{"insert", insert}, std::pair{"update", update}}) {
        auto request =
            EncodeSqlRequest(kSqlServiceName, reinterpret_cast<const uint8_t*>(statement.c_str()),
                             statement.size() + 1);
        if (!request) return false;
        const std::string bytes(request->begin(), request->end());
        ok &= Whole(folder, name, bytes);
        if (std::string(name) == "insert") ok &= Whole(folder, "insert-cut", bytes.substr(0, 20));
    }
    // Statements alone (selector 2), which the harness sends as well-formed requests: loads that
    // find the rows the harness's database starts with, or find none; an insert of a new pilot
    // and of one with a row; updates of a pilot with a row and of one without.
    constexpr uint8_t kStatement = 2;
    const struct {
        const char* name;
        const char* pilot;
        bool (*build)(std::string_view, tConstCareerTable, std::string*);
    } kStatements[] = {
        {"statement-select-found", "Rook", nullptr},
        {"statement-select-quoted", "O'Hara", nullptr},
        {"statement-select-none", "Nobody", nullptr},
        {"statement-insert-new", "Wren", BuildInsertStatement},
        {"statement-insert-exists", "Rook", BuildInsertStatement},
        {"statement-update-found", "Rook", BuildUpdateStatement},
        {"statement-update-none", "Nobody", BuildUpdateStatement},
    };
    for (const auto& st : kStatements) {
        std::string statement;
        const bool built = st.build ? st.build(st.pilot, career, &statement)
                                    : BuildSelectStatement(st.pilot, &statement);
        if (!built) return false;
        ok &= Seed(folder, st.name, kStatement, statement);
    }
    return ok;
}

// Server answers well past the first hundred bytes: after the join answer, a long message, a run
// of short ones, a long chat text, a long message cut in the middle by the harness's split, and
// the largest message (which also lifts the fuzzer's input length to the frame limit). The first
// two bytes are where the harness splits the rest.
bool DirectPlayClientSeeds(const fs::path& folder) {
    auto append = [](std::vector<uint8_t>* to, const std::vector<uint8_t>& frame) {
        to->insert(to->end(), frame.begin(), frame.end());
    };
    const std::vector<uint8_t> joined = DpFrameU32(kDpFrameJoinReply, 0);
    const std::vector<uint8_t> player = DpFramePlayerCreated(0, 5);
    const std::vector<uint8_t> bye = DpFrame(kDpFrameBye);
    auto seed = [&](const char* name, size_t cut, const std::vector<uint8_t>& rest) {
        std::string bytes{char(cut & 255), char(cut >> 8)};
        bytes.append(rest.begin(), rest.end());
        return Whole(folder, name, bytes);
    };
    bool ok = true;
    {
        std::vector<uint8_t> rest = joined;
        append(&rest, player);
        append(&rest, DpFrameData(1, 5, Pattern(3000, 11)));
        append(&rest, bye);
        ok &= seed("answer.long-message.bin", joined.size(), rest);
    }
    {
        std::vector<uint8_t> rest = joined;
        append(&rest, player);
        for (uint32_t i = 0; i < 150; ++i) append(&rest, DpFrameData(1 + i % 3, 5, Pattern(9, i)));
        ok &= seed("answer.many-messages.bin", joined.size() + player.size() + 40, rest);
    }
    {
        std::vector<uint8_t> rest = joined;
        append(&rest, player);
        append(&rest, DpFrameChat(1, 5, std::string(1500, 'w')));
        append(&rest, DpFrameU32(kDpFrameDestroyPlayer, 1));
        ok &= seed("answer.long-chat.bin", joined.size(), rest);
    }
    {
        std::vector<uint8_t> rest = joined;
        append(&rest, player);
        append(&rest, DpFrameData(1, 5, Pattern(3900, 12)));
        ok &= seed("answer.long-split.bin", joined.size() + player.size() + 2000, rest);
    }
    {
        // The largest message the layer carries, and one byte more (refused at its length).
        std::vector<uint8_t> rest = joined;
        append(&rest, player);
        append(&rest, DpFrameData(1, 5, std::vector<uint8_t>(kDpMaxMessageBytes, 'm')));
        ok &= seed("answer.largest-message.bin", joined.size() + player.size() + 5000, rest);
        rest.resize(joined.size() + player.size());
        append(&rest, DpFrameData(1, 5, std::vector<uint8_t>(kDpMaxMessageBytes + 1, 'm')));
        ok &= seed("answer.over-largest.bin", joined.size() + player.size() + 5000, rest);
    }
    // With the cut's top bit the server answers the join request with the input itself, not
    // with a challenge: a refusal, or garbage, as the first frame.
    constexpr size_t kNoChallenge = 0x8000;
    ok &= seed("first.refusal.bin", kNoChallenge | 9,
               DpFrameU32(kDpFrameJoinReply, uint32_t(kDpErrInvalidPassword)));
    ok &= seed("first.garbage.bin", kNoChallenge | 3, Pattern(40, 13));
    ok &= seed("first.answer.bin", kNoChallenge | 9, joined);
    return ok;
}

// Strangers against the match server's session side: the harness's steps (an action in the low
// four bits, the connection in the next two) with their arguments.
bool MatchServerSessionSeeds(const fs::path& folder) {
    enum : uint8_t {
        kRaw,
        kJoin,
        kWrongProof,
        kPlayer,
        kMessage,
        kChat,
        kEnd,
        kBye,
        kHangup,
        kPause,
        kAnswer,
        kSilent,
        kEnumerate,
        kFrame
    };
    struct sScript {
        std::vector<uint8_t> bytes;
        void Step(uint8_t action, uint8_t link = 0) {
            bytes.push_back(uint8_t(action | link << 4));
        }
        void Word(size_t n) {
            bytes.push_back(uint8_t(n));
            bytes.push_back(uint8_t(n >> 8));
        }
        void Add(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
        void Add(std::string_view b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
        void Player(std::string_view name, uint8_t link = 0) {
            Step(kPlayer, link);
            bytes.push_back(uint8_t(name.size()));
            Add(name);
        }
        void Message(const std::vector<uint8_t>& m, uint8_t link = 0) {
            Step(kMessage, link);
            Word(m.size());
            Add(m);
        }
        void Answer(std::string_view text) {
            Step(kAnswer);
            Word(text.size());
            Add(text);
        }
    };
    auto write = [&](const char* name, const sScript& s) {
        return Whole(folder, name, std::string(s.bytes.begin(), s.bytes.end()));
    };
    std::array<int32_t, kCareerValues> career{};
    for (size_t i = 0; i < career.size(); ++i) career[i] = int32_t(i + 1);
    const std::vector<uint8_t> go = BuildNetMessage(sMsgReqGo{});
    const std::vector<uint8_t> ready = BuildNetMessage(sMsgPlayerReadyPlayers{0xFF});
    const std::vector<uint8_t> readyObjects = BuildNetMessage(sMsgPlayerReadyObjects{{0xFF}});
    bool ok = true;
    {
        // A pilot with a career plays and leaves: its scores loaded and saved.
        sScript s;
        s.Answer(FormatScoresAnswer(career));
        s.Step(kJoin);
        s.Player("Kestrel");
        s.Message(go);
        s.Message(ready);
        s.Message(readyObjects);
        s.Message(BuildNetMessage(sMsgReqNetIDBlock{}));
        s.Step(kPause);
        s.bytes.push_back(20);
        s.Step(kHangup);
        s.Step(kPause);
        s.bytes.push_back(20);
        ok &= write("pilot-plays-and-leaves", s);
    }
    {
        // Two players, chat, one ends its player and makes another on the same connection.
        sScript s;
        s.Step(kJoin, 0);
        s.Player("Rook", 0);
        s.Step(kJoin, 1);
        s.Player("Wren", 1);
        s.Step(kChat, 1);
        s.Word(5);
        s.Add(std::string_view("hello"));
        s.Step(kEnd, 1);
        s.bytes.push_back(3);
        s.Player("Wren again", 1);
        s.Step(kBye, 0);
        ok &= write("players-come-and-go", s);
    }
    {
        // Guesses on two connections beside an honest join; the listener away.
        sScript s;
        s.Step(kSilent);
        s.Step(kWrongProof, 1);
        s.Add(std::vector<uint8_t>(kDpChallengeBytes, 7));
        s.Step(kWrongProof, 2);
        s.Add(std::vector<uint8_t>(kDpChallengeBytes, 9));
        s.Step(kJoin, 0);
        s.Player("Lark", 0);
        s.Step(kHangup, 0);
        ok &= write("guesses-and-a-join", s);
    }
    {
        // The listener's refusals and failures at join and at leave.
        sScript s;
        s.Answer("ERROR database");
        s.Step(kJoin);
        s.Player("Swift");
        s.Answer("ERROR pilot exists");
        s.Step(kHangup);
        s.Step(kPause);
        s.bytes.push_back(30);
        ok &= write("listener-refuses", s);
    }
    {
        // Frames torn, of unknown kinds, too long for a stranger, and a session asked for by
        // the wrong application.
        sScript s;
        s.Step(kEnumerate);
        const std::vector<uint8_t> enumerate = DpFrameGuid(kDpFrameEnumRequest, GUID{});
        s.Step(kRaw, 1);
        s.Word(enumerate.size());
        s.Add(enumerate);
        const std::vector<uint8_t> request = DpFrameGuid(kDpFrameJoinRequest, GUID{});
        s.Step(kRaw, 2);
        s.Word(3);
        s.Add(std::vector<uint8_t>(request.begin(), request.begin() + 3));
        s.Step(kRaw, 2);
        s.Word(request.size() - 3);
        s.Add(std::vector<uint8_t>(request.begin() + 3, request.end()));
        s.Step(kFrame, 0);
        s.bytes.push_back(99);
        s.Word(4);
        s.Add(std::string_view("what"));
        s.Step(kRaw, 1);
        s.Word(5);
        s.Add(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, kDpFrameCreatePlayer});
        ok &= write("torn-and-odd-frames", s);
    }
    {
        // A player's game message as large as a stranger's frame can never be, once admitted.
        sScript s;
        s.Step(kJoin);
        s.Player("Heron");
        s.Message(std::vector<uint8_t>(3000, 0x11));
        s.Step(kFrame);
        s.bytes.push_back(kDpFrameData);
        s.Word(2);
        s.Add(std::vector<uint8_t>{1, 2});
        ok &= write("player-odd-messages", s);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Tools/Fuzz folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const struct {
        const char* harness;
        bool (*write)(const fs::path&);
    } kSeeds[] = {
        {"Graph", GraphSeeds},
        {"FileIO", FileIOSeeds},
        {"Terrain", TerrainSeeds},
        {"MapFile", MapFileSeeds},
        {"GroundTextures", GroundTextureSeeds},
        {"OccupantKeys", OccupantKeySeeds},
        {"ServerConfig", ServerConfigSeeds},
        {"SqlRequest", SqlRequestSeeds},
        {"DirectPlayClient", DirectPlayClientSeeds},
        {"MatchServerSession", MatchServerSessionSeeds},
    };
    bool ok = true;
    for (const auto& s : kSeeds) {
        if (s.write(root / s.harness / "corpus")) continue;
        std::fprintf(stderr, "%s: the seeds of %s were not all written\n", argv[0], s.harness);
        ok = false;
    }
    return ok ? 0 : 1;
}
