// Relay latency and throughput of the match server on loopback: N clients (32 by default) each
// move one object U times a second (20 by default); the server relays every update to the
// other N - 1. Beside it, in the same run, two floors the sockets themselves set, with the same
// clients, message size and rate: a plain TCP echo (each message back to its sender) and a
// plain TCP fan-out (each message to the N - 1 others, as the relay does).
// The clients run as an outside load generator runs them: in P processes of their own (4 by
// default), each serving its share of sockets on one thread, speaking the session layer's
// frames themselves; latency comes from the send time in each message. Every server runs in a
// process of its own, so its share of a core and its threads' context switches (per update
// sent) are its own.
//   RelayBench [clients] [updates per second] [seconds] [processes]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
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
#include "tests/MatchServer/RawPlayer.h"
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

// A process's processor time so far, in seconds (user and system).
double ProcessCpuSeconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char text[1024] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // The fields after the name, which is in parentheses and may hold blanks.
    const char* after = std::strrchr(text, ')');
    unsigned long user = 0, system = 0;
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                              &user, &system) != 2)
        return 0;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Context switches of every thread of a process so far (each a thread that stopped to wait or
// was put aside): the hand-offs between threads show in them.
uint64_t ProcessSwitches(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    uint64_t total = 0;
    DIR* tasks = opendir(path);
    if (!tasks) return 0;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        char status[512];
        std::snprintf(status, sizeof status, "%s/%s/status", path, task->d_name);
        FILE* f = std::fopen(status, "r");
        if (!f) continue;
        char line[256];
        unsigned long long n = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &n) == 1 ||
                std::sscanf(line, "nonvoluntary_ctxt_switches: %llu", &n) == 1)
                total += n;
        std::fclose(f);
    }
    closedir(tasks);
    return total;
}

void Report(const char* what, sSamples& s, double seconds, double serverCpuSeconds,
            uint64_t serverSwitches) {
    std::vector<uint32_t>& v = s.latencyUs;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v.empty() ? 0u : v[std::min(v.size() - 1, size_t(q * v.size()))];
    };
    std::printf(
        "%-28s sent %7.0f/s  delivered %8.0f/s  latency us: p50 %6u  p90 %6u  p99 %6u  max %7u"
        "  server cpu %5.1f%%  switches per update %5.2f\n",
        what, double(s.sent.load()) / seconds, double(s.delivered.load()) / seconds, at(0.50),
        at(0.90), at(0.99), v.empty() ? 0u : v.back(), 100.0 * serverCpuSeconds / seconds,
        s.sent.load() ? double(serverSwitches) / double(s.sent.load()) : 0.0);
}

// ---- the match server ------------------------------------------------------------------------

// The server process: starts the match server, tells the port and the session's instance on
// toParent, and serves until fromParent closes.
[[noreturn]] void ServeRelay(int toParent, int fromParent) {
    FILE* quiet = std::tmpfile();
    // Port 0: one the system picks, read back once the session is open.
    const char* argv[] = {"MatchServer", "-port", "0", "-pass", "bench"};
    int devNull = open("/dev/null", O_RDONLY);
    std::string told = "-\n";
    {
        DPNetServer server(5, argv);
        server.SetStreams(quiet, quiet);
        server.SetConsoleInput(devNull);
        if (server.Startup() == kServerOk && server.StartListening() == kServerOk) {
            std::fflush(quiet);
            std::rewind(quiet);
            char line[256];
            while (std::fgets(line, sizeof line, quiet))
                if (std::strncmp(line, "VTADDR ", 7) == 0)
                    told = std::to_string(server.ListeningPort()) + " " +
                           std::string(line + 7, 32) + "\n";
        }
        (void)!write(toParent, told.data(), told.size());
        char byte;
        while (read(fromParent, &byte, 1) > 0) {
        }
        server.Shutdown();
    }
    _exit(0);
}

// ---- the clients: processes of their own ---------------------------------------------------

// What the clients of one run do: the server they talk to, and how.
struct sRun {
    bool relay = true;  // the match server (game frames), else a plain server (bare messages)
    uint16_t port = 0;
    GUID instance{};  // the match server's session
    int clients = 32;
    int processes = 4;
    int rate = 20;
    int seconds = 5;
    size_t messageBytes = 0;
};

