// Any bytes given to TTorrentFile::Load end in a loaded torrent or its one error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BDecode.h"
#include "TorrentFile.h"
#include "TorrentImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumio::vidora;
    ByteStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    TTorrentFile torrent;
    try {
        torrent.Load(stream);
    } catch (const ETorrentLoadError&) {
        return 0;
    }
    if (torrent.FInfoHash.size() != 40 || MagnetLink(torrent.FInfoHash).size() != 60 ||
        static_cast<std::size_t>(torrent.FFileCount) != torrent.FFiles.size())
        __builtin_trap();
    return 0;
}
