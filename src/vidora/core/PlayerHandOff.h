#pragma once

#include <string>
#include <string_view>

// The argument that Player takes: one ANSI text of fields separated by "┃", enciphered with
// EncryptString. Fields are written as given; nothing is escaped (Player splits them itself).
namespace lumio::vidora {

// The field separator "┃" in the ANSI code page (A9 A7 in GBK).
std::string PlayerFieldSeparator();

// "Lumio云点播┃1┃" + link + "┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0"
std::string PlayLinkArgument(std::string_view link);
// "去广告播视频┃3┃" + videoId + "┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0"
std::string PlayAdFreeArgument(std::string_view videoId);

// The seven texts a page passes to man_apps, in ANSI. Atitle is accepted and not used.
struct CustomPlayRequest {
    std::string Wtitle, Atitle, murl, astop, afix, aw, ah;
};
// Wtitle + "┃0┃" + murl + "┃┃" + astop + "┃" + afix + "┃" + aw + "┃" + ah
std::string PlayCustomArgument(const CustomPlayRequest& request);

// Starts Player from the program directory with EncryptString(argument) as its single parameter
// and that directory as its working directory. False, with nothing started, when Player is not
// there.
bool StartPlayer(const std::string& programDir, std::string_view argument);

}  // namespace lumio::vidora
