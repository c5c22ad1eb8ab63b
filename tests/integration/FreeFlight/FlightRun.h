#pragma once
// The whole program on a copy of the run tree with a scripted front end in place of the real
// one: SimHost runs until the front end asks it to quit, and the test reads the front end's log.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/SimHostRun.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/TempDir.h"

class FlightRunTest : public TempDirTest {
  protected:
    // Runs SimHost with the front end; its log, with SimHost's errors after it.
    // endMs: only a run that hangs waits it out. arguments: SimHost's command line.
    std::vector<std::string> Run(const std::filesystem::path& frontEnd, const char* name,
                                 std::string* text, uint32_t endMs,
                                 const std::string& arguments = "") {
        namespace fs = std::filesystem;
        LayOutGameWithFrontEnd(VANTOREL_GAME_DIR, mTemp.Path(), frontEnd, name);
        bool ended = false;
        int exitCode = -1;
        {
            cSimHostRun run(mTemp.Path(), "SDL_VIDEODRIVER=offscreen", arguments);
            ended = run.Wait(endMs);
            exitCode = run.ExitCode();
        }
        const std::vector<std::string> log = ReadLines(mTemp.Path() / kStandInLogFile);
        for (const std::string& line : log) *text += line + "\n";
        for (const std::string& line : ReadLines(mTemp.Path() / kSimHostStderrFile))
            *text += line + "\n";
        EXPECT_TRUE(ended) << "SimHost did not end\n" << *text;
        EXPECT_EQ(exitCode, 0) << *text;
        if (const char* keep = std::getenv("VANTOREL_KEEP_SHOTS")) {
            for (const auto& entry : fs::directory_iterator(mTemp.Path())) {
                if (entry.path().extension() == ".PCX")
                    fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(),
                                  fs::copy_options::overwrite_existing);
            }
        }
        return log;
    }
    static int Count(const std::vector<std::string>& log, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};
