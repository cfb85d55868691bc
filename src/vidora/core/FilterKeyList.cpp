/*
 * Reads the keyword file whole once its size passes the limit, then cuts it at each CR, LF or CR
 * LF into entries. Any failure gives an empty list.
 */
#include "FilterKeyList.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumio::vidora {

std::vector<std::string> LoadFilterKeyList(const std::string& path) {
    std::vector<std::string> keys;
    try {
        std::error_code ec;
        // The error_code overload reports a missing file without throwing, and u8path takes the
        // path as UTF-8.
        const auto size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
        if (ec || size > kMaxFilterKeyListBytes) {
            return keys;
        }
        std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
        if (!in) {
            return keys;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (in.bad()) {
            return {};
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) {
                keys.push_back(text.substr(start));
                break;
            }
            keys.push_back(text.substr(start, end - start));
            // A CR followed directly by LF is one ending. For example, "a\r\nb" gives "a","b" and
            // "a\r\rb" gives "a","","b". A final ending leaves no empty last entry, because start
            // then equals the size.
            start = end +
                    ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        }
    } catch (...) {
        keys.clear();  // no memory or a read error: no keyword is blocked
    }
    return keys;
}

}  // namespace lumio::vidora
