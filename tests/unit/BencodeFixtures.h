#pragma once

// Small helpers of the torrent tests: a bencode writer for fixtures, a text form of value trees,
// and sha1sum as the judge of digests.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "BDecode.h"
#include "TempDir.h"

namespace lumio::vidora::test {

inline std::string B(std::string_view text) {
    return std::to_string(text.size()) + ":" + std::string(text);
}
inline std::string I(std::int64_t value) {
    return "i" + std::to_string(value) + "e";
}
inline std::string L(std::initializer_list<std::string> items) {
    std::string out = "l";
    for (const auto& item : items)
        out += item;
    return out + "e";
}
// Entries in the order given (bencode's sorted order is the writer's business, not the reader's).
inline std::string D(std::initializer_list<std::pair<std::string, std::string>> entries) {
    std::string out = "d";
    for (const auto& [key, value] : entries)
        out += B(key) + value;
    return out + "e";
}

// 'text', 42, [a,b], {key:value,...} with keys in insertion order; "none" for no value.
inline std::string Dump(const TObject* value) {
    if (!value)
        return "none";
    if (auto* scalar = dynamic_cast<const TIntString*>(value)) {
        return scalar->IsInteger ? std::to_string(scalar->Value) : "'" + scalar->Text + "'";
    }
    std::string out;
    if (auto* list = dynamic_cast<const TObjectList*>(value)) {
        for (const auto& item : *list)
            out += (out.empty() ? "" : ",") + Dump(item.get());
        return "[" + out + "]";
    }
    auto& table = dynamic_cast<const TObjectHash&>(*value);
    for (const auto& key : table.Keys()) {
        out += (out.empty() ? "" : ",") + key + ":" + Dump(table.GetItem(key));
    }
    return "{" + out + "}";
}

inline std::unique_ptr<TObject> Read(std::string_view bytes) {
    ByteStream stream(bytes);
    return ReadBencodedValue(stream);
}

// The SHA-1 digest of bytes as the sha1sum tool reports it.
inline std::string Sha1sum(const std::string& bytes) {
    lumio::test::TempDir dir;
    const std::string path = dir.write("data.bin", bytes);
    std::string command = "sha1sum '" + path + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output.substr(0, 40);
}

}  // namespace lumio::vidora::test
