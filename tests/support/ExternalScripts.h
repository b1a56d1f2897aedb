// The "ExternalScripts" tree a project embeds its script files in, made from pairs of file name
// and content in their order.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace vezu::test
{

inline juce::ValueTree externalScripts (const std::vector<std::pair<juce::String, juce::String>>& files)
{
    juce::ValueTree scripts ("ExternalScripts");

    for (const auto& [name, content] : files)
    {
        juce::ValueTree s ("Script");
        s.setProperty ("FileName", name, nullptr);
        s.setProperty ("Content", content, nullptr);
        scripts.appendChild (s, nullptr);
    }

    return scripts;
}

} // namespace vezu::test
