// Output files written into a temporary file and renamed into place; file identity checks.
#include "platform/OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// The permissions of a newly created file under the process's umask (mkstemp gives 0600).
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The temporary files not yet committed, by path, for RemoveTemporaryFiles: fixed storage, so
// that a signal handler may read it. A slot is filled before it is marked used and marked free
// before its file goes.
constexpr size_t kTemporarySlots = 8;
constexpr size_t kLongestTemporaryPath = 4096;
char temporaryPaths[kTemporarySlots][kLongestTemporaryPath];
volatile std::sig_atomic_t temporaryUsed[kTemporarySlots];

// The slot that now holds `path`, or -1 when none is free or the path is too long (the file
// is then only left behind by a signal).
int RegisterTemporary(const std::string& path) {
    if (path.size() >= kLongestTemporaryPath) {
        return -1;
    }
    for (size_t slot = 0; slot < kTemporarySlots; ++slot) {
        if (!temporaryUsed[slot]) {
            std::memcpy(temporaryPaths[slot], path.c_str(), path.size() + 1);
            temporaryUsed[slot] = 1;
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void ReleaseTemporary(int slot) {
    if (slot >= 0) {
        temporaryUsed[slot] = 0;
    }
}

// The longest file name the folder of `path` (up to `nameAt`) takes.
size_t LongestName(const std::string& path, size_t nameAt) {
    const std::string folder = nameAt == 0 ? std::string(".") : path.substr(0, nameAt);
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : 255;
}

} // namespace

void RemoveTemporaryFiles() {
    for (size_t slot = 0; slot < kTemporarySlots; ++slot) {
        if (temporaryUsed[slot]) {
            temporaryUsed[slot] = 0;
            unlink(temporaryPaths[slot]);
        }
    }
}

bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::string SystemError(int number) {
    return std::strerror(number);
}

bool OutputFile::Create(const std::string& path) {
    Discard();
    target = path;
    error.clear();
    direct = IsSpecialFile(path);
    if (direct) {
        // A device or a FIFO is written as it is: nothing is renamed over it or removed.
        do {
            descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) {
            error = SystemError(errno);
            direct = false;
            return false;
        }
        temporary = path;
        return true;
    }
    // A hidden name beside the output: ".NAME.XXXXXX" in the output's folder, the name cut
    // short where the whole would be longer than the folder takes.
    constexpr size_t kAdded = 8; // "." and ".XXXXXX"
    const size_t slash = path.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameAt);
    const size_t longest = LongestName(path, nameAt);
    if (name.size() + kAdded > longest && longest > kAdded) {
        name.resize(longest - kAdded);
    }
    std::string pattern = path.substr(0, nameAt) + "." + name + ".XXXXXX";
    std::vector<char> chosen(pattern.begin(), pattern.end());
    chosen.push_back('\0');
    temporary.reserve(pattern.size()); // nothing is allocated once the file exists
    // The signals that remove the temporaries wait until the new file is registered: between
    // its creation and its registration it would be left behind.
    sigset_t endingSignals;
    sigset_t previous;
    sigemptyset(&endingSignals);
    sigaddset(&endingSignals, SIGINT);
    sigaddset(&endingSignals, SIGTERM);
    sigaddset(&endingSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &endingSignals, &previous);
    descriptor = mkstemp(chosen.data());
    const int created = errno;
    if (descriptor >= 0) {
        temporary.assign(chosen.data());
        slot = RegisterTemporary(temporary);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor < 0) {
        error = SystemError(created);
        return false;
    }
    fchmod(descriptor, NewFileMode());
    return true;
}

bool OutputFile::Write(const char* data, size_t size) {
    if (descriptor < 0) {
        error = SystemError(EBADF);
        return false;
    }
    while (size != 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing without a reason can only mean a full device.
            error = SystemError(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFile::Commit() {
    if (temporary.empty()) {
        error = "no file was written";
        return false;
    }
    if (descriptor >= 0) {
        // The file system may report a failed write only when the file is closed.
        const int closed = close(descriptor);
        descriptor = -1;
        if (closed != 0) {
            error = SystemError(errno);
            Discard();
            return false;
        }
    }
    if (direct) {
        temporary.clear();
        direct = false;
        return true;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = SystemError(errno);
        Discard();
        return false;
    }
    ReleaseTemporary(slot);
    slot = -1;
    temporary.clear();
    return true;
}

void OutputFile::Discard() noexcept {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty()) {
        if (!direct) {
            ReleaseTemporary(slot);
            slot = -1;
            unlink(temporary.c_str());
        }
        temporary.clear();
    }
    direct = false;
}

bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) {
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool RemoveIfPresent(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || IsSpecialFile(path)) {
        return false;
    }
    return unlink(path.c_str()) == 0;
}

std::string UnreadableReason(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return SystemError(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return SystemError(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) {
        return SystemError(errno);
    }
    close(descriptor);
    return {};
}

} // namespace Platform
