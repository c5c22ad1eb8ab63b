/*
 * Answers SQL text arriving over TCP by turning it into calls on the score database. Start comes
 * before Run; Run accepts on the calling thread and gives each connection a worker thread. The
 * worker reads one framed request in Serve, has Answer parse and execute it, and sends the text
 * back. Workers share the one database under mDatabaseLock, while the worker list itself is
 * changed only by Run and the destructor.
 */
#include "SqlListener/ListenerService.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "Include/sByteReader.h"
#include "ScoreWire/SqlWire.h"

namespace {

std::string WithZero(std::string_view text) {
    std::string answer(text);
    // The zero counts in the string's size, so it travels as part of the answer.
    answer += '\0';
    return answer;
}

// The row as MatchServer reads it: "~" before each value, an empty field for NULL, 0x7F after
// the last.
std::string RowAnswer(const std::vector<std::optional<int64_t>>& row) {
    // Values 5, NULL and 12 give "~5~~12", then 0x7F and the terminating zero.
    std::string text;
    for (const auto& value : row) {
        text += '~';
        if (value) text += std::to_string(*value);
    }
    text += '\x7F';
    return WithZero(text);
}

}  // namespace

cSqlListenerService::cSqlListenerService(std::unique_ptr<cScoreDatabase> database,
                                         sListenerOptions options)
    : mDatabase(std::move(database)), mOptions(std::move(options)) {}

cSqlListenerService::~cSqlListenerService() {
    // Destroying a joinable std::thread ends the process, and workers use the members, so they are
    // joined here before any member goes.
    ReapWorkers(true);
}

bool cSqlListenerService::Start(std::string* error) {
    if (!mListener.Listen(mOptions.bindAddress, mOptions.port)) {
        *error = "cannot listen on " + mOptions.bindAddress + ":" + std::to_string(mOptions.port);
        return false;
    }
    return true;
}

void cSqlListenerService::Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        // Reaping before the count frees the places of finished workers, so a full list can drop
        // below the limit.
        ReapWorkers(false);
        if (int(mWorkers.size()) >= mOptions.maxConnections) {
            // The rest wait in the listen queue until a connection is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        cTcpStream stream = mListener.Accept(100);
        // An accept that brings no connection leads back to the loop head, where `stop` is looked
        // at again.
        if (!stream.IsOpen()) continue;
        // The thread keeps a reference to its entry. std::list leaves entries in place while
        // others are added or erased; a vector could move them.
        sWorker& worker = mWorkers.emplace_back();
        worker.thread = std::thread([this, &worker, s = std::move(stream)]() mutable {
            Serve(std::move(s));
            // Set last, so a worker marked done has nothing left but to return and joining it is
            // brief.
            worker.done.store(true);
        });
    }
    // Closed before the join, so nothing new is taken while the connections under way finish.
    mListener.Close();
    ReapWorkers(true);
}

void cSqlListenerService::ReapWorkers(bool all) {
    for (auto it = mWorkers.begin(); it != mWorkers.end();) {
        // With `all` the join waits for workers still serving; without it only finished ones are
        // touched, so the accept loop isn't held up.
        if (all || it->done.load()) {
            if (it->thread.joinable()) it->thread.join();
            it = mWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

void cSqlListenerService::Serve(cTcpStream stream) {
    // One deadline covers the reads and the reply together: of 5000 ms, a head that takes 3000
    // leaves 2000 for the rest.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(mOptions.requestTimeoutMs);
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    };
    uint8_t head[kSqlHeadBytes];
    // Anything that is not a request of our kind is dropped unanswered.
    if (!stream.ReadExact(head, 1, msLeft()) || head[0] != kSqlRequestKind) return;
    if (!stream.ReadExact(head + 1, 2, msLeft())) return;
    sByteReader r(head, sizeof head);
    r.Skip(1);
    // A 16-bit length limits the body to 65535 bytes, whatever the client announces.
    std::vector<uint8_t> body(r.U16());
    if (!stream.ReadExact(body.data(), body.size(), msLeft())) return;

    std::string answer;
    if (auto request = DecodeSqlRequestBody(body.data(), body.size()))
        answer = Answer(request->service, request->data);
    else
        answer = WithZero(kAnswerBadRequest);
    if (auto reply = EncodeSqlReply(answer)) stream.SendAll(reply->data(), reply->size(), msLeft());
}

std::string cSqlListenerService::Answer(std::string_view service, std::string_view data) {
    if (service != kSqlServiceName) return WithZero(kAnswerUnknownService);
    std::optional<sParsedStatement> statement = ParseStatement(data);
    if (!statement) return WithZero(kAnswerUnsupported);

    // Taken after parsing, which needs no database, and held to the return, so LastError below
    // still belongs to this statement.
    std::lock_guard<std::mutex> hold(mDatabaseLock);
    eDbResult result = eDbResult::kFailed;
    std::vector<std::optional<int64_t>> row;
    switch (statement->kind) {
        case eStatementKind::kSelect:
            result = mDatabase->Select(statement->pilot, statement->columns, &row);
            if (result == eDbResult::kDone) return RowAnswer(row);
            // No row answers nothing: an answer would mark the pilot as having one.
            if (result == eDbResult::kNoRow) return std::string();
            break;
        case eStatementKind::kInsert:
            result = mDatabase->Insert(statement->pilot, statement->columns, statement->values);
            // An existing row is kept: a pilot who played unscored must not wipe its career.
            if (result == eDbResult::kRowExists) return WithZero(kAnswerPilotExists);
            break;
        case eStatementKind::kUpdate:
            result = mDatabase->Update(statement->pilot, statement->columns, statement->values);
            if (result == eDbResult::kNoRow) return WithZero(kAnswerNoSuchPilot);
            break;
    }
    if (result == eDbResult::kDone) return WithZero(kAnswerDone);
    // The detail goes to stderr only; the client gets the fixed text.
    std::fprintf(stderr, "SqlListener: database failure: %s\n", mDatabase->LastError().c_str());
    return WithZero(kAnswerDatabase);
}
