#pragma once
// A stand-in for the SQL listener in tests: takes one connection at a time on loopback, reads
// the whole request, records its statement and answers as the next step of its script says
// (well, in pieces, wrongly, late or not at all).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Tcp.h"

struct sScriptedReply {
    std::vector<uint8_t> bytes;      // sent as they are
    size_t chunk = 0;                // 0: in one piece; else pieces of this size
    int pauseMs = 0;                 // before each piece
    bool closeAfterRequest = false;  // say nothing and close
};

// A well-formed reply carrying `answer` as given (add the zero yourself).
sScriptedReply ReplyWith(const std::string& answer);

class cScriptedSqlListener {
  public:
    cScriptedSqlListener();
    ~cScriptedSqlListener();
    uint16_t Port() const { return mListener.Port(); }
    // Steps are used in order; with none left the connection is closed unanswered.
    void Script(sScriptedReply reply);
    // The statements received so far (the data of each request, terminator included).
    std::vector<std::string> Statements();
    std::vector<std::string> Services();

  private:
    void Run();

    cTcpListener mListener;
    std::mutex mLock;
    std::deque<sScriptedReply> mScript;
    std::vector<std::string> mStatements;
    std::vector<std::string> mServices;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
