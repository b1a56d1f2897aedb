// The "Object" class, whose methods any value can use, and the "Integer" class, which reads
// numbers out of text.

#pragma once

#include "scripting/builtins/BuiltinClassObject.h"
#include <juce_core/juce_core.h>

namespace vezu::builtins
{

class ObjectClass : public BuiltinClassObject
{
public:
    /** Registers "dump" and "clone". */
    ObjectClass();

    static juce::Identifier getClassName();
};

class IntegerClass : public BuiltinClassObject
{
public:
    /** Registers "parseInt" and "parseFloat". */
    IntegerClass();

    /** An int for a double (truncated); else a 64-bit int read from the trimmed text form:
        decimal, hexadecimal after "0x", octal after any other leading "0". */
    static juce::var parseInt (const juce::var& value);

    /** A double: numbers as they are, anything else read from its trimmed text form. */
    static juce::var parseFloat (const juce::var& value);
};

} // namespace vezu::builtins
