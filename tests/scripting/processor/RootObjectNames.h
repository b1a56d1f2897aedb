// The root properties a script module sets itself, in the order they were set.
#pragma once

#include <algorithm>

#include "scripting/interpreter/SpecialData.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"

namespace vezu::test
{

inline juce::String nativeRootObjects (VezuJavascriptEngine& engine)
{
    static const juce::Identifier natives[] = { "Content", "Libraries", "Buffer" };
    juce::StringArray names;

    for (const auto& p : engine.getRootObject()->getProperties())
        if (std::find (std::begin (natives), std::end (natives), p.name) != std::end (natives))
            names.add (p.name.toString());

    return names.joinIntoString (" ");
}

} // namespace vezu::test
