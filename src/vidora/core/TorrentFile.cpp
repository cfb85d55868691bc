/*
 * Loads torrent metainfo from a byte stream and computes its info hash. Load clears the fields and
 * then runs LoadUnguarded inside one guard that wraps every failure as ETorrentLoadError, with the
 * inner error nested. LoadUnguarded takes ownership of the decoded root dictionary, reads the
 * required keys, lets ReadFiles build the file list and total length, and then hashes the raw
 * bytes of the "info" value. It finds those bytes through position markers stored in the
 * dictionary, and restores the stream position afterwards.
 */
#include "TorrentFile.h"

#include <exception>
#include <stdexcept>

#include "MessageDigests.h"

namespace lumio::vidora {
namespace {

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// The element under key as a T; fails with missing() when the key is absent, with EInvalidCast
// when the element is of another class.
template <class T, class Message>
T& Required(const TObjectHash& table, std::string_view key, Message missing) {
    // An absent key fails with the caller's message. A present key of the wrong class fails inside
    // AsClass instead.
    TObject* item = table.FindItem(key);
    if (!item)
        Fail(missing());
    return AsClass<T>(item);
}

auto MissingSegment(const char* name) {
    // The message is built only when a key is actually missing.
    return [name] { return std::string("Corrupt File: Missing \"") + name + "\" segment."; };
}

auto FileEntryMissing(std::size_t index, const char* name) {
    return [index, name] {
        return "Corrupt File: files[" + std::to_string(index) + "] is missing a \"" + name +
               "\" segment.";
    };
}

// Lengths come from the file: sums wrap instead of overflowing.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    // Unsigned addition wraps modulo 2^64, so INT64_MAX plus 1 gives INT64_MIN instead of
    // undefined behaviour.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

ETorrentLoadError::ETorrentLoadError()
    : std::runtime_error(
          "Something bad happened while trying to load the file, probably corrupt metainfo.") {}

TTorrentFile::TTorrentFile() : FMetainfo(std::make_unique<TObjectHash>()) {}

// Leaves FMetainfo allocated but empty, so it is never null after construction.
void TTorrentFile::Clear() {
    FAnnounce.clear();
    FName.clear();
    FInfoHash.clear();
    FPieces.clear();
    FTotalLength = 0;
    FFileCount = 0;
    FPieceLength = 0;
    FMultiFile = false;
    FFiles.clear();
    FMetainfo->Clear();
}

bool TTorrentFile::Load(ByteStream& stream) {
    // Clears first, so a failed load never mixes its fields with those of an earlier load.
    Clear();
    try {
        LoadUnguarded(stream);
    } catch (...) {
        // Every inner failure becomes the one error of Load; the reason travels nested.
        std::throw_with_nested(ETorrentLoadError());
    }
    return true;
}

void TTorrentFile::LoadUnguarded(ByteStream& stream) {
    std::unique_ptr<TObject> root = ReadBencodedValue(stream);
    if (!root)
        Fail("Error parsing file; does not appear to be valid bencoded metainfo.");
    // Checks that the root is a dictionary before the cast below. On failure, root still owns the
    // value and frees it.
    AsClass<TObjectHash>(root.get());
    FMetainfo.reset(static_cast<TObjectHash*>(root.release()));
    const TObjectHash& metainfo = *FMetainfo;

    FAnnounce = Required<TIntString>(metainfo, "announce", MissingSegment("announce")).Text;
    auto& info = Required<TObjectHash>(metainfo, "info", MissingSegment("info"));
    FName = Required<TIntString>(info, "name", MissingSegment("info.name")).Text;
    const std::int64_t pieceLength =
        Required<TIntString>(info, "piece length", MissingSegment("info.piece length")).Value;
    // Keeps the low 32 bits: 2^32 + 16384 gives 16384.
    FPieceLength = static_cast<std::int32_t>(static_cast<std::uint32_t>(pieceLength));
    FPieces = Required<TIntString>(info, "pieces", MissingSegment("info.pieces")).Text;

    // The file list is read before the hash, so a broken list fails without seeking in the stream.
    const std::int64_t total = ReadFiles(info);

    // The markers the reader put beside "info": the raw bytes of the info value.
    const std::int64_t start = AsClass<TIntString>(metainfo.GetItem("_info_start")).Value;
    const std::int64_t length = AsClass<TIntString>(metainfo.GetItem("_info_length")).Value;
    // The stream position is saved and restored after the hash, so the caller sees the stream
    // where it was.
    const std::size_t saved = stream.Position();
    // A negative start seeks to the end of the stream instead of a wrapped offset.
    stream.Seek(start < 0 ? stream.Size() : static_cast<std::size_t>(start));
    const std::string_view infoBytes =
        stream.Read(length < 0 ? 0 : static_cast<std::size_t>(length));
    TSHA1 digest;
    digest.TransformString(infoBytes);
    digest.Complete();
    FInfoHash = digest.HexDigest();
    stream.Seek(saved);
    // Set last, so FTotalLength stays 0 after any failure above.
    FTotalLength = total;
}

std::int64_t TTorrentFile::ReadFiles(const TObjectHash& info) {
    std::int64_t total = 0;
    // "length" takes precedence: a single file with offset 0 and an empty directory.
    if (TObject* single = info.FindItem("length")) {
        // A single file; a "files" key beside it is ignored.
        const std::int64_t length = AsClass<TIntString>(single).Value;
        FFileCount = 1;
        FFiles.emplace_back(FName, std::string(), length, 0);
        total = length;
    } else if (TObject* list = info.FindItem("files")) {
        FMultiFile = true;
        const auto& files = AsClass<TObjectList>(list);
        FFiles.reserve(files.Count());
        for (std::size_t i = 0; i < files.Count(); ++i) {
            const auto& entry = AsClass<TObjectHash>(files[i]);
            const std::int64_t length =
                Required<TIntString>(entry, "length", FileEntryMissing(i, "length")).Value;
            const auto& path = Required<TObjectList>(entry, "path", FileEntryMissing(i, "path"));
            std::string directory, name;
            // Path ["a", "b", "c.mkv"] gives directory "a\b\" and name "c.mkv"; an empty list
            // leaves both empty.
            for (std::size_t k = 0; k < path.Count(); ++k) {
                const std::string& element = AsClass<TIntString>(path[k]).Text;
                if (k + 1 < path.Count()) {
                    directory += element;
                    directory += '\\';
                } else {
                    name = element;
                }
            }
            // The offset is the running total before this file is added.
            FFiles.emplace_back(std::move(name), std::move(directory), length, total);
            total = WrappingAdd(total, length);
        }
        FFileCount = static_cast<std::int32_t>(files.Count());
    } else {
        Fail(
            "Corrupt File: Missing both \"info.length\" and \"info.files\" segments (should have "
            "one or the other).");
    }
    return total;
}

}  // namespace lumio::vidora
