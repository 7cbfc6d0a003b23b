// Writing the memory image, the symbol file and the make rule the run was asked for.
#include "assembler/ExtraOutputWriter.h"
#include "assembler/ExtraOutputs.h"
#include "assembler/Z80Parser.h"
#include "platform/OutputFile.h"

#include <string_view>
#include <vector>

bool ExtraOutputWriter::WriteFile(const std::string& path, std::string_view kind,
                                  std::string_view data) {
    // Written beside the output and renamed into place when complete, like the listing and HEX.
    Platform::OutputFile output;
    std::string reason;
    if (!output.Create(path)) {
        reason = output.Error();
    } else if (!output.Write(data.data(), data.size()) || !output.Commit()) {
        reason = output.Error();
    }
    if (!reason.empty()) {
        console << "\n===========: CANNOT WRITE " << kind << " FILE " << path << ": " << reason
                << " :===========\n";
        failures.push_back({path, "cannot write: " + reason});
        return false;
    }
    written.push_back(path);
    return true;
}

bool ExtraOutputWriter::Write(const ExtraOutputInputs& inputs) {
    const RunSettings& settings = inputs.settings;
    bool allWritten = true;
    bool binaryWritten = false;
    if (!settings.binaryPath.empty() && inputs.endSeen) {
        // The statements up to END, in the order they emitted their bytes: where ORG areas
        // overlap, the later bytes win, as when the HEX file is loaded.
        MemoryImage image;
        for (const LineRecord& line : inputs.records.Lines()) {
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
            failures.push_back(
                {settings.binaryPath, "not written: the program passes address FFFFH"});
            allWritten = false;
        } else {
            const std::vector<uint8_t> bytes = image.Bytes();
            binaryWritten = WriteFile(
                settings.binaryPath, "BINARY",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            allWritten = allWritten && binaryWritten;
        }
    }
    if (!settings.symbolPath.empty()) {
        const SymbolTable& symbols = inputs.symbols;
        std::vector<SymbolValue> values;
        for (uint32_t position = 0; position < symbols.Size(); ++position) {
            // A name defined twice is one symbol, with the value of its first definition.
            const LabelEntry& entry = symbols.At(position);
            if (symbols.Find(entry.name) == position) {
                values.push_back({entry.name, entry.value});
            }
        }
        allWritten = WriteFile(settings.symbolPath, "SYMBOL", SymbolFileText(std::move(values))) &&
                     allWritten;
    }
    if (!settings.dependencyPath.empty()) {
        std::vector<std::string> targets;
        if (inputs.endSeen && !inputs.hexPath.empty()) {
            targets.push_back(inputs.hexPath);
        }
        if (settings.writeListing) {
            targets.push_back(inputs.listingPath);
        }
        if (binaryWritten) {
            targets.push_back(settings.binaryPath);
        }
        if (!settings.symbolPath.empty()) {
            targets.push_back(settings.symbolPath);
        }
        const std::vector<std::string> prerequisites(inputs.inputFiles.begin(),
                                                     inputs.inputFiles.end());
        if (HasLineEnd(targets) || HasLineEnd(prerequisites)) {
            // make would read a broken rule: none is written, and no older one is left.
            Platform::RemoveIfPresent(settings.dependencyPath);
            console << "\n===========: CANNOT WRITE DEPENDENCY FILE " << settings.dependencyPath
                    << ": a file name holds a line end :===========\n";
            failures.push_back(
                {settings.dependencyPath, "cannot write: a file name holds a line end"});
            allWritten = false;
        } else {
            allWritten = WriteFile(settings.dependencyPath, "DEPENDENCY",
                                   DependencyRuleText(targets, prerequisites)) &&
                         allWritten;
        }
    }
    return allWritten;
}

void Z80Parser::WriteExtraOutputs() {
    if (!Succeeded()) {
        // No image, symbol file or rule of a failed run, and none of an earlier one left over.
        RemoveOlderFiles({&settings.binaryPath, &settings.symbolPath, &settings.dependencyPath});
        return;
    }
    ExtraOutputWriter writer(console);
    if (writer.Write(ExtraOutputInputs{records, symbols, settings, listingPath, hexPath, endSeen,
                                       files.Files()})) {
        return;
    }
    outputFailed = true;
    for (const ExtraOutputWriter::Failure& failure : writer.Failures()) {
        PrintFileError(failure.path, failure.reason);
    }
    // A failed run leaves no HEX file, image, symbol file or rule behind, so that a build does
    // not take it for complete (the listing stays: it tells what the run found).
    std::vector<const std::string*> made{&hexPath};
    for (const std::string& path : writer.Written()) {
        made.push_back(&path);
    }
    RemoveOlderFiles(made);
}
