// Fuzzes the reader of outside JSON: any text must end in a value or a refusal, never in a
// crash, a hang, an overflow or recursion per bracket. A value read is written by JUCE's writer
// and read back to the same text; JUCE writes doubles from a million up and below 1e-5 with 16
// significant digits, where its text of the value read back may differ in the last digit: those
// values come back within that precision.
//
// Run: build-asan/fuzz/fuzz_json_reader -max_total_time=60

#include "runtime/text/JSONReader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

static bool jsonFuzzSameValue (const juce::var& a, const juce::var& b)
{
    if (a.isDouble() || b.isDouble())
    {
        if (!a.isDouble() || !b.isDouble())
            return false;

        const auto x = (double) a, y = (double) b;
        return x == y || std::abs (x - y) <= 1.0e-15 * std::max (std::abs (x), std::abs (y));
    }

    if (auto* arrayA = a.getArray())
    {
        auto* arrayB = b.getArray();

        if (arrayB == nullptr || arrayA->size() != arrayB->size())
            return false;

        for (int i = 0; i < arrayA->size(); ++i)
            if (!jsonFuzzSameValue (arrayA->getReference (i), arrayB->getReference (i)))
                return false;

        return true;
    }

    if (auto* objectA = a.getDynamicObject())
    {
        auto* objectB = b.getDynamicObject();

        if (objectB == nullptr)
            return false;

        const auto& propertiesA = objectA->getProperties();
        const auto& propertiesB = objectB->getProperties();

        if (propertiesA.size() != propertiesB.size())
            return false;

        for (int i = 0; i < propertiesA.size(); ++i)
            if (propertiesA.getName (i) != propertiesB.getName (i) ||
                !jsonFuzzSameValue (propertiesA.getValueAt (i), propertiesB.getValueAt (i)))
                return false;

        return true;
    }

    return a.hasSameTypeAs (b) && a == b;
}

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

    if (vezu::JSONReader::parseAnyValue (written, again).failed() ||
        (juce::JSON::toString (again, true, 17) != written && !jsonFuzzSameValue (value, again)))
        __builtin_trap();

    return 0;
}
