// The MatchServer program as an operator or the game starts it: status lines, console words
// through a pipe, the ways it ends, one copy per program file, and real game clients.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <thread>

#include "MatchServer/ExitStatus.h"
#include "Platform/DirectPlay/Link.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "tests/MatchServer/ServerRun.h"
#include "tests/MatchServer/SessionClient.h"
#include "tests/support/TempDir.h"

namespace {
constexpr uint32_t kWaitMs = 10000;

// CPU time the process has used so far, in clock ticks (user and system).
long CpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && rest >> field; ++n) {
        if (n == 14) utime = std::stol(field);
        if (n == 15) stime = std::stol(field);
    }
    return utime + stime;
}

long DescriptorCount(int pid) {
    std::error_code error;
    long count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error))
        ++count;
    return count;
}

// Whether a command can run in a network of its own here (as root, or with user namespaces).
bool OwnNetworkAvailable() {
    return std::system(("'" + std::string(OWN_NETWORK) + "' true").c_str()) == 0;
}

// Whether a program on this machine (a game hosted meanwhile, another suite) holds the default
// port.
bool DefaultPortHeld() {
    int fd = DpListen(kDpDefaultPort, nullptr);
    DpCloseSocket(fd);
    return fd < 0;
}

class MatchServerRun : public TempDirTest {
  protected:
    // The program on a port the system picks (Listening tells which), other copies left alone.
    std::unique_ptr<cServerRun> Start(std::vector<std::string> args = {},
                                      const std::filesystem::path& program = MATCH_SERVER) {
        mPort = 0;
        args.insert(args.begin(), {"-nokill", "-port", "0"});
        if (std::find(args.begin(), args.end(), "-config") == args.end())
            for (const std::string& a : NoScoreListener(mTemp.Path())) args.push_back(a);
        return std::make_unique<cServerRun>(program, mTemp.Path(), args);
    }
    // A game client in a folder of its own, so that its error stream does not overwrite the
    // server's.
    std::unique_ptr<cServerRun> StartClient(const std::string& name) {
        const std::filesystem::path folder = mTemp.Path() / name;
        std::filesystem::create_directories(folder);
        return std::make_unique<cServerRun>(
            MATCH_CLIENT, folder, std::vector<std::string>{std::to_string(mPort), "Plover", name});
    }
    // What a client said, for a failure's message.
    static std::string Said(cServerRun& client) {
        std::string text = "client's lines:\n";
        for (const std::string& line : client.Lines()) text += "  " + line + "\n";
        return text + "client's errors:\n" + client.Stderr();
    }
    // The game client from folder, with these words; with "-SERVER" it starts its server beside
    // it as the game does, with no configuration: that server's score requests go to the
    // listener's default port. So where the system gives one, the game runs in a network of its
    // own, where they reach nobody's database.
    static std::unique_ptr<cServerRun> StartGame(const std::filesystem::path& folder,
                                                 const std::filesystem::path& runIn,
                                                 std::vector<std::string> words, bool own) {
        if (!own) return std::make_unique<cServerRun>(folder / "MatchClient", runIn, words);
        words.insert(words.begin(), (folder / "MatchClient").string());
        return std::make_unique<cServerRun>(OWN_NETWORK, runIn, words);
    }
    // Listening, and on which port (mPort).
    bool Listening(cServerRun& run) {
        if (run.WaitForLine("106 (Server Listening)", kWaitMs).empty()) return false;
        mPort = run.ListeningPort(kWaitMs);
        return mPort != 0;
    }
    uint16_t mPort = 0;
};
}  // namespace

TEST_F(MatchServerRun, StatusLinesThenQuitFromTheConsole) {
    auto run = Start({"-pass", "Osprey"});
    ASSERT_TRUE(Listening(*run)) << run->Stderr();
    std::vector<std::string> lines = run->Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "105 (Server Running)");
    EXPECT_EQ(lines[1].substr(0, 7), "VTADDR ");
    EXPECT_EQ(lines[1].substr(7 + 32), " Osprey");
    EXPECT_EQ(lines[2], "106 (Server Listening)");

    run->Write("stats\n");
    run->Write("QuIt now\n");
    ASSERT_TRUE(run->Wait(kWaitMs)) << run->Stderr();
    EXPECT_EQ(run->ExitCode(), kExitOk);
    EXPECT_NE(run->Stderr().find("Statistics Report:"), std::string::npos) << run->Stderr();
    EXPECT_EQ(run->Stderr().find("Osprey"), std::string::npos) << "the password is not logged";
}

