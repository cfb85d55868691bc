#pragma once

// The bencode reader: bencoded bytes (the encoding of torrent metainfo) become a tree of values.
// Byte strings and integers are TIntString, lists TObjectList, dictionaries TObjectHash; every
// container owns its elements. The reader is lenient: truncated or odd data end in whatever was
// read so far. It fails (EConvertError) only on a dictionary key that does not start with a digit
// and on nesting deeper than kMaxNestingDepth; the part of the tree built so far is then released.
//
// While reading a dictionary it notes where the raw value of a key "info" lies in the stream, as
// the integers "_info_start" (offset of its first byte) and "_info_length" (its length in bytes)
// in the same dictionary, so the info hash can be taken over the bytes as they stand.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Hashes.h"
#include "Objects.h"

namespace lumio::vidora {

// Lists and dictionaries nested deeper than this fail the read like a malformed key, so hostile
// data cannot exhaust the stack.
inline constexpr int kMaxNestingDepth = 100;

// A readable, seekable view of bytes held elsewhere (the whole file, in memory).
class ByteStream {
public:
    explicit ByteStream(std::string_view bytes) : data_(bytes) {}

    // Reads one byte; false at the end of the data.
    bool ReadByte(unsigned char& byte) {
        if (position_ >= data_.size())
            return false;
        byte = static_cast<unsigned char>(data_[position_++]);
        return true;
    }
    // Up to count bytes from the current position (fewer at the end of the data).
    std::string_view Read(std::size_t count) {
        std::string_view bytes = data_.substr(position_, count);
        position_ += bytes.size();
        return bytes;
    }
    std::size_t Position() const { return position_; }
    // Moves to offset from the start; an offset past the end moves to the end.
    void Seek(std::size_t offset) { position_ = offset < data_.size() ? offset : data_.size(); }
    std::size_t Size() const { return data_.size(); }

private:
    std::string_view data_;
    std::size_t position_ = 0;
};

// A bencoded byte string (Text, IsInteger false) or integer (Value, IsInteger true).
class TIntString : public TObject {
public:
    TIntString() = default;
    explicit TIntString(std::string text) : Text(std::move(text)) {}
    explicit TIntString(std::int64_t value) : Value(value), IsInteger(true) {}

    std::string Text;  // the bytes as read, no character decoding
    std::int64_t Value = 0;
    bool IsInteger = false;
};

// Reads one value at the stream's position and leaves the stream after its last byte. Returns
// none at the end of the data and for a byte that starts no value (the byte stays consumed).
std::unique_ptr<TObject> ReadBencodedValue(ByteStream& stream);

// The readers of each kind, called after the leading 'd', 'l' or 'i' has been consumed, or for a
// string after the first digit of its length has been consumed (with that digit's value).
std::unique_ptr<TObjectHash> ReadBencodedDictionary(ByteStream& stream);
std::unique_ptr<TObjectList> ReadBencodedList(ByteStream& stream);
std::unique_ptr<TIntString> ReadBencodedInteger(ByteStream& stream);
std::unique_ptr<TIntString> ReadBencodedString(ByteStream& stream, int firstDigit);

}  // namespace lumio::vidora
