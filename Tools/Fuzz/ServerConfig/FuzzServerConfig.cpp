// libFuzzer entry over the match server's configuration file: the input is the file, named
// with "-config" as an operator would (by a name relative to the working folder: the option keeps
// 31 characters). Besides crashes it traps when a score listener address the server would hand
// to its score client is one the client cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "MatchServer/Core/NetServer.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

constexpr const char* kName = "fuzz-server.cfg";

// A server with no transport: only its options and its configuration are read.
class cConfigServer : public NetServer {
  public:
    cConfigServer() : NetServer(0, nullptr) {}
    bool SendToPlayer(uint32_t, const uint8_t*, uint32_t) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* quiet = std::fopen("/dev/null", "w");
    {
        std::ofstream out(kName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    cConfigServer server;
    server.SetStreams(quiet, quiet);
    const char* argv[] = {"MatchServer", "-config", kName};
    server.ParseParameters(3, argv);
    fuzz::Require(server.CheckConfigFile());
    const std::string& host = server.ScoreListenerHost();
    fuzz::Require(host.size() < kSqlListenerHostChars);
    fuzz::Require(host.find('\0') == std::string::npos);
    return 0;
}
