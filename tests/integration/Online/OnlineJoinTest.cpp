// Joining a game made by another player, as the README tells a joiner to: MatchServer on a free
// loopback port with a password, a host that makes the game with its two options files, and
// joiners with only their "playeropts.net" (one of them also with a "gameopts.net" of its own
// that names another map). Each player is SimHost in a copy of the run tree of its own.
// The joiners, seen through their windows, reach the host's game, briefed as its map's game;
// a joiner left loading when the server shuts down is told so at once and ends.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/integration/GameWindow.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kImages = kGame / "Plugins" / "FrontEnd";
constexpr const char* kPassword = "tally-ho";
// The networker gives a server started elsewhere 8 s, and loading takes the longest; only a run
// that hangs waits these out.
constexpr uint32_t kLoadMs = 90000;
constexpr uint32_t kJoinMs = 60000;
constexpr uint32_t kServerMs = 10000;
constexpr uint32_t kScreenMs = 60000;
// A death is said at the end of the frame that hears of it.
constexpr uint32_t kToldMs = 10000;

struct sPlayerFiles {
    const char* name;
    const char* gameOptions;  // null: no "gameopts.net"
    const char* playerOptions;
};
// The host makes a free for all on FF01; a joiner's own file names the engagement map.
constexpr sPlayerFiles kHost = {"Kestrel", "NAME: Join test\nMAP: FF01\nTIME: 2\n",
                                "SIDE: 0\nJOIN: CREATE\n"};
constexpr sPlayerFiles kBareJoiner = {"Osprey", nullptr, "SIDE: 1\nJOIN: JOIN\n"};
constexpr sPlayerFiles kOwnMapJoiner = {"Falcon", "NAME: Mine\nMAP: EN01\nTIME: 9\n",
                                        "SIDE: 1\nJOIN: JOIN\n"};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OnlineJoinTest : public TempDirTest {
  protected:
    struct sPlayer {
        std::string name;
        fs::path tree;
        std::unique_ptr<cGameWindow> window;
    };

    bool StartServer(std::string* error) {
        mTemp.Write("server.cfg", "SCORE HOST: 127.0.0.1\nSCORE PORT: " +
                                      std::to_string(RefusingLoopbackPort()) + "\n");
        mServer = std::make_unique<cServerRun>(
            MATCH_SERVER, mTemp.Path(),
            std::vector<std::string>{"-nokill", "-port", "0", "-pass", kPassword, "-config",
                                     "server.cfg"});
        std::string instance, password;
        if (!mServer->Address(&instance, &password, kServerMs) ||
            mServer->WaitForLine("106", kServerMs).empty() ||
            (mPort = mServer->ListeningPort(kServerMs)) == 0) {
            *error = "the server did not start:\n" + mServer->Stderr();
            return false;
        }
        return true;
    }

    // The player's own copy of the run tree with only the options files it is given.
    fs::path MakeTree(const sPlayerFiles& files) {
        const fs::path tree = mTemp.Path() / files.name;
        fs::create_directories(tree);
        for (const fs::directory_entry& entry : fs::directory_iterator(kGame)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() || name == "SimHost" || name.rfind("COLS.", 0) == 0)
                fs::copy(entry.path(), tree / name, fs::copy_options::recursive);
        }
        if (files.gameOptions) std::ofstream(tree / "gameopts.net") << files.gameOptions;
        std::ofstream(tree / "playeropts.net") << files.playerOptions;
        return tree;
    }
    std::string Arguments(const char* name) const {
        return "NETWORKDPLAY +NETA 127.0.0.1 +NETP " + std::to_string(mPort) + " +NETPASS " +
               kPassword + " NAME:" + name;
    }

    // A player on a virtual display of its own, driven through its window.
    bool StartPlayer(const sPlayerFiles& files, std::string* error) {
        sPlayer player;
        player.name = files.name;
        player.tree = MakeTree(files);
        player.window = std::make_unique<cGameWindow>(kImages, std::string(files.name) + "-");
        if (!player.window->StartDisplay(error)) return false;
        const fs::path runtime = mTemp.Path() / (player.name + "-runtime");
        fs::create_directories(runtime);
        if (!player.window->Start(player.tree, Arguments(files.name), runtime,
                                  mTemp.Path() / (player.name + ".stderr"), error))
            return false;
        mPlayers.push_back(std::move(player));
        return mPlayers.back().window->FindWindow(kLoadMs) ||
               (*error = "the window of " + std::string(files.name), false);
    }

    // The player's id once the server's log names it as joined; empty before.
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
    // The player has joined its side's network group, which it does once it has its place.
    bool OnItsSide(const std::string& name, int32_t side) const {
        const std::string id = JoinedId(name);
        return !id.empty() &&
               mServer->Stderr().find("HandleGroupAssociate - " + id + " (group id #" +
                                      std::to_string(side + 1) + " \"join\")") != std::string::npos;
    }

    // The briefing: its flag in the top left corner and the page's frame.
    static bool InBriefing(cGameWindow& w) {
        return w.Difference(w.Reference("flag-japan.pcx"), {31, 7, 60, 32}, 0, 0) <
                   cGameWindow::kMatch &&
               w.Shows("TENBrief.pcx", {{0, 40, 28, 400}, {560, 320, 40, 120}});
    }
    // The briefing opens on its pilots: a free for all lists every player on its own paper, a
    // side's game the side's flight slots on another, whose column heads differ. The heads
    // shown are nearer to the free for all's paper's than to the other's.
    static bool BriefedAsAFreeForAll(cGameWindow& w) {
        const sScreenRegion heads = {42 + 128, 58, 320, 48};
        const double freeForAll =
            w.Difference(w.Reference("TbFreeForAllPilots.pcx"), heads, 128, 0);
        const double sides = w.Difference(w.Reference("Tbpilots.pcx"), heads, 128, 0);
        return freeForAll < cGameWindow::kMatch && freeForAll < sides;
    }

    bool Step(bool ok, const std::string& what) {
        if (ok) return true;
        const fs::path folder = KeptShotsFolder(fs::current_path() / "OnlineJoinTest-kept");
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        std::string kept;
        for (sPlayer& player : mPlayers) {
            const fs::path shot = player.window->Keep(folder, "last-frame", false);
            if (!shot.empty()) kept += "  " + shot.string() + "\n";
            kept += player.name + " wrote:\n" + player.window->Errors();
        }
        if (mServer) kept += "the server's log:\n" + mServer->Stderr();
        ADD_FAILURE() << "stopped at: " << what << "\n" << kept;
        return false;
    }

    std::unique_ptr<cServerRun> mServer;
    uint16_t mPort = 0;
    std::vector<sPlayer> mPlayers;
};