bool ReadAll(int fd, void* out, size_t n) {
    auto* at = static_cast<uint8_t*>(out);
    while (n > 0) {
        ssize_t got = read(fd, at, n);
        if (got <= 0) return false;
        at += got;
        n -= size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const void* bytes, size_t n) {
    auto* at = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        ssize_t put = write(fd, at, n);
        if (put <= 0) return false;
        at += put;
        n -= size_t(put);
    }
    return true;
}

// One update of the object, its send time in its time stamp.
std::vector<uint8_t> UpdateMessage(uint32_t netId, int32_t step) {
    cNetObject object;
    object.SetPosition(step, 0, 0);
    uint8_t bytes[256];
    sByteWriter w(bytes, sizeof bytes);
    BuildObjectUpdate(w, kClientStamp, NowUs(), netId, object, 0xFFFFFFFF);
    return std::vector<uint8_t>(bytes, bytes + w.Size());
}

// A client process: its share of the clients, each a socket of its own, all served by this
// process's one thread as an outside load generator serves them. It says "ready" (one byte)
// once every client is in the game, starts at the parent's byte, and after the run writes what
// it measured: messages sent, then the count of latencies and the latencies (us).
[[noreturn]] void ClientProcess(const sRun& run, int first, int count, int toParent,
                                int fromParent) {
    auto fail = [&] {
        const uint8_t no = 0;
        (void)!write(toParent, &no, 1);
        _exit(1);
    };
    std::vector<std::unique_ptr<cRawPlayer>> players;
    std::vector<int> fds;
    std::vector<uint32_t> netIds;
    for (int i = 0; i < count; ++i) {
        if (run.relay) {
            auto p = std::make_unique<cRawPlayer>();
            if (!p->Enter(run.port, run.instance, "bench", "Bench" + std::to_string(first + i)))
                fail();
            sMsgNetIDBlock block;
            bool got = false, dumped = false;
            auto seen = [&](std::span<const uint8_t> m) {
                got = got || ParseNetMessage(m, &block);
                dumped = dumped || NetMessageType(m) == kLastObjectSent;
            };
            p->Send(BuildNetMessage(sMsgReqNetIDBlock{}));
            p->Send(BuildNetMessage(sMsgPlayerReadyObjects{1}));
            if (!p->Read(10000, size_t(1) << 30, seen, [&] { return got && dumped; })) fail();
            if (!got || !dumped) fail();
            cNetObject object;
            object.Header().netId = block.firstId;
            object.SetTypeName("BENCH");
            p->Send(BuildNetMessage(ObjectCreateFrom(0, object)));
            netIds.push_back(block.firstId);
            fds.push_back(p->Fd());
            players.push_back(std::move(p));
        } else {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(run.port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail();
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fds.push_back(fd);
        }
    }
    const uint8_t yes = 1;
    if (!WriteAll(toParent, &yes, 1)) fail();
    uint8_t go;
    if (!ReadAll(fromParent, &go, 1)) fail();

    std::vector<uint32_t> latencies;
    uint32_t sent = 0;
    const size_t bytes = std::max<size_t>(run.messageBytes, 8);
    std::vector<std::vector<uint8_t>> partial(static_cast<size_t>(count));
    auto seenUpdate = [&](std::span<const uint8_t> m) {
        sMsgObjectUpdate update;
        if (NetMessageType(m) == kObjectUpdate && ParseNetMessage(m, &update))
            latencies.push_back(NowUs() - update.timeStamp);
    };
    const auto period = std::chrono::microseconds(1000000 / run.rate);
    const auto begin = tClock::now();
    const auto end = begin + std::chrono::seconds(run.seconds);
    std::vector<tClock::time_point> due(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) due[size_t(i)] = begin + period * (first + i) / run.clients;
    std::vector<pollfd> polls(static_cast<size_t>(count));
    std::vector<uint8_t> chunk(65536);
    int32_t step = 0;
    for (auto now = tClock::now(); now < end; now = tClock::now()) {
        for (int i = 0; i < count; ++i) {
            if (due[size_t(i)] > now) continue;
            due[size_t(i)] += period;
            if (run.relay) {
                if (players[size_t(i)]->Send(UpdateMessage(netIds[size_t(i)], ++step))) ++sent;
            } else {
                std::vector<uint8_t> out(bytes, 0x5A);
                const uint32_t stamp = NowUs();
                std::memcpy(out.data(), &stamp, 4);
                if (send(fds[size_t(i)], out.data(), out.size(), MSG_NOSIGNAL) ==
                    ssize_t(out.size()))
                    ++sent;
            }
        }
        const auto next = *std::min_element(due.begin(), due.end());
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now);
        timespec timeout{0, std::max<long>(0, long(wait.count()))};
        if (timeout.tv_nsec >= 1000000000L)
            timeout = {timeout.tv_nsec / 1000000000L, timeout.tv_nsec % 1000000000L};
        for (int i = 0; i < count; ++i) polls[size_t(i)] = {fds[size_t(i)], POLLIN, 0};
        if (ppoll(polls.data(), polls.size(), &timeout, nullptr) <= 0) continue;
        for (int i = 0; i < count; ++i) {
            if (!(polls[size_t(i)].revents & POLLIN)) continue;
            if (run.relay) {
                players[size_t(i)]->Pump(seenUpdate);
                continue;
            }
            ssize_t n = recv(fds[size_t(i)], chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (n <= 0) continue;
            std::vector<uint8_t>& in = partial[size_t(i)];
            in.insert(in.end(), chunk.begin(), chunk.begin() + n);
            size_t at = 0;
            for (; in.size() - at >= bytes; at += bytes) {
                uint32_t stamp;
                std::memcpy(&stamp, in.data() + at, 4);
                latencies.push_back(NowUs() - stamp);
            }
            in.erase(in.begin(), in.begin() + std::ptrdiff_t(at));
        }
    }
    const uint32_t n = uint32_t(latencies.size());
    bool told = WriteAll(toParent, &sent, 4) && WriteAll(toParent, &n, 4) &&
                WriteAll(toParent, latencies.data(), latencies.size() * 4);
    players.clear();
    if (!run.relay)
        for (int fd : fds) close(fd);
    _exit(told ? 0 : 1);
}

// Runs the clients against a server already listening (serverPid: its process) and reports.
bool RunClients(const char* title, const sRun& run, pid_t serverPid) {
    struct sProcess {
        pid_t pid;
        int fromChild;
        int toChild;
    };
    std::vector<sProcess> processes;
    int first = 0;
    for (int p = 0; p < run.processes; ++p) {
        const int count = run.clients / run.processes + (p < run.clients % run.processes ? 1 : 0);
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return false;
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            ClientProcess(run, first, count, up[1], down[0]);
        }
        close(up[1]);
        close(down[0]);
        processes.push_back({pid, up[0], down[1]});
        first += count;
    }
    auto finish = [&](bool ok) {
        for (sProcess& p : processes) {
            close(p.toChild);
            close(p.fromChild);
            waitpid(p.pid, nullptr, 0);
        }
        return ok;
    };
    for (sProcess& p : processes) {
        uint8_t ready = 0;
        if (!ReadAll(p.fromChild, &ready, 1) || ready != 1) return finish(false);
    }
    kernel_sleep_ms(300);  // the objects' creation relayed and settled
    const double cpuBefore = ProcessCpuSeconds(serverPid);
    const uint64_t switchesBefore = ProcessSwitches(serverPid);
    for (sProcess& p : processes)
        if (!WriteAll(p.toChild, "g", 1)) return finish(false);
    kernel_sleep_ms(uint32_t(run.seconds) * 1000);
    const double cpu = ProcessCpuSeconds(serverPid) - cpuBefore;
    const uint64_t switches = ProcessSwitches(serverPid) - switchesBefore;
    sSamples samples;
    for (sProcess& p : processes) {
        uint32_t sent = 0, n = 0;
        if (!ReadAll(p.fromChild, &sent, 4) || !ReadAll(p.fromChild, &n, 4)) return finish(false);
        std::vector<uint32_t> latencies(n);
        if (!ReadAll(p.fromChild, latencies.data(), size_t(n) * 4)) return finish(false);
        samples.sent.fetch_add(sent);
        for (uint32_t us : latencies) samples.Add(us);
    }
    Report(title, samples, run.seconds, cpu, switches);
    return finish(true);
}

