// The Intel HEX file: the recorded bytes in runs of contiguous addresses, 16 bytes a record.
#include "assembler/HexWriter.h"
#include "helpers/Helpers.h"
#include "platform/OutputFile.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kAddressSpace = 0x10000;
constexpr size_t kRecordBytes = 16;

// Collects the records of one file and hands them to `file` in blocks, so that the text of a
// large program is never held whole. A run is the contiguous bytes still to be written, starting at
// `runAddress`; records never pass address FFFFH.
class RecordBlocks {
public:
    explicit RecordBlocks(std::ostream& file) : file(file) {}

    // Starts a new run at `address`.
    void Start(uint32_t address) {
        run.clear();
        consumed = 0;
        runAddress = address & 0xFFFF;
    }

    // Appends bytes to the run and writes every record it can already complete.
    void Append(const uint8_t* bytes, size_t count) {
        run.insert(run.end(), bytes, bytes + count);
        while (Pending() >= NextRecordSize()) {
            WriteRecord(NextRecordSize());
        }
    }

    // Writes what is left of the run, ending with a record of the remaining (possibly zero)
    // bytes.
    void Flush() {
        while (Pending() >= NextRecordSize()) {
            WriteRecord(NextRecordSize());
        }
        WriteRecord(Pending());
    }

    // The end record, and whatever text is still held.
    void End() {
        text += ":00000001FF\n";
        Write();
    }

private:
    size_t Pending() const { return run.size() - consumed; }
    // A full record, or the bytes up to the end of the address space.
    size_t NextRecordSize() const {
        return std::min<size_t>(kRecordBytes, kAddressSpace - runAddress);
    }

    void WriteRecord(size_t count) {
        unsigned sum = static_cast<unsigned>(count) + (runAddress >> 8) + (runAddress & 0xFF);
        text += ':';
        Helpers::AppendHexByte(text, static_cast<unsigned>(count));
        Helpers::AppendHexByte(text, runAddress >> 8);
        Helpers::AppendHexByte(text, runAddress);
        text += "00";
        for (size_t i = 0; i < count; ++i) {
            const uint8_t byte = run[consumed + i];
            Helpers::AppendHexByte(text, byte);
            sum += byte;
        }
        Helpers::AppendHexByte(text, (256 - (sum % 256)) % 256);
        text += '\n';
        consumed += count;
        runAddress = (runAddress + static_cast<uint32_t>(count)) % kAddressSpace;
        if (consumed > 2048) {
            run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(consumed));
            consumed = 0;
        }
        if (text.size() >= kBlockSize) {
            Write();
        }
    }

    void Write() {
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }

    static constexpr size_t kBlockSize = 1 << 16;
    std::ostream& file;
    std::string text;
    std::vector<uint8_t> run;
    size_t consumed = 0; // bytes of `run` already written
    uint32_t runAddress = 0;
};

} // namespace

bool HexWriter::WriteFile(const std::string& hexPath, const RecordStore& records, bool endSeen,
                          bool hasErrors) {
    // A HEX file is written only for a program assembled whole and without errors; an older
    // one of the same name is removed, so that no later build step takes it for this one's.
    bool write = true;
    if (!endSeen) {
        console << "\n"
                << "************************** WARNING ********************************\n"
                << "         NO END Statement Found in ASM File \n"
                << "         The HEX File will ONLY be created with an END statement\n"
                << "********************************************************************\n"
                << "\n";
        write = false;
    } else if (hasErrors) {
        console << "\n===========: NO HEX FILE WRITTEN: ERRORS IN ASSEMBLY :===========\n";
        write = false;
    }
    if (!write) {
        if (endSeen) {
            std::ostream nowhere(nullptr); // only the start and end addresses are wanted
            WriteRecords(records, nowhere);
        }
        if (Platform::RemoveIfPresent(hexPath)) {
            console << "\n===========: OLDER HEX FILE " << hexPath << " REMOVED :===========\n";
        }
        return true;
    }
    Platform::OutputFile output;
    std::string failure;
    try {
        std::ofstream file;
        if (!output.Create(hexPath)) {
            failure = output.Error();
        } else {
            file.open(output.TemporaryPath(), std::ios::out | std::ios::trunc | std::ios::binary);
            if (!file) {
                failure = Platform::SystemError(errno);
            }
        }
        if (failure.empty()) {
            WriteRecords(records, file);
            file.flush();
            const int writeError = errno;
            file.close();
            if (!file) {
                failure = Platform::SystemError(writeError);
            } else if (!output.Commit()) {
                failure = output.Error();
            }
        }
    } catch (const std::exception& exception) {
        console << "Error Printing HEX File: " << exception.what() << " at Line : " << __LINE__
                << "Of File: Z80Parser\n";
        failure = exception.what();
    }
    if (!failure.empty()) {
        output.Discard();
        console << "\n===========: CANNOT WRITE HEX FILE " << hexPath << ": " << failure
                << " :===========\n";
        error = failure;
        return false;
    }
    return true;
}

void HexWriter::WriteRecords(const RecordStore& records, std::ostream& file) {
    RecordBlocks writer(file);
    bool started = false;
    uint32_t nextAddress = 0;
    bool ended = false;
    for (const LineRecord& line : records.Lines()) {
        for (const StatementRecord& statement : line.statements) {
            if (statement.isEnd) {
                endAddress = statement.address;
                if (!started) {
                    startAddress = statement.address;
                    writer.Start(statement.address);
                }
                writer.Flush();
                ended = true;
                break;
            }
            if (statement.bytes.empty()) {
                continue;
            }
            if (!started) {
                started = true;
                startAddress = statement.address;
                writer.Start(statement.address);
            } else if (statement.address != nextAddress) {
                writer.Flush();
                writer.Start(statement.address);
            }
            writer.Append(statement.bytes.data(), statement.bytes.size());
            nextAddress = (statement.address + statement.bytes.size()) % kAddressSpace;
        }
        if (ended) {
            break;
        }
    }
    writer.End();
}
