/*
 * Keeps a name-to-bytes map that registration objects fill and FindResource reads.
 */
#include "ResourceRegistry.h"

#include <map>
#include <string>

namespace lumio::platform {
namespace {

// std::less<> lets find take a string_view without building a string.
std::map<std::string, std::span<const unsigned char>, std::less<>>& Registry() {
    // A function-local static exists before the first registration's constructor uses it, whatever
    // the order of static initialization.
    static std::map<std::string, std::span<const unsigned char>, std::less<>> registry;
    return registry;
}

}  // namespace

ResourceRegistration::ResourceRegistration(const char* name, const unsigned char* begin,
                                           const unsigned char* end) {
    // A repeated name replaces the earlier range.
    Registry()[name] = std::span<const unsigned char>(begin, end);
}

std::optional<std::span<const unsigned char>> FindResource(std::string_view name) {
    auto it = Registry().find(name);
    if (it == Registry().end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace lumio::platform
