#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace lumio::platform {

// Bytes carried inside the executable by the build (cmake/Resources.cmake).
std::optional<std::span<const unsigned char>> FindResource(std::string_view name);

// Made by the build's generated code, one per embedded resource, before main runs.
class ResourceRegistration {
public:
    ResourceRegistration(const char* name, const unsigned char* begin, const unsigned char* end);
};

}  // namespace lumio::platform
