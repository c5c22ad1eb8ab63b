// Relay latency and throughput of the match server on loopback: N clients (32 by default) each
// move one object U times a second (20 by default); the server relays every update to the
// other N - 1. Beside it, in the same run, two floors the sockets themselves set, with the same
// number of connections, message size and rate: a plain TCP echo (each message back to its
// sender) and a plain TCP fan-out (each message to the N - 1 others, as the relay does).
//   RelayBench [clients] [updates per second] [seconds]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MatchServer/DPNetServer.h"
#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/MatchServer/SessionClient.h"

namespace {
using tClock = std::chrono::steady_clock;

uint32_t NowUs() {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::microseconds>(tClock::now().time_since_epoch())
            .count());
}

struct sSamples {
    std::mutex lock;
    std::vector<uint32_t> latencyUs;
    std::atomic<uint64_t> delivered{0};
    std::atomic<uint64_t> sent{0};
    void Add(uint32_t us) {
        delivered.fetch_add(1);
        std::lock_guard hold(lock);
        latencyUs.push_back(us);
    }
};

void Report(const char* what, sSamples& s, double seconds) {
    std::vector<uint32_t>& v = s.latencyUs;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v.empty() ? 0u : v[std::min(v.size() - 1, size_t(q * v.size()))];
    };
    std::printf(
        "%-28s sent %8.0f/s  delivered %9.0f/s  latency us: p50 %6u  p90 %6u  p99 %6u  max %7u\n",
        what, double(s.sent.load()) / seconds, double(s.delivered.load()) / seconds, at(0.50),
        at(0.90), at(0.99), v.empty() ? 0u : v.back());
}

// ---- the match server ------------------------------------------------------------------------

bool RunRelay(int clients, int rate, int seconds, size_t* messageBytes) {
    FILE* quiet = std::tmpfile();
    uint16_t port = FreeLoopbackPort();
    std::string portText = std::to_string(port);
    const char* argv[] = {"MatchServer", "-port", portText.c_str(), "-pass", "bench"};
    DPNetServer server(5, argv);
    server.SetStreams(quiet, quiet);
    int devNull = open("/dev/null", O_RDONLY);
    server.SetConsoleInput(devNull);
    if (server.Startup() != kServerOk || server.StartListening() != kServerOk) return false;
    std::fflush(quiet);
    std::rewind(quiet);
    char line[256];
    std::string instanceText;
    while (std::fgets(line, sizeof line, quiet))
        if (std::strncmp(line, "VTADDR ", 7) == 0) instanceText.assign(line + 7, 32);
    auto instance = GuidFromHex32(instanceText);
    if (!instance) return false;

    std::vector<std::unique_ptr<cSessionClient>> players;
    std::vector<uint32_t> netIds;
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_unique<cSessionClient>();
        if (c->Join(port, *instance, "bench") != kDpOk) return false;
        if (!c->CreatePlayer("Bench" + std::to_string(i)) || !c->WaitForGameId()) return false;
        std::vector<uint8_t> reply;
        c->Send(sMsgReqNetIDBlock{});
        sMsgNetIDBlock block;
        if (!c->WaitFor(kNetIDBlock, &reply) || !ParseNetMessage(reply, &block)) return false;
        c->Send(sMsgReqGo{});
        if (!c->WaitFor(kGo, &reply)) return false;
        c->Send(sMsgPlayerReadyObjects{1});
        if (!c->WaitFor(kLastObjectSent, &reply)) return false;
        netIds.push_back(block.firstId);
        players.push_back(std::move(c));
    }
    for (int i = 0; i < clients; ++i) {
        cNetObject object;
        object.Header().netId = netIds[size_t(i)];
        object.Header().ownerId = players[size_t(i)]->GameId();
        object.SetTypeName("BENCH");
        players[size_t(i)]->Send(BuildNetMessage(ObjectCreateFrom(0, object)));
    }
    kernel_sleep_ms(300);
    {
        cNetObject object;
        object.SetPosition(1, 0, 0);
        sByteWriter measure = sByteWriter::Measuring();
        BuildObjectUpdate(measure, kClientStamp, 0, netIds[0], object, 0xFFFFFFFF);
        *messageBytes = measure.Size();
    }

    sSamples samples;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        cSessionClient* c = players[size_t(i)].get();
        uint32_t netId = netIds[size_t(i)];
        // Receiver: every relayed update carries its send time in its time stamp.
        threads.emplace_back([c, &samples, &stop] {
            std::vector<uint8_t> bytes;
            uint32_t from;
            while (!stop.load()) {
                if (!c->Next(&from, &bytes, 50) || from == kDpIdSystem) continue;
                sMsgObjectUpdate update;
                if (NetMessageType(bytes) == kObjectUpdate && ParseNetMessage(bytes, &update))
                    samples.Add(NowUs() - update.timeStamp);
            }
        });
        // Sender: one update every 1000 / rate ms, on a fixed schedule.
        threads.emplace_back([c, netId, rate, &samples, &stop, i] {
            cNetObject object;
            object.Header().netId = netId;
            object.Header().ownerId = c->GameId();
            auto next = tClock::now() + std::chrono::microseconds(i * 1000000 / rate / 32);
            int32_t step = 0;
            while (!stop.load()) {
                std::this_thread::sleep_until(next);
                next += std::chrono::microseconds(1000000 / rate);
                object.SetPosition(++step, 0, 0);
                sByteWriter measure = sByteWriter::Measuring();
                BuildObjectUpdate(measure, kClientStamp, 0, netId, object, 0xFFFFFFFF);
                std::vector<uint8_t> bytes(measure.Size());
                sByteWriter w(bytes.data(), bytes.size());
                BuildObjectUpdate(w, kClientStamp, NowUs(), netId, object, 0xFFFFFFFF);
                if (DpSucceeded(c->Send(bytes))) samples.sent.fetch_add(1);
            }
        });
    }
    kernel_sleep_ms(uint32_t(seconds) * 1000);
    stop.store(true);
    for (std::thread& t : threads) t.join();
    char title[64];
    std::snprintf(title, sizeof title, "relay %d clients x %d/s", clients, rate);
    Report(title, samples, seconds);
    players.clear();
    server.Shutdown();
    close(devNull);
    std::fclose(quiet);
    return true;
}

