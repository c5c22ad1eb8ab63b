// The online road: the score listener on SQLite in a fresh folder, MatchServer on a free
// loopback port with a password, and two SimHost players, each in a copy of the run tree with
// its own options, started as the network-game networker starts and joins a game, each on a
// virtual X display of its own and driven only through its window; a third player joins after
// the first game. Each leaves through the end picture, which ends its program; then the pilots'
// rows in the listener's database. A second case kills one player mid-game: the other plays on and
// the server goes on serving.
// A third has a player whose copy of the game's map is cut short: its page names the file.
// Two more, a free for all and an engagement, have an Allied host and an Axis joiner read each
// other's chat lines, and their own, off their pictures.
//
// On a failure each player's last picture and the server's log are kept (under
// VANTOREL_KEEP_SHOTS when it is set, else in "OnlineRoadTest-kept" in the working folder) and
// the failure message says where.
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/GuidText.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/SqlListener/ChildProcess.h"
#include "tests/integration/GameWindow.h"
#include "tests/integration/Online/ScreenText.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kImages = kGame / "Plugins" / "FrontEnd";
constexpr const char* kPassword = "tally-ho";
// The networker waits 8 s for a server started elsewhere before it looks for the game, and
// loading the plug-ins takes the longest; only a run that hangs waits these out.
constexpr uint32_t kLoadMs = 90000;
constexpr uint32_t kJoinMs = 60000;
constexpr uint32_t kEndMs = 30000;
constexpr uint32_t kServerMs = 10000;
constexpr uint32_t kScreenMs = 60000;
// A round lasts the game options' TIME (one minute) and its closing scene until skipped.
constexpr uint32_t kRoundMs = 120000;
// The briefing's READY, the debriefing's NEXT MISSION and EXIT.
constexpr int32_t kReadyX = 546, kReadyY = 361;
constexpr int32_t kNextX = 546, kNextY = 413;
constexpr int32_t kExitX = 584, kExitY = 459;

struct sPilot {
    const char* name;
    int32_t side;
};
// On one side, so that each debriefing's list (of the player's own side) shows both.
constexpr sPilot kPilots[] = {{"Kestrel", 0}, {"Osprey", 0}};
// Joins while the others are debriefed on the first game.
constexpr sPilot kLatecomer = {"Merlin", 0};

// The pilot's row in the listener's file: column name -> value; empty when there is none.
std::map<std::string, std::string> PilotRow(const fs::path& file, const std::string& pilot) {
    std::map<std::string, std::string> row;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT * FROM PILOTLIST WHERE PILOT = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, pilot.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    row[sqlite3_column_name(st, c)] =
                        text ? reinterpret_cast<const char*>(text) : "NULL";
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return row;
}

class OnlineRoadTest : public TempDirTest {
  protected:
    struct sPlayer {
        std::string name;
        fs::path tree;
        std::unique_ptr<cGameWindow> window;
    };

    // The listener, the server and the two players' run trees; false with the reason.
    bool StartServers(std::string* error) {
        mDatabase = mTemp.Path() / "scores";
        if (!mListener.Start({"--data", mDatabase.string()})) {
            *error = "the score listener did not start";
            return false;
        }
        mTemp.Write("server.cfg", "SCORE HOST: 127.0.0.1\nSCORE PORT: " +
                                      std::to_string(mListener.Port()) + "\n");
        mServer = std::make_unique<cServerRun>(
            MATCH_SERVER, mTemp.Path(),
            std::vector<std::string>{"-nokill", "-port", "0", "-pass", kPassword, "-config",
                                     "server.cfg"});
        std::string password;
        if (!mServer->Address(&mInstance, &password, kServerMs) ||
            mServer->WaitForLine("106", kServerMs).empty() ||
            (mPort = mServer->ListeningPort(kServerMs)) == 0) {
            *error = "the server did not start:\n" + mServer->Stderr();
            return false;
        }
        return true;
    }

