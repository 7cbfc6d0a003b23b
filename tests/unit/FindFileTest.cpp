// Finding an included file: the folders in order, case-insensitive names, regular files only.
#include "platform/Console.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(FindFileInFolders, FirstFolderWithARegularFileWins) {
    const fs::path root = fs::temp_directory_path() / ("z80masm-find-" + std::to_string(getpid()));
    fs::create_directories(root / "src");
    fs::create_directories(root / "inc" / "sub");
    fs::create_directories(root / "lib" / "DEFS.INC"); // a folder of the name: not taken
    std::ofstream(root / "inc" / "defs.inc") << "x";
    std::ofstream(root / "inc" / "sub" / "Deep.Inc") << "x";
    std::ofstream(root / "src" / "own.inc") << "x";
    const std::string src = (root / "src").string() + "/";
    const std::string lib = (root / "lib").string();
    const std::string inc = (root / "inc").string();
    using Platform::FindFileInFolders;
    EXPECT_EQ(FindFileInFolders({src, lib, inc}, "defs.inc", false), inc + "/defs.inc");
    EXPECT_EQ(FindFileInFolders({src, inc}, "own.inc", false), src + "own.inc");
    EXPECT_EQ(FindFileInFolders({src, lib, inc}, "SUB/DEEP.INC", true), inc + "/sub/Deep.Inc");
    EXPECT_EQ(FindFileInFolders({src, lib, inc}, "SUB/DEEP.INC", false), "");
    EXPECT_EQ(FindFileInFolders({src, lib}, "defs.inc", true), "");
    EXPECT_EQ(FindFileInFolders({lib}, inc + "/defs.inc", false), inc + "/defs.inc");
    EXPECT_EQ(FindFileInFolders({src}, "", false), "");
    fs::remove_all(root);
}

} // namespace
