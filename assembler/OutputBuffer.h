// Text on its way to an output file or stream: gathered in one large block that the writers
// format straight into, and handed on in few large writes.
#pragma once

#include "platform/OutputFile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

class OutputBuffer {
public:
    // The block, made when first written to, holds `blockSize` characters (more for a larger
    // piece).
    explicit OutputBuffer(size_t blockSize) : blockSize(blockSize) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Where the text goes: a file written with its Write(), or a stream (written with write(),
    // so that its state and exceptions follow the outcome). Text already held is dropped.
    void SendTo(Platform::OutputFile& target) {
        Reset();
        file = &target;
    }
    void SendTo(std::ostream& target) {
        Reset();
        stream = &target;
    }

    // True while there is a target and no write to it has failed.
    bool Good() const { return stream != nullptr ? stream->good() : file != nullptr && !failed; }
    // The system's reason for a failed write to the file.
    const std::string& Error() const { return error; }

    // At least `size` characters of room after the text held; what is complete is written out
    // first when the block has no such room. The caller writes its text there and gives the
    // end of what it wrote to Advance.
    char* Room(size_t size) {
        if (size > capacity - used) {
            MakeRoom(size);
        }
        return block.get() + used;
    }
    void Advance(const char* end) { used = static_cast<size_t>(end - block.get()); }
    void Put(std::string_view text) {
        char* at = Room(text.size());
        std::memcpy(at, text.data(), text.size());
        used += text.size();
    }

    // Opens a piece (a listing line) that stays whole in the block until EndPiece, so that
    // text can still be put in front of it.
    void StartPiece() { pieceStart = used; }
    void EndPiece() { pieceStart = kNoPiece; }
    // Takes the open piece back out of the text.
    void DropPiece() {
        if (pieceStart != kNoPiece) {
            used = pieceStart;
            pieceStart = kNoPiece;
        }
    }
    // Puts `text` in front of the open piece.
    void InsertAtPiece(std::string_view text) {
        Room(text.size());
        char* start = block.get() + (pieceStart == kNoPiece ? used : pieceStart);
        std::memmove(start + text.size(), start, used - pieceStart);
        std::memcpy(start, text.data(), text.size());
        used += text.size();
    }

    // Writes out all the text held (an open piece is closed); false when a write failed, now
    // or before.
    bool Flush() {
        const size_t size = used;
        used = 0;
        pieceStart = kNoPiece;
        WriteOut(size);
        return Good();
    }

private:
    static constexpr size_t kNoPiece = static_cast<size_t>(-1);

    void Reset() {
        used = 0;
        pieceStart = kNoPiece;
        file = nullptr;
        stream = nullptr;
        failed = false;
        error.clear();
    }

    // Writes out the text before the open piece (all of it when none is open) and moves the
    // piece to the front; grows the block when the piece and `size` more still do not fit.
    void MakeRoom(size_t size) {
        const size_t complete = pieceStart == kNoPiece ? used : pieceStart;
        if (complete != 0) {
            WriteOut(complete);
            std::memmove(block.get(), block.get() + complete, used - complete);
            used -= complete;
            if (pieceStart != kNoPiece) {
                pieceStart = 0;
            }
        }
        if (size > capacity - used) {
            const size_t wanted = used + size;
            capacity = std::max({wanted, 2 * capacity, blockSize});
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (used != 0) {
                std::memcpy(grown.get(), block.get(), used);
            }
            block = std::move(grown);
        }
    }

    // Hands the first `size` characters to the target; after a failure they are dropped.
    void WriteOut(size_t size) {
        if (size == 0) {
            return;
        }
        if (stream != nullptr) {
            stream->write(block.get(), static_cast<std::streamsize>(size));
        } else if (file != nullptr && !failed && !file->Write(block.get(), size)) {
            failed = true;
            error = file->Error();
        }
    }

    size_t blockSize;
    size_t capacity = 0;
    std::unique_ptr<char[]> block;
    size_t used = 0;              // the characters held
    size_t pieceStart = kNoPiece; // where the open piece starts
    Platform::OutputFile* file = nullptr;
    std::ostream* stream = nullptr;
    bool failed = false;
    std::string error;
};
