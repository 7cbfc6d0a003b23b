// Output files written into a temporary file and renamed into place; file identity checks.
#include "platform/OutputFile.h"

#include <cerrno>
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

} // namespace

std::string SystemError(int number) {
    return std::strerror(number);
}

bool OutputFile::Create(const std::string& path) {
    Discard();
    target = path;
    error.clear();
    // A hidden name beside the output: ".NAME.XXXXXX" in the output's folder.
    const size_t slash = path.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string pattern = path.substr(0, nameAt) + "." + path.substr(nameAt) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = SystemError(errno);
        return false;
    }
    fchmod(descriptor, NewFileMode());
    temporary.assign(name.data());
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
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = SystemError(errno);
        Discard();
        return false;
    }
    temporary.clear();
    return true;
}

void OutputFile::Discard() {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
    }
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
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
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