    // A player's own copy of the run tree with its options, its display and its program; the
    // copy is spoilt as the case asks before the program starts.
    bool StartPlayer(const sPilot& pilot, std::string* error,
                     const std::function<void(const fs::path&)>& spoil = {}) {
        sPlayer player;
        player.name = pilot.name;
        player.tree = mTemp.Path() / pilot.name;
        fs::create_directories(player.tree);
        for (const fs::directory_entry& entry : fs::directory_iterator(kGame)) {
            const std::string name = entry.path().filename().string();
            // Only the player's program and its data: not the servers, nor earlier runs' files.
            if (entry.is_directory() || name == "SimHost" || name.rfind("COLS.", 0) == 0)
                fs::copy(entry.path(), player.tree / name, fs::copy_options::recursive);
        }
        std::ofstream(player.tree / "gameopts.net")
            << "NAME: Road test\nMAP: " << mMap << "\nTIME: 1\n";
        if (spoil) spoil(player.tree);
        std::ofstream(player.tree / "playeropts.net")
            << "SIDE: " << pilot.side << "\nJOIN: CREATE\n";
        player.window = std::make_unique<cGameWindow>(kImages, std::string(pilot.name) + "-");
        if (!player.window->StartDisplay(error)) return false;
        // Words for the networker begin with '+' (a '-' word is the engine's own option); the
        // host hands them on as "-NETA" and so on.
        const std::string arguments = "NETWORKDPLAY +NETA 127.0.0.1 +NETP " +
                                      std::to_string(mPort) + " +NETPASS " + kPassword +
                                      " NAME:" + pilot.name;
        const fs::path runtime = mTemp.Path() / (std::string(pilot.name) + "-runtime");
        fs::create_directories(runtime);
        if (!player.window->Start(player.tree, arguments, runtime,
                                  mTemp.Path() / (std::string(pilot.name) + ".stderr"), error))
            return false;
        mPlayers.push_back(std::move(player));
        return true;
    }

    bool StartAll() {
        std::string error;
        if (!StartServers(&error)) return Stop(false, error);
        for (const sPilot& pilot : kPilots) {
            if (!StartPlayer(pilot, &error)) return Stop(false, error);
        }
        for (sPlayer& player : mPlayers) {
            if (!player.window->FindWindow(kLoadMs))
                return Stop(false, "the window of " + player.name);
        }
        return true;
    }

