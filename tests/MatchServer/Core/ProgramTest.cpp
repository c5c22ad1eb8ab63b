// The server's options, console words, console thread, statistics report and life cycle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "Platform/Clock.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

// Checks the server around the match itself: which settings its command-line words give, what
// console lines do, how the report and the log read, and what starting and stopping return and
// send. Options are read in the constructor, so those tests build a server and ask it at once. The
// console thread tests hand over a pipe before starting the thread, and shut the server down
// before closing the read end.
TEST(ServerOptionsTest, Table) {
    // The rows pin how a word is matched. For heart and update one character comes before the
    // dash: -heart is ignored, --heart and x-update are taken. The name need only begin the rest
    // of the word, so -gridiron sets the grid. A missing or non-numeric value gives 0, not the
    // default.
    const struct {
        std::vector<const char*> args;
        uint32_t heartMs, updateMs;
        int32_t radius;
        bool clean, reckon, filter, console;
    } kCases[] = {
        {{"MatchServer"}, 30000, 50, 128, false, false, false, false},
        {{"MatchServer", "-heart", "5000"}, 30000, 50, 128, false, false, false, false},
        {{"MatchServer", "--heart", "5000"}, 5000, 50, 128, false, false, false, false},
        {{"MatchServer", "x-update", "75", "-grid", "64"},
         30000,
         75,
         64,
         false,
         false,
         false,
         false},
        {{"MatchServer", "-gridiron", "32"}, 30000, 50, 32, false, false, false, false},
        {{"MatchServer", "-grid"}, 30000, 50, 0, false, false, false, false},
        {{"MatchServer", "--heart", "soon"}, 0, 50, 128, false, false, false, false},
        {{"MatchServer", "-clean", "-reckon", "-filter", "-console"},
         30000,
         50,
         128,
         true,
         true,
         true,
         true},
        {{"MatchServer", "stray", "-cleanly"}, 30000, 50, 128, true, false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
        cFakeServer server(c.args);
        EXPECT_EQ(server.HeartbeatIntervalMs(), c.heartMs);
        EXPECT_EQ(server.UpdateIntervalMs(), c.updateMs);
        EXPECT_EQ(server.SectorRadius(), c.radius);
        EXPECT_EQ(server.Cleaning(), c.clean);
        EXPECT_EQ(server.DeadReckoning(), c.reckon);
        EXPECT_EQ(server.NoFiltering(), c.filter);
        EXPECT_EQ(server.ConsoleOutput(), c.console);
        EXPECT_FALSE(server.ConfigFileMissing());
    }
}

// A folder of the test's own under /tmp: the name keeps its first 31 characters.
class ConfigFolder {
  public:
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array. On
    // failure the path is empty, which the tests check before they use it.
    ConfigFolder() {
        char pattern[] = "/tmp/vtcfgXXXXXX";
        mPath = mkdtemp(pattern) ? pattern : "";
    }
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    ~ConfigFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    // The folder's name takes 16 characters; the longest file name here, absent.cfg, makes 16 + 1
    // + 10 = 27, within the 31 that are kept.
    std::string Path(const char* name = nullptr) const { return name ? mPath + "/" + name : mPath; }

  private:
    std::string mPath;
};

// A regular file or a FIFO is a configuration file; a folder, a device or a missing name is not,
// and keeps the server from starting.
TEST(ServerOptionsTest, ConfigFileMustExist) {
    ConfigFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.Path("vt.cfg");
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    std::filesystem::create_directory(folder.Path("dir.cfg"));
    // A link counts as what it points to, here a folder.
    std::filesystem::create_symlink(folder.Path("dir.cfg"), folder.Path("link.cfg"));
    const struct {
        std::string path;
        bool missing;
    } kCases[] = {
        {file, false},
        {folder.Path("absent.cfg"), true},
        {folder.Path(), true},
        {folder.Path("dir.cfg"), true},
        {folder.Path("dir.cfg/"), true},
        {folder.Path("link.cfg"), true},
        {"/dev/null", true},
        {"/dev/zero", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(cFakeServer({"MatchServer", "-configure", c.path.c_str()}).ConfigFileMissing(),
                  c.missing);
    }
    // With no name after it the option asks for no file, so none is missing.
    EXPECT_FALSE(cFakeServer({"MatchServer", "-config"}).ConfigFileMissing());
}

// A FIFO that never ends is read only so far: the server starts rather than hang.
TEST(ServerOptionsTest, AnEndlessConfigFileIsReadOnlySoFar) {
    ConfigFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string fifo = folder.Path("job.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Writing to a FIFO whose reader has gone raises SIGPIPE, which would end the whole test
    // process. Ignored, it becomes a failed write that ends the writer's loop.
    auto previous = signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        // Opening for writing blocks until somebody opens the FIFO for reading, here the server's
        // constructor, so this needs a thread of its own.
        int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        const char line[] = "# more\n";
        // Ends when the reader has closed its end and the write fails.
        while (write(fd, line, sizeof line - 1) > 0) {
        }
        close(fd);
    });
    EXPECT_FALSE(cFakeServer({"MatchServer", "-config", fifo.c_str()}).ConfigFileMissing());
    // A reader of our own releases the writer should the server not have opened the FIFO.
    close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    writer.join();
    // Restored only once the writer has ended, as its last write still needs the signal ignored.
    signal(SIGPIPE, previous);
}

// Only the first word counts. Spaces and tabs before it are skipped and case is ignored, but it
// has to match whole: quitter is not quit. A blank line is refused and echoed in quotes.
TEST(ServerConsoleTest, Words) {
    const struct {
        const char* line;
        int32_t command;
    } kCases[] = {
        {"quit", kConsoleQuit},      {"QuIt now", kConsoleQuit}, {"   help", kConsoleHelp},
        {"\tHELP me", kConsoleHelp}, {"?", kConsoleHelp},        {"stats", kConsoleStats},
        {"   ", kConsoleNone},       {"", kConsoleNone},         {"quitter", kConsoleNone}};
    cFakeServer server;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(server.ParseConsoleCommand(c.line), c.command);
    }
    EXPECT_FALSE(server.ConsoleCommand("   "));
    EXPECT_NE(server.Err().find("?>> \"   \"\n"), std::string::npos);
    EXPECT_TRUE(server.ConsoleCommand("help"));
    EXPECT_NE(server.Err().find("Server help goes here....\n"), std::string::npos);
}

