// The thin layer between the assembler and the machine: terminal, keys, clock and paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Prepares the process once at the start: a write to a closed pipe fails with an error instead
// of ending the process (so a console read by `head` cannot stop a run before its outputs are
// written), and the terminal's state is restored when SIGINT, SIGTERM or SIGHUP ends it.
void PrepareProcess();
// Bright white on blue (when ColourWanted) and a cleared screen when standard output is a
// terminal other than a dumb one, for the interactive mode; the terminal's attributes are
// restored when the program exits.
void PrepareInteractiveConsole();

// Prepares the memory of a run, once at the start of the program. The records of a large
// source fill tens to hundreds of MB that are written once; with 4 KB pages each page costs a
// fault, which on a virtual machine can take more time than the assembly itself. So, with the
// GNU C library on Linux, blocks up to 32 MB come from the heap, the heap grows by large steps
// of address space (only the pages touched take memory), and the system is asked to back it
// with transparent huge pages where it offers them on request. Nothing changes where any of
// this is refused or not offered. Under a limit on the address space or the data segment the
// step is a fraction of the limit (none when the limit is small), and where the system
// commits address space strictly there is no step; should an allocation still fail, the step
// is given up and the allocation tried once more before it fails for good.
void PrepareMemory();
// Asks for huge pages for the part of [start, start + size) that is aligned to them.
void AdviseLargePages(const void* start, size_t size);

// Whether colours may be used on a terminal: not when NO_COLOR is set to a non-empty value, and
// not on a terminal that declares itself dumb (TERM=dumb).
bool ColourWanted();
// True when standard input is an interactive terminal.
bool InputIsTerminal();
// True when standard output is an interactive terminal.
bool OutputIsTerminal();
// Whether stderr is a terminal (where diagnostics may be coloured).
bool ErrorOutputIsTerminal();
// Discards the keys typed so far, on a terminal only: a pipe, a file or a device is never read.
void DiscardTypedKeys();
// Whether a key (or, when input is not a terminal, a byte of input) is waiting; never waits.
bool KeyWaiting();
// Reads one key without echo, waiting for it; -1 when the input has ended.
int ReadKey();

// A monotonic clock in nanoseconds.
int64_t MonotonicNanoseconds();
// The local date and time as "Wed Sep  7 09:05:33 2022"; empty when it cannot be converted.
// When SOURCE_DATE_EPOCH holds a number of seconds since 1970 (reproducible builds), that time
// in UTC instead.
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
// The first regular file that `FindFile` finds for `name` in each of `folders` in turn (an
// absolute name is taken exactly as it is); empty when none is found. A folder may end with a
// separator or not.
std::string FindFileInFolders(const std::vector<std::string>& folders, const std::string& name,
                              bool ignoreCase);

} // namespace Platform
