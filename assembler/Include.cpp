// INCLUDE and INCBIN: reading a source file in place, placing a binary file's bytes.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"

#include <algorithm>
#include <string>
#include <vector>

std::vector<std::string> Z80Parser::SearchFolders() const {
    const std::string& current = ReadingLibrary() && !libraryPaths.empty() ? libraryPaths.back()
                                 : files.Empty()                           ? sourcePath
                                                                           : files.Path();
    std::vector<std::string> folders{Platform::FolderOf(current)};
    folders.insert(folders.end(), settings.includeFolders.begin(), settings.includeFolders.end());
    return folders;
}

Result Z80Parser::StopAtFile(Err code, const std::string& detail) {
    console << '\n' << Helpers::ErrorText(code) << "  " << detail << '\n';
    RecordError(code, "", detail); // the file, or the chain of files, on stderr too
    return FatalResult(code);
}

Result Z80Parser::HandleInclude(std::string_view statement) {
    bool exact = false;
    const std::string name = Helpers::FileOperand(statement, "INCLUDE", exact);
    // The lines of a file are read by the first pass's loop, which an expansion (or a library)
    // does not return to until it ends: the file's lines would not stand where the statement
    // does.
    if (expansion.InMacroCall() || expansion.InRepeatBlock() || ReadingLibrary()) {
        return StopAtFile(Err::kIncludeInExpansion, name);
    }
    const std::string path = Platform::FindFileInFolders(SearchFolders(), name, !exact);
    if (path.empty()) {
        return StopAtFile(Err::kIncludeOpen, name);
    }
    switch (files.Push(path)) {
    case SourceFiles::OpenResult::kOpened:
        return Result::kDone;
    case SourceFiles::OpenResult::kTooDeep:
        return StopAtFile(Err::kIncludeTooDeep, files.Chain(path));
    case SourceFiles::OpenResult::kCycle:
        return StopAtFile(Err::kIncludeCycle, files.Chain(path));
    case SourceFiles::OpenResult::kCannotOpen:
    case SourceFiles::OpenResult::kTooLarge:
        break;
    }
    return StopAtFile(Err::kIncludeOpen, path);
}

Result Z80Parser::HandleIncbin(std::string_view statement, StatementRecord& record) {
    const uint32_t address = locationCounter;
    bool exact = false;
    const std::string name = Helpers::FileOperand(statement, "INCBIN", exact);
    if (expansion.InMacroCall() || expansion.InRepeatBlock() || ReadingLibrary()) {
        return StopAtFile(Err::kIncludeInExpansion, name);
    }
    const size_t labelEnd = statement.find("INCBIN");
    const bool hasLabel = labelEnd != std::string::npos && labelEnd > 0 &&
                          !Helpers::Trimmed(statement.substr(0, labelEnd)).empty();
    if (hasLabel && !Helpers::IsValidLabel(statement)) {
        RecordError(Err::kIllegalLabel, "");
        return Result::kRecorded;
    }
    const std::string path = Platform::FindFileInFolders(SearchFolders(), name, !exact);
    if (path.empty()) {
        return StopAtFile(Err::kIncludeOpen, name);
    }
    // No more than the program may still hold: a huge file ends the run before it is read.
    const size_t room = budget.ProgramByteRoom();
    std::vector<uint8_t> bytes;
    switch (files.ReadBinary(path, room, bytes)) {
    case SourceFiles::OpenResult::kOpened:
        break;
    case SourceFiles::OpenResult::kTooLarge:
        console << '\n' << Helpers::ErrorText(Err::kProgramTooLarge);
        RecordError(Err::kProgramTooLarge, "");
        return Result::kProgramTooLarge;
    default:
        return StopAtFile(Err::kIncludeOpen, path);
    }
    record.bytes.Append(bytes.data(), bytes.size());
    locationCounter += static_cast<uint32_t>(bytes.size());
    if (hasLabel) {
        DefineDataLabel(std::string(statement), Kind::kDb, address);
    }
    return Result::kDone;
}
