// Replacing a file whole: the new text beside it, flushed, renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Platform/Paths.h"

namespace {

namespace fs = std::filesystem;

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

std::string ErrorText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(size_t(written));
    }
    return true;
}

// Flushing the folder makes the rename itself last; a file system that cannot flush a folder
// has nothing to lose by it, so its refusal is no failure.
void FlushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool paths_replace_file(const fs::path& file, std::string_view text, std::string* why) {
    if (file.empty()) return Fail(why, "no file named");
    std::error_code error;
    // Through a link to the file it leads to: the new file must take that file's place, in its
    // folder (a rename does not cross file systems), or the link would be replaced instead.
    fs::path target = file;
    if (fs::is_symlink(fs::symlink_status(file, error))) {
        target = fs::canonical(file, error);
        if (error) {
            return Fail(why, error == std::errc::too_many_symbolic_link_levels
                                 ? "its name is a loop of symbolic links"
                                 : "it is a symbolic link to a file that is not there");
        }
    }
    struct stat old {};
    mode_t mode = 0666;  // a new file: as the user's mask allows
    bool keepMode = false;
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return Fail(why, "it is not a regular file");
        mode = old.st_mode & 07777;
        keepMode = true;
    }
    fs::path temporary = target;
    temporary += ".new";
    // Left by a run that ended while writing it: ours to replace; anything else is not.
    const fs::file_status left = fs::symlink_status(temporary, error);
    if (fs::exists(left)) {
        if (!fs::is_regular_file(left))
            return Fail(why, "the name " + paths_display(temporary.string()) + " is taken");
        fs::remove(temporary, error);
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return Fail(why, ErrorText("it cannot be created", errno));
    std::string problem;
    if (keepMode && ::fchmod(fd, mode) != 0)
        problem = ErrorText("its permissions cannot be kept", errno);
    if (problem.empty() && !WriteAll(fd, text))
        problem = ErrorText("it cannot be written whole", errno);
    if (problem.empty() && ::fsync(fd) != 0) problem = ErrorText("it cannot be flushed", errno);
    if (::close(fd) != 0 && problem.empty())
        problem = ErrorText("it cannot be written whole", errno);
    if (problem.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
        problem = ErrorText("it cannot be replaced", errno);
    if (!problem.empty()) {
        fs::remove(temporary, error);
        return Fail(why, problem);
    }
    FlushFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
    return true;
}
