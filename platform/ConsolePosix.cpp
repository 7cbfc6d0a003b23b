// POSIX console layer: ANSI colours, termios key reading, the clock and path pieces.
#include "platform/Console.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <poll.h>
#include <string_view>
#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Read by the signal handler, so changed only as whole flags after the state they guard.
volatile std::sig_atomic_t colourSet = 0;
volatile std::sig_atomic_t rawKeys = 0;
termios savedTerminal{};
int pendingByte = -1; // a byte read ahead by KeyWaiting when input is not a terminal
bool inputEnded = false;

void WriteAll(const char* text, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Undoes what this layer changed on the terminal. Uses only calls that are safe in a signal
// handler.
void RestoreTerminal() {
    if (colourSet) {
        static const char kReset[] = "\x1b[0m";
        WriteAll(kReset, sizeof kReset - 1);
        colourSet = 0;
    }
    if (rawKeys) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        rawKeys = 0;
    }
}

// Restores the terminal and removes the temporary files of outputs not yet complete, then lets
// the signal end the process as it would have.
extern "C" void RestoreAndRaise(int signal) {
    RestoreTerminal();
    Platform::RemoveTemporaryFiles();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void RegisterRestore() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(RestoreTerminal);
    }
}

// Switches a terminal's input to unbuffered keys without echo, once.
void EnterRawKeys() {
    if (rawKeys || !Platform::InputIsTerminal()) {
        return;
    }
    if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
        return;
    }
    termios raw = savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        rawKeys = 1;
        RegisterRestore();
    }
}

int ReadByte() {
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got == 0) {
            return -1;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// The C library's own padding when the heap grows.
constexpr int kDefaultTopPad = 128 << 10;

// The step by which the heap grows, in bytes; 0 when the heap is better left as it is. A
// step is only address space, but each time the heap grows the whole step must fit: under a
// limit on the address space or the data segment it is a quarter of the limit, and with
// strict accounting of committed memory, where the step would count in full, there is none.
size_t HeapStep() {
    constexpr size_t kLargestStep = size_t{1} << 30;
    constexpr size_t kSmallestStep = size_t{64} << 20;
    constexpr size_t kLargePage = size_t{2} << 20;
    size_t limit = SIZE_MAX;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit value{};
        if (::getrlimit(resource, &value) == 0 && value.rlim_cur != RLIM_INFINITY) {
            limit = std::min<size_t>(limit, value.rlim_cur);
        }
    }
    const size_t step = std::min(kLargestStep, limit / 4) & ~(kLargePage - 1);
    if (step < kSmallestStep) {
        return 0;
    }
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    int mode = 0;
    if (overcommit >> mode && mode == 2) {
        return 0;
    }
    return step;
}

// Called by operator new when an allocation fails: gives the large step up, so the
// allocation is tried again asking only for what it needs; a second failure is final.
void GiveUpHeapStep() {
    std::set_new_handler(nullptr);
    ::mallopt(M_TOP_PAD, kDefaultTopPad);
}
#endif

#if defined(MADV_HUGEPAGE)
// True when Z80MASM_NO_MEMORY_PREP is set to anything but "" or "0": the memory is left as the
// C library and the system manage it by default (for measuring what the preparation gains).
bool MemoryPreparationOff() {
    static const bool off = [] {
        const char* value = std::getenv("Z80MASM_NO_MEMORY_PREP");
        return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
    }();
    return off;
}
#endif

} // namespace

namespace Platform {

void PrepareProcess() {
    ::signal(SIGPIPE, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        // A signal ignored by whoever started the program (nohup, a background job) stays so.
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            continue;
        }
        action = {};
        action.sa_handler = RestoreAndRaise;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

bool ColourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return (noColour == nullptr || *noColour == '\0') &&
           (term == nullptr || std::string_view(term) != "dumb");
}

void PrepareInteractiveConsole() {
    const char* term = std::getenv("TERM");
    if (!::isatty(STDOUT_FILENO) || (term != nullptr && std::string_view(term) == "dumb")) {
        return;
    }
    if (ColourWanted()) {
        // Bright white on blue.
        static const char kColour[] = "\x1b[1;37;44m";
        RegisterRestore();
        colourSet = 1;
        WriteAll(kColour, sizeof kColour - 1);
    }
    // Clear the screen and home the cursor.
    static const char kClear[] = "\x1b[2J\x1b[H";
    WriteAll(kClear, sizeof kClear - 1);
}

void AdviseLargePages(const void* start, size_t size) {
#if defined(MADV_HUGEPAGE)
    if (MemoryPreparationOff()) {
        return;
    }
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto address = reinterpret_cast<uintptr_t>(start);
    const uintptr_t begin = (address + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (address + size) & ~(kLargePage - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)start;
    (void)size;
#endif
}

void PrepareMemory() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (MemoryPreparationOff()) {
        return;
    }
    const size_t heapStep = HeapStep();
    if (heapStep == 0) {
        return;
    }
    constexpr int kLargestHeapBlock = 32 << 20; // the most the C library accepts
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TOP_PAD, static_cast<int>(heapStep));
    // Never give the step back while running.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * (heapStep - 1)));
    std::set_new_handler(GiveUpHeapStep);
    // One block larger than what the heap has left makes it take its step now, and the new
    // part of the heap is advised as a whole.
    void* const before = ::sbrk(0);
    void* const block = std::malloc(std::size_t{1} << 20);
    if (block != nullptr) {
        *static_cast<volatile char*>(block) = 0; // a block never used may be left out
    }
    void* const after = ::sbrk(0);
    if (before != reinterpret_cast<void*>(-1) && after != reinterpret_cast<void*>(-1) &&
        after > before) {
        AdviseLargePages(
            before, static_cast<size_t>(static_cast<char*>(after) - static_cast<char*>(before)));
    }
    std::free(block);
#endif
}

