// libFuzzer harness over the match server's session side, as strangers on the network meet it:
// the real server on a loopback port, three bare sockets that say what the input says (frames
// whole or torn, enumerations, joins with the right proof or a wrong one, players made and ended,
// game messages, chat, hang-ups), and a score listener that answers what the input gives it. The
// input is a list of steps, each an action byte (low four bits the action, the next two the
// connection) and its arguments. Besides crashes, hangs and sanitizer reports it traps when the
// server does not start or does not shut down in order.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MatchServer/DPNetServer.h"
#include "Plugins/Network/NetCommon/SessionIds.h"
#include "Platform/DirectPlay/Frame.h"
#include "Platform/DirectPlay/Link.h"
#include "ScoreWire/SqlWire.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

constexpr const char* kPassword = "word";
constexpr uint32_t kWaitMs = 200;  // the longest a step waits for an answer

// The input, read from the front; what runs out reads as zeros.
struct sSteps {
    const uint8_t* at;
    const uint8_t* end;
    bool More() const { return at < end; }
    uint8_t Byte() { return at < end ? *at++ : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    std::vector<uint8_t> Bytes(size_t n) {
        n = std::min(n, size_t(end - at));
        std::vector<uint8_t> out(at, at + n);
        at += n;
        return out;
    }
};

// A score listener on loopback that answers every request with the answer last given: one
// request and one reply per connection, as the real listener speaks.
class cScriptedListener {
  public:
    cScriptedListener() {
        mListen = DpListen(0, &mPort);
        if (mListen >= 0) mThread = std::thread([this] { Run(); });
    }
    ~cScriptedListener() {
        mStop.store(true);
        if (mThread.joinable()) mThread.join();
        DpCloseSocket(mListen);
    }
    uint16_t Port() const { return mPort; }
    // An answer of the listener's own form (empty: no row), or (silent) none at all: the
    // connection is closed unanswered.
    void Answer(std::string text, bool silent) {
        std::lock_guard hold(mLock);
        mAnswer = std::move(text);
        mSilent = silent;
    }

  private:
    void Run() {
        while (!mStop.load()) {
            pollfd p{mListen, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Serve(fd);
            close(fd);
        }
    }
    // Reads the request's head and body (bounded), then replies.
    void Serve(int fd) {
        std::vector<uint8_t> request;
        uint8_t chunk[4096];
        size_t want = kSqlHeadBytes;
        for (int waits = 0; request.size() < want && waits < 50 && !mStop.load(); ++waits) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            request.insert(request.end(), chunk, chunk + n);
            if (request.size() >= kSqlHeadBytes)
                want = kSqlHeadBytes + (size_t(request[1]) | size_t(request[2]) << 8);
        }
        std::string answer;
        {
            std::lock_guard hold(mLock);
            if (mSilent) return;
            answer = mAnswer;
        }
        // The listener's "no row" is an empty answer; any other answer carries its zero.
        if (!answer.empty()) answer.push_back('\0');
        if (auto reply = EncodeSqlReply(answer))
            send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
    }

    int mListen = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::mutex mLock;
    std::string mAnswer;  // empty: the listener has no row
    bool mSilent = false;
    std::thread mThread;
};

// One stranger's connection: written as the input says, read only to keep the server's writes
// flowing and to learn what the honest join needs.
struct sStranger {
    int fd = -1;
    cDpFrameReader reader;
    GUID instance{};
    bool knowsInstance = false;

    ~sStranger() { Hangup(); }
    void Hangup() {
        DpCloseSocket(fd);
        fd = -1;
        reader = cDpFrameReader();
    }
    bool Connected(uint16_t port) {
        if (fd < 0) fd = DpConnect("127.0.0.1", port, kWaitMs);
        return fd >= 0;
    }
    void Write(const std::vector<uint8_t>& bytes) {
        if (fd >= 0 && !DpWriteAll(fd, bytes, kWaitMs)) Hangup();
    }
    // The next frame of one of these kinds within kWaitMs (others are passed over), or false.
    bool Await(std::initializer_list<uint8_t> kinds, sDpFrame* frame) {
        const uint32_t start = kernel_tick_count();
        for (uint32_t spent = 0; fd >= 0 && spent < kWaitMs; spent = kernel_tick_count() - start) {
            if (!DpReadFrame(fd, reader, frame, kWaitMs - spent)) return false;
            if (std::find(kinds.begin(), kinds.end(), frame->kind) != kinds.end()) return true;
        }
        return false;
    }
    // Takes whatever has come, so the server is never held by a full socket.
    void Drain() {
        uint8_t chunk[16384];
        while (fd >= 0) {
            ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0) return Hangup();
            if (n < 0) return;
            if (!reader.Bad()) reader.Feed(std::span(chunk, size_t(n)));
            sDpFrame frame;
            while (reader.Next(&frame)) {
            }
        }
    }
};

// The session's instance, as a client learns it: by enumerating the sessions.
bool Enumerate(sStranger& s, uint16_t port) {
    sStranger asking;
    sDpFrame frame;
    std::vector<sDpSessionDesc> sessions;
    if (!asking.Connected(port)) return false;
    asking.Write(DpFrameGuid(kDpFrameEnumRequest, kGameApplicationGuid));
    if (!asking.Await({kDpFrameEnumReply}, &frame) || !DpParseEnumReply(frame.body, &sessions) ||
        sessions.empty())
        return false;
    s.instance = sessions.front().instance;
    s.knowsInstance = true;
    return true;
}

