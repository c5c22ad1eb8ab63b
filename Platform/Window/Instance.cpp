// Single instance across processes. Each class with a live window listens on an abstract unix
// socket whose name comes from the user, the runtime folder and the class name; a search
// connects, asks "raise" and the first process restores and activates its window at its next
// pump. Abstract names vanish with their process, so a crash leaves nothing stale behind.
//
// Only a running copy counts: a socket whose owner has gone (a forked copy of a dead process
// still holding it) is passed over, and a new copy serves under the next of a few names instead.
//
// A program claims its name at its start, before any window: binding the name is the one step
// two copies started together cannot both take, so the second always finds the first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Platform/Kernel.h"
#include "Platform/Window/WindowState.h"

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kReply[] = "ok\n";
constexpr int kRequestWaitMs = 1000;
constexpr int kReplyWaitMs = 2000;
constexpr size_t kReplyChars = 160;
// Names a copy may serve under: the first one free, or held only by what a gone copy left.
constexpr int kNameSlots = 4;
// A copy that has bound its name but does not listen yet refuses connections for a moment: a
// claim waits for it to answer this long before it goes on without one.
constexpr int kClaimTries = 100;
constexpr int kClaimPauseMs = 20;

socklen_t AddressOf(const std::string& lowerName, int slot, sockaddr_un* address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string scope = std::string(runtime && *runtime ? runtime : "/tmp") + '\0' + lowerName;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a: any length of name fits the address
    for (unsigned char c : scope) hash = (hash ^ c) * 1099511628211ull;
    char name[80];
    int length = std::snprintf(name, sizeof name, "vantorel-window-%u-%016llx", unsigned(getuid()),
                               static_cast<unsigned long long>(hash));
    if (slot > 0) length += std::snprintf(name + length, sizeof name - size_t(length), "-%d", slot);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // Leading zero byte: the abstract namespace, no file in any folder.
    std::memcpy(address->sun_path + 1, name, size_t(length));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(length));
}

// Another user could take the abstract name first; only our own user's peers count.
bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

// The process that set the socket listening; 0 when unknown.
pid_t PeerProcess(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 ? cred.pid : 0;
}

