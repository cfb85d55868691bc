#pragma once

// The import of one dropped torrent file: its magnet link, handed to the player.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumio::vidora {

// Files larger than this are not read into memory; no real metainfo comes near it.
inline constexpr std::size_t kMaxTorrentFileSize = 100u * 1024 * 1024;

// "magnet:?xt=urn:btih:" followed by the info hash in upper case.
std::string MagnetLink(std::string_view infoHash);

// The magnet link of the torrent file at path, or nothing when the file cannot be read (missing,
// not a regular file, larger than kMaxTorrentFileSize) or its metainfo does not load. Silent.
std::optional<std::string> TorrentMagnetLink(const std::string& path);

// The drop handling of the main window: when path (UTF-8, taken whole) has the extension
// ".torrent" in any case of A-Z, loads the file and hands its magnet link to play. Every failure
// before play is silent: nothing is shown and play is not called. Returns whether play was called.
bool PlayTorrentFile(const std::string& path, const std::function<void(const std::string&)>& play);

}  // namespace lumio::vidora
