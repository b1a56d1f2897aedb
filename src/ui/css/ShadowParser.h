// Box and text shadows: the tokens of a shadow value become a compact stored form once, which
// paint time reads back for an area into the parameters the shadow painters take.
#pragma once

#include "ui/css/ShadowParameters.h"

#include <vector>

namespace vezu::simple_css
{

struct ShadowParser
{
    /** Shadow lengths are limited to this many pixels either way. */
    static constexpr float maximumLength = 100000.0f;

    /** The stored form is read for at most this many shadows (one declaration may hold 1024). */
    static constexpr int maximumShadows = 1024;

    /** One shadow: x, y, blur and spread lengths, a colour and whether it is inset. */
    struct Data
    {
        bool hasData = false;
        bool inset = false;
        juce::StringArray lengths;
        int x = 0, y = 0, blur = 0, spread = 0;
        juce::Colour colour;
    };

    /** The blank-separated tokens of a value; commas (attached or alone) separate shadows. */
    static std::vector<Data> parseTokens (const juce::StringArray& tokens);

    /** "t:outer;c:ff000000;p:[ 0px 2px 4px 0px ]|" per shadow. */
    static juce::String toText (const std::vector<Data>& shadows);

    /** The stored form read for the area ("%" of its height, "em" of 16 pixels). */
    static std::vector<Data> parseStored (const juce::String& stored, juce::Rectangle<float> area);

    /** The shadows whose inset flag equals the argument, in order. */
    static std::vector<melatonin::ShadowParameters> getParameters (const std::vector<Data>& shadows, bool inset);

    /** Blends equally many shadows pair by pair; other counts give none. */
    static std::vector<melatonin::ShadowParameters> interpolate (const std::vector<melatonin::ShadowParameters>& a,
                                                                 const std::vector<melatonin::ShadowParameters>& b,
                                                                 float t);

    /** The stored form of parameters (lengths as plain integers). */
    static juce::String parametersToString (const std::vector<melatonin::ShadowParameters>& parameters);

private:
    static void finishShadow (Data& current, std::vector<Data>& result);
};

} // namespace vezu::simple_css
