// The methods of every script string: the class object that the engine keeps under "String".
// Strings are values, so every method gives a new value; the text is the this-object's text
// form, so the methods also work on numbers. Indexes count code points, not bytes.

#pragma once

#include "scripting/builtins/BuiltinClassObject.h"
#include <juce_core/juce_core.h>

#include <functional>

namespace vezu::builtins
{

class StringClass : public BuiltinClassObject
{
public:
    /** Receives the reason when encrypt or decrypt fails (a wrong key, damaged text). */
    using FailureReporter = std::function<void (const juce::String& message)>;

    /** Registers the 25 methods. Failures of encrypt and decrypt go to the reporter; the
        engine passes its console. */
    explicit StringClass (FailureReporter reporter = {});

    static juce::Identifier getClassName();

    /** A method's form for a call with one argument: the text and the argument are taken where
        they are stored, without the argument record, the function object's call and the
        record's text look-up; it gives what the method gives for the same call. */
    using OneArgumentForm = juce::var (*) (const juce::String& text, const juce::var& argument);

    /** The one-argument form of a method this class made, or null (another function, or a
        method that takes another count). Cheap for the class's own methods: their function
        object's type is compared by its handler's address. */
    static OneArgumentForm oneArgumentFormOf (const juce::var::NativeFunction& method) noexcept;

    /** The text's hash: h = h * 101 + code point, wrapping in 64 bits. */
    static juce::int64 hash (const juce::String& text) noexcept;

    /** The decimal number that ends the text, negative after a "-"; 32 bits, wrapping. */
    static int getTrailingIntValue (const juce::String& text) noexcept;

    /** The leading decimal integer by the C atoll rules; saturates where it would overflow. */
    static juce::int64 getLeadingInt64 (const juce::String& text) noexcept;

    /** text.indexOf (part): -1 when absent, 0 for an empty part. ASCII texts (most of what
        scripts search) are searched by their bytes, not decoded character by character. */
    static int indexOf (const juce::String& text, const juce::String& part) noexcept;

    /** text.length: the characters, counted as the framework counts them. An ASCII text (most
        of what scripts measure) is counted by its bytes, eight at a time, without decoding. */
    static int lengthOf (const juce::String& text) noexcept;

    /** More pieces than this fail the split with a located error: the array alone would take
        gigabytes. */
    static constexpr int maxSplitPieces = 1 << 22;

    /** The pieces between the separator's first character, or every character for an empty
        separator; void for an empty text. Throws beyond maxSplitPieces. */
    static juce::var split (const juce::String& text, const juce::String& separator);

    /** Words that start at an upper-case letter or a run of digits. Throws beyond maxSplitPieces. */
    static juce::var splitCamelCase (const juce::String& text);
    static juce::String capitalize (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE (StringClass)
};

} // namespace vezu::builtins