// The match server in a process of its own: the run's port and instance.
pid_t StartRelay(sRun* run, int* stopFd) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return -1;
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        ServeRelay(up[1], down[0]);
    }
    close(up[1]);
    close(down[0]);
    *stopFd = down[1];
    char told[128] = {};
    ssize_t got = read(up[0], told, sizeof told - 1);
    close(up[0]);
    unsigned portNumber = 0;
    char instanceText[33] = {};
    if (got <= 0 || std::sscanf(told, "%u %32s", &portNumber, instanceText) != 2) return child;
    auto instance = GuidFromHex32(instanceText);
    if (!instance) return child;
    run->port = uint16_t(portNumber);
    run->instance = *instance;
    return child;
}

// ---- plain TCP echo and fan-out ---------------------------------------------------------------

// The plain server's process: one thread polls every connection; each whole message read goes
// back to its sender (echo) or to every other connection (fan-out). Serves until fromParent
// closes.
[[noreturn]] void ServePlain(bool fanOut, size_t messageBytes, int listener, int fromParent) {
    const size_t bytes = std::max<size_t>(messageBytes, 8);
    std::vector<pollfd> fds{{fromParent, POLLIN, 0}, {listener, POLLIN, 0}};
    std::vector<std::vector<uint8_t>> pending(2);  // per connection: a partial message
    std::vector<uint8_t> chunk(65536);
    for (;;) {
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int fd = accept(listener, nullptr, nullptr);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fds.push_back({fd, POLLIN, 0});
            pending.emplace_back();
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            ssize_t n = read(fds[i].fd, chunk.data(), chunk.size());
            if (n <= 0) continue;
            std::vector<uint8_t>& in = pending[i];
            in.insert(in.end(), chunk.begin(), chunk.begin() + n);
            size_t whole = in.size() / bytes * bytes;
            if (whole == 0) continue;
            for (size_t j = 2; j < fds.size(); ++j)
                if (fanOut ? j != i : j == i)
                    (void)!send(fds[j].fd, in.data(), whole, MSG_NOSIGNAL);
            in.erase(in.begin(), in.begin() + std::ptrdiff_t(whole));
        }
    }
    _exit(0);
}