// Looks every 10 ms, up to 500 times, so it gives up after about 5 s, with one last look at the
// end.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(ServerConsoleTest, ThreadReadsLinesFromItsInput) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    cFakeServer server;
    server.SetConsoleInput(pipeFds[0]);
    ASSERT_TRUE(server.StartConsoleThread());
    const char text[] = "stats\n  QuIt now\n";
    ASSERT_EQ(write(pipeFds[1], text, sizeof text - 1), ssize_t(sizeof text - 1));
    EXPECT_TRUE(WaitFor([&] { return server.IsQuitting(); }));
    // stats is the line before quit, so its report has been written by the time quitting is seen.
    EXPECT_NE(server.Err().find("Statistics Report:\n"), std::string::npos);
    server.Shutdown();
    close(pipeFds[1]);
    close(pipeFds[0]);
}

// With the write end closed the pipe is at its end, and a read or a poll returns at once every
// time. A thread that kept watching it would spin.
TEST(ServerConsoleTest, InputAtItsEndIsNotWatchedAgain) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[1]);
    cFakeServer server;
    server.SetConsoleInput(pipeFds[0]);
    ASSERT_TRUE(server.StartConsoleThread());
    // clock counts the processor time of the whole process, all threads included. Over the second
    // slept, a spinning thread would use close to 1 s, well over the 0.3 allowed.
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuS = double(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuS, 0.3);
    EXPECT_FALSE(server.IsQuitting());
    server.Quit();
    server.Shutdown();
    close(pipeFds[0]);
}

// The first report has no messages: totals of 0 and no per-type lines. In the second, type 02 has
// 300 of 324 bytes, 92.59 percent printed as 92, so percentages are cut, not rounded; 12 of 324 is
// 3.7 and prints as 3. Type 0x39 has no name and shows as its decimal value, 57.
TEST(ServerStatisticsTest, ReportAgainstGoldenText) {
    cMessageStats stats;
    FILE* out = tmpfile();
    stats.Report(out);
    stats.Count(0x02, 200, 2);
    stats.Count(0x02, 100, 3);
    stats.Count(0x0C, 12, 2);
    stats.Count(0x39, 12, 2);
    stats.Report(out);
    std::fflush(out);
    std::string text(size_t(std::ftell(out)), '\0');
    std::rewind(out);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    EXPECT_EQ(text,
              "Statistics Report:\n"
              "Total messages received by server: 0\n"
              "Total bytes received by server: 0\n"
              "Per-message type:\n"
              "Statistics Report:\n"
              "Total messages received by server: 4\n"
              "Total bytes received by server: 324\n"
              "Per-message type:\n"
              "[kObjectCreate]\t(02) - Count=2 Total=300 Largest=200 Smallest=100\n"
              "\t % of total - count=50% data=92%   Average size per message= 150\n"
              "[kReqNetIDBlock]\t(0c) - Count=1 Total=12 Largest=12 Smallest=12\n"
              "\t % of total - count=25% data= 3%   Average size per message= 12\n"
              "[Unknown (57)]\t(39) - Count=1 Total=12 Largest=12 Smallest=12\n"
              "\t % of total - count=25% data= 3%   Average size per message= 12\n");
}