// A sanitizer report of a program the test runs fails the test, whatever the test checks itself
// and whatever the program's status.
TEST_F(MatchServerRun, TheRunsSanitizerReportFailsTheTest) {
    if (!kSanitizedRun) GTEST_SKIP() << "only the sanitizer builds report";
    EXPECT_NONFATAL_FAILURE(
        {
            cServerRun probe(SANITIZER_PROBE, mTemp.Path(), {});
            probe.Wait(kWaitMs);
        },
        "sanitizer reported");
}

TEST_F(MatchServerRun, SignalsEndItCleanly) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        auto run = Start();
        ASSERT_TRUE(Listening(*run)) << run->Stderr();
        run->Signal(signal);
        ASSERT_TRUE(run->Wait(kWaitMs));
        EXPECT_EQ(run->ExitCode(), kExitOk);
    }
}

TEST_F(MatchServerRun, InputAtItsEndIsLeftAloneWithoutSpinning) {
    // The game starts the server with nothing on its standard input: it must keep serving.
    auto run = Start();
    ASSERT_TRUE(Listening(*run)) << run->Stderr();
    run->CloseStdin();
    kernel_sleep_ms(200);
    long before = CpuTicks(run->Pid());
    kernel_sleep_ms(1000);
    long after = CpuTicks(run->Pid());
    ASSERT_GE(before, 0);
    EXPECT_LE(after - before, 10) << "ticks of CPU time in a second at rest";
    EXPECT_FALSE(run->Wait(0)) << "still running";
    run->Signal(SIGTERM);
    ASSERT_TRUE(run->Wait(kWaitMs));
    EXPECT_EQ(run->ExitCode(), kExitOk);
}

TEST_F(MatchServerRun, OutOfDescriptorsItWaitsAndServesThePlayersIn) {
    // A sanitizer's runtime needs descriptors of its own to check a type (a thread's state as
    // the thread ends): denied them by the strangers, it reports a bad object that is not there.
    if (kSanitizedRun) GTEST_SKIP() << "the strangers starve the sanitizer's runtime";
    std::vector<std::string> args = {"-nokill", "-port", "0", "-pass", "Plover"};
    for (const std::string& a : NoScoreListener(mTemp.Path())) args.push_back(a);
    cServerRun run(MATCH_SERVER, mTemp.Path(), args, "ulimit -n 24 && ");
    ASSERT_TRUE(Listening(run)) << run.Stderr();
    std::string instanceText, password;
    ASSERT_TRUE(run.Address(&instanceText, &password));
    cSessionClient player;
    ASSERT_EQ(player.Join(mPort, *GuidFromHex32(instanceText), password), kDpOk);
    ASSERT_NE(player.CreatePlayer("dogtag Alpha"), 0u);
    ASSERT_NE(player.WaitForGameId(), 0u) << run.Stderr();
    const long inUse = DescriptorCount(run.Pid());

    // Strangers take every descriptor the server has left, and more wait to be taken.
    std::vector<int> strangers;
    for (int i = 0; i < 40; ++i)
        if (int fd = DpConnect("127.0.0.1", mPort, 100); fd >= 0) strangers.push_back(fd);
    kernel_sleep_ms(300);
    long before = CpuTicks(run.Pid());
    kernel_sleep_ms(1000);
    long after = CpuTicks(run.Pid());
    ASSERT_GE(before, 0);
    EXPECT_LE(after - before, 30) << "ticks of CPU time in a second without a descriptor";
    // The player in the game is served all the while.
    player.Send(sMsgReqNetIDBlock{});
    std::vector<uint8_t> reply;
    EXPECT_TRUE(player.WaitFor(kNetIDBlock, &reply, kWaitMs)) << run.Stderr();
    for (int fd : strangers) DpCloseSocket(fd);
    // Every descriptor the strangers held comes back.
    const uint32_t start = kernel_tick_count();
    while (DescriptorCount(run.Pid()) > inUse && kernel_tick_count() - start < kWaitMs)
        kernel_sleep_ms(20);
    EXPECT_LE(DescriptorCount(run.Pid()), inUse);
    run.Write("quit\n");
    ASSERT_TRUE(run.Wait(kWaitMs));
    EXPECT_EQ(run.ExitCode(), kExitOk) << run.Stderr();
}

