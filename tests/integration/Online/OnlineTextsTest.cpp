// What a player is told when an online start cannot go on, through the real program and the
// real server: a join the server refuses (a pilot of that name is already in the game), the
// port of the game to host held by another program, and a password file that cannot be used.
// Each run is SimHost unseen (offscreen) in its own copy of the run tree; what counts is the
// text of the message it gives, which its log and its standard error hold. Unseen, it ends
// after the message; a quit request ends it too.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/GuidText.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/integration/SimHostRun.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = VANTOREL_GAME_DIR;
constexpr const char* kPassword = "Tally-Ho";
// The networker gives a server started elsewhere 8 s to answer; loading takes the rest. Only a
// run that hangs waits these out.
constexpr uint32_t kEndMs = 90000;
constexpr uint32_t kServerMs = 10000;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OnlineTextsTest : public TempDirTest {
  protected:
    ~OnlineTextsTest() override {
        if (mPid > 0) {
            int code = 0;
            kill(mPid, SIGKILL);
            kernel_process_wait(mPid, 10000, &code);
        }
    }

    fs::path Tree() const { return mTemp.Path() / "game"; }

    // The player's own copy of the run tree: its program with the server beside it (a hosted
    // game starts that one), its data and the options of a game to make.
    void MakeTree() {
        fs::create_directories(Tree());
        for (const fs::directory_entry& entry : fs::directory_iterator(kGame)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() || name == "SimHost" || name == "MatchServer" ||
                name.rfind("COLS.", 0) == 0)
                fs::copy(entry.path(), Tree() / name, fs::copy_options::recursive);
        }
        std::ofstream(Tree() / "gameopts.net") << "NAME: Texts test\nMAP: FF01\nTIME: 1\n";
        std::ofstream(Tree() / "playeropts.net") << "SIDE: 0\nJOIN: CREATE\n";
    }

    // A password file with these permissions; its path.
    std::string PasswordFile(const char* name, fs::perms perms) {
        const fs::path file = mTemp.Path() / name;
        std::ofstream(file) << kPassword << "\n";
        fs::permissions(file, perms, fs::perm_options::replace);
        return file.string();
    }

    // An empty file only the user may read; its path.
    std::string EmptyFile(const char* name) {
        const fs::path file = mTemp.Path() / name;
        std::ofstream{file};
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        return file.string();
    }

    void Start(const std::string& arguments) {
        const std::string command =
            "cd '" + Tree().string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
            "XDG_RUNTIME_DIR='" + Tree().string() + "' exec ./SimHost " + arguments + " 2>'" +
            (Tree() / kSimHostStderrFile).string() + "'";
        std::string error;
        mPid = kernel_process_start({"/bin/sh", "-c", command}, SimHostStartOptions(), &error);
        ASSERT_GT(mPid, 0) << error;
    }
    std::string Errors() const { return ReadAll(Tree() / kSimHostStderrFile); }
    std::string Log() const { return ReadAll(Tree() / "SimHostException.log"); }
    // The player is shown this as the network error, nothing else (the box's text is in the
    // log once it is up); then the program ends on a quit request.
    void Told(const std::string& text) {
        const std::string line = "Vantorel Network Error: " + text;
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(uint64_t(kEndMs) * kRunSlowdown);
        int code = -1;
        bool ended = false;
        while (Log().find(line) == std::string::npos && std::chrono::steady_clock::now() < until &&
               !(ended = kernel_process_wait(mPid, 100, &code))) {
        }
        const std::string log = Log();
        EXPECT_NE(log.find(line), std::string::npos) << log << Errors();
        EXPECT_EQ(log.find("Timeout error"), std::string::npos) << log;
        EXPECT_EQ(log.find("Fatal initialization error"), std::string::npos) << log;
        if (!ended) {
            ASSERT_EQ(kill(mPid, SIGTERM), 0);
            ended = kernel_process_wait(mPid, 30000 * kRunSlowdown, &code);
        }
        ASSERT_TRUE(ended) << "it did not end on the quit request";
        mPid = -1;
    }

    // With no display the program says why on its standard error and ends with status 1 at
    // once: nobody could answer a box.
    void EndsSaying(const std::string& text) {
        const std::string line = "Vantorel Network Error: " + text;
        int code = -1;
        const bool ended = kernel_process_wait(mPid, uint32_t(kEndMs * kRunSlowdown), &code);
        if (!ended) {
            kill(mPid, SIGKILL);
            kernel_process_wait(mPid, 10000, &code);
        }
        mPid = -1;
        ASSERT_TRUE(ended) << "it waits for an answer nobody gives: " << Errors();
        EXPECT_EQ(code, 1);
        EXPECT_NE(Errors().find(line), std::string::npos) << Errors();
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
    }

    int mPid = -1;
};