    // The player's id in the game once the server's log names it as joined; empty before.
    std::string JoinedId(const std::string& name) const {
        std::istringstream log(mServer->Stderr());
        const std::string tail = "\tname=" + name + "\t(Player Joined)";
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("id=", 0) == 0 && line.size() == 11 + tail.size() &&
                line.compare(11, std::string::npos, tail) == 0)
                return line.substr(3, 8);
        }
        return {};
    }
    // The player has joined its side's network group (side 0 group 1, side 1 group 2), which
    // it does once the game has given it its place.
    bool OnItsSide(const sPilot& pilot) const {
        const std::string id = JoinedId(pilot.name);
        return !id.empty() &&
               mServer->Stderr().find("HandleGroupAssociate - " + id + " (group id #" +
                                      std::to_string(pilot.side + 1) + " \"join\")") !=
                   std::string::npos;
    }
    bool Left(const std::string& name) const {
        std::istringstream log(mServer->Stderr());
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("\"" + name + "\" (", 0) == 0 &&
                line.find(") has left") != std::string::npos)
                return true;
        }
        return false;
    }
    // The index of the player who hosts the game: the first the server's log names as joined.
    size_t HostIndex() const {
        const std::string log = mServer->Stderr();
        size_t first = std::string::npos, host = 0;
        for (size_t i = 0; i < mPlayers.size(); ++i) {
            const size_t at = log.find("\tname=" + mPlayers[i].name + "\t(Player Joined)");
            if (at < first) {
                first = at;
                host = i;
            }
        }
        return host;
    }
    // Both players are in the game, each on its side.
    bool BothOnTheirSides() {
        for (const sPilot& pilot : kPilots) {
            if (!Step(cGameWindow::Eventually([&] { return OnItsSide(pilot); }, kJoinMs),
                      std::string(pilot.name) + " joining the game on its side"))
                return false;
        }
        return true;
    }

    // What a player wrote on its standard error, and its crash report when it crashed.
    static std::string Report(const sPlayer& player) {
        std::string text = player.name + " wrote:\n" + player.window->Errors();
        const fs::path crash = player.tree / "SimHostExceptionLastCrash.log";
        std::ifstream in(crash);
        if (in)
            text += player.name + "'s crash report:\n" +
                    std::string(std::istreambuf_iterator<char>(in), {});
        return text;
    }

    // A step of the road; on a failure the players' last pictures and the server's log are
    // kept and the message says where.
    bool Step(bool ok, const std::string& what) {
        if (!ok) Stop(false, what);
        return ok;
    }
    bool Stop(bool ok, const std::string& what) {
        if (ok) return true;
        const fs::path folder = KeptShotsFolder(fs::current_path() / "OnlineRoadTest-kept");
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        std::string kept;
        for (sPlayer& player : mPlayers) {
            const fs::path shot = player.window->Keep(folder, "last-frame", false);
            if (!shot.empty()) kept += "  " + shot.string() + "\n";
            kept += Report(player);
        }
        if (mServer) {
            const fs::path log = folder / "MatchServer.log";
            std::ofstream(log) << mServer->Stderr();
            kept += "  the server's log: " + log.string() + "\n";
        }
        ADD_FAILURE() << "the road stopped at: " << what << "\nkept:\n" << kept;
        return false;
    }

    cGameWindow& Window(size_t i) { return *mPlayers[i].window; }

    // The briefing: its flag in the top left corner and the page's frame.
    static bool InBriefing(cGameWindow& w) {
        return w.Difference(w.Reference("flag-japan.pcx"), {31, 7, 60, 32}, 0, 0) < w.kMatch &&
               w.Shows("TENBrief.pcx", {{0, 40, 28, 400}, {560, 320, 40, 120}});
    }
    // The picture a free for all ends on.
    static bool InEndPicture(cGameWindow& w) {
        return w.Shows("endsplashscreen.pcx", {{0, 0, 640, 120}, {0, 360, 640, 120}});
    }
    // The debriefing: the page's frame with no flag in the corner.
    static bool InDebriefing(cGameWindow& w) {
        return w.Shows("TENFinalDebrief.pcx", {{0, 0, 120, 40}, {0, 40, 28, 400}});
    }
    // Whether a row of the briefing's pilot list (0 the first) holds a name: the name's
    // letters differ from the list's plain background left of it.
    static bool PilotRowFilled(cGameWindow& w, int32_t row, int32_t x0 = 140, int32_t x1 = 290) {
        const sShotImage shot = w.DesktopPicture();
        const int32_t ox = 0, oy = 0;
        const int32_t y0 = 106 + 18 * row;
        if (shot.rgb.empty()) return false;
        const uint8_t* plain = shot.At(ox + 60, oy + y0 + 8);
        int32_t differing = 0;
        for (int32_t y = y0; y < y0 + 16; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t* p = shot.At(ox + x, oy + y);
                if (std::abs(p[0] - plain[0]) + std::abs(p[1] - plain[1]) +
                        std::abs(p[2] - plain[2]) >
                    90)
                    ++differing;
            }
        return differing > 20;
    }
    // Every player passes the step; the step's name says which did not.
    bool Everybody(const std::function<bool(cGameWindow&)>& step, const std::string& what) {
        for (sPlayer& player : mPlayers) {
            if (!Step(step(*player.window), player.name + ": " + what)) return false;
        }
        return true;
    }
    // The round's time runs out; the end of the game's closing scene is skipped with Tab, as a
    // player does, and the debriefing follows.
    bool RoundEnds(cGameWindow& w) {
        const auto until = cGameWindow::tClock::now() +
                           std::chrono::milliseconds(uint64_t(kRoundMs) * kRunSlowdown);
        while (cGameWindow::tClock::now() < until) {
            w.Press("Tab");
            if (w.WaitUntil([&] { return InDebriefing(w); }, 2000)) return true;
        }
        return false;
    }

    // The game's map.
    std::string mMap = "FF01";
    cListenerProcess mListener;
    fs::path mDatabase;
    uint16_t mPort = 0;
    std::string mInstance;
    std::unique_ptr<cServerRun> mServer;
    std::vector<sPlayer> mPlayers;
};