TEST_F(MatchServerRun, APasswordFileThatCannotServeRefusesTheStart) {
    // An empty file opened a game with no password while the log said "Game password set."; a
    // named pipe held the start for ever; a file every user may read was taken. A refusal
    // followed the words "Listening on port".
    namespace fs = std::filesystem;
    constexpr fs::perms kOwn = fs::perms::owner_read | fs::perms::owner_write;
    const struct {
        const char* name;
        const char* text;  // null: a named pipe
        fs::perms perms;
        const char* why;  // null: accepted
    } kCases[] = {
        {"empty.pass", "", kOwn, "its first line is empty"},
        {"newline.pass", "\n", kOwn, "its first line is empty"},
        {"pipe.pass", nullptr, kOwn, "named pipe"},
        {"open.pass", "Secret\n", kOwn | fs::perms::group_read | fs::perms::others_read,
         "others may read or change it"},
        {"good.pass", "Secret\n", kOwn, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = mTemp.Path() / c.name;
        if (c.text)
            std::ofstream(file) << c.text;
        else
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        fs::permissions(file, c.perms, fs::perm_options::replace);
        auto run = Start({"-passfile", file.string()});
        if (!c.why) {
            ASSERT_TRUE(Listening(*run)) << run->Stderr();
            const std::vector<std::string> lines = run->Lines();
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1].substr(7 + 32), " Secret");
            EXPECT_NE(run->Stderr().find("Listening on port " + std::to_string(mPort) + "."),
                      std::string::npos)
                << run->Stderr();
            run->Write("quit\n");
            ASSERT_TRUE(run->Wait(kWaitMs));
            EXPECT_EQ(run->ExitCode(), kExitOk);
            continue;
        }
        ASSERT_TRUE(run->Wait(kWaitMs)) << "the start goes on: " << run->Stderr();
        EXPECT_EQ(run->ExitCode(), kExitPasswordFile) << run->Stderr();
        EXPECT_TRUE(run->WaitForLine("105", 0).empty()) << "no session was opened";
        const std::string log = run->Stderr();
        EXPECT_NE(log.find("Password file '" + file.string() + "' refused: "), std::string::npos)
            << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        EXPECT_EQ(log.find("Game password set"), std::string::npos) << log;
        // Nothing said of listening before the refusal: it listens nowhere.
        EXPECT_EQ(log.find("Listening"), std::string::npos) << log;
    }
}

TEST_F(MatchServerRun, JoinsDoNotWaitOnAScoreListenerThatNeverAnswers) {
    // A score listener that takes every connection and never answers (hung, or behind a
    // firewall): the server waited its whole reply time before it made the player, as long as a
    // client waits for it, so every join failed.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 64), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
    std::atomic<bool> stop{false};
    std::vector<int> taken;
    std::thread silent([&] {
        while (!stop.load()) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 50) == 1) {
                const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) taken.push_back(fd);
            }
        }
    });
    mTemp.Write("scores.cfg",
                "SCORE HOST: 127.0.0.1\nSCORE PORT: " + std::to_string(ntohs(at.sin_port)) + "\n");
    auto run = Start({"-config", "scores.cfg"});
    std::string instanceText, password;
    ASSERT_TRUE(run->Address(&instanceText, &password, kWaitMs)) << run->Stderr();
    ASSERT_TRUE(Listening(*run)) << run->Stderr();
    const std::optional<GUID> instance = GuidFromHex32(instanceText);
    ASSERT_TRUE(instance);

    // Each gets in well within the 5 s a client waits for its player.
    cSessionClient pilots[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const uint32_t start = kernel_tick_count();
        ASSERT_EQ(pilots[i].Join(mPort, *instance, password), kDpOk);
        ASSERT_NE(pilots[i].CreatePlayer("Pilot " + std::to_string(i)), 0u);
        EXPECT_NE(pilots[i].WaitForGameId(5000), 0u) << run->Stderr();
        EXPECT_LT(kernel_tick_count() - start, 3500u);
    }
    const std::string log = run->Stderr();
    size_t said = 0;
    for (size_t p = log.find("score listener keeps joining pilots waiting"); p != std::string::npos;
         p = log.find("score listener keeps joining pilots waiting", p + 1))
        ++said;
    EXPECT_EQ(said, 1u) << log;

    // Gone at the end, so the saves fail at once rather than waiting for answers.
    stop.store(true);
    silent.join();
    for (int fd : taken) close(fd);
    close(listener);
    run->Write("quit\n");
    EXPECT_TRUE(run->Wait(kWaitMs)) << run->Stderr();
}

