// Reading JSON that comes from outside (states, presets, files, scripts, network messages).
// JUCE's parser recurses once per bracket (a deep text overflows the stack) and overflows its
// integers on long numbers, so outside text goes through this reader instead: it builds the
// same values as juce::JSON::parse (objects as dynamic objects, 32-bit numbers as int, wider
// ones as int64, the others as double) without recursion, within a nesting and a size limit.
// It reads JUCE's dialect too: strings in single quotes and the escapes JUCE's writer emits.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct JSONLimits
{
    /** Far beyond any preset, state or message; the values' own destructors and writers recurse
        once per level as well. */
    static constexpr int defaultMaxNesting = 256;

    /** A text's values take several times its size in memory. */
    static constexpr size_t defaultMaxBytes = (size_t) 32 << 20;

    /** Distinct property names in one text. Each new name is inserted into JUCE's global pool
        of identifiers (a sorted array) and each property is looked up in its object (a list),
        so names and properties cost time with the square of their number: past this many
        names, or past this many names' worth of lookups in one object, a text is refused. */
    static constexpr int defaultMaxPropertyNames = 32768;

    int maxNesting = defaultMaxNesting;
    size_t maxBytes = defaultMaxBytes;
    int maxPropertyNames = defaultMaxPropertyNames;
};

struct JSONReader
{
    using Limits = JSONLimits;
    static constexpr int defaultMaxNesting = JSONLimits::defaultMaxNesting;
    static constexpr size_t defaultMaxBytes = JSONLimits::defaultMaxBytes;

    enum class Failure
    {
        none,
        syntax,   // not JSON, or not the kind of value asked for
        tooDeep,  // nests deeper than maxNesting
        tooLarge, // more than maxBytes of UTF-8, a file larger than that, or too many properties
        unreadable
    };

    struct Outcome
    {
        Failure failure = Failure::none;

        /** Empty when ok; else what was wrong and, for a text, where ("line 2, column 7: ..."). */
        juce::String message;

        bool wasOk() const noexcept { return failure == Failure::none; }
        bool failed() const noexcept { return !wasOk(); }

        /** A text refused for its depth or size, not its syntax. */
        bool passedALimit() const noexcept { return failure == Failure::tooDeep || failure == Failure::tooLarge; }

        juce::Result toResult() const { return wasOk() ? juce::Result::ok() : juce::Result::fail (message); }
    };

    /** An object or an array, with nothing but white space after it. When the text is refused,
        result is left as it was. */
    static Outcome parse (const juce::String& text, juce::var& result, Limits limits = {});

    /** Any JSON value: also a bare number, string, true, false or null. */
    static Outcome parseAnyValue (const juce::String& text, juce::var& result, Limits limits = {});

    /** The object or array in the text, or void when it is refused. */
    static juce::var parse (const juce::String& text, Limits limits = {});

    /** The object or array in a file of at most maxBytes (checked before it is read). */
    static Outcome parseFile (const juce::File& file, juce::var& result, Limits limits = {});
};

} // namespace vezu
