// MACLIB: a macro library read on top of the file that names it.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
#include "platform/Console.h"
#include "platform/OutputFile.h"

#include <cerrno>
#include <string>
#include <vector>

Result Z80Parser::HandleMaclib(std::string_view statement) {
    bool exact = false;
    std::string name = Helpers::FileOperand(statement, "MACLIB", exact, AsWritten(statement));
    // The including file's folder first, then the -I folders in order. CP/M's MACLIB names a
    // library without its type: NAME stands for NAME.LIB when no file NAME is found.
    const std::vector<std::string> folders = SearchFolders();
    std::string libraryPath = Platform::FindFileInFolders(folders, name, !exact);
    const size_t lastPart = name.find_last_of("/\\");
    const bool hasType =
        name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1) != std::string::npos;
    if (libraryPath.empty() && !name.empty() && !hasType) {
        libraryPath = Platform::FindFileInFolders(folders, name + ".LIB", !exact);
    }
    if (libraryPath.empty()) {
        // Found nowhere: the path in the including file's folder names what is missing.
        libraryPath = Platform::FindFile(folders.front(), name, !exact);
    }
    std::string reason;
    if (name.empty()) {
        reason = "no library named";
    } else if (files.ReadingLibrary()) {
        reason = "libraries do not nest";
    } else {
        if (!files.Provided(libraryPath)) {
            reason = Platform::UnreadableReason(libraryPath);
        }
        if (reason.empty() && files.Push(libraryPath, SourceFiles::Kind::kLibrary) !=
                                  SourceFiles::OpenResult::kOpened) {
            reason = Platform::SystemError(errno);
        }
    }
    if (!reason.empty()) {
        console << "\n************************** ERROR ********************************\n"
                   "                   MACLIB Invalid path \n"
                   "                   EXITING ASSEMBLER \n"
                   "********************************************************************\n\n";
        RecordError(Err::kLibraryOpen, "");
        // One message on stderr, at the MACLIB line, naming the file and the reason.
        const std::string shown = libraryPath.empty() ? name : libraryPath;
        diagnostics.SetFatal(
            Diagnostic{Err::kLibraryOpen, CurrentLocation(), "'" + shown + "': " + reason});
        return Result::kLibraryOpen;
    }
    console << "\n===========: READING MACRO LIBRARY FILE LINES :===========\n";
    return Result::kDone;
}