TEST_F(MatchServerRun, FailuresHaveTheirOwnStatus) {
    {
        auto run = Start({"-config", "missing.cfg"});
        ASSERT_TRUE(run->Wait(kWaitMs));
        EXPECT_EQ(run->ExitCode(), kExitConfigMissing);
        EXPECT_TRUE(run->WaitForLine("105", 0).empty());
    }
    {
        // A folder is no configuration file: the server says so and does not start.
        std::filesystem::create_directory(mTemp.Path() / "folder.cfg");
        auto run = Start({"-config", "folder.cfg"});
        ASSERT_TRUE(run->Wait(kWaitMs));
        EXPECT_EQ(run->ExitCode(), kExitConfigMissing);
        EXPECT_TRUE(run->WaitForLine("105", 0).empty());
        EXPECT_NE(run->Stderr().find("Config file is not a regular file: folder.cfg\n"),
                  std::string::npos)
            << run->Stderr();
    }
    {
        cDpServer holder;
        sDpSessionDesc desc;
        ASSERT_EQ(holder.Open(desc, cDpServer::kDpAnyPort), kDpOk);
        cServerRun run(MATCH_SERVER, mTemp.Path(),
                       {"-nokill", "-port", std::to_string(holder.Port())});
        ASSERT_TRUE(run.Wait(kWaitMs));
        EXPECT_EQ(run.ExitCode(), kExitListenFailed) << run.Stderr();
    }
}

TEST_F(MatchServerRun, AConfigWithoutEndIsReadNoFurtherThanItsBound) {
    // A pipe fed without end, and without a line's end, as a shell's job gone wrong feeds it: the
    // over-long line was thrown away as it came, for ever, and the server never started.
    const std::filesystem::path fifo = mTemp.Path() / "endless.cfg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread feed([&] {
        // A reader gone makes a write fail rather than end the test.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        int fd = -1;
        while (!stop.load() && fd < 0) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) usleep(10000);
        }
        const std::vector<char> chunk(65536, 'x');
        while (!stop.load() && fd >= 0) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 50) > 0 && write(fd, chunk.data(), chunk.size()) < 0 && errno != EAGAIN)
                break;
        }
        if (fd >= 0) close(fd);
        const timespec none{0, 0};
        sigtimedwait(&pipe, nullptr, &none);
    });
    auto run = Start({"-config", "endless.cfg"});
    const bool listening = Listening(*run);
    stop.store(true);
    feed.join();
    ASSERT_TRUE(listening) << run->Stderr();
    EXPECT_NE(run->Stderr().find("Config file is longer than"), std::string::npos) << run->Stderr();
    run->Write("quit\n");
    ASSERT_TRUE(run->Wait(kWaitMs));
    EXPECT_EQ(run->ExitCode(), 0);
}

TEST_F(MatchServerRun, ASecondCopyEndsTheFirstOfTheSameFileOnly) {
    // Copies of the program in this test's folder: the rule can reach no other test's server.
    std::filesystem::path copy = mTemp.Path() / "MatchServer";
    std::filesystem::copy_file(MATCH_SERVER, copy);
    std::filesystem::path other = mTemp.Path() / "elsewhere" / "MatchServer";
    std::filesystem::create_directories(other.parent_path());
    std::filesystem::copy_file(MATCH_SERVER, other);

    cServerRun first(copy, mTemp.Path(), {"-port", "0"});
    ASSERT_TRUE(Listening(first)) << first.Stderr();
    cServerRun elsewhere(other, mTemp.Path(), {"-port", "0"});
    ASSERT_TRUE(Listening(elsewhere)) << elsewhere.Stderr();
    EXPECT_FALSE(first.Wait(200)) << "a copy of another file leaves it alone";

    cServerRun kept(copy, mTemp.Path(), {"-nokill", "-port", "0"});
    ASSERT_TRUE(Listening(kept)) << kept.Stderr();
    EXPECT_FALSE(first.Wait(200)) << "switched off, nothing is ended";

    cServerRun second(copy, mTemp.Path(), {"-port", "0"});
    ASSERT_TRUE(first.Wait(kWaitMs)) << "the first copy was ended";
    EXPECT_TRUE(kept.Wait(kWaitMs)) << "so was the one that spared it";
    ASSERT_TRUE(Listening(second)) << second.Stderr();
    EXPECT_FALSE(elsewhere.Wait(0));
    for (cServerRun* run : {&second, &elsewhere}) {
        run->Write("quit\n");
        ASSERT_TRUE(run->Wait(kWaitMs));
        EXPECT_EQ(run->ExitCode(), kExitOk);
    }
}