// sMsgReqPlayers is accepted without effect, so only the counting shows: the bundle and its three
// fragments make 4.
TEST(ServerStatisticsTest, BundleCountsItselfAndEachFragment) {
    cFakeServer server;
    server.JoinActive(2);
    const uint64_t before = server.Statistics()->Messages();
    std::vector<uint8_t> bundle(256);
    cMultiMessageWriter writer(bundle.data(), bundle.size());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.Add(sMsgReqPlayers{}));
    bundle.resize(writer.Size());
    server.Receive(2, bundle);
    EXPECT_EQ(server.Statistics()->Messages() - before, 4u);
}

TEST(ServerLogTest, TheWholeLogIsBoundedAndWhatWasLeftOutCountedByKind) {
    clock_set_manual_ms(1000);
    cFakeServer server;
    sOutputLimits limits;
    limits.totalLog = {10, 4000};
    server.SetOutputLimits(limits);
    const size_t before = server.Err().size();
    // Lines on nobody's account (joins, failed joins): far more than the allowance at once.
    for (int i = 0; i < 1000; ++i) server.Log(0, "Failed joins from 127.1.0.%d\n", i % 250);
    // By now the first thousand lines have used up the allowance, so all 300 are left out. With
    // the lines at 30 s and 61 s that makes the 302 expected below.
    for (int i = 0; i < 300; ++i) server.Log(0, "Player %08x dropped\n", i);
    const std::string burst = server.Err().substr(before);
    EXPECT_LE(burst.size(), 4000u + 64);
    EXPECT_EQ(burst.find("left out"), std::string::npos) << "counted, not yet said";

    // Within the minute nothing more is written while the allowance is spent...
    clock_set_manual_ms(1000 + 30000);
    server.Log(0, "Player %08x dropped\n", 1);
    EXPECT_EQ(server.Err().size() - before, burst.size());
    // ...and a minute after the first line left out the counts are written, by kind.
    clock_set_manual_ms(1000 + 61000);
    server.Log(0, "Player %08x dropped\n", 2);
    const std::string counts = server.Err().substr(before + burst.size());
    // Counted down by one for each line found in the burst, so the test needn't know how many fit.
    // With 130 written, 870 would be left out and the total would be 870 + 302 = 1172.
    size_t failed = 1000;
    for (size_t at = burst.find("Failed joins"); at != std::string::npos;
         at = burst.find("Failed joins", at + 1))
        --failed;
    // Kinds are told apart by format string, not by finished text, so lines with different
    // addresses share one count. The 61 s run from the first line left out, at 1000 ms, to 62000
    // ms.
    const std::string expected =
        "\t(" + std::to_string(failed + 302) + " log lines left out in " +
        "61 s: " + std::to_string(failed) +
        " \"Failed joins from 127.1.0.%d\", 302 \"Player %08x dropped\")\n";
    EXPECT_EQ(counts, expected);
    // Once the allowance has come back, lines are written again.
    clock_set_manual_ms(1000 + 700000);
    server.Log(0, "Player %08x dropped\n", 3);
    EXPECT_NE(server.Err().find("Player 00000003 dropped"), std::string::npos);
    // There is no fixture here to give the real clock back to later tests.
    clock_use_real();
}

TEST(ServerLifeTest, StartAndShutDown) {
    // A server that was never started has nothing to stop or to listen with, and both calls say
    // so.
    cFakeServer never;
    EXPECT_EQ(never.Shutdown(), kServerNotStarted);
    EXPECT_EQ(never.StartListening(), kServerNotStarted);

    cFakeServer server;
    const int32_t started = server.Startup();
    if (started == kServerStartFailed) GTEST_SKIP() << "no IPv4 address on this machine";
    ASSERT_EQ(started, kServerOk);
    EXPECT_EQ(server.Startup(), kServerAlreadyStarted);
    EXPECT_EQ(server.CheckStarted(), kServerOk);
    EXPECT_FALSE(server.AddressText().empty());
    server.JoinActive(2);
    server.JoinActive(3);
    // Clears what the joins sent, so the sMsgDie has to be the first thing each player gets from
    // the shutdown.
    server.ClearSent();
    EXPECT_EQ(server.Shutdown(), kServerOk);
    for (uint32_t id : {2u, 3u}) {
        sMsgDie die;
        ASSERT_FALSE(server.SentTo(id).empty());
        ASSERT_TRUE(ParseNetMessage(server.SentTo(id)[0].bytes, &die));
        EXPECT_EQ(die.reason, kDieShuttingDown);
        EXPECT_FALSE(server.HasPlayer(id));
    }
    EXPECT_TRUE(server.IsQuitting());
}

}  // namespace
