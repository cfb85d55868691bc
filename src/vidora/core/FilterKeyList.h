#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumio::vidora {

// Files above this size are not a keyword list anyone wrote by hand; they are refused.
inline constexpr std::uintmax_t kMaxFilterKeyListBytes = 4 * 1024 * 1024;

// The blocked search keywords of "FilterKeyList.dat": one ANSI keyword per line, lines ended by
// CR, LF or CR LF, empty lines kept as empty entries, nothing trimmed. A missing, unreadable or
// oversized file gives an empty list: searching stays possible and the window opens normally.
std::vector<std::string> LoadFilterKeyList(const std::string& path);

}  // namespace lumio::vidora
