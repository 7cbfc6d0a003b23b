// INCLUDE and INCBIN: reading a source file in place, placing a binary file's bytes.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

std::vector<std::string> Z80Parser::SearchFolders() const {
    const std::string& current = files.Empty() ? sourcePath : files.Path();
    std::vector<std::string> folders{Platform::FolderOf(current)};
    folders.insert(folders.end(), settings.includeFolders.begin(), settings.includeFolders.end());
    return folders;
}

Result Z80Parser::StopAtFile(Err code, const std::string& detail) {
    console << '\n' << Helpers::ErrorText(code) << "  " << detail << '\n';
    RecordError(code, "", detail); // the file, or the chain of files, on stderr too
    return FatalResult(code);
}

std::string_view Z80Parser::AsWritten(std::string_view statement) const {
    // The statements of a source line are views of its upper-cased copy, character for
    // character the line the records hold.
    const char* const copy = lineText.data();
    if (records.Empty() || statement.data() < copy ||
        statement.data() + statement.size() > copy + lineText.size()) {
        return statement;
    }
    const std::string_view written = records.Lines().back().Text();
    const auto offset = static_cast<size_t>(statement.data() - copy);
    if (written.size() < offset + statement.size()) {
        return statement;
    }
    return written.substr(offset, statement.size());
}

std::string Z80Parser::MissingFileDetail(const std::string& name, bool exact) const {
    if (name.empty()) {
        return "'': no file named";
    }
    // The reason is that of the first place searched: the including file's folder, or the
    // name itself when it is a full path.
    const std::string tried =
        name[0] == '/' ? name : Platform::FindFile(SearchFolders().front(), name, !exact);
    std::string reason = Platform::UnreadableReason(tried);
    if (reason.empty()) {
        reason = Platform::SystemError(ENOENT);
    }
    return "'" + name + "': " + reason;
}

Result Z80Parser::RefuseFileName(std::string_view keyword, std::string_view statement,
                                 std::string& name, bool& exact) {
    // The name as written: the upper-cased copy of the line would name another file, and a
    // message should show what the source says.
    name = Helpers::FileOperand(statement, keyword, exact, AsWritten(statement));
    if (name.find('\0') != std::string::npos) {
        // The system would read the name only up to the NUL byte: another file.
        std::string shown = name;
        for (char& ch : shown) {
            ch = ch == '\0' ? '?' : ch;
        }
        return StopAtFile(Err::kIncludeOpen, "'" + shown + "': the name holds a NUL byte");
    }
    // The lines of a file are read by the first pass's loop, which an expansion (or a library)
    // does not return to until it ends: the file's lines would not stand where the statement
    // does.
    if (expansion.InMacroCall() || expansion.InRepeatBlock() || ReadingLibrary()) {
        return StopAtFile(Err::kIncludeInExpansion, name);
    }
    return Result::kDone;
}

Result Z80Parser::HandleInclude(std::string_view statement) {
    bool exact = false;
    std::string name;
    if (const Result refused = RefuseFileName("INCLUDE", statement, name, exact);
        refused != Result::kDone) {
        return refused;
    }
    const std::string path = Platform::FindFileInFolders(SearchFolders(), name, !exact);
    if (path.empty()) {
        return StopAtFile(Err::kIncludeOpen, MissingFileDetail(name, exact));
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
    return StopAtFile(Err::kIncludeOpen, CannotReadDetail(path));
}

std::string Z80Parser::CannotReadDetail(const std::string& path) const {
    const int number = errno;
    std::string reason = Platform::UnreadableReason(path);
    if (reason.empty()) {
        reason = Platform::SystemError(number != 0 ? number : EIO);
    }
    return "'" + path + "': " + reason;
}

Result Z80Parser::HandleIncbin(std::string_view statement, StatementRecord& record) {
    const uint32_t address = locationCounter.Value();
    bool exact = false;
    std::string name;
    if (const Result refused = RefuseFileName("INCBIN", statement, name, exact);
        refused != Result::kDone) {
        return refused;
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
        return StopAtFile(Err::kIncludeOpen, MissingFileDetail(name, exact));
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
        return StopAtFile(Err::kIncludeOpen, CannotReadDetail(path));
    }
    record.bytes.Append(bytes.data(), bytes.size());
    locationCounter.Advance(static_cast<uint32_t>(bytes.size()));
    if (hasLabel) {
        DefineDataLabel(std::string(statement), Kind::kDb, address);
    }
    return Result::kDone;
}