TEST_F(OnlineRoadTest, ThreeGamesALatecomerJoiningTheSecondAndTheCareersKept) {
    ASSERT_TRUE(StartAll());
    ASSERT_TRUE(BothOnTheirSides());
    const fs::path shots = KeptShotsFolder(mTemp.Path());
    for (int game = 1; game <= 3; ++game) {
        const std::string g = "game" + std::to_string(game) + "-";
        // Everybody in the briefing, each seeing every pilot's row.
        const int32_t rows = int32_t(mPlayers.size());
        ASSERT_TRUE(Everybody(
            [&](cGameWindow& w) {
                return w.WaitUntil(
                    [&] {
                        if (!InBriefing(w)) return false;
                        for (int32_t row = 0; row < rows; ++row)
                            if (!PilotRowFilled(w, row)) return false;
                        return true;
                    },
                    kScreenMs);
            },
            g + "the briefing with every pilot"));
        for (size_t i = 0; i < mPlayers.size(); ++i) Window(i).Keep(shots, g + "1-briefing");
        // Both take off.
        ASSERT_TRUE(Everybody(
            [&](cGameWindow& w) {
                return w.ClickUntil(kReadyX, kReadyY, [&] { return !InBriefing(w); });
            },
            g + "taking off"));
        cGameWindow::Pause(3000);
        for (size_t i = 0; i < mPlayers.size(); ++i) Window(i).Keep(shots, g + "2-flight");
        // Early in the round Tab skips nothing: the game is over for nobody yet (an alarm left
        // from the last round does not end this one).
        ASSERT_TRUE(Everybody(
            [&](cGameWindow& w) {
                for (int i = 0; i < 3; ++i) w.Press("Tab");
                return !w.WaitUntil([&] { return InDebriefing(w); }, 3000);
            },
            g + "flying on after Tab early in the round"));
        // The round ends; both see the debriefing with the same scores.
        ASSERT_TRUE(Everybody([&](cGameWindow& w) { return RoundEnds(w); }, g + "the debriefing"));
        // Each debriefing lists both pilots (the rank column of its second row is filled).
        ASSERT_TRUE(Everybody(
            [&](cGameWindow& w) {
                return w.WaitUntil([&] { return PilotRowFilled(w, 1, 80, 120); }, 5000);
            },
            g + "both pilots in the debriefing"));
        cGameWindow::Pause(1000);
        for (size_t i = 0; i < mPlayers.size(); ++i) Window(i).Keep(shots, g + "3-debriefing");
        ASSERT_TRUE(
            Step(Window(0).Difference(Window(1).DesktopPicture(), {300, 100, 150, 190}) < 2.0,
                 g + "the same scores in both debriefings"));
        if (game == 3) break;
        if (game == 1) {
            // A pilot who joins now waits on his side's picture for the next game, rather than
            // being briefed on the finished one; the others' NEXT MISSION does not wait for him.
            std::string error;
            ASSERT_TRUE(Step(StartPlayer(kLatecomer, &error), error));
            cGameWindow& late = *mPlayers.back().window;
            ASSERT_TRUE(Step(late.FindWindow(kLoadMs), "the latecomer's window"));
            ASSERT_TRUE(
                Step(cGameWindow::Eventually([&] { return OnItsSide(kLatecomer); }, kJoinMs),
                     "the latecomer joining the game on its side"));
            ASSERT_TRUE(Step(late.WaitUntil(
                                 [&] {
                                     return late.Shows("FlySplashAllied.pcx",
                                                       {{0, 0, 640, 200}, {0, 280, 640, 200}});
                                 },
                                 kScreenMs),
                             "the latecomer waiting on his side's picture"));
            ASSERT_TRUE(Step(!late.WaitUntil([&] { return InBriefing(late); }, 5000),
                             "the latecomer kept out of the finished game"));
            late.Keep(shots, g + "4-latecomer");
        }
        // NEXT MISSION, from every debriefing (the latecomer has none in the first game).
        const size_t debriefed = game == 1 ? std::size(kPilots) : mPlayers.size();
        for (size_t i = 0; i < debriefed; ++i) Window(i).Click(kNextX, kNextY);
    }
    // Both leave the last debriefing for the end picture, and a click on it ends the program:
    // the player leaves the game and the server keeps his career.
    ASSERT_TRUE(Everybody(
        [&](cGameWindow& w) {
            return w.ClickUntil(kExitX, kExitY, [&] { return !InDebriefing(w); });
        },
        "leaving the debriefing"));
    ASSERT_TRUE(Everybody(
        [&](cGameWindow& w) { return w.WaitUntil([&] { return InEndPicture(w); }, kScreenMs); },
        "the end picture"));
    for (size_t i = 0; i < mPlayers.size(); ++i) Window(i).Keep(shots, "4-left");
    for (sPlayer& player : mPlayers) player.window->Click(320, 240);
    for (sPlayer& player : mPlayers) {
        ASSERT_TRUE(Step(player.window->WaitEnd(kEndMs), player.name + "'s end after the click"));
        EXPECT_EQ(player.window->ExitCode(), 0) << Report(player);
    }
    // The server ends with its last player and keeps the careers: nobody scored.
    ASSERT_TRUE(Step(mServer->Wait(kEndMs), "the server's end with its last player"));
    EXPECT_EQ(mServer->ExitCode(), 0) << mServer->Stderr();
    // The games' AI stack traffic, in the order the game sends it, is no error of anybody's.
    const std::string log = mServer->Stderr();
    for (const char* harmless :
         {"Stack push for unknown object", "Stack pop for unknown object",
          "Stack transfer for unknown object", "Stack push for object with no stack",
          "Stack pop for object with no stack"}) {
        // On failure, the lines that led to it.
        const size_t at = log.find(harmless);
        size_t from = at;
        for (int lines = 0; from != std::string::npos && from > 0 && lines < 12; ++lines)
            from = log.rfind('\n', from - 1);
        EXPECT_EQ(at, std::string::npos)
            << harmless << ", after:\n"
            << (at == std::string::npos ? "" : log.substr(from + 1, at - from + 80));
    }
    for (const sPilot& pilot : {kPilots[0], kPilots[1], kLatecomer}) {
        const auto row = PilotRow(mDatabase / "pilots.sqlite", pilot.name);
        ASSERT_FALSE(row.empty()) << pilot.name << "'s career was not kept\n" << mServer->Stderr();
        EXPECT_EQ(row.at("AIRKILLS"), "0") << pilot.name;
    }
    EXPECT_EQ(mListener.Stop(), 0);
}

