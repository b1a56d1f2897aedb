/*
 * Turns a value kind from the VarTypes bit set into its script-facing name by searching a fixed
 * table for the whole number, not for single bits.
 */
#include "runtime/scripting/VarTypeChecker.h"

#include "runtime/scripting/ScriptIdentifiers.h"

namespace vezu
{

juce::Identifier VarTypeChecker::getTypeName (int type)
{
    namespace N = ScriptTypeNames;
    // Holds pointers to the shared identifiers, so the table makes no copies of them. A new
    // enumerator needs a row here, or it is reported as "Unknown".
    static const std::pair<int, const juce::Identifier*> names[] = {
        { Undefined, &N::undefined },
        { Integer, &N::int_ },
        { Double, &N::double_ },
        { Number, &N::number },
        { String, &N::string },
        { Colour, &N::Colour },
        { Array, &N::Array },
        { Buffer, &N::Buffer },
        { ObjectWithLength, &N::ObjectWithLength },
        { JSON, &N::JSON },
        { ScriptObject, &N::ScriptObject },
        { IndexOrArray, &N::IndexOrArray },
        { Object, &N::object },
        { AudioData, &N::AudioData },
        { Function, &N::Function },
        { ComplexType, &N::ComplexType },
    };

    // Only an exact match counts: 3 gives "number" and 7 gives "Colour", but 5 (Integer | String)
    // has no row and falls through to "Unknown".
    for (const auto& [value, name] : names)
        if (value == type)
            return *name;

    static const juce::Identifier unknown ("Unknown");
    return unknown;
}

} // namespace vezu
