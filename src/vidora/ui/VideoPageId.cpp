/*
 * Pulls a play page's id from an address by matching a pattern, built from the configured host on
 * each call, anywhere in the address's ANSI text, ignoring case.
 */
#include "VideoPageId.h"

#include <regex>

#include "CodePage.h"
#include "Settings.h"

namespace lumio::vidora {

std::string ExtractVideoPageId(std::u16string_view address) {
    try {
        const std::regex pattern("http://" + settings::PlayPageHost() + R"(/u\d*/v_(\w*)\.html)",
                                 std::regex::icase);
        const std::string text = codepage::Utf16ToAnsi(address);
        std::smatch match;
        if (std::regex_search(text, match, pattern)) {
            // For example, "…/u12/v_abc.html" yields "abc".
            return match[1].str();
        }
    } catch (...) {
        // A host that makes no pattern recognises no page.
    }
    return {};
}

}  // namespace lumio::vidora