// The server refuses a second pilot of a name: the player is told why, not that nothing
// answered. The password came from a file only the player may read (a wrong one would have
// been refused for that instead).
TEST_F(OnlineTextsTest, AJoinRefusedForItsNameSaysWhy) {
    mTemp.Write("server.cfg", "SCORE HOST: 127.0.0.1\nSCORE PORT: " +
                                  std::to_string(RefusingLoopbackPort()) + "\n");
    cServerRun server(MATCH_SERVER, mTemp.Path(),
                      {"-nokill", "-port", "0", "-pass", kPassword, "-config", "server.cfg"});
    std::string instance, password;
    ASSERT_TRUE(server.Address(&instance, &password, kServerMs)) << server.Stderr();
    ASSERT_FALSE(server.WaitForLine("106", kServerMs).empty()) << server.Stderr();
    const uint16_t port = server.ListeningPort(kServerMs);
    ASSERT_NE(port, 0) << server.Stderr();
    cSessionClient first;
    ASSERT_EQ(first.Join(port, *GuidFromHex32(instance), kPassword), kDpOk);
    ASSERT_NE(first.CreatePlayer("Kestrel"), 0u);
    ASSERT_NE(first.WaitForGameId(kServerMs), 0u) << server.Stderr();

    MakeTree();
    const std::string file =
        PasswordFile("game.pass", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_NO_FATAL_FAILURE(Start("NETWORKDPLAY +NETA 127.0.0.1 +NETP " + std::to_string(port) +
                                  " +NETPASSFILE " + file + " NAME:Kestrel"));
    Told("DPLAY error: A pilot of that name is already in the game.");
    EXPECT_NE(server.Stderr().find("(Name already in the game: join refused)"), std::string::npos)
        << server.Stderr();
}

// Hosting on a port another program holds: the server started cannot open it, and the player
// learns that the port is in use and how to choose another.
TEST_F(OnlineTextsTest, APortInUseIsNamed) {
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    struct sClosed {
        int fd;
        ~sClosed() { close(fd); }
    } closed{holder};
    // A port the system picks, held from the start.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof at;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(holder, 4), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const uint16_t port = ntohs(at.sin_port);

    MakeTree();
    ASSERT_NO_FATAL_FAILURE(
        Start("NETWORKDPLAY +SERVER +NETP " + std::to_string(port) + " NAME:Anna"));
    Told("DPLAY error: The port given with +NETP is in use by another program");
    EXPECT_NE(ReadAll(Tree() / "MatchServer.log").find("DPOpen returned"), std::string::npos);
}

// A password file others may read, one that holds no password or is no file at all: the start
// stops at once and says which, before anything is looked for. Unmended the last four said one
// sentence together, in a box only, and the program waited for a click nobody could give.
TEST_F(OnlineTextsTest, APasswordFileThatCannotBeUsedIsRefused) {
    MakeTree();
    const std::string pipe = (mTemp.Path() / "pipe.pass").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* why;
        std::string file;
        const char* text;
    } kCases[] = {
        {"readable by others",
         PasswordFile("open.pass", fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read),
         "DPLAY error: Other users may read or change the password file"},
        {"missing", (mTemp.Path() / "none.pass").string(),
         "DPLAY error: The password file given with +NETPASSFILE does not exist."},
        {"empty", EmptyFile("empty.pass"),
         "DPLAY error: The password file given with +NETPASSFILE is empty"},
        {"a folder", mTemp.Path().string(),
         "DPLAY error: The password file given with +NETPASSFILE is a folder"},
        {"a named pipe", pipe,
         "DPLAY error: The password file given with +NETPASSFILE is a named pipe"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::error_code ignored;
        fs::remove(Tree() / "SimHostException.log", ignored);
        ASSERT_NO_FATAL_FAILURE(
            Start("NETWORKDPLAY +NETA 127.0.0.1 +NETPASSFILE " + c.file + " NAME:Anna"));
        EndsSaying(c.text);
        EXPECT_EQ(Errors().find(kPassword), std::string::npos) << "the password was shown";
        EXPECT_EQ(Log().find(kPassword), std::string::npos) << "the password was logged";
    }
}

}  // namespace
