#pragma once

#include <string>
#include <string_view>

namespace lumio::vidora {

// The identifier of a video-portal play page address ("http://<play page
// host>/u<digits>/v_<id>.html"), or empty text. Stand-in until the shared page functions provide
// it.
std::string ExtractVideoPageId(std::u16string_view address);

}  // namespace lumio::vidora
