#include "TorrentImport.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "BDecode.h"
#include "TorrentFile.h"

namespace lumio::vidora {
namespace {

std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The extension: from the last '.' after the last separator ('\', '/' or ':'), dot included.
std::string_view Extension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::size_t separator = path.find_last_of("\\/:");
    if (separator != std::string_view::npos && separator > dot)
        return {};
    return path.substr(dot);
}

// Letters A-Z only, so bytes of other scripts compare as they are.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The whole of a regular file of at most kMaxTorrentFileSize bytes. Not a regular file (a pipe
// would block the window) or larger: nothing.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = FsPath(path);
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxTorrentFileSize)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew while it was read is refused.
    if (in && in.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return bytes;
}

}  // namespace

std::string MagnetLink(std::string_view infoHash) {
    std::string link = "magnet:?xt=urn:btih:";
    for (char c : infoHash)
        link += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return link;
}

std::optional<std::string> TorrentMagnetLink(const std::string& path) {
    try {
        std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes)
            return std::nullopt;
        ByteStream stream(*bytes);
        TTorrentFile torrent;
        torrent.Load(stream);
        return MagnetLink(torrent.FInfoHash);
    } catch (...) {
        // Every failure of the import is silent: no message, no link.
        return std::nullopt;
    }
}

bool PlayTorrentFile(const std::string& path, const std::function<void(const std::string&)>& play) {
    if (LowerAscii(Extension(path)) != ".torrent")
        return false;
    std::optional<std::string> link = TorrentMagnetLink(path);
    if (!link)
        return false;
    // Outside the guard: what the player does with the link is its own affair.
    play(*link);
    return true;
}

}  // namespace lumio::vidora
