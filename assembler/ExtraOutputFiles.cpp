// Writing the memory image, the symbol file and the make rule the run was asked for.
#include "assembler/ExtraOutputs.h"
#include "assembler/Z80Parser.h"
#include "platform/OutputFile.h"

#include <cerrno>
#include <fstream>
#include <string_view>
#include <vector>

bool Z80Parser::WriteOutputFile(const std::string& path, std::string_view kind,
                                std::string_view data) {
    // Written beside the output and renamed into place when complete, like the listing and HEX.
    Platform::OutputFile output;
    std::string reason;
    if (!output.Create(path)) {
        reason = output.Error();
    } else {
        std::ofstream file(output.TemporaryPath(),
                           std::ios::out | std::ios::trunc | std::ios::binary);
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        file.close();
        if (!file) {
            reason = Platform::SystemError(errno);
        } else if (!output.Commit()) {
            reason = output.Error();
        }
    }
    if (!reason.empty()) {
        console << "\n===========: CANNOT WRITE " << kind << " FILE " << path << ": " << reason
                << " :===========\n";
        outputFailed = true;
        return false;
    }
    return true;
}

void Z80Parser::WriteExtraOutputs() {
    if (!Succeeded()) {
        // No image, symbol file or rule of a failed run, and none of an earlier one left over.
        RemoveOlderFiles({&settings.binaryPath, &settings.symbolPath, &settings.dependencyPath});
        return;
    }
    bool binaryWritten = false;
    if (!settings.binaryPath.empty() && endSeen) {
        // The statements up to END, in the order they emitted their bytes: where ORG areas
        // overlap, the later bytes win, as when the HEX file is loaded.
        MemoryImage image;
        for (const LineRecord& line : records.Lines()) {
            bool ended = false;
            for (const StatementRecord& statement : line.statements) {
                if (statement.isEnd) {
                    ended = true;
                    break;
                }
                image.Place(statement.address, statement.bytes.data(), statement.bytes.size());
            }
            if (ended) {
                break;
            }
        }
        if (image.PassesEnd()) {
            console << "\n===========: NO BINARY FILE: THE PROGRAM PASSES ADDRESS FFFFH "
                       ":===========\n";
            outputFailed = true;
        } else {
            const std::vector<uint8_t> bytes = image.Bytes();
            binaryWritten = WriteOutputFile(
                settings.binaryPath, "BINARY",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
    }
    if (!settings.symbolPath.empty()) {
        std::vector<SymbolValue> values;
        for (uint32_t position = 0; position < symbols.Size(); ++position) {
            // A name defined twice is one symbol, with the value of its first definition.
            const LabelEntry& entry = symbols.At(position);
            if (symbols.Find(entry.name) == position) {
                values.push_back({entry.name, entry.value});
            }
        }
        WriteOutputFile(settings.symbolPath, "SYMBOL", SymbolFileText(std::move(values)));
    }
    if (!settings.dependencyPath.empty()) {
        std::vector<std::string> targets;
        if (endSeen && !hexPath.empty()) {
            targets.push_back(hexPath);
        }
        if (settings.writeListing) {
            targets.push_back(listingPath);
        }
        if (binaryWritten) {
            targets.push_back(settings.binaryPath);
        }
        if (!settings.symbolPath.empty()) {
            targets.push_back(settings.symbolPath);
        }
        const std::vector<std::string> inputs(files.Files().begin(), files.Files().end());
        WriteOutputFile(settings.dependencyPath, "DEPENDENCY", DependencyRuleText(targets, inputs));
    }
}
