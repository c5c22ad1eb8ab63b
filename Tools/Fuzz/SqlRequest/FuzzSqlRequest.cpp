// libFuzzer entry over what a client sends the SQL listener service on one connection. The
// service runs on a loopback port with a score database of its own, which holds the rows of the
// pilots in kPilots from the start, so a load can find its row and an update can change one.
// An input whose first byte is the request kind (1) is sent whole as it stands; one whose first
// byte is 2 is a statement (the rest), sent as a well-formed request for the SQL service, so
// its changes reach the statement reader and the database rather than the framing alone. Then
// the client stops sending, as one that has said all it will. Besides crashes it traps when the
// service does not end the connection soon after, and when what it sends back is not one whole
// reply.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Include/sByteReader.h"
#include "Platform/Tcp.h"
#include "ScoreWire/ScoreStatements.h"
#include "ScoreWire/SqlWire.h"
#include "SqlListener/ListenerService.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

// Far longer than a request takes, far shorter than the service's own time-out: a connection
// still open after it waits for bytes the client said it would never send.
constexpr int kEndWithinMs = 2000;
constexpr uint8_t kStatementInput = 2;
// Pilots with a row from the start; the seeds load and save them by these names.
constexpr const char* kPilots[] = {"Rook", "O'Hara"};

struct sService {
    fuzz::cScratch scratch;
    std::unique_ptr<cSqlListenerService> service;
    std::atomic<bool> stop{false};
    std::thread runner;
    sService() {
        auto database = MakeSqliteDatabase((scratch.Path() / "pilots.sqlite").string());
        std::string error;
        fuzz::Require(database->Open(&error));
        sListenerOptions options;
        options.port = 0;
        options.requestTimeoutMs = 20000;
        service = std::make_unique<cSqlListenerService>(std::move(database), options);
        fuzz::Require(service->Start(&error));
        std::array<int32_t, kCareerValues> career{};
        for (size_t i = 0; i < career.size(); ++i) career[i] = int32_t(i + 1);
        for (const char* pilot : kPilots) {
            std::string insert;
            fuzz::Require(BuildInsertStatement(pilot, career, &insert));
            service->Answer(kSqlServiceName, std::string_view(insert.c_str(), insert.size() + 1));
        }
        runner = std::thread([this] { service->Run(stop); });
    }
    ~sService() {
        stop.store(true);
        runner.join();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sService listener;
    std::vector<uint8_t> request;
    if (size > 0 && data[0] == kStatementInput) {
        std::vector<uint8_t> statement(data + 1, data + size);
        statement.push_back(0);
        auto made = EncodeSqlRequest(kSqlServiceName, statement.data(), statement.size());
        if (!made) return 0;
        request = std::move(*made);
    } else {
        request.assign(data, data + size);
    }
    cTcpStream client;
    fuzz::Require(client.Connect("127.0.0.1", listener.service->Port(), kEndWithinMs));
    // The service may close before it has read everything (it drops what is not a request).
    client.SendAll(request.data(), request.size(), kEndWithinMs);
    client.ShutdownSend();

    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> reply;
    uint8_t byte = 0;
    while (client.ReadExact(&byte, 1, kEndWithinMs)) reply.push_back(byte);
    fuzz::Require(std::chrono::steady_clock::now() - start <
                  std::chrono::milliseconds(kEndWithinMs));
    if (reply.empty()) return 0;
    fuzz::Require(reply.size() >= kSqlHeadBytes && reply[0] == kSqlReplyKind);
    sByteReader head(reply.data(), kSqlHeadBytes);
    head.Skip(1);
    const size_t length = head.U16();
    fuzz::Require(reply.size() == kSqlHeadBytes + length);
    fuzz::Require(DecodeSqlReplyBody(reply.data() + kSqlHeadBytes, length).has_value());
    return 0;
}