bool RunPlain(bool fanOut, sRun run) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, run.clients) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    int down[2];
    if (pipe(down) != 0) return false;
    pid_t server = fork();
    if (server < 0) return false;
    if (server == 0) {
        close(down[1]);
        ServePlain(fanOut, run.messageBytes, listener, down[0]);
    }
    close(down[0]);
    close(listener);
    run.relay = false;
    run.port = ntohs(address.sin_port);
    char title[64];
    std::snprintf(title, sizeof title, "tcp %s %d clients x %d/s", fanOut ? "fan-out" : "echo",
                  run.clients, run.rate);
    const bool ok = RunClients(title, run, server);
    close(down[1]);
    waitpid(server, nullptr, 0);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    // A peer that went away is a failed write here, never the end of the run.
    std::signal(SIGPIPE, SIG_IGN);
    sRun run;
    run.clients = argc > 1 ? std::atoi(argv[1]) : 32;
    run.rate = argc > 2 ? std::atoi(argv[2]) : 20;
    run.seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    run.processes = argc > 4 ? std::atoi(argv[4]) : 4;
    if (run.clients < 2 || run.clients > 256 || run.rate < 1 || run.rate > 1000 ||
        run.seconds < 1 || run.processes < 1 || run.processes > run.clients) {
        std::fprintf(stderr,
                     "usage: %s [clients 2-256] [updates per second] [seconds] [processes]\n",
                     argv[0]);
        return 2;
    }
    run.messageBytes = UpdateMessage(kFirstNetId, 0).size();
    std::printf("loopback, %d clients in %d processes, %d updates per second each, %d s\n",
                run.clients, run.processes, run.rate, run.seconds);
    std::printf("update message: %zu bytes; each relayed to %d players\n", run.messageBytes,
                run.clients - 1);
    {
        int stopFd = -1;
        pid_t server = StartRelay(&run, &stopFd);
        if (server < 0) return 1;
        char title[64];
        std::snprintf(title, sizeof title, "relay %d clients x %d/s", run.clients, run.rate);
        const bool ok = run.port != 0 && RunClients(title, run, server);
        close(stopFd);
        waitpid(server, nullptr, 0);
        if (!ok) {
            std::fprintf(stderr, "the relay run could not be set up\n");
            return 1;
        }
    }
    for (bool fanOut : {false, true}) {
        if (!RunPlain(fanOut, run)) {
            std::fprintf(stderr, "the plain TCP run could not be set up\n");
            return 1;
        }
    }
    return 0;
}
