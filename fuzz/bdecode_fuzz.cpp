// Any bytes given to the bencode reader end in a value, none, or the reader's conversion error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BDecode.h"
#include "Ucommon.h"

namespace {

// Walks the tree as its users do, through the checked accessors.
void Walk(lumio::vidora::TObject* value) {
    using namespace lumio::vidora;
    if (auto* list = dynamic_cast<TObjectList*>(value)) {
        for (std::size_t i = 0; i < list->Count(); ++i) Walk((*list)[i]);
    } else if (auto* table = dynamic_cast<TObjectHash*>(value)) {
        for (const auto& key : table->Keys()) Walk(table->GetItem(key));
    } else if (value) {
        (void)AsClass<TIntString>(value).Text.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumio::vidora::ByteStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        while (stream.Position() < stream.Size()) {
            auto value = lumio::vidora::ReadBencodedValue(stream);
            Walk(value.get());
        }
    } catch (const lumio::EConvertError&) {
        // The one failure the reader has.
    }
    if (stream.Position() > stream.Size()) __builtin_trap();
    return 0;
}
