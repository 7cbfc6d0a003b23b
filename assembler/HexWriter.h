// The HEX writer: the Intel HEX file of a program from its statements' bytes, and the start and
// end addresses the run reports.
#pragma once

#include "assembler/OutputBuffer.h"
#include "assembler/Records.h"

#include <cstdint>
#include <ostream>
#include <string>

class HexWriter {
public:
    // `console` is told why a file is not written, or that an older one is removed.
    explicit HexWriter(std::ostream& console) : console(console) {}
    HexWriter(const HexWriter&) = delete;
    HexWriter& operator=(const HexWriter&) = delete;

    // Writes the HEX file at `path` (into a temporary file renamed into place when complete) for
    // a program that has an END (`endSeen`) and no error; otherwise removes an older file of
    // that name, so that no later build step takes it for this one's. False, with Error() set
    // and the console told, when the file cannot be written.
    bool WriteFile(const std::string& path, const RecordStore& records, bool endSeen,
                   bool hasErrors);
    // Writes the records of the program up to its END to `file`, 16 bytes a record in runs of
    // contiguous addresses, then the end record; notes the start and end addresses (all that
    // is done without a file).
    void WriteRecords(const RecordStore& records, OutputBuffer* file);
    // The system's reason the file could not be written.
    const std::string& Error() const { return error; }

    // The address of the program's first byte (that of END when there is none) and that of
    // its END; both 0 while no END has been met.
    uint16_t StartAddress() const { return startAddress; }
    uint16_t EndAddress() const { return endAddress; }

private:
    static constexpr size_t kBlockSize = size_t{1} << 16; // the text written out at a time

    std::ostream& console;
    std::string error;
    uint16_t startAddress = 0;
    uint16_t endAddress = 0;
};