bool InputIsTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

bool OutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}

bool ErrorOutputIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

void DiscardTypedKeys() {
    if (!InputIsTerminal()) {
        return;
    }
    // Bounded, so that a key held down (or a terminal that never stops sending) cannot keep the
    // run from starting.
    for (int discarded = 0; discarded < 4096 && KeyWaiting(); ++discarded) {
        ReadKey();
    }
}

bool KeyWaiting() {
    if (pendingByte >= 0) {
        return true;
    }
    if (inputEnded) {
        return false;
    }
    EnterRawKeys();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0 || (input.revents & (POLLIN | POLLHUP)) == 0) {
        return false;
    }
    // Readable: a byte, or the end of the input. Read ahead to tell which.
    pendingByte = ReadByte();
    if (pendingByte < 0) {
        inputEnded = true;
        return false;
    }
    return true;
}

int ReadKey() {
    if (pendingByte >= 0) {
        int key = pendingByte;
        pendingByte = -1;
        return key;
    }
    if (inputEnded) {
        return -1;
    }
    EnterRawKeys();
    int key = ReadByte();
    if (key < 0) {
        inputEnded = true;
    }
    return key;
}

int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string LocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // A reproducible build fixes the time (in UTC, so that the time zone does not matter
    // either); a value that is no plain number of seconds is ignored.
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    long long seconds = 0;
    const char* fixedEnd = fixed == nullptr ? nullptr : fixed + std::strlen(fixed);
    if (fixed != nullptr && *fixed != '\0' &&
        std::from_chars(fixed, fixedEnd, seconds).ptr == fixedEnd && seconds >= 0) {
        now = static_cast<std::time_t>(seconds);
        if (::gmtime_r(&now, &local) == nullptr) {
            return {};
        }
    } else if (::localtime_r(&now, &local) == nullptr) {
        return {};
    }
    char text[64];
    size_t length = std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return std::string(text, length);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindFile(const std::string& folder, const std::string& name, bool ignoreCase) {
    std::string relative = name;
    for (char& ch : relative) {
        if (ch == '\\') {
            ch = '/';
        }
    }
    const std::string exact = folder + relative;
    std::error_code failure;
    if (!ignoreCase || relative.empty() || std::filesystem::exists(exact, failure)) {
        return exact;
    }
    // Walk the parts of the name, taking at each step the entry that matches ignoring case
    // (the first in name order when several do).
    std::filesystem::path resolved(folder.empty() ? std::string(".") : folder);
    size_t start = 0;
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        const std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? relative.size() + 1 : slash + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        std::filesystem::path next = resolved / part;
        if (!std::filesystem::exists(next, failure)) {
            // The folder is read with the system's calls: the library's directory iterator
            // ends the process when it cannot allocate, where this throws std::bad_alloc.
            std::string best;
            const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(resolved.c_str()),
                                                              ::closedir);
            if (listing == nullptr && errno == ENOMEM) {
                throw std::bad_alloc();
            }
            while (listing != nullptr) {
                const dirent* entry = ::readdir(listing.get());
                if (entry == nullptr) {
                    break;
                }
                if (::strcasecmp(entry->d_name, part.c_str()) == 0 &&
                    (best.empty() || best > entry->d_name)) {
                    best = entry->d_name;
                }
            }
            if (best.empty()) {
                return exact;
            }
            next = resolved / best;
        }
        resolved = std::move(next);
    }
    std::string path = resolved.string();
    if (folder.empty() && path.starts_with("./")) {
        path.erase(0, 2);
    }
    return path;
}

std::string FindFileInFolders(const std::vector<std::string>& folders, const std::string& name,
                              bool ignoreCase) {
    std::error_code failure;
    if (name.empty()) {
        return {};
    }
    if (name[0] == '/') {
        return std::filesystem::is_regular_file(name, failure) ? name : std::string();
    }
    for (const std::string& folder : folders) {
        std::string prefix = folder;
        if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') {
            prefix += '/';
        }
        std::string path = FindFile(prefix, name, ignoreCase);
        if (std::filesystem::is_regular_file(path, failure)) {
            return path;
        }
    }
    return {};
}

} // namespace Platform
