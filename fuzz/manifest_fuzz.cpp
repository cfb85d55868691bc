// The update manifest as a mirror may send it: lines, cipher text, records and their paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RegisterMirCoreThread.h"
#include "Ucommon.h"
#include "UpdateManifest.h"

namespace {
// Never made: every check looks below a directory that does not exist.
constexpr char kProgramDir[] = "/nonexistent-lumio-fuzz/";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumio;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const auto& line : loading::SplitManifestLines(body)) {
        std::string record;
        try {
            record = DecryptString(line, BadPair::Raise);
        } catch (const EConvertError&) {
            record = line;  // look at the plain line as a record as well
        }
        auto fields = SplitString("|", record);
        if (fields.empty()) continue;
        std::string path = loading::ResolveInstallPath(fields[0], kProgramDir);
        // Resolved paths of ".\" records stay below the program directory.
        if (record.starts_with(".\\") && !path.empty() &&
            path.compare(0, sizeof kProgramDir - 1, kProgramDir) != 0) {
            __builtin_trap();
        }
        // Absolute paths are used as they stand; reading real files is no business of a fuzzer.
        if (path.empty() || path.compare(0, sizeof kProgramDir - 1, kProgramDir) != 0) continue;
        try {
            loading::LineNeedsUpdate(record, kProgramDir);
        } catch (const loading::EManifestNumber&) {
        }
    }
    return 0;
}
