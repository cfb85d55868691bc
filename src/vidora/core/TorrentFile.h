#pragma once

// Torrent metainfo: the root dictionary as read by the bencode reader, the fields a player needs,
// and the info hash (SHA-1 of the raw bytes of the "info" value as they stand in the file).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BDecode.h"
#include "Hashes.h"

namespace lumio::vidora {

// One file of a torrent. A plain value: the file list holds its entries in one array.
class TTorrentSubFile {
public:
    TTorrentSubFile(std::string name, std::string path, std::int64_t length, std::int64_t offset)
        : FName(std::move(name)),
          FPath(std::move(path)),
          FLength(length),
          FOffset(offset),
          FLengthCopy(length) {}

    std::string FName;     // the last element of the file's path (single file: the torrent's name)
    std::string FPath;     // the other elements, each followed by '\'; empty for a single file
    std::int64_t FLength;  // bytes
    std::int64_t FOffset;  // sum of the lengths of the files listed before it
    std::int64_t FLengthCopy;
};

// The one error Load lets out. Its message never carries the inner error's; that one is kept as
// the nested exception (std::rethrow_if_nested) for those who must know what failed.
class ETorrentLoadError : public std::runtime_error {
public:
    ETorrentLoadError();
};

class TTorrentFile : public TObject {
public:
    TTorrentFile();

    void Clear();
    // Reads metainfo from a stream holding the whole file, positioned at its first byte. Returns
    // true, or throws ETorrentLoadError (with the reason nested); never returns false. Fields set
    // before a failure keep their values.
    bool Load(ByteStream& stream);

    std::string FAnnounce;
    std::string FName;
    std::int64_t FTotalLength = 0;
    std::int32_t FFileCount = 0;
    std::vector<TTorrentSubFile> FFiles;
    std::unique_ptr<TObjectHash> FMetainfo;
    std::string FInfoHash;          // 40 lower-case hexadecimal digits
    std::int32_t FPieceLength = 0;  // the low 32 bits of "piece length"
    bool FMultiFile = false;
    std::string FPieces;

private:
    void LoadUnguarded(ByteStream& stream);
    // Fills FFiles, FFileCount and FMultiFile; returns the total length.
    std::int64_t ReadFiles(const TObjectHash& info);
};

}  // namespace lumio::vidora
