// The thin layer between the assembler and the machine: terminal, keys, clock and paths.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Prepares the console for the run: bright white on blue and a cleared screen when standard
// output is a terminal; the terminal's attributes are restored when the program exits.
// Returns false when the console cannot be prepared.
bool PrepareConsole();

// True when standard input is an interactive terminal.
bool InputIsTerminal();
// Whether a key (or, when input is not a terminal, a byte of input) is waiting; never waits.
bool KeyWaiting();
// Reads one key without echo, waiting for it; -1 when the input has ended.
int ReadKey();

// A monotonic clock in nanoseconds.
int64_t MonotonicNanoseconds();
// The local date and time as "Wed Sep  7 09:05:33 2022"; empty when it cannot be converted.
std::string LocalTimeStamp();

// The part of a path after its last folder separator ('/' or '\').
std::string FileNameOf(const std::string& path);
// The part of a path up to and including its last folder separator (empty when none).
std::string FolderOf(const std::string& path);
// The path of the file `name` in `folder` (which is empty or ends with a separator); '/' and
// '\' both separate folders in `name`. When no file has exactly that path and `ignoreCase` is
// set, each part of the name may match an existing entry whose name differs only in case.
// Without any match the exact path is returned.
std::string FindFile(const std::string& folder, const std::string& name, bool ignoreCase);

} // namespace Platform