TEST_F(MatchServerRun, TwoGameClientsPlayAndOneIsKilled) {
    auto server = Start({"-pass", "Plover"});
    ASSERT_TRUE(Listening(*server)) << server->Stderr();
    auto alphaRun = StartClient("Alpha");
    cServerRun& alpha = *alphaRun;
    ASSERT_EQ(alpha.WaitForLine("joined ", kWaitMs), "joined 2") << Said(alpha) << server->Stderr();
    std::string alphaObject = alpha.WaitForLine("object ", kWaitMs).substr(7);
    auto bravoRun = StartClient("Bravo");
    cServerRun& bravo = *bravoRun;
    ASSERT_EQ(bravo.WaitForLine("joined ", kWaitMs), "joined 3") << Said(bravo) << server->Stderr();
    std::string bravoObject = bravo.WaitForLine("object ", kWaitMs).substr(7);
    ASSERT_FALSE(alphaObject.empty());
    ASSERT_FALSE(bravoObject.empty());
    EXPECT_NE(alphaObject, bravoObject) << "id blocks never overlap";

    // Each sees the other join and the other's object move.
    EXPECT_FALSE(alpha.WaitForLine("PlayerJoined 3 Bravo", kWaitMs).empty());
    auto sawObject = [](cServerRun& run, const std::string& id) {
        uint32_t start = kernel_tick_count();
        while (kernel_tick_count() - start < kWaitMs) {
            for (const std::string& line : run.Lines())
                if (line.rfind("ObjectUpdate ", 0) == 0 && line.substr(line.rfind(' ') + 1) == id)
                    return true;
            kernel_sleep_ms(20);
        }
        return false;
    };
    EXPECT_TRUE(sawObject(alpha, bravoObject));
    EXPECT_TRUE(sawObject(bravo, alphaObject));

    // Bravo dies without a word: the server removes it and tells Alpha.
    bravo.Signal(SIGKILL);
    ASSERT_TRUE(bravo.Wait(kWaitMs));
    EXPECT_FALSE(alpha.WaitForLine("PlayerLeft 3", kWaitMs).empty()) << server->Stderr();
    EXPECT_FALSE(alpha.WaitForLine("ObjectRemoved " + bravoObject, kWaitMs).empty());
    EXPECT_FALSE(server->Wait(0)) << "the host is still in the game";

    // The host leaving ends the game and the program.
    alpha.CloseStdin();
    ASSERT_TRUE(alpha.Wait(kWaitMs));
    EXPECT_FALSE(server->WaitForLine("all players left", kWaitMs).empty());
    ASSERT_TRUE(server->Wait(kWaitMs)) << server->Stderr();
    EXPECT_EQ(server->ExitCode(), kExitOk);
}

TEST_F(MatchServerRun, QuitAtAnyMoment) {
    {
        // Typed before the server is up: read once the console runs, and it still ends well.
        auto run = Start();
        run->Write("quit\n");
        ASSERT_TRUE(run->Wait(kWaitMs)) << run->Stderr();
        EXPECT_EQ(run->ExitCode(), kExitOk);
    }
    {
        // With a player in the game: the player is told the server is going.
        auto server = Start({"-pass", "Plover"});
        ASSERT_TRUE(Listening(*server)) << server->Stderr();
        auto clientRun = StartClient("Alpha");
        cServerRun& client = *clientRun;
        ASSERT_EQ(client.WaitForLine("joined ", kWaitMs), "joined 2")
            << Said(client) << server->Stderr();
        server->Write("quit\n");
        ASSERT_TRUE(server->Wait(kWaitMs)) << server->Stderr();
        EXPECT_EQ(server->ExitCode(), kExitOk);
        EXPECT_FALSE(client.WaitForLine("Die ", kWaitMs).empty());
    }
}