bool ProcessRuns(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Connects to the name of the slot without waiting: a socket nobody accepts on (its backlog
// full) must not hold the search. -1 when nothing answers there.
int ConnectSlot(const std::string& lowerName, int slot) {
    sockaddr_un address;
    socklen_t size = AddressOf(lowerName, slot, &address);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The sockets a forked copy of this process must let go of (win_instance_close_inherited),
// each kept as its descriptor + 1 so that the zeroed table is empty.
constexpr int kInheritedSlots = 16;
std::atomic<int> inherited_fds[kInheritedSlots];

void KeepForChild(int fd) {
    for (auto& slot : inherited_fds) {
        int empty = 0;
        if (fd >= 0 && slot.compare_exchange_strong(empty, fd + 1)) return;
    }
}

void ForgetForChild(int fd) {
    for (auto& slot : inherited_fds) {
        int kept = fd + 1;
        if (fd >= 0) slot.compare_exchange_strong(kept, 0);
    }
}

// Reads up to the line break or capacity - 1 bytes; false on time-out, error or end.
bool ReadLine(int fd, char* buffer, size_t capacity, int waitMs) {
    size_t used = 0;
    while (used + 1 < capacity) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t got = recv(fd, buffer + used, 1, 0);
        if (got <= 0) return false;
        if (buffer[used++] == '\n') break;
    }
    buffer[used] = 0;
    return used > 0 && buffer[used - 1] == '\n';
}

struct sServer;
void Close(sServer* server);

struct sServer {
    std::string lowerName;
    bool claimed = false;  // kept until the tidy-up, windows or none
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    cKernelThread thread;
    // Also when the process ends through exit() from anywhere (a library's own fatal path):
    // the thread waits for the stop byte, so joining it without one would never return.
    ~sServer() { Close(this); }
};

std::map<std::string, std::unique_ptr<sServer>>& Servers() {
    static std::map<std::string, std::unique_ptr<sServer>> servers;
    return servers;
}

void Answer(sServer* server, int fd) {
    char request[16];
    if (!PeerIsUs(fd) || !ReadLine(fd, request, sizeof request, kRequestWaitMs)) return;
    if (std::strcmp(request, kRequest) != 0) return;
    sWin_entry entry;
    entry.kind = WIN_ENTRY_RAISE_CLASS;
    entry.className = server->lowerName;
    win_queue_push(std::move(entry));
    // The reply names where this copy shows, so the one that asked can tell its user.
    const char* display = std::getenv("DISPLAY");
    std::string reply =
        std::string(kReply, sizeof kReply - 2) + ' ' + (display && *display ? display : "-") + '\n';
    if (reply.size() > kReplyChars - 1) reply = std::string(kReply);
    (void)!send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

void Listen(sServer* server) {
    for (;;) {
        pollfd p[2] = {{server->listenFd, POLLIN, 0}, {server->stopPipe[0], POLLIN, 0}};
        int ready = poll(p, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = accept4(server->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(server, fd);
        close(fd);
    }
}

void Close(sServer* server) {
    if (server->stopPipe[1] >= 0) (void)!write(server->stopPipe[1], "x", 1);
    server->thread.Join();
    for (int* fd : {&server->listenFd, &server->stopPipe[0], &server->stopPipe[1]}) {
        ForgetForChild(*fd);
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

enum class eBind { kBound, kTaken, kFailed };

// Binds the first of the names that is free or held only by what a gone copy left. kTaken: a
// running copy serves the name, or one is taking it this moment; kFailed: no socket.
eBind BindFreeSlot(sServer* server) {
    for (int slot = 0; slot < kNameSlots; ++slot) {
        sockaddr_un address;
        socklen_t size = AddressOf(server->lowerName, slot, &address);
        server->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server->listenFd < 0) return eBind::kFailed;
        if (bind(server->listenFd, reinterpret_cast<sockaddr*>(&address), size) == 0)
            return listen(server->listenFd, 4) == 0 ? eBind::kBound : eBind::kFailed;
        const int error = errno;
        close(server->listenFd);
        server->listenFd = -1;
        if (error != EADDRINUSE) return eBind::kFailed;
        // In use: by a running copy, by one that has bound it and is about to listen (it
        // refuses until then), or by the leftovers of a gone one, which no one can take the
        // name back from: only then does the next name serve instead.
        const int probe = ConnectSlot(server->lowerName, slot);
        if (probe < 0) return eBind::kTaken;
        const pid_t owner = PeerIsUs(probe) ? PeerProcess(probe) : 0;
        close(probe);
        if (ProcessRuns(owner)) return eBind::kTaken;
    }
    return eBind::kFailed;
}

// Serves the name from a thread of its own once bound; false when the thread cannot start.
bool StartServing(std::unique_ptr<sServer> server) {
    if (pipe2(server->stopPipe, O_CLOEXEC) != 0) return false;
    for (int fd : {server->listenFd, server->stopPipe[0], server->stopPipe[1]}) KeepForChild(fd);
    sServer* raw = server.get();
    if (!server->thread.Start("Window instance", [raw] { Listen(raw); })) return false;
    const std::string key = server->lowerName;
    Servers().emplace(key, std::move(server));
    return true;
}

}  // namespace

void win_instance_serve(const std::string& className) {
    std::string key = win_lower(className.c_str());
    if (Servers().count(key)) return;
    auto server = std::make_unique<sServer>();
    server->lowerName = key;
    if (BindFreeSlot(server.get()) == eBind::kBound) StartServing(std::move(server));
}

bool win_instance_claim(const char* className, sWin_instance* found) {
    if (found) *found = sWin_instance{};
    if (!className || !*className) return true;
    const std::string key = win_lower(className);
    // A window of the class in this process is a copy that runs, whatever serves its name.
    if (win_find_window(className)) return !win_activate_instance(className, found);
    if (auto held = Servers().find(key); held != Servers().end()) {
        held->second->claimed = true;
        return true;
    }
    for (int attempt = 0; attempt < kClaimTries; ++attempt) {
        if (win_activate_instance(className, found)) return false;
        auto server = std::make_unique<sServer>();
        server->lowerName = key;
        server->claimed = true;
        switch (BindFreeSlot(server.get())) {
            case eBind::kBound:
                StartServing(std::move(server));
                return true;
            case eBind::kFailed:
                return true;  // no socket to be had: the start goes on unguarded
            case eBind::kTaken:
                // Another copy is taking the name this moment: asked again once it listens.
                std::this_thread::sleep_for(std::chrono::milliseconds(kClaimPauseMs));
                break;
        }
    }
    return true;
}

void win_instance_close_inherited() {
    for (auto& slot : inherited_fds) {
        const int kept = slot.load();
        if (kept > 0) close(kept - 1);
    }
}

void win_instance_unserve(const std::string& className) {
    auto found = Servers().find(win_lower(className.c_str()));
    if (found == Servers().end() || found->second->claimed) return;
    Close(found->second.get());
    Servers().erase(found);
}

void win_instance_stop_all() {
    for (auto& [name, server] : Servers()) Close(server.get());
    Servers().clear();
}

bool win_activate_instance(const char* className, sWin_instance* found_instance) {
    if (found_instance) *found_instance = sWin_instance{};
    if (!className || !*className) return false;
    if (sWin_window* window = win_find_window(className)) {
        if (found_instance) found_instance->processId = int32_t(getpid());
        return win_set_foreground(window);
    }
    const std::string key = win_lower(className);
    for (int slot = 0; slot < kNameSlots; ++slot) {
        int fd = ConnectSlot(key, slot);
        if (fd < 0) continue;
        const pid_t owner = PeerIsUs(fd) ? PeerProcess(fd) : 0;
        if (!ProcessRuns(owner)) {
            close(fd);
            continue;
        }
        if (found_instance) found_instance->processId = int32_t(owner);
        // Found either way; the reply tells us the request is in the other's queue, and where
        // that copy shows ("ok <display>"; "ok" alone from an older copy).
        char reply[kReplyChars];
        if (send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1) &&
            ReadLine(fd, reply, sizeof reply, kReplyWaitMs) && found_instance &&
            std::strncmp(reply, "ok ", 3) == 0) {
            std::string display(reply + 3);
            while (!display.empty() && (display.back() == '\n' || display.back() == '\r'))
                display.pop_back();
            if (display != "-") found_instance->display = display;
        }
        close(fd);
        return true;
    }
    return false;
}
