// The properties of monolith metadata in a sample map tree.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::MonolithIds
{

static const juce::Identifier MonolithSplitAmount ("MonolithSplitAmount");
static const juce::Identifier MonolithSplitIndex ("MonolithSplitIndex");
static const juce::Identifier MonolithReference ("MonolithReference");
static const juce::Identifier MonolitSplitParts ("MonolitSplitParts"); // spelled so; nothing uses it
static const juce::Identifier MonolithLength ("MonolithLength");
static const juce::Identifier MonolithOffset ("MonolithOffset");
static const juce::Identifier FileName ("FileName");
static const juce::Identifier SampleRate ("SampleRate");

// The map's own properties these files are named and found by.
static const juce::Identifier ID ("ID");
static const juce::Identifier SaveMode ("SaveMode");

} // namespace vezu::MonolithIds