// This test checks the default port itself: it runs the game and its server in a network of
// their own, where nothing else holds that port. Where the system gives none it binds the
// machine's (the suite's other tests that bind it wait for it), and it cannot run while
// another program holds the port.
TEST_F(MatchServerRun, TheGameStartsItsOwnServer) {
    // The game's networker starts the program beside its own, without a password or a port of
    // its own (none were given) and nothing on its standard input: the default port, no
    // password, other copies of that file ended.
    const bool own = OwnNetworkAvailable();
    if (!own && DefaultPortHeld())
        GTEST_SKIP() << "another program holds the default port " << kDpDefaultPort
                     << " and this system gives no network namespace of a test's own";
    std::filesystem::path folder = mTemp.Path() / "game";
    std::filesystem::create_directories(folder);
    std::filesystem::path server = folder / "MatchServer";
    std::filesystem::copy_file(MATCH_SERVER, server);
    std::filesystem::copy_file(MATCH_CLIENT, folder / "MatchClient");
    auto running = [&] {
        std::vector<int> pids;
        for (const sKernelProcess& p : kernel_process_list("MatchServer"))
            if (p.exe == server) pids.push_back(p.pid);
        return pids;
    };
    {
        auto game = StartGame(folder, mTemp.Path(), {"0", "", "Alpha", "-SERVER"}, own);
        cServerRun& client = *game;
        EXPECT_EQ(client.WaitForLine("joined ", 20000), "joined 2") << Said(client);
        EXPECT_EQ(running().size(), 1u);
        // The only player leaving ends the game, and with it the server.
        client.CloseStdin();
        EXPECT_TRUE(client.Wait(kWaitMs));
    }
    uint32_t start = kernel_tick_count();
    while (!running().empty() && kernel_tick_count() - start < kWaitMs) kernel_sleep_ms(20);
    EXPECT_TRUE(running().empty());
    for (int pid : running()) kernel_process_end(pid);
    // Its log stays in the run tree, beside it.
    std::ifstream log(folder / "MatchServer.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("name=Alpha\t(Player Joined)"), std::string::npos) << text;
}

TEST_F(MatchServerRun, TheGameHandsItsServerThePasswordPrivatelyAndJoinsOnlyThatServer) {
    const bool own = OwnNetworkAvailable();
    if (!own && DefaultPortHeld())
        GTEST_SKIP() << "another program holds the default port " << kDpDefaultPort
                     << " and this system gives no network namespace of a test's own";
    std::filesystem::path folder = mTemp.Path() / "game";
    std::filesystem::create_directories(folder);
    std::filesystem::path server = folder / "MatchServer";
    std::filesystem::copy_file(MATCH_SERVER, server);
    std::filesystem::copy_file(MATCH_CLIENT, folder / "MatchClient");
    auto running = [&] {
        std::vector<int> pids;
        for (const sKernelProcess& p : kernel_process_list("MatchServer"))
            if (p.exe == server) pids.push_back(p.pid);
        return pids;
    };
    const std::string password = "heron7";
    {
        // The server it starts has the password, and no other user sees it on its command line.
        // It is on the default port: a port the game gives its server must be free, and that
        // one is where the system gives a network of a test's own, else by the suite's lock.
        auto game = StartGame(folder, mTemp.Path(), {"0", password, "Alpha", "-SERVER"}, own);
        cServerRun& client = *game;
        EXPECT_EQ(client.WaitForLine("joined ", 20000), "joined 2") << Said(client);
        const std::vector<int> pids = running();
        ASSERT_EQ(pids.size(), 1u);
        std::ifstream in("/proc/" + std::to_string(pids[0]) + "/cmdline");
        std::string words((std::istreambuf_iterator<char>(in)), {});
        std::replace(words.begin(), words.end(), '\0', ' ');
        EXPECT_NE(words.find("-passfile"), std::string::npos) << words;
        EXPECT_EQ(words.find(password), std::string::npos) << words;
        // The hand-over leaves nothing behind in the run tree.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind(".MatchServer-", 0), std::string::npos)
                << entry.path();
        client.CloseStdin();
        EXPECT_TRUE(client.Wait(kWaitMs));
    }
    uint32_t start = kernel_tick_count();
    while (!running().empty() && kernel_tick_count() - start < kWaitMs) kernel_sleep_ms(20);
    for (int pid : running()) kernel_process_end(pid);

    // Another server (an older one still ending, another user's) answers on the port with the
    // same password: the one started cannot listen there and ends, and the game joins nothing.
    auto other = Start({"-pass", password});
    ASSERT_TRUE(Listening(*other)) << other->Stderr();
    cServerRun client(folder / "MatchClient", mTemp.Path(),
                      {std::to_string(mPort), password, "Bravo", "-SERVER"});
    EXPECT_FALSE(client.WaitForLine("init failed", 30000).empty()) << Said(client);
    EXPECT_TRUE(client.WaitForLine("joined ", 0).empty());
    EXPECT_EQ(other->Stderr().find("(Player Joined)"), std::string::npos) << other->Stderr();
    other->Write("quit\n");
    EXPECT_TRUE(other->Wait(kWaitMs));
}
