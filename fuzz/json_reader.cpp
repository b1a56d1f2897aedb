// Fuzzes the reader of outside JSON: any text must end in a value or a refusal, never in a
// crash, a hang, an overflow or recursion per bracket. A value read is written by JUCE's writer
// and read back to the same value.
//
// Run: build-asan/fuzz/fuzz_json_reader -max_total_time=60

#include "runtime/text/JSONReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    if (!juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;

    const auto input = juce::String::fromUTF8 (text, (int) size);
    juce::var value;

    // The first byte picks the kind of value asked for, so bare values are read too.
    const auto outcome = size > 0 && (data[0] & 1) != 0 ? vezu::JSONReader::parseAnyValue (input, value)
                                                        : vezu::JSONReader::parse (input, value);

    if (outcome.failed())
    {
        if (outcome.message.isEmpty() || !value.isVoid())
            __builtin_trap(); // a refusal says why and changes nothing

        return 0;
    }

    const auto written = juce::JSON::toString (value, true, 17);
    juce::var again;

    if (vezu::JSONReader::parseAnyValue (written, again).failed() || juce::JSON::toString (again, true, 17) != written)
        __builtin_trap();

    return 0;
}
