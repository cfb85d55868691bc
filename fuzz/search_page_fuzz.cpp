// Any bytes served as a result page go through the worker's handling and the results store: the
// links found are taken apart, decoded, numbered and sorted without a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SearchState.h"
#include "Ucommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string page = lumio::DecodePageBody(body);
    lumio::vidora::TSearchState state;
    lumio::HandleResultPage(page, [&](const std::string& link) { state.AddSeed(link); });
    // The raw bytes as links too: AddSeed gets whatever a page may hold between its bars.
    state.AddSeed(body);
    (void)lumio::RemoveHtmlTagsAnsi(page);
    (void)lumio::ExtractVideoPageIdAnsi(page);
    for (int column = 0; column < 4; ++column)
        state.SortByColumn(column);
    for (int i = 0; i < state.SeedListLength(); ++i)
        (void)state.RowTexts(i);
    return 0;
}
