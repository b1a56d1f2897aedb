// libFuzzer target: the texts scripts hand to Engine.decodeBase64ValueTree and
// Engine.uncompressJSON (base-64 of a zlib, zstd or bare value tree stream, and compressed JSON)
// must give a tree, a value or nothing, never crash or allocate what a header merely claims.

#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/core/ValueTreeConverters.h"

#include <cstddef>
#include <cstdint>

namespace
{
void readAll (const juce::String& text)
{
    if (auto tree = vezu::ValueTreeConverters::convertStoredBase64ToValueTree (text); tree.isValid())
        tree.createXml();

    vezu::ScriptingApi::Engine::uncompressJSONText (text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As a text (script texts are valid UTF-8), and as the payload of a well-formed base-64 text,
    // which reaches the decompressors and the tree reader.
    const auto* text = reinterpret_cast<const char*> (data);

    if (juce::CharPointer_UTF8::isValidString (text, (int) size))
        readAll (juce::String::fromUTF8 (text, (int) size));

    readAll (juce::MemoryBlock (data, size).toBase64Encoding());
    return 0;
}
