/*
 * Builds the one argument text that Player takes and starts Player with it. The two built-in
 * layouts share a converted title, a mode digit, the address and a fixed tail. The custom layout
 * copies a page's fields in its own order. StartPlayer enciphers whatever text it is given.
 */
#include "PlayerHandOff.h"

#include "CodePage.h"
#include "Process.h"
#include "ProgramDir.h"
#include "Ucommon.h"

namespace lumio::vidora {
namespace {

// Fields 4 to 14 of the built-in layouts: an empty field, then the display values.
std::string BuiltInTail() {
    const std::string bar = PlayerFieldSeparator();
    // Two bars open the tail, so field 4 is empty; with the six zeros below that makes 11 fields,
    // numbered 4 to 14.
    std::string tail = bar + bar + "0" + bar + "0" + bar + "980" + bar + "600";
    for (int i = 0; i < 6; ++i) {
        tail += bar + "0";
    }
    return tail;
}

std::string BuiltIn(std::string_view titleUtf8, std::string_view mode, std::string_view address) {
    const std::string bar = PlayerFieldSeparator();
    // Only the title is converted from UTF-8; mode and address are appended as they are.
    std::string text = codepage::Ansi(titleUtf8) + bar;
    text += mode;
    text += bar;
    text += address;
    return text + BuiltInTail();
}

}  // namespace

std::string PlayerFieldSeparator() {
    return codepage::Ansi("┃");
}

std::string PlayLinkArgument(std::string_view link) {
    return BuiltIn("Lumio云点播", "1", link);
}

std::string PlayAdFreeArgument(std::string_view videoId) {
    return BuiltIn("去广告播视频", "3", videoId);
}

std::string PlayCustomArgument(const CustomPlayRequest& r) {
    const std::string bar = PlayerFieldSeparator();
    return r.Wtitle + bar + "0" + bar + r.murl + bar + bar + r.astop + bar + r.afix + bar + r.aw +
           bar + r.ah;
}

bool StartPlayer(const std::string& programDir, std::string_view argument) {
    const std::string player = programDir + platform::ExecutableName("Player");
    // A true result means only that the file was there and StartProgram was called.
    if (!platform::FileExists(player)) {
        return false;
    }
    platform::StartProgram(
        {player, {EncryptString(argument)}, programDir, platform::ShowState::Normal});
    return true;
}

}  // namespace lumio::vidora
