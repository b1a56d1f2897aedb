#include "runtime/scripting/VarTypeChecker.h"

namespace vezu
{

juce::Identifier VarTypeChecker::getTypeName (int type)
{
    static const std::pair<int, juce::Identifier> names[] = {
        { Undefined, "undefined" },
        { Integer, "int" },
        { Double, "double" },
        { Number, "number" },
        { String, "string" },
        { Colour, "Colour" },
        { Array, "Array" },
        { IndexOrArray, "IndexOrArray" },
        { Buffer, "Buffer" },
        { AudioData, "AudioData" },
        { ObjectWithLength, "ObjectWithLength" },
        { JSON, "JSON" },
        { ScriptObject, "ScriptObject" },
        { Object, "object" },
        { Function, "Function" },
        { ComplexType, "ComplexType" },
    };

    for (const auto& [value, name] : names)
        if (value == type)
            return name;

    static const juce::Identifier unknown ("Unknown");
    return unknown;
}

} // namespace vezu