// The join's handshake; the proof right, or the input's 32 bytes.
void Join(sStranger& s, uint16_t port, const std::vector<uint8_t>* wrongProof) {
    if (!s.knowsInstance && !Enumerate(s, port)) return;
    if (!s.Connected(port)) return;
    s.Write(DpFrameGuid(kDpFrameJoinRequest, s.instance));
    sDpFrame frame;
    tDpDigest challenge;
    if (!s.Await({kDpFrameChallenge}, &frame) || !DpParseDigest(frame.body, &challenge)) return;
    if (wrongProof) {
        tDpDigest proof{};
        std::copy_n(wrongProof->begin(), std::min(wrongProof->size(), proof.size()), proof.begin());
        s.Write(DpFrame(kDpFrameJoinProof, proof));
    } else {
        s.Write(DpFrame(kDpFrameJoinProof, DpJoinProof(kPassword, challenge, s.instance)));
        s.Await({kDpFrameJoinReply}, &frame);
    }
}

enum eAction : uint8_t {
    kRawBytes,
    kHonestJoin,
    kWrongProof,
    kMakePlayer,
    kGameMessage,
    kChat,
    kEndPlayer,
    kBye,
    kHangup,
    kPause,
    kListenerAnswer,
    kListenerSilent,
    kEnumerate,
    // the rest: one frame of the kind the next byte gives
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kDpMaxFrameBodyBytes + 4096) return 0;
    static FILE* quiet = std::fopen("/dev/null", "w");
    static int noInput = open("/dev/null", O_RDONLY | O_CLOEXEC);

    cScriptedListener listener;
    const char* argv[] = {"MatchServer", "-pass", kPassword};
    DPNetServer server(int(std::size(argv)), argv);
    // Copies run side by side (-jobs, another suite): none may need the default port.
    server.ListenOnAnyPort();
    server.SetStreams(quiet, quiet);
    server.SetConsoleInput(noInput);
    server.SetGameOptionsFolder("/nonexistent-folder");
    server.SetScoreListener("127.0.0.1", listener.Port());
    sDpTiming timing;
    timing.keepAliveMs = 100;
    timing.lostAfterMs = 1000;
    server.SetSessionTiming(timing);
    fuzz::Require(server.Startup() == kServerOk);
    fuzz::Require(server.StartListening() == kServerOk);
    const uint16_t port = server.ListeningPort();

    std::array<sStranger, 3> strangers;
    sSteps steps{data, data + size};
    while (steps.More()) {
        const uint8_t step = steps.Byte();
        sStranger& s = strangers[(step >> 4 & 3) % strangers.size()];
        switch (step & 15) {
            case kRawBytes: {
                std::vector<uint8_t> bytes = steps.Bytes(steps.Word());
                if (s.Connected(port)) s.Write(bytes);
                break;
            }
            case kHonestJoin:
                Join(s, port, nullptr);
                break;
            case kWrongProof: {
                std::vector<uint8_t> proof = steps.Bytes(kDpChallengeBytes);
                Join(s, port, &proof);
                break;
            }
            case kMakePlayer: {
                const std::vector<uint8_t> name = steps.Bytes(steps.Byte());
                const uint8_t playerData[kDpPlayerDataBytes] = {};
                s.Write(DpFrameCreatePlayer(playerData, std::string(name.begin(), name.end())));
                // In the game once the server's chat gives the player its game id.
                sDpFrame frame;
                if (s.Await({kDpFramePlayerCreated}, &frame)) s.Await({kDpFrameChat}, &frame);
                break;
            }
            case kGameMessage:
                s.Write(DpFrameData(0, kDpIdServerPlayer, steps.Bytes(steps.Word())));
                break;
            case kChat: {
                const std::vector<uint8_t> text = steps.Bytes(steps.Word());
                s.Write(DpFrameChat(0, kDpIdServerPlayer, std::string(text.begin(), text.end())));
                break;
            }
            case kEndPlayer: {
                uint32_t id = steps.Byte();
                s.Write(DpFrameU32(kDpFrameDestroyPlayer, id));
                break;
            }
            case kBye:
                s.Write(DpFrame(kDpFrameBye));
                break;
            case kHangup:
                s.Hangup();
                break;
            case kPause:
                kernel_sleep_ms(std::min<uint32_t>(steps.Byte(), 50));
                break;
            case kListenerAnswer: {
                const std::vector<uint8_t> answer = steps.Bytes(steps.Word());
                listener.Answer(std::string(answer.begin(), answer.end()), false);
                break;
            }
            case kListenerSilent:
                listener.Answer({}, true);
                break;
            case kEnumerate:
                Enumerate(s, port);
                break;
            default: {
                const uint8_t kind = steps.Byte();
                s.Write(DpFrame(kind, steps.Bytes(steps.Word())));
                break;
            }
        }
        for (sStranger& each : strangers) each.Drain();
    }
    // Gone before the end, so the server's last flush does not wait on sockets nobody reads.
    for (sStranger& each : strangers) each.Hangup();
    fuzz::Require(server.Shutdown() == kServerOk);
    return 0;
}
