// Output files written safely: into a temporary file in the same folder, renamed over the
// output only once complete, so that a reader never sees a partial file; and the file checks
// that keep a run from writing over its inputs or reading what is no file.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// One output file in the making. Create() makes an empty temporary file beside `path` (the
// same folder, so the rename never crosses file systems; its name cut short where the folder
// takes no longer one) with the permissions a new file gets; the caller writes it either with
// Write() or through its own stream opened on TemporaryPath() and closed before Commit(), which
// renames it into place. A file never committed is removed (Discard, the destructor, or
// RemoveTemporaryFiles on a signal). A path that is a device or a FIFO (/dev/null, a pipe
// behind /dev/stdout) is opened and written as it is: never renamed over, never removed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with Error() set, when the temporary file cannot be made.
    bool Create(const std::string& path);
    const std::string& TemporaryPath() const { return temporary; }
    // Appends `size` bytes to the temporary file, all of them (a short or interrupted write is
    // taken up again); false, with Error() set, when the system refuses them.
    bool Write(const char* data, size_t size);
    // Makes the written file the output; false, with Error() set, when what Write() wrote cannot
    // be completed or the file cannot be renamed.
    bool Commit();
    // Removes the temporary file, if any.
    void Discard() noexcept;
    // The system's reason for the last failure.
    const std::string& Error() const { return error; }

private:
    std::string target;
    std::string temporary;
    std::string error;
    int descriptor = -1; // the temporary file, open for Write() until Commit or Discard
    int slot = -1;       // its place among the files RemoveTemporaryFiles removes
    bool direct = false; // `path` is written as it is (a device or a FIFO)
};

// Removes every temporary file not yet committed or discarded. Safe in a signal handler: the
// process is ending and the files are only left behind.
void RemoveTemporaryFiles();
// True when `path` exists and is neither a regular file nor a folder: a device, a FIFO, a
// socket (through links too).
bool IsSpecialFile(const std::string& path);

// True when both paths name the same existing file (through links too: same device and inode).
bool SameFile(const std::string& first, const std::string& second);
// Removes the file `path` when it exists; true when a file was removed. A device or a FIFO is
// never removed.
bool RemoveIfPresent(const std::string& path);
// Why the file `path` cannot be read as a source ("No such file or directory", "Is a
// directory", "not a regular file", ...); empty when it is a regular file that can be opened.
std::string UnreadableReason(const std::string& path);
// The system's text for an error number.
std::string SystemError(int number);

} // namespace Platform