// Two joiners, one with no "gameopts.net" and one whose own names the engagement map, join the
// host's free for all: both are briefed on it, as a free for all, never on their own file's map.
TEST_F(OnlineJoinTest, JoinersPlayTheHostsGameWhateverTheirOwnOptions) {
    std::string error;
    ASSERT_TRUE(Step(StartServer(&error), error));
    ASSERT_TRUE(Step(StartPlayer(kHost, &error), error));
    ASSERT_TRUE(Step(cGameWindow::Eventually([&] { return OnItsSide(kHost.name, 0); }, kJoinMs),
                     "the host making the game"));
    for (const sPlayerFiles& joiner : {kBareJoiner, kOwnMapJoiner})
        ASSERT_TRUE(Step(StartPlayer(joiner, &error), error));
    for (const sPlayerFiles& joiner : {kBareJoiner, kOwnMapJoiner})
        ASSERT_TRUE(
            Step(cGameWindow::Eventually([&] { return OnItsSide(joiner.name, 1); }, kJoinMs),
                 std::string(joiner.name) + " joining the game on its side"));
    const fs::path shots = KeptShotsFolder(mTemp.Path());
    for (sPlayer& player : mPlayers) {
        cGameWindow& w = *player.window;
        ASSERT_TRUE(Step(w.WaitUntil([&] { return InBriefing(w); }, kScreenMs),
                         player.name + " in the briefing"));
        w.Keep(shots, "briefing");
        EXPECT_TRUE(Step(w.WaitUntil([&] { return BriefedAsAFreeForAll(w); }, 5000),
                         player.name + " briefed on the host's free for all"));
    }
}

// A joiner still loading (no host has made a game, so it waits for the game's options) when
// the server shuts down: with no display, it says so on its standard error and ends at once.
TEST_F(OnlineJoinTest, AServerShutDownWhileAJoinerLoadsIsSaidAtOnce) {
    std::string error;
    ASSERT_TRUE(Step(StartServer(&error), error));
    const fs::path tree = MakeTree(kBareJoiner);
    const std::string command =
        "cd '" + tree.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
        "XDG_RUNTIME_DIR='" + tree.string() + "' exec ./SimHost " + Arguments(kBareJoiner.name) +
        " 2>'" + (tree / kSimHostStderrFile).string() + "'";
    const int pid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), &error);
    ASSERT_GT(pid, 0) << error;
    struct sReaped {
        int pid;
        bool done = false;
        ~sReaped() {
            int code = 0;
            if (!done && kill(pid, SIGKILL) == 0) kernel_process_wait(pid, 10000, &code);
        }
    } reaped{pid};
    ASSERT_TRUE(
        Step(cGameWindow::Eventually([&] { return !JoinedId(kBareJoiner.name).empty(); }, kLoadMs),
             "the joiner joining"));
    cGameWindow::Pause(2000);
    int code = -1;
    ASSERT_FALSE(kernel_process_wait(pid, 0, &code)) << ReadAll(tree / kSimHostStderrFile);
    mServer->Signal(SIGTERM);
    ASSERT_TRUE(mServer->Wait(kServerMs));
    reaped.done = kernel_process_wait(pid, uint32_t(kToldMs * kRunSlowdown), &code);
    const std::string said = ReadAll(tree / kSimHostStderrFile);
    ASSERT_TRUE(reaped.done) << "still loading after the server's end:\n" << said;
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("Vantorel Network Error: The Vantorel Server has shut down."),
              std::string::npos)
        << said;
}

}  // namespace
