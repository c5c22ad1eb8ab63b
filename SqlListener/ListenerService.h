#pragma once
// The SQL listener service: takes one request per TCP connection, runs it against the score
// database when it is one of the three statements MatchServer sends, answers and closes.
// Connections are served on threads of their own, at most a fixed number at once; every read
// has a time-out, so a client that stalls holds only its own connection.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "Platform/Tcp.h"
#include "SqlListener/ScoreDatabase.h"

struct sListenerOptions {
    std::string bindAddress = "127.0.0.1";  // loopback unless the operator says otherwise
    uint16_t port = 6660;                   // 0: any free port (see Port())
    int requestTimeoutMs = 5000;            // for the whole request of one connection
    int maxConnections = 64;
};

// Answer texts (each sent with its terminating zero).
inline constexpr std::string_view kAnswerDone = "OK";
inline constexpr std::string_view kAnswerUnsupported = "ERROR unsupported statement";
inline constexpr std::string_view kAnswerUnknownService = "ERROR unknown service";
inline constexpr std::string_view kAnswerBadRequest = "ERROR bad request";
inline constexpr std::string_view kAnswerPilotExists = "ERROR pilot exists";
inline constexpr std::string_view kAnswerNoSuchPilot = "ERROR no such pilot";
inline constexpr std::string_view kAnswerDatabase = "ERROR database";

class cSqlListenerService {
  public:
    cSqlListenerService(std::unique_ptr<cScoreDatabase> database, sListenerOptions options);
    ~cSqlListenerService();

    // Listens on the configured address; false with the reason in *error.
    bool Start(std::string* error);
    uint16_t Port() const { return mListener.Port(); }
    // Serves connections until `stop` is set, then finishes the connections under way.
    void Run(const std::atomic<bool>& stop);

    // The answer to one request, terminating zero included; empty for a load that finds no row.
    std::string Answer(std::string_view service, std::string_view data);

  private:
    struct sWorker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Serve(cTcpStream stream);
    void ReapWorkers(bool all);

    std::unique_ptr<cScoreDatabase> mDatabase;
    sListenerOptions mOptions;
    std::mutex mDatabaseLock;
    cTcpListener mListener;
    std::list<sWorker> mWorkers;
};
