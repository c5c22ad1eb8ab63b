// The program's pure rules: which processes count as other copies, and the exit statuses.
#include <gtest/gtest.h>

#include <set>

#include "MatchServer/Core/NetServer.h"
#include "MatchServer/ExitStatus.h"
#include "MatchServer/KillOtherCopies.h"

TEST(KillOtherCopies, OnlyTheSameFileOfTheSameUser) {
    const std::filesystem::path own = "/srv/game/MatchServer";
    const std::vector<sKernelProcess> running = {
        {100, "MatchServer", own, 1000},                       // ourselves
        {101, "MatchServer", own, 1000},                       // another copy
        {102, "MatchServer", own, 0},                          // another user's
        {103, "MatchServer", "/srv/other/MatchServer", 1000},  // another file
        {104, "MatchServer", "/srv/game/MatchServerX", 1000},  // a longer name
        {105, "MatchServer", "/srv/game/matchserver", 1000},   // compared case-sensitively
        {106, "MatchServer", "", 1000},                        // hidden from us
        {107, "MatchServer", "MatchServer", 1000},             // not a full path
        {108, "MatchServer", own, -1},                         // owner unknown
        {109, "MatchServer", own, 1000},                       // a third copy
    };
    EXPECT_EQ(OtherCopies(running, 100, own, 1000), (std::vector<int>{101, 109}));
    EXPECT_TRUE(OtherCopies(running, 100, "MatchServer", 1000).empty())
        << "without a full path of our own nothing matches";
    EXPECT_TRUE(OtherCopies(running, 100, "", 1000).empty());
}

TEST(ServerExitStatus, EachFailureHasItsOwnSmallStatus) {
    const struct {
        int32_t start, listen, shutdown;
        int status;
    } kCases[] = {
        {kServerOk, kServerOk, kServerOk, kExitOk},
        {kServerStartFailed, kServerOk, kServerNotStarted, kExitStartFailed},
        {kServerTransportFailed, kServerOk, kServerNotStarted, kExitTransportFailed},
        {kServerAlreadyStarted, kServerOk, kServerOk, kExitAlreadyStarted},
        // The shut-down after a session that could not open went well; the run did not.
        {kServerOk, kServerListenFailed, kServerOk, kExitListenFailed},
        {kServerOk, kServerOk, kServerNotStarted, kExitNeverStarted},
        {kServerOk, -12345, kServerOk, kExitOtherFailure},
    };
    std::set<int> seen;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        int status = ServerExitStatus(c.start, c.listen, c.shutdown);
        EXPECT_EQ(status, c.status);
        EXPECT_GE(status, 0);
        EXPECT_LT(status, 126) << "beyond the shell's own statuses";
        seen.insert(status);
    }
    EXPECT_EQ(seen.size(), std::size(kCases)) << "no two kinds share a status";
}
