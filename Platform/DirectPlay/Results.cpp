/*
 * Turns a result code into its symbolic name or into a sentence for people. Both lookups go
 * through one scan of a constant table, so a code added there gets its name and its text together,
 * and a code without a row gets a fixed fallback string.
 */
#include <iterator>

#include "Platform/DirectPlay.h"

namespace {
struct sResultRow {
    int32_t code;
    const char* name;
    const char* text;
};
// Keep one row for a code: the scan stops at the first match, so a second row with the same code
// would never be seen. The order of the rows has no other meaning.
constexpr sResultRow kRows[] = {
    {kDpOk, "DP_OK", "The request completed successfully."},
    {kDpPending, "DPERR_PENDING", "The message was queued for sending."},
    {kDpErrGeneric, "DPERR_GENERIC", "An undefined error condition occurred."},
    {kDpErrBufferTooSmall, "DPERR_BUFFERTOOSMALL",
     "The supplied buffer is not large enough to contain the requested data."},
    {kDpErrNoMessages, "DPERR_NOMESSAGES", "There are no messages in the receive queue."},
    {kDpErrInvalidPassword, "DPERR_INVALIDPASSWORD",
     "The password for the session is not correct."},
    {kDpErrNoSessions, "DPERR_NOSESSIONS", "There are no existing sessions for this game."},
    {kDpErrSessionFull, "DPERR_SESSIONFULL", "The session already holds its most players."},
    {kDpErrConnectionLost, "DPERR_CONNECTIONLOST", "The connection to the session was lost."},
    {kDpErrInvalidPlayer, "DPERR_INVALIDPLAYER", "The player id is not valid."},
    {kDpErrInvalidParams, "DPERR_INVALIDPARAMS", "One or more of the parameters are not valid."},
    {kDpErrNotConnected, "DPERR_NOCONNECTION", "No session is open."},
    {kDpErrUninitialized, "DPERR_UNINITIALIZED", "The connection has not been initialised."},
    {kDpErrAlreadyInitialized, "DPERR_ALREADYINITIALIZED",
     "The object has already been initialised."},
    {kDpErrCantCreateSocket, "DPERR_CANNOTCREATESERVER", "No socket could be made or bound."},
    {kDpErrTimeout, "DPERR_TIMEOUT", "The operation could not be completed in time."},
    {kDpErrJoinDisabled, "DPERR_JOINDISABLED", "The session does not accept new players."},
    {kDpErrUnavailable, "DPERR_UNAVAILABLE", "The server could not be reached."},
    {kDpErrBusy, "DPERR_BUSY", "Too many joins wait at the server; try again shortly."},
};

const sResultRow* Find(int32_t code) {
    for (const sResultRow& row : kRows)
        if (row.code == code) return &row;
    return nullptr;
}
}  // namespace

// The answer points to a string literal: it stays valid for the program's life and is not to be
// freed. A code without a row gives "Unknown" and not null, so callers can print it unchecked.
const char* DpResultName(int32_t result) {
    const sResultRow* row = Find(result);
    return row ? row->name : "Unknown";
}

const char* DpResultText(int32_t result) {
    const sResultRow* row = Find(result);
    return row ? row->text : "No Error Text Available";
}
