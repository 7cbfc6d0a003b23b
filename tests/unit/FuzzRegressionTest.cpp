// Every committed fuzz input (tests/fuzz: inputs that once failed, minimized, and a few seeds) run
// through the fuzz target's own entry function: each must finish quickly, and twice in a row must
// give the same outputs, so that no state of one run leaks into the next.
#include "assembler/Codes.h"
#include "fuzz/FuzzEntry.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

} // namespace

TEST(FuzzRegression, CommittedInputsFinishCleanlyAndRepeat) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(Z80MASM_FUZZ_CASES)) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") {
            inputs.push_back(entry.path());
        }
    }
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << Z80MASM_FUZZ_CASES;
    for (const std::filesystem::path& path : inputs) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = ReadBytes(path);
        const auto started = std::chrono::steady_clock::now();
        const Fuzz::Outcome first = Fuzz::AssembleBytes(bytes.data(), bytes.size(), true);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A hang for the fuzzer is a run over one second; the sanitizer build gets more room.
        EXPECT_LT(seconds, 5.0);
        EXPECT_TRUE(first.result == Result::kDone || first.result == Result::kRunFailed)
            << static_cast<int32_t>(first.result);
        const Fuzz::Outcome second = Fuzz::AssembleBytes(bytes.data(), bytes.size(), true);
        EXPECT_EQ(second.result, first.result);
        EXPECT_EQ(second.succeeded, first.succeeded);
        EXPECT_EQ(second.hex, first.hex);
        // The listing's time stamp may differ between the two runs.
        EXPECT_EQ(second.listing.size(), first.listing.size());
    }
}