TEST_F(OnlineRoadTest, APlayerKilledMidGameLeavesTheOtherPlayingAndTheServerServing) {
    ASSERT_TRUE(StartAll());
    ASSERT_TRUE(BothOnTheirSides());
    // Both in flight.
    ASSERT_TRUE(Everybody(
        [&](cGameWindow& w) {
            return w.WaitUntil([&] { return InBriefing(w); }, kScreenMs) &&
                   w.ClickUntil(kReadyX, kReadyY, [&] { return !InBriefing(w); });
        },
        "taking off"));
    cGameWindow::Pause(2000);

    // The first to join hosts the game, and the game ends with its host: the other is killed.
    const size_t killed = HostIndex() == 0 ? 1 : 0;
    const size_t other = 1 - killed;
    Window(killed).Kill();
    ASSERT_TRUE(Step(cGameWindow::Eventually([&] { return Left(mPlayers[killed].name); }, kJoinMs),
                     "the server seeing the killed player leave"));

    // The other player goes on, and a newcomer can still join the game.
    const auto instance = GuidFromHex32(mInstance);
    ASSERT_TRUE(instance);
    cSessionClient newcomer;
    ASSERT_TRUE(Step(newcomer.Join(mPort, *instance, kPassword) == kDpOk &&
                         newcomer.CreatePlayer("Newcomer") != 0 && newcomer.WaitForGameId() != 0,
                     "a newcomer joining after the kill"));
    ASSERT_TRUE(Step(!Window(other).Ended(), "the other player going on"));
    // Still in flight, and the world still moves on its screen.
    cGameWindow& survivor = Window(other);
    // A slow machine may draw no new frame for a while: the picture is watched until it moves.
    survivor.Look();
    const sShotImage before = survivor.DesktopPicture();
    ASSERT_TRUE(Step(cGameWindow::Eventually(
                         [&] {
                             survivor.Look();
                             return survivor.Difference(before, {0, 0, 640, 480}) > 1.0;
                         },
                         kServerMs) &&
                         !InBriefing(survivor) && !InDebriefing(survivor),
                     "the other player still flying"));
    survivor.Keep(KeptShotsFolder(mTemp.Path()), "flying-on-alone");
    ASSERT_TRUE(Step(!mServer->Wait(0), "the server serving"));
}

