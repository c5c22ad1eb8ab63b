/*
 * Folds the three results of a server run into one process status: start, listen and shut-down are
 * looked at in that order, and the first that is not kServerOk is translated.
 */
#include "MatchServer/ExitStatus.h"

#include "MatchServer/Core/NetServer.h"

namespace {
int StatusOf(int32_t result) {
    switch (result) {
        case kServerOk:
            return kExitOk;
        case kServerNotStarted:
            return kExitNeverStarted;
        case kServerAlreadyStarted:
            return kExitAlreadyStarted;
        case kServerStartFailed:
            return kExitStartFailed;
        case kServerTransportFailed:
            return kExitTransportFailed;
        case kServerListenFailed:
            return kExitListenFailed;
        // A result without a case of its own ends as 11, so it cannot pass for success.
        default:
            return kExitOtherFailure;
    }
}
}  // namespace

int ServerExitStatus(int32_t startResult, int32_t listenResult, int32_t shutdownResult) {
    // A session that could not open still shuts down cleanly (0): that run failed all the same.
    if (startResult != kServerOk) return StatusOf(startResult);
    if (listenResult != kServerOk) return StatusOf(listenResult);
    return StatusOf(shutdownResult);
}
