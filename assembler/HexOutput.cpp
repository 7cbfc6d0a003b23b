// The Intel HEX file: the recorded bytes in runs of contiguous addresses, 16 bytes a record.
#include "assembler/HexWriter.h"
#include "assembler/ListingFormat.h"
#include "assembler/OutputBuffer.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace {

constexpr uint32_t kAddressSpace = 0x10000;
constexpr size_t kRecordBytes = 16;
// The most one record takes: ':', count, address, type, 16 bytes, checksum, line end.
constexpr size_t kRecordMost = 1 + 2 + 4 + 2 + 2 * kRecordBytes + 2 + 1;

// Makes the records of one file into `out` (none without it: then only the addresses are
// followed). A run is the contiguous bytes still to be written, from `runAddress`; its bytes
// wait, already as their hexadecimal digits and summed for the checksum, until they fill a
// record, and records never pass address FFFFH.
class RecordMaker {
public:
    explicit RecordMaker(OutputBuffer* out) : out(out) {}

    // Starts a new run at `address`.
    void Start(uint32_t address) {
        pendingCount = 0;
        pendingSum = 0;
        runAddress = address & 0xFFFF;
    }

    // Appends bytes to the run and writes every record they complete.
    void Append(const uint8_t* bytes, size_t count) {
        if (pendingCount + count < kRecordBytes && runAddress <= kAddressSpace - kRecordBytes) {
            // The common case, an instruction's few bytes that complete no record.
            Take(bytes, count);
            return;
        }
        while (count != 0) {
            const size_t record = RecordSize();
            const size_t taken = std::min(count, record - pendingCount);
            Take(bytes, taken);
            bytes += taken;
            count -= taken;
            if (pendingCount == record) {
                WriteRecord();
            }
        }
    }

    // Ends the run with a record of its remaining (possibly zero) bytes.
    void Flush() { WriteRecord(); }

    // The end record.
    void End() {
        if (out != nullptr) {
            out->Put(":00000001FF\n");
        }
    }

private:
    // A full record, or the bytes up to the end of the address space.
    size_t RecordSize() const { return std::min<size_t>(kRecordBytes, kAddressSpace - runAddress); }

    // Adds `count` bytes, no more than the record has room for, to the pending ones.
    void Take(const uint8_t* bytes, size_t count) {
        const auto& pairs = ListingFormat::kHexPairs.text;
        char* at = pendingDigits + 2 * pendingCount;
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(at + 2 * i, pairs + 2 * bytes[i], 2);
            pendingSum += bytes[i];
        }
        pendingCount += count;
    }

    // Writes the pending bytes as one record.
    void WriteRecord() {
        if (out != nullptr) {
            const auto& pairs = ListingFormat::kHexPairs.text;
            char* at = out->Room(kRecordMost);
            const unsigned sum =
                pendingSum + static_cast<unsigned>(pendingCount) + (runAddress >> 8) + runAddress;
            auto put = [&at, &pairs](unsigned value) {
                std::memcpy(at, pairs + 2 * (value & 0xFF), 2);
                at += 2;
            };
            *at++ = ':';
            put(static_cast<unsigned>(pendingCount));
            put(runAddress >> 8);
            put(runAddress);
            put(0);
            // All the digits a record can hold are copied (one fixed-size copy); the checksum
            // and the line end are written over what lies past the pending ones.
            std::memcpy(at, pendingDigits, sizeof pendingDigits);
            at += 2 * pendingCount;
            put(0u - sum);
            *at++ = '\n';
            out->Advance(at);
        }
        runAddress = (runAddress + static_cast<uint32_t>(pendingCount)) % kAddressSpace;
        pendingCount = 0;
        pendingSum = 0;
    }

    OutputBuffer* out;
    char pendingDigits[2 * kRecordBytes] = {};
    size_t pendingCount = 0;
    unsigned pendingSum = 0;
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
            WriteRecords(records, nullptr); // only the start and end addresses are wanted
        }
        if (Platform::RemoveIfPresent(hexPath)) {
            console << "\n===========: OLDER HEX FILE " << hexPath << " REMOVED :===========\n";
        }
        return true;
    }
    Platform::OutputFile output;
    std::string failure;
    try {
        if (!output.Create(hexPath)) {
            failure = output.Error();
        } else {
            OutputBuffer file(kBlockSize);
            file.SendTo(output);
            WriteRecords(records, &file);
            if (!file.Flush()) {
                failure = file.Error();
            } else if (!output.Commit()) {
                failure = output.Error();
            }
        }
    } catch (const std::bad_alloc&) {
        throw; // ends the run: see Z80Parser::Run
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

void HexWriter::WriteRecords(const RecordStore& records, OutputBuffer* file) {
    RecordMaker writer(file);
    // The address the run's next byte would have; none before the first byte.
    constexpr uint32_t kNoRun = kAddressSpace;
    uint32_t nextAddress = kNoRun;
    for (const LineRecord& line : records.Lines()) {
        for (const StatementRecord& statement : line.statements) {
            if (statement.isEnd) {
                endAddress = statement.address;
                if (nextAddress == kNoRun) {
                    startAddress = statement.address;
                    writer.Start(statement.address);
                }
                writer.Flush();
                writer.End();
                return;
            }
            const size_t count = statement.bytes.size();
            if (count == 0) {
                continue;
            }
            if (statement.address != nextAddress) {
                if (nextAddress == kNoRun) {
                    startAddress = statement.address;
                } else {
                    writer.Flush();
                }
                writer.Start(statement.address);
            }
            writer.Append(statement.bytes.data(), count);
            nextAddress = (statement.address + count) % kAddressSpace;
        }
    }
    writer.End();
}
