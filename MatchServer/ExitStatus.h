#pragma once
// The program's exit status. The server's results (-7999 and the like) do not survive as a
// process status, which keeps only 8 bits, so each kind of failure has a small status of its
// own; the first failure of a run decides.
#include <cstdint>

// The program's exit status for the results of the start, of the opening and of the
// shut-down: the first failure decides, each kind with a status of its own.
enum eServerExitStatus : int {
    kExitOk = 0,
    kExitNoServer = 1,         // the server object could not be made
    kExitNeverStarted = 2,     // shut down without having started
    kExitAlreadyStarted = 3,   // started twice
    kExitStartFailed = 4,      // address, guards or threads
    kExitTransportFailed = 5,  // the session layer could not start
    kExitConfigMissing = 6,    // "-config" named a file that cannot be opened or is no file
    kExitPasswordFile = 7,     // "-passfile" named a file that cannot serve
    kExitListenFailed = 10,    // the session could not be opened (a port in use)
    kExitOtherFailure = 11,    // any other failure result
};
int ServerExitStatus(int32_t startResult, int32_t listenResult, int32_t shutdownResult);
