// Runs a command in a network of its own: a new network namespace with only its loopback, up.
// A test whose subject must have a fixed port (the default one) takes it there from no one, and
// no program on the machine (a hosted game, another suite) holds it from the test.
//   OwnNetwork <program> [arguments...]
// As another user than root it makes a user namespace too, mapping the user to itself. Ends
// with 125 when the system gives neither; otherwise the command's own status.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kNoNamespace = 125;

bool WriteFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

bool Unshare() {
    if (geteuid() == 0) return unshare(CLONE_NEWNET) == 0;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    return WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map",
                     std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

bool LoopbackUp() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    if (!Unshare() || !LoopbackUp()) {
        std::fprintf(stderr, "OwnNetwork: no network of its own here: %s\n", std::strerror(errno));
        return kNoNamespace;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "OwnNetwork: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
