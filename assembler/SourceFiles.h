// The files a run reads: the stack of source files being read (the source, then the files it
// INCLUDEs, nested, and a MACLIB library on top), and the list of every file read, for the make
// rule and the output checks.
#pragma once

#include "assembler/LineReader.h"
#include "assembler/RunSettings.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SourceFiles {
public:
    // How many INCLUDEs may be open inside each other.
    static constexpr size_t kMaxIncludeDepth = 64;

    // What a file on the stack is. A library ends at its END or its end of file and returns to
    // the line after its MACLIB; nothing is read on top of it (libraries do not nest, and an
    // INCLUDE is not read in one). The first file pushed is the source.
    enum class Kind : uint8_t { kSource, kIncluded, kLibrary };

    enum class OpenResult {
        kOpened,
        kCannotOpen, // missing, unreadable, or not a regular file (a folder, a device)
        kTooDeep,    // more than kMaxIncludeDepth includes open
        kCycle,      // the file is already being read further out
        kTooLarge,   // a binary file larger than asked for
    };

    // Texts read in place of files on disk (null: the disk only); asked before each Push.
    void SetSources(const SourceProvider* provider) { sources = provider; }
    // True when `path` is a text of the sources rather than a file to be read.
    bool Provided(const std::string& path) const {
        return sources != nullptr && sources->Find(path) != nullptr;
    }

    // Starts reading `path` where the current file stands; the first file opened is the source.
    // A library is not checked for cycles or depth: it is read whatever reads it.
    OpenResult Push(const std::string& path, Kind kind = Kind::kIncluded);
    // Stops reading the innermost file and goes back to the one that included it.
    void Pop();
    // Stops reading every file and starts the library line numbers again.
    void Clear();

    bool Empty() const { return stack.empty(); }
    // Included files open now (the source and a library not counted).
    size_t IncludeDepth() const { return includes; }
    // True while the innermost file is a library.
    bool ReadingLibrary() const { return !stack.empty() && stack.back()->kind == Kind::kLibrary; }
    // True while the source itself is read (or no file is open): not an included file, not a
    // library.
    bool InSource() const { return stack.size() <= 1; }
    bool AtEnd() const { return stack.back()->reader.AtEnd(); }
    // The next line of the innermost file; its line number becomes Line(). The view is valid
    // until that file is closed. Inline: it runs for every line read.
    std::string_view ReadLine() {
        OpenFile& file = *stack.back();
        ++file.line;
        return file.reader.ReadLine();
    }
    // The innermost file's path and the number of its line read last (0 when no file is open).
    // Library lines number on from one library to the next.
    const std::string& Path() const { return stack.back()->path; }
    uint32_t Line() const { return stack.empty() ? 0 : stack.back()->line; }
    // Position of the innermost file in Files() (0 when no file is open).
    uint32_t FileIndex() const { return stack.empty() ? 0 : stack.back()->fileIndex; }
    // Lines the innermost file gives in all.
    size_t LineCount() const { return stack.back()->reader.LineCount(); }
    // The reader of the innermost file (null when no file is open).
    const LineReader* Reader() const { return stack.empty() ? nullptr : &stack.back()->reader; }

    // The paths from the source to the innermost file and then `path`, joined by " -> ": the
    // chain a cycle or a nesting too deep went through.
    std::string Chain(const std::string& path) const;

    // Notes a file read in another way (a macro library, a binary file) in Files(); returns
    // its position.
    uint32_t NoteFileRead(const std::string& path);
    // Every file read in the run, each once, in the order first read (a deque: the paths stay
    // where they are, so views of them last as long as the run).
    const std::deque<std::string>& Files() const { return files; }

    // Reads a whole binary file (a regular file only, of at most `maxSize` bytes) into `bytes`
    // and notes it in Files().
    OpenResult ReadBinary(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes);

private:
    struct OpenFile {
        std::string path;
        LineReader reader;
        uint32_t line = 0;
        uint32_t fileIndex = 0;
        Kind kind = Kind::kSource;
    };
    std::vector<std::unique_ptr<OpenFile>> stack;
    size_t includes = 0;           // the entries of kind kIncluded
    uint32_t libraryLinesRead = 0; // by the libraries closed so far
    std::deque<std::string> files;
    const SourceProvider* sources = nullptr;
};
