// Whole-program runs of SimHost on stand-in run trees, read back from the stand-ins' log: the
// order of loading, of the chained services, of the networker's start and the player's
// registration, the front end's frames and the shut-down; a required plug-in missing; the
// networker failing to start or to register the player.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

// Generous: only a run that hangs waits it out, and sanitizer builds are slow.
constexpr uint32_t kEndMs = 60000;
constexpr int kFrames = 5;

struct sRunResult {
    bool ended = false;
    int exitCode = -1;
    std::vector<std::string> log;
    std::string errors;  // SimHost's standard error
};

// Runs SimHost offscreen on a copy of the tree in the folder, with the stand-ins' settings.
sRunResult RunOnTree(const cTempDir& folder, const char* tree, const std::string& settings) {
    CopyStandInTree(tree, folder.Path());
    if (!settings.empty()) folder.Write(kStandInConfigFile, settings);
    sRunResult result;
    {
        cSimHostRun run(folder.Path(), "SDL_VIDEODRIVER=offscreen", "");
        result.ended = run.Wait(kEndMs);
        result.exitCode = run.ExitCode();
    }
    result.log = ReadLines(folder.Path() / kStandInLogFile);
    for (const std::string& line : ReadLines(folder.Path() / kSimHostStderrFile))
        result.errors += line + "\n";
    return result;
}

// A pattern ending in '*' matches every line that begins with the rest of it.
bool Matches(const std::string& line, const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*')
        return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return line == pattern;
}

size_t Find(const std::vector<std::string>& log, const std::string& pattern, size_t from = 0) {
    for (size_t i = from; i < log.size(); ++i) {
        if (Matches(log[i], pattern)) return i;
    }
    return std::string::npos;
}

std::string Dump(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) text += "  " + line + "\n";
    return text;
}

// The patterns appear in the log in this order, from `from` on; other lines may come between.
testing::AssertionResult InOrder(const std::vector<std::string>& log,
                                 const std::vector<std::string>& patterns, size_t from = 0) {
    size_t at = from;
    for (const std::string& pattern : patterns) {
        at = Find(log, pattern, at);
        if (at == std::string::npos) {
            return testing::AssertionFailure()
                   << "\"" << pattern << "\" missing or out of order in the log:\n"
                   << Dump(log);
        }
        ++at;
    }
    return testing::AssertionSuccess();
}

// Every object a stand-in made was destroyed once: nothing leaked, nothing freed twice.
testing::AssertionResult AllDestroyed(const std::vector<std::string>& log) {
    std::map<std::string, int> alive;
    for (const std::string& line : log) {
        const size_t space = line.find(' ');
        const std::string who = line.substr(0, space);
        const std::string what = space == std::string::npos ? "" : line.substr(space + 1);
        if (what == "created") ++alive[who];
        if (what == "destroyed") --alive[who];
    }
    for (const auto& [who, count] : alive) {
        if (count != 0) {
            return testing::AssertionFailure()
                   << who << " created and destroyed " << count << " times apart:\n"
                   << Dump(log);
        }
    }
    return testing::AssertionSuccess();
}

// The "Plugins" modules of the full tree, in the order the loader meets them.
const char* const kPluginsModules[] = {
    "LocalUser",
    "StandInFrontEnd",
    "StandInNetworker",
    "StandInPhraseBook",
    "StandInPlayerRegistry",
    "StandInTextBank",
    "StandInWorldRegistry",
};

class StandInChainTest : public TempDirTest {};