// Chat across the sides: an Allied host and an Axis joiner each type a line in the briefing's
// chat panel and another in flight, and each reads both lines off its own picture, in the font
// and colour of the panel's log and of the flight's chat log; in the briefing each also reads the
// line it sent to its own side, which the other side does not show; in flight each reads the line
// its engine's start put there. In flight both fire their guns first, as players in a fight do:
// the gun key must not take the chat log off the screen.
class OnlineChatTest : public OnlineRoadTest {
  protected:
    static constexpr sPilot kAllied = {"Kestrel", 0}, kAxis = {"Falcon", 1};
    // The briefing's chat panel: its entry line, and its log (the panel's log label).
    static constexpr int32_t kEntryX = 200, kEntryY = 416;
    static constexpr sScreenRegion kBriefingLog = {113, 347, 318, 58};
    // The flight's chat log, its large size included.
    static constexpr sScreenRegion kFlightLog = {5, 297, 418, 158};
    static constexpr uint8_t kBriefingInk[3] = {255, 255, 255};
    static constexpr uint8_t kFlightInk[3] = {255, 0, 0};

    // The keys of a line and Return, which sends it.
    static void Type(cGameWindow& w, const std::string& words) {
        for (char c : words) w.Press(c == ' ' ? "space" : std::string(1, c).c_str());
        w.Press("Return");
    }
    // Each player's picture shows every line, in the font and colour given.
    bool EverybodyReads(const std::vector<std::string>& lines, int32_t fontId, sScreenRegion where,
                        const uint8_t ink[3], const std::string& what) {
        sScreenFont font;
        if (!Step(LoadScreenFont(kImages, fontId, &font), "the font of " + what)) return false;
        return Everybody(
            [&](cGameWindow& w) {
                return w.WaitUntil(
                    [&] {
                        const sShotImage shot = w.DesktopPicture();
                        for (const std::string& line : lines)
                            if (!ShowsText(shot, font, line, where, ink)) return false;
                        return true;
                    },
                    20000);
            },
            what);
    }

    void ChatOnBothSides() {
        // The Allied player makes the game and hosts it; the Axis player joins it after.
        std::string error;
        ASSERT_TRUE(StartServers(&error) || Stop(false, error));
        for (const sPilot& pilot : {kAllied, kAxis}) {
            ASSERT_TRUE(StartPlayer(pilot, &error) || Stop(false, error));
            ASSERT_TRUE(Step(mPlayers.back().window->FindWindow(kLoadMs),
                             std::string("the window of ") + pilot.name));
            ASSERT_TRUE(Step(cGameWindow::Eventually([&] { return OnItsSide(pilot); }, kJoinMs),
                             std::string(pilot.name) + " joining the game on its side"));
        }
        ASSERT_TRUE(Step(HostIndex() == 0, "the Allied player hosting the game"));
        const fs::path shots = KeptShotsFolder(mTemp.Path());
        ASSERT_TRUE(Everybody(
            [&](cGameWindow& w) { return w.WaitUntil([&] { return InBriefing(w); }, kScreenMs); },
            "the briefing"));
        cGameWindow& allied = Window(0);
        cGameWindow& axis = Window(1);
        allied.Click(kEntryX, kEntryY);
        Type(allied, "tally ho");
        axis.Click(kEntryX, kEntryY);
        Type(axis, "roger");
        ASSERT_TRUE(EverybodyReads({"Kestrel: tally ho", "Falcon: roger"}, 1112, kBriefingLog,
                                   kBriefingInk, "both lines in the briefing's chat"));
        // Tab turns the channel to the player's own side: a line to it shows on its writer's
        // screen too, and not on the other side's.
        const std::pair<cGameWindow*, std::string> toSide[] = {{&allied, "Kestrel: on me"},
                                                               {&axis, "Falcon: stay low"}};
        for (const auto& [w, line] : toSide) {
            w->Press("Tab");
            cGameWindow::Pause(300);
            w->Click(kEntryX, kEntryY);
            Type(*w, line.substr(line.find(' ') + 1));
        }
        sScreenFont font;
        ASSERT_TRUE(Step(LoadScreenFont(kImages, 1112, &font), "the font of the briefing's chat"));
        for (size_t own = 0; own < 2; ++own) {
            cGameWindow& w = *toSide[own].first;
            ASSERT_TRUE(Step(w.WaitUntil(
                                 [&] {
                                     return ShowsText(w.DesktopPicture(), font, toSide[own].second,
                                                      kBriefingLog, kBriefingInk);
                                 },
                                 20000),
                             "a line to the side on its writer's screen"));
            EXPECT_FALSE(ShowsText(w.DesktopPicture(), font, toSide[1 - own].second, kBriefingLog,
                                   kBriefingInk))
                << "the other side's line to its own side";
        }
        for (size_t i = 0; i < mPlayers.size(); ++i) Window(i).Keep(shots, mMap + "-briefing");

        ASSERT_TRUE(Everybody(
            [&](cGameWindow& w) {
                return w.ClickUntil(kReadyX, kReadyY, [&] { return !InBriefing(w); });
            },
            "taking off"));
        cGameWindow::Pause(3000);
        for (sPlayer& player : mPlayers) player.window->Press("e");
        for (sPlayer& player : mPlayers) player.window->Press("x");
        ASSERT_TRUE(EverybodyReads({"Starting Engine 0"}, 3010, kFlightLog, kFlightInk,
                                   "the engine's start in the flight's chat"));
        allied.Press("space");
        Type(allied, "bandits high");
        axis.Press("space");
        Type(axis, "going down");
        ASSERT_TRUE(EverybodyReads({"Kestrel: bandits high", "Falcon: going down"}, 3010,
                                   kFlightLog, kFlightInk, "both lines in the flight's chat"));
        for (size_t i = 0; i < mPlayers.size(); ++i) Window(i).Keep(shots, mMap + "-flight");
    }
};

