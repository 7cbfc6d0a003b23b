// The writer of the outputs a run may be asked for beyond the listing and the HEX file: the
// memory image, the symbol file and the make rule, from the records and symbols handed to it.
#pragma once

#include "assembler/Records.h"
#include "assembler/RunSettings.h"
#include "assembler/SymbolTable.h"

#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// What the extra outputs are made from.
struct ExtraOutputInputs {
    const RecordStore& records;
    const SymbolTable& symbols;
    const RunSettings& settings; // which outputs, and whether a listing is written
    const std::string& listingPath;
    const std::string& hexPath;
    bool endSeen; // the program has an END, so its HEX file was written
    const std::deque<std::string>& inputFiles; // every file the run read, in order
};

class ExtraOutputWriter {
public:
    // `console` is told of each file that cannot be written.
    explicit ExtraOutputWriter(std::ostream& console) : console(console) {}

    // Writes the outputs `inputs.settings` names, for a run without errors: the memory image
    // (with END, and only when no byte passes FFFFH), the symbol file and the make rule naming
    // the outputs written and every file read. False when any of them could not be made.
    bool Write(const ExtraOutputInputs& inputs);

    // An output not made: its path and why ("cannot write: REASON", or why it was refused).
    struct Failure {
        std::string path;
        std::string reason;
    };
    const std::vector<Failure>& Failures() const { return failures; }
    // The paths of the outputs written, in order.
    const std::vector<std::string>& Written() const { return written; }

private:
    // Writes `data` to `path` (into a temporary file renamed into place when complete); false,
    // with the console told and the failure noted, when it cannot be written.
    bool WriteFile(const std::string& path, std::string_view kind, std::string_view data);

    std::ostream& console;
    std::vector<Failure> failures;
    std::vector<std::string> written;
};
