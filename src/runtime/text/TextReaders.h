// JUCE's text forms read from untrusted text: JUCE's own readers trust what they are given.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <limits>

namespace vezu
{

/** juce::String::getDoubleValue without its overflow: JUCE sums an exponent's digits in an int,
    so a long exponent ("1e99999999999") overflows it, which is undefined behaviour. Every
    exponent of more than five digits lies far outside a double's range, so it is read as the
    five-digit one of its sign: the result is the infinity or zero that JUCE means to give. All
    other text reads exactly as getDoubleValue reads it. */
double readDoubleValue (const juce::String& text);

/** A var's number as (double) v gives it, with a text read by readDoubleValue: a property of a
    tree from outside may hold any text where a number belongs. */
double readDoubleOf (const juce::var& v);

/** juce::MemoryBlock::fromBase64Encoding ("<byte count>.<characters>") without its trust in the
    count: JUCE sizes the block from it before it reads a character, so a count the characters
    cannot fill, a negative one, one of more than nine digits or one above maxBytes is refused
    (false, out left as it was) instead of allocating whatever it says. */
bool readBase64Block (const juce::String& text, juce::MemoryBlock& out,
                      size_t maxBytes = std::numeric_limits<size_t>::max());

/** Offset of the first byte of the NUL-terminated text that is not well-formed UTF-8 (overlong
    forms, surrogates and code points past U+10FFFF included), -1 when the text is clean. JUCE's
    string code sizes and copies such bytes inconsistently, so they must not reach it. */
int findMalformedUtf8 (const char* text) noexcept;

} // namespace vezu