// ---- plain TCP echo and fan-out ---------------------------------------------------------------

// One thread polls every connection; each whole message read goes back to its sender (echo) or
// to every other connection (fan-out).
bool RunPlain(bool fanOut, int clients, int rate, int seconds, size_t messageBytes) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, clients) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    const size_t bytes = std::max<size_t>(messageBytes, 8);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        std::vector<std::vector<uint8_t>> pending(1);  // per connection: a partial message
        std::vector<uint8_t> chunk(65536);
        while (!stop.load()) {
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = accept(listener, nullptr, nullptr);
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                fds.push_back({fd, POLLIN, 0});
                pending.emplace_back();
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                ssize_t n = read(fds[i].fd, chunk.data(), chunk.size());
                if (n <= 0) continue;
                std::vector<uint8_t>& in = pending[i];
                in.insert(in.end(), chunk.begin(), chunk.begin() + n);
                size_t whole = in.size() / bytes * bytes;
                if (whole == 0) continue;
                for (size_t j = 1; j < fds.size(); ++j)
                    if (fanOut ? j != i : j == i) (void)!write(fds[j].fd, in.data(), whole);
                in.erase(in.begin(), in.begin() + std::ptrdiff_t(whole));
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) close(fds[i].fd);
    });
    std::vector<int> sockets;
    for (int i = 0; i < clients; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockets.push_back(fd);
    }
    kernel_sleep_ms(100);  // every connection accepted before the clock starts
    sSamples samples;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        int fd = sockets[size_t(i)];
        threads.emplace_back([fd, bytes, &samples, &stop] {
            std::vector<uint8_t> in(bytes);
            size_t have = 0;
            while (!stop.load()) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                ssize_t n = read(fd, in.data() + have, bytes - have);
                if (n <= 0) return;
                have += size_t(n);
                if (have < bytes) continue;
                uint32_t sentUs;
                std::memcpy(&sentUs, in.data(), 4);
                samples.Add(NowUs() - sentUs);
                have = 0;
            }
        });
        threads.emplace_back([fd, bytes, rate, i, &samples, &stop] {
            std::vector<uint8_t> out(bytes, 0x5A);
            auto next = tClock::now() + std::chrono::microseconds(i * 1000000 / rate / 32);
            while (!stop.load()) {
                std::this_thread::sleep_until(next);
                next += std::chrono::microseconds(1000000 / rate);
                uint32_t now = NowUs();
                std::memcpy(out.data(), &now, 4);
                if (write(fd, out.data(), out.size()) == ssize_t(out.size()))
                    samples.sent.fetch_add(1);
            }
        });
    }
    kernel_sleep_ms(uint32_t(seconds) * 1000);
    stop.store(true);
    for (std::thread& t : threads) t.join();
    server.join();
    for (int fd : sockets) close(fd);
    close(listener);
    char title[64];
    std::snprintf(title, sizeof title, "tcp %s %d clients x %d/s", fanOut ? "fan-out" : "echo",
                  clients, rate);
    Report(title, samples, seconds);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    int clients = argc > 1 ? std::atoi(argv[1]) : 32;
    int rate = argc > 2 ? std::atoi(argv[2]) : 20;
    int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (clients < 2 || clients > 256 || rate < 1 || rate > 1000 || seconds < 1) {
        std::fprintf(stderr, "usage: %s [clients 2-256] [updates per second] [seconds]\n", argv[0]);
        return 2;
    }
    size_t messageBytes = 0;
    std::printf("loopback, %d clients, %d updates per second each, %d s\n", clients, rate, seconds);
    if (!RunRelay(clients, rate, seconds, &messageBytes)) {
        std::fprintf(stderr, "the relay run could not be set up\n");
        return 1;
    }
    std::printf("update message: %zu bytes; each relayed to %d players\n", messageBytes,
                clients - 1);
    for (bool fanOut : {false, true}) {
        if (!RunPlain(fanOut, clients, rate, seconds, messageBytes)) {
            std::fprintf(stderr, "the plain TCP run could not be set up\n");
            return 1;
        }
    }
    return 0;
}
