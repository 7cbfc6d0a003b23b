// The stack of source files: nesting, cycles through any spelling, the bound, binary files.
#include "assembler/SourceFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Result = SourceFiles::OpenResult;

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("z80masm-files-" + std::to_string(getpid()))) {
        fs::create_directories(root);
    }
    ~Folder() { fs::remove_all(root); }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
        return (root / name).string();
    }
    fs::path root;
};

TEST(SourceFiles, NestedFilesKeepTheirOwnLinesAndEveryFileIsNotedOnce) {
    Folder folder;
    const std::string source = folder.Write("a.asm", "A1\nA2\n");
    const std::string include = folder.Write("b.inc", "B1\n");
    SourceFiles files;
    ASSERT_EQ(files.Push(source), Result::kOpened);
    EXPECT_EQ(files.ReadLine(), "A1");
    ASSERT_EQ(files.Push(include), Result::kOpened);
    EXPECT_EQ(files.IncludeDepth(), 1u);
    EXPECT_EQ(files.ReadLine(), "B1");
    EXPECT_EQ(files.Path(), include);
    EXPECT_EQ(files.Line(), 1u);
    files.Pop();
    EXPECT_EQ(files.ReadLine(), "A2");
    EXPECT_EQ(files.Line(), 2u);
    ASSERT_EQ(files.Push(include), Result::kOpened); // included again: no cycle, noted once
    EXPECT_EQ(files.FileIndex(), 1u);
    EXPECT_EQ(files.Files(), (std::deque<std::string>{source, include}));
}

TEST(SourceFiles, ALibraryIsReadOnTopAndItsLinesNumberOnFromTheLastLibrary) {
    Folder folder;
    const std::string source = folder.Write("a.asm", "A1\nA2\nA3\n");
    const std::string include = folder.Write("b.inc", "B1\n");
    const std::string library = folder.Write("c.lib", "C1\nC2\n");
    SourceFiles files;
    ASSERT_EQ(files.Push(source), Result::kOpened);
    files.ReadLine();
    ASSERT_EQ(files.Push(include), Result::kOpened);
    // A library inside an included file; the source itself as a library is no cycle.
    ASSERT_EQ(files.Push(library, SourceFiles::Kind::kLibrary), Result::kOpened);
    EXPECT_TRUE(files.ReadingLibrary());
    EXPECT_FALSE(files.InSource());
    EXPECT_EQ(files.IncludeDepth(), 1u);
    EXPECT_EQ(files.ReadLine(), "C1");
    EXPECT_EQ(files.Line(), 1u);
    EXPECT_EQ(files.Path(), library);
    files.Pop(); // left after one line, as at its END
    EXPECT_FALSE(files.ReadingLibrary());
    EXPECT_EQ(files.ReadLine(), "B1");
    files.Pop();
    EXPECT_TRUE(files.InSource());
    EXPECT_EQ(files.ReadLine(), "A2");
    ASSERT_EQ(files.Push(source, SourceFiles::Kind::kLibrary), Result::kOpened);
    EXPECT_EQ(files.IncludeDepth(), 0u);
    EXPECT_EQ(files.ReadLine(), "A1");
    EXPECT_EQ(files.Line(), 2u); // the second library's first line
    files.Pop();
    EXPECT_EQ(files.ReadLine(), "A3");
    EXPECT_EQ(files.Line(), 3u);
    EXPECT_EQ(files.Files(), (std::deque<std::string>{source, include, library}));
}

TEST(SourceFiles, CyclesThroughLinksDepthAndUnreadableFilesAreRefused) {
    Folder folder;
    const std::string source = folder.Write("a.asm", "\n");
    fs::create_symlink(folder.root / "a.asm", folder.root / "link.inc");
    fs::create_directories(folder.root / "dir.inc");
    SourceFiles files;
    ASSERT_EQ(files.Push(source), Result::kOpened);
    EXPECT_EQ(files.Push((folder.root / "link.inc").string()), Result::kCycle);
    EXPECT_EQ(files.Push((folder.root / "." / "a.asm").string()), Result::kCycle);
    EXPECT_EQ(files.Chain("x.inc"), source + " -> x.inc");
    EXPECT_EQ(files.Push((folder.root / "dir.inc").string()), Result::kCannotOpen);
    EXPECT_EQ(files.Push((folder.root / "missing.inc").string()), Result::kCannotOpen);
    EXPECT_EQ(files.Push("/dev/zero"), Result::kCannotOpen);
    for (size_t i = 0; i < SourceFiles::kMaxIncludeDepth; ++i) {
        // Built in steps: GCC 12 warns (-Wrestrict) about "n" + std::to_string(i) + ".inc".
        std::string name = std::to_string(i);
        name += ".inc";
        ASSERT_EQ(files.Push(folder.Write(name, "\n")), Result::kOpened);
    }
    EXPECT_EQ(files.Push(folder.Write("deep.inc", "\n")), Result::kTooDeep);
    EXPECT_EQ(files.IncludeDepth(), SourceFiles::kMaxIncludeDepth);
}

TEST(SourceFiles, BinaryFilesAreReadWholeWithinTheirBound) {
    Folder folder;
    std::string data;
    for (int i = 0; i < 40000; ++i) {
        data += static_cast<char>(i * 7);
    }
    const std::string path = folder.Write("data.bin", data);
    SourceFiles files;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(files.ReadBinary(path, 40000, bytes), Result::kOpened);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);
    EXPECT_EQ(files.ReadBinary(path, 39999, bytes), Result::kTooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(files.ReadBinary("/dev/zero", 100, bytes), Result::kCannotOpen);
    EXPECT_EQ(files.Files(), (std::deque<std::string>{path}));
}

} // namespace
