#include "BDecode.h"

#include <iterator>
#include <string>
#include <vector>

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

std::unique_ptr<TIntString> Integer(std::size_t value) {
    return std::make_unique<TIntString>(static_cast<std::int64_t>(value));
}

// One read of a value with everything it contains. The elements of the open lists and
// dictionaries wait on two shared stacks and move into their container when it ends, so each
// container obtains its memory once, at its final size: a torrent holds hundreds of thousands of
// small containers. Whatever waits on the stacks is released if the read fails.
class Reader {
public:
    explicit Reader(ByteStream& stream) : stream_(stream) {}

    // depth counts the lists and dictionaries around the value.
    std::unique_ptr<TObject> Value(int depth) {
        unsigned char first;
        if (!stream_.ReadByte(first))
            return nullptr;
        return ValueFrom(first, depth);
    }

    std::unique_ptr<TObjectList> List(int depth) {
        CheckDepth(depth);
        const std::size_t base = elements_.size();
        unsigned char c;
        // A byte that starts no value yields none and is thereby skipped.
        while (stream_.ReadByte(c) && c != 'e') {
            if (auto value = ValueFrom(c, depth))
                elements_.push_back(std::move(value));
        }
        auto list = std::make_unique<TObjectList>(
            std::make_move_iterator(elements_.begin() + static_cast<std::ptrdiff_t>(base)),
            std::make_move_iterator(elements_.end()));
        elements_.resize(base);
        return list;
    }

    std::unique_ptr<TObjectHash> Dictionary(int depth) {
        CheckDepth(depth);
        const std::size_t base = entries_.size();
        bool sawInfo = false;
        std::size_t infoStart = 0, infoLength = 0;
        unsigned char c;
        while (stream_.ReadByte(c) && c != 'e') {
            if (!IsDigit(c)) {
                throw EConvertError(
                    "'" + std::string(1, static_cast<char>(c)) + "' is not a valid integer value",
                    {});
            }
            std::string key = ReadStringBytes(stream_, c - '0');
            const std::size_t start = stream_.Position();
            auto value = Value(depth);
            const bool isInfo = key == kInfoKey;
            // The empty key is never stored; a key without a value is not stored either.
            if (value && !key.empty())
                entries_.push_back({std::move(key), std::move(value)});
            if (isInfo) {
                sawInfo = true;
                infoStart = start;
                infoLength = stream_.Position() - start;
                entries_.push_back({std::string(kInfoStartKey), Integer(infoStart)});
                entries_.push_back({std::string(kInfoLengthKey), Integer(infoLength)});
            }
        }
        // Stored in the order read: a key read again replaces the earlier value and releases it.
        auto table = std::make_unique<TObjectHash>();
        table->Reserve(entries_.size() - base);
        for (std::size_t i = base; i < entries_.size(); ++i) {
            table->SetItem(entries_[i].key, std::move(entries_[i].value));
        }
        entries_.resize(base);
        // Keys of the data named like the markers must not move them off the info bytes.
        if (sawInfo) {
            table->SetItem(kInfoStartKey, Integer(infoStart));
            table->SetItem(kInfoLengthKey, Integer(infoLength));
        }
        return table;
    }

private:
    std::unique_ptr<TObject> ValueFrom(unsigned char first, int depth) {
        if (IsDigit(first))
            return ReadBencodedString(stream_, first - '0');
        switch (first) {
            case 'd':
                return Dictionary(depth + 1);
            case 'i':
                return ReadBencodedInteger(stream_);
            case 'l':
                return List(depth + 1);
            default:
                return nullptr;
        }
    }

    static void CheckDepth(int depth) {
        if (depth > kMaxNestingDepth) {
            throw EConvertError(
                "Bencoded data nested deeper than " + std::to_string(kMaxNestingDepth) + " levels",
                {});
        }
    }

    struct Entry {
        std::string key;
        std::unique_ptr<TObject> value;
    };

    ByteStream& stream_;
    std::vector<std::unique_ptr<TObject>> elements_;
    std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<TObject> ReadBencodedValue(ByteStream& stream) {
    return Reader(stream).Value(0);
}

std::unique_ptr<TObjectHash> ReadBencodedDictionary(ByteStream& stream) {
    return Reader(stream).Dictionary(1);
}

std::unique_ptr<TObjectList> ReadBencodedList(ByteStream& stream) {
    return Reader(stream).List(1);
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
