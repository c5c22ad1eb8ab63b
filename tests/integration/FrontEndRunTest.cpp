// SimHost with the real front end on the stand-in chain and the front end's generated data:
// it loads, shows its desktop frame after frame and ends cleanly on a quit signal, even with a
// broken image among its files; a fatal pair goes to the front end's query dialog (not to the
// standard-error box) and the program ends with code 1 once the dialog is left.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kEndMs = 60000;  // only a run that hangs waits it out
// Long enough for loading and many frames at the engine's pace.
constexpr auto kRunFor = std::chrono::milliseconds(2500);
// A loaded machine may take much longer to get there: the signal waits for the run's marker.
constexpr auto kMarkerWait = std::chrono::seconds(40);

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class FrontEndRunTest : public TempDirTest {
  protected:
    FrontEndRunTest() {
        CopyStandInTree(STANDIN_TREE_RealFrontEnd, mTemp.Path());
        std::filesystem::copy(FRONTEND_DATA, mTemp.Path() / "Plugins" / "FrontEnd",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::skip_existing);
    }
    // Runs SimHost for a while, then sends a quit signal; false when it did not end.
    // `markers`: lines of the stand-ins' log the run must have written before the signal.
    bool RunThenTerm(int* exitCode, std::initializer_list<std::string> markers) {
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        std::this_thread::sleep_for(kRunFor);
        const auto until = std::chrono::steady_clock::now() + kMarkerWait;
        auto written = [&] {
            const std::string log = Log();
            for (const std::string& marker : markers)
                if (log.find(marker) == std::string::npos) return false;
            return true;
        };
        while (!written() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (run.Pid() <= 0 || kill(run.Pid(), SIGTERM) != 0) return false;
        if (!run.Wait(kEndMs)) return false;
        *exitCode = run.ExitCode();
        return true;
    }
    std::string Log() const { return Text(ReadLines(mTemp.Path() / kStandInLogFile)); }
    std::string Errors() const { return Text(ReadLines(mTemp.Path() / kSimHostStderrFile)); }
};

TEST_F(FrontEndRunTest, TheRealFrontEndShowsItsDesktopUntilTheProgramIsAskedToEnd) {
    int exitCode = -1;
    // Frames are counted, not waited for: a loaded machine draws fewer in the same time.
    const std::string framesMark = "WindowManager Update " + std::to_string(kStandInFramesMark);
    ASSERT_TRUE(RunThenTerm(&exitCode, {"WorldRegistry", framesMark})) << Log() << Errors();
    EXPECT_EQ(exitCode, 0) << Errors();
    // Loading went past the front end to the end of the chain, and frames went on.
    EXPECT_NE(Log().find("WorldRegistry"), std::string::npos) << Log();
    int32_t frames = 0;
    for (const std::string& line : ReadLines(mTemp.Path() / kStandInLogFile))
        std::sscanf(line.c_str(), "WindowManager counted Update=%d", &frames);
    EXPECT_GT(frames, 20) << Log();
    EXPECT_EQ(Errors().find("front end"), std::string::npos) << Errors();
}

TEST_F(FrontEndRunTest, ABrokenImageFailsItsLoadAndNotTheProgram) {
    const auto folder = mTemp.Path() / "Plugins" / "FrontEnd";
    std::ofstream(folder / "verbox.pcx", std::ios::binary | std::ios::trunc) << "not an image";
    std::ofstream(folder / "QueryDialogPanel.pcx", std::ios::binary | std::ios::trunc)
        << std::string(200, '\xFF');
    std::filesystem::resize_file(folder / "AppStartSplash.pcx", 300);
    int exitCode = -1;
    ASSERT_TRUE(RunThenTerm(&exitCode, {"WorldRegistry"})) << Log() << Errors();
    EXPECT_EQ(exitCode, 0) << Errors();
}

TEST_F(FrontEndRunTest, AFatalPairShowsTheQueryDialogAndEndsWithCodeOne) {
    mTemp.Write(kStandInConfigFile, std::string(kStandInInitFailText) + "=1015\n");
    int exitCode = -1;
    ASSERT_TRUE(RunThenTerm(&exitCode, {"Networker Init"})) << Log() << Errors();
    EXPECT_EQ(exitCode, 1) << Errors();
    // The dialog carried the message, and the error stream says it once, for whoever started
    // the program from a terminal (unseen, the dialog waited for no answer).
    const std::string errors = Errors();
    const size_t said = errors.find("Text 1001: Text 1015");
    EXPECT_NE(said, std::string::npos) << errors;
    EXPECT_EQ(errors.find("Text 1001: Text 1015", said + 1), std::string::npos) << errors;
    EXPECT_NE(Log().find("Networker Init"), std::string::npos) << Log();
}

TEST_F(FrontEndRunTest, AQuitSignalAtAnyPointOfTheStartEndsTheProgramCleanly) {
    for (int delayMs : {0, 30, 80, 150, 300, 600}) {
        SCOPED_TRACE("TERM after " + std::to_string(delayMs) + " ms");
        cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", "");
        ASSERT_GT(run.Pid(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // Before its handlers are set the signal ends the program by default: also clean.
        ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
        ASSERT_TRUE(run.Wait(kEndMs)) << "still running after the signal";
        EXPECT_TRUE(run.ExitCode() == 0 || run.ExitCode() == 128 + SIGTERM) << run.ExitCode();
    }
}

}  // namespace