TEST_F(StandInChainTest, FullChainLoadsRunsFramesAndShutsDownInOrder) {
    const sRunResult run =
        RunOnTree(mTemp, STANDIN_TREE_Full,
                  std::string(kStandInQuitAfterFrames) + "=" + std::to_string(kFrames) + "\n");
    ASSERT_TRUE(run.ended) << "SimHost did not end";
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string>& log = run.log;

    // The window manager comes from "System", on the main thread, before the "Plugins" tree
    // loads under its progress meter.
    EXPECT_TRUE(InOrder(log, {"WindowManagerFactory GetPlugin System\\StandInWindowManager",
                              "WindowManager created", "WindowManager OpenWindow progress meter",
                              "FrontEndFactory GetPlugin Plugins\\StandInFrontEnd"}));

    // The meter: opened, a label and a step for each module, full, closed.
    std::vector<std::string> meter = {"WindowManager OpenWindow progress meter"};
    for (const char* module : kPluginsModules) {
        meter.push_back(std::string("WindowManager SendWindowMessage progress meter SETLABEL "
                                    "Loading Plugins/") +
                        module + "/" + module + ".DLL...\\n");
        meter.push_back("WindowManager SendWindowMessage progress meter STEPPROGRESS 4");
    }
    meter.push_back("WindowManager SendWindowMessage progress meter SETPROGRESS 100");
    meter.push_back("WindowManager CloseWindow progress meter");
    std::vector<std::string> meterCalls;
    std::copy_if(log.begin(), log.end(), std::back_inserter(meterCalls), [](const auto& line) {
        return Matches(line, "WindowManager OpenWindow *") ||
               Matches(line, "WindowManager SendWindowMessage *") ||
               Matches(line, "WindowManager CloseWindow *");
    });
    EXPECT_EQ(meterCalls, meter);

    // The chain after the whole tree loaded, then the networker and the player, and only then
    // the front end's frames.
    EXPECT_TRUE(InOrder(
        log,
        {"WindowManager CloseWindow progress meter", "PlayerRegistry created", "TextBank created",
         "PhraseBook created", "FrontEnd created", "WorldRegistry created",
         "FrontEnd SetSoloMode 1", "Networker created", "Networker Init sink=1 words=0",
         "Networker AddPlayer *", "FrontEnd first frame", "FrontEnd quit asked after 5 frames"}));
    EXPECT_EQ(Find(log, "Networker SendReadyForPlayerData*"), std::string::npos)
        << "a solo player waits for nobody";

    // The shut-down: the networker, then the chain from the world registry back, each factory
    // before its service; the "Plugins" plug-ins in load order; the window manager last.
    EXPECT_TRUE(InOrder(log,
                        {"Networker Shutdown",
                         "Networker Release",
                         "Networker destroyed",
                         "WorldRegistryFactory Release",
                         "WorldRegistry Release",
                         "WorldRegistry destroyed",
                         "FrontEndFactory Release",
                         "FrontEnd Release",
                         "FrontEnd destroyed",
                         "PhraseBookFactory Release",
                         "PhraseBook Release",
                         "PhraseBook destroyed",
                         "TextBankFactory Release",
                         "TextBank Release",
                         "TextBank destroyed",
                         "PlayerRegistryFactory Release",
                         "PlayerRegistry Release",
                         "PlayerRegistry destroyed",
                         "FrontEndFactory destroyed",
                         "NetworkerFactory destroyed",
                         "PhraseBookFactory destroyed",
                         "PlayerRegistryFactory destroyed",
                         "TextBankFactory destroyed",
                         "WorldRegistryFactory destroyed",
                         "WindowManager Release",
                         "WindowManager destroyed",
                         "WindowManagerFactory destroyed"},
                        Find(log, "FrontEnd quit asked*")));
    EXPECT_TRUE(AllDestroyed(log));

    // The window manager ran in every frame the front end drew.
    int updates = 0;
    int draws = 0;
    const size_t counted = Find(log, "WindowManager counted *");
    ASSERT_NE(counted, std::string::npos) << Dump(log);
    ASSERT_EQ(std::sscanf(log[counted].c_str(), "WindowManager counted Update=%d Draw=%d", &updates,
                          &draws),
              2);
    EXPECT_GE(updates, kFrames);
    EXPECT_GE(draws, kFrames);
}

// Without a world registry loading cannot end: SimHost says which plug-in is missing and
// ends, instead of showing the progress screen for ever.
TEST_F(StandInChainTest, MissingWorldRegistryIsReportedAndEndsTheProgram) {
    const sRunResult run = RunOnTree(mTemp, STANDIN_TREE_NoWorldRegistry, "");
    ASSERT_TRUE(run.ended) << "SimHost did not end:\n" << Dump(run.log);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("no plug-in provides the world registry"), std::string::npos)
        << run.errors;
    // The chain stopped at the missing link, and the front end made before it never ran.
    EXPECT_TRUE(InOrder(run.log, {"FrontEnd created"}));
    EXPECT_EQ(Find(run.log, "WorldRegistry*"), std::string::npos);
    EXPECT_EQ(Find(run.log, "Networker created"), std::string::npos);
    EXPECT_EQ(Find(run.log, "FrontEnd first frame"), std::string::npos);
    EXPECT_TRUE(AllDestroyed(run.log));
}

// A networker that cannot start or cannot register the player: the fatal pair (1001, its
// text, or the general text for the step) is shown through the front end and the program
// ends.
TEST_F(StandInChainTest, NetworkerFailureShowsTheFatalQueryAndEnds) {
    const struct {
        const char* why;
        std::string settings;
        const char* query;
        bool registers;
    } kCases[] = {
        {"Init fails with a text", "InitFailText=1015\n", "FrontEnd ShowQueryDialog 1 1001 1015",
         false},
        {"Init fails without a text", "InitFailText=0\n", "FrontEnd ShowQueryDialog 1 1001 1002",
         false},
        {"AddPlayer fails without a text", "AddPlayerFailText=0\n",
         "FrontEnd ShowQueryDialog 1 1001 1003", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cTempDir folder;
        const sRunResult run = RunOnTree(folder, STANDIN_TREE_Full, c.settings);
        ASSERT_TRUE(run.ended) << "SimHost did not end:\n" << Dump(run.log);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(InOrder(run.log, {"Networker Init*", "FrontEnd first frame", c.query}));
        EXPECT_EQ(Find(run.log, "Networker AddPlayer*") != std::string::npos, c.registers);
        EXPECT_TRUE(AllDestroyed(run.log));
    }
}

}  // namespace