TEST_F(OnlineChatTest, BothSidesReadEveryChatLineInAFreeForAll) {
    mMap = "FF01";
    ChatOnBothSides();
}

TEST_F(OnlineChatTest, BothSidesReadEveryChatLineInAnEngagement) {
    mMap = "EN01";
    ChatOnBothSides();
}

// The game's map file is cut short on the player's machine, so its catalogue refuses the map: the
// online page has no game to brief the player on, and rather than stay blank it names the file,
// with what is wrong with it, over the page; nothing starts and the program stays up.
TEST_F(OnlineRoadTest, ARefusedGameMapIsNamedOverTheOnlinePage) {
    std::string error;
    ASSERT_TRUE(StartServers(&error) || Stop(false, error));
    ASSERT_TRUE(StartPlayer(kPilots[0], &error,
                            [](const fs::path& tree) {
                                const fs::path map = tree / "Plugins" / "TheatreStock" / "FF01.MAP";
                                std::string bytes;
                                {
                                    std::ifstream in(map, std::ios::binary);
                                    bytes.assign(std::istreambuf_iterator<char>(in), {});
                                }
                                std::ofstream(map, std::ios::binary | std::ios::trunc)
                                    << bytes.substr(0, bytes.size() * 2 / 5);
                            }) ||
                Stop(false, error));
    cGameWindow& w = Window(0);
    ASSERT_TRUE(Step(w.FindWindow(kLoadMs), "the window"));
    // The notice: yellow letters in the band at the foot of the page's middle.
    auto noticePixels = [&w] {
        w.Look();
        const sShotImage shot = w.DesktopPicture();
        int32_t count = 0;
        for (int32_t y = 300; y < 480 && !shot.rgb.empty(); ++y)
            for (int32_t x = 190; x < 450; ++x) {
                const uint8_t* c = shot.At(x, y);
                if (c[0] > 160 && c[1] > 160 && c[2] < 90) ++count;
            }
        return count;
    };
    ASSERT_TRUE(Step(cGameWindow::Eventually([&] { return noticePixels() >= 20; }, kJoinMs),
                     "the refused map named over the page"));
    w.Keep(KeptShotsFolder(mTemp.Path()), "refused-map");
    cGameWindow::Pause(3000);
    w.Look();
    EXPECT_FALSE(InBriefing(w)) << "a game was briefed on a refused map";
    ASSERT_TRUE(Step(!w.Ended(), "the program staying up"));
    // Not a dead end: Escape leaves.
    w.Press("Escape");
    ASSERT_TRUE(Step(w.WaitEnd(10000), "the program ending on Escape"));
}

}  // namespace
