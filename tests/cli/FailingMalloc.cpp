// A preloaded allocator for the front-end tests (LD_PRELOAD): counts the calls of malloc,
// calloc and realloc and makes them fail from a chosen call on, to show that a run ends
// cleanly when memory runs out at any point.
//   FAILING_MALLOC_FROM=N   the N-th call (counted from 1 at load) and every later one fail
//   FAILING_MALLOC_ONCE=1   only the N-th call fails
//   FAILING_MALLOC_COUNT=1  the number of calls made is written to stderr at exit
// Blocks still come from the C library's own allocator, so its free() stays right.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

std::atomic<unsigned long> calls{0};
unsigned long failFrom = 0; // 0: never
bool failOnce = false;
std::atomic<bool> configured{false};

// getenv and this parse allocate nothing, so they may run inside malloc.
unsigned long NumberFrom(const char* text) {
    unsigned long value = 0;
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<unsigned long>(*text - '0');
    }
    return value;
}

void ReportCount() {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "allocations: %lu\n", calls.load());
    if (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, text, static_cast<size_t>(length));
        (void)written;
    }
}

void Configure() {
    if (configured.exchange(true)) {
        return;
    }
    failFrom = NumberFrom(std::getenv("FAILING_MALLOC_FROM"));
    failOnce = NumberFrom(std::getenv("FAILING_MALLOC_ONCE")) != 0;
    if (NumberFrom(std::getenv("FAILING_MALLOC_COUNT")) != 0) {
        std::atexit(ReportCount);
    }
}

// True when this call is to fail.
bool Fails() {
    Configure();
    const unsigned long number = ++calls;
    if (failFrom == 0 || number < failFrom) {
        return false;
    }
    if (failOnce && number != failFrom) {
        return false;
    }
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    return Fails() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    return Fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    return Fails() ? nullptr : __libc_realloc(block, size);
}
}
