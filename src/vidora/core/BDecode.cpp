#include "BDecode.h"

#include <string>

#include "Ucommon.h"

namespace lumio::vidora {
namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

constexpr std::string_view kInfoKey = "info";
constexpr std::string_view kInfoStartKey = "_info_start";
constexpr std::string_view kInfoLengthKey = "_info_length";

// The declared length is summed in 32 bits and wraps without a check, as stored files were read
// that way; any byte after the digits ends it and is consumed. The text never reaches past the
// end of the data, so a declared length obtains no more memory than the bytes that remain.
std::string ReadStringBytes(ByteStream& stream, int firstDigit) {
    std::uint32_t length = static_cast<std::uint32_t>(firstDigit);
    unsigned char c;
    while (stream.ReadByte(c) && IsDigit(c))
        length = length * 10 + (c - '0');
    const auto declared = static_cast<std::int32_t>(length);
    if (declared <= 0)
        return {};
    return std::string(stream.Read(static_cast<std::size_t>(declared)));
}

std::unique_ptr<TObject> ReadValueFrom(ByteStream& stream, unsigned char first, int depth);
std::unique_ptr<TObjectHash> ReadDictionary(ByteStream& stream, int depth);
std::unique_ptr<TObjectList> ReadList(ByteStream& stream, int depth);

void CheckDepth(int depth) {
    if (depth > kMaxNestingDepth) {
        throw EConvertError(
            "Bencoded data nested deeper than " + std::to_string(kMaxNestingDepth) + " levels", {});
    }
}

std::unique_ptr<TObject> ReadValue(ByteStream& stream, int depth) {
    unsigned char first;
    if (!stream.ReadByte(first))
        return nullptr;
    return ReadValueFrom(stream, first, depth);
}

// depth counts the lists and dictionaries around the value.
std::unique_ptr<TObject> ReadValueFrom(ByteStream& stream, unsigned char first, int depth) {
    if (IsDigit(first))
        return ReadBencodedString(stream, first - '0');
    switch (first) {
        case 'd':
            return ReadDictionary(stream, depth + 1);
        case 'i':
            return ReadBencodedInteger(stream);
        case 'l':
            return ReadList(stream, depth + 1);
        default:
            return nullptr;
    }
}

std::unique_ptr<TObjectList> ReadList(ByteStream& stream, int depth) {
    CheckDepth(depth);
    auto list = std::make_unique<TObjectList>();
    unsigned char c;
    // A byte that starts no value yields none and is thereby skipped.
    while (stream.ReadByte(c) && c != 'e') {
        if (auto value = ReadValueFrom(stream, c, depth))
            list->Add(std::move(value));
    }
    return list;
}

void SetInfoMarkers(TObjectHash& table, std::size_t start, std::size_t length) {
    table.SetItem(kInfoStartKey, std::make_unique<TIntString>(static_cast<std::int64_t>(start)));
    table.SetItem(kInfoLengthKey, std::make_unique<TIntString>(static_cast<std::int64_t>(length)));
}

std::unique_ptr<TObjectHash> ReadDictionary(ByteStream& stream, int depth) {
    CheckDepth(depth);
    auto table = std::make_unique<TObjectHash>();
    bool sawInfo = false;
    std::size_t infoStart = 0, infoLength = 0;
    unsigned char c;
    while (stream.ReadByte(c) && c != 'e') {
        if (!IsDigit(c)) {
            throw EConvertError(
                "'" + std::string(1, static_cast<char>(c)) + "' is not a valid integer value", {});
        }
        const std::string key = ReadStringBytes(stream, c - '0');
        const std::size_t start = stream.Position();
        auto value = ReadValue(stream, depth);
        if (value && !key.empty())
            table->SetItem(key, std::move(value));
        if (key == kInfoKey) {
            sawInfo = true;
            infoStart = start;
            infoLength = stream.Position() - start;
            SetInfoMarkers(*table, infoStart, infoLength);
        }
    }
    // Keys of the data named like the markers must not move them off the info bytes.
    if (sawInfo)
        SetInfoMarkers(*table, infoStart, infoLength);
    return table;
}

}  // namespace

std::unique_ptr<TObject> ReadBencodedValue(ByteStream& stream) {
    return ReadValue(stream, 0);
}

std::unique_ptr<TObjectHash> ReadBencodedDictionary(ByteStream& stream) {
    return ReadDictionary(stream, 1);
}

std::unique_ptr<TObjectList> ReadBencodedList(ByteStream& stream) {
    return ReadList(stream, 1);
}

std::unique_ptr<TIntString> ReadBencodedInteger(ByteStream& stream) {
    // Digits wrap in 64 bits; a '-' anywhere, any number of times, makes the value negative.
    std::uint64_t value = 0;
    bool negative = false;
    unsigned char c;
    while (stream.ReadByte(c)) {
        if (IsDigit(c)) {
            value = value * 10 + (c - '0');
        } else if (c == '-') {
            negative = true;
        } else {
            break;
        }
    }
    if (negative)
        value = 0 - value;
    return std::make_unique<TIntString>(static_cast<std::int64_t>(value));
}

std::unique_ptr<TIntString> ReadBencodedString(ByteStream& stream, int firstDigit) {
    return std::make_unique<TIntString>(ReadStringBytes(stream, firstDigit));
}

}  // namespace lumio::vidora
