// How the on-screen keyboards draw their keys: the drawing interface of the keyboard state with
// its default look in two styles (shaded and flat), and the look-and-feel that combines it with
// JUCE's.
#pragma once

#include "engine/keyboard/CustomKeyboardState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class CustomKeyboardState::LookAndFeelBase
{
public:
    virtual ~LookAndFeelBase() = default;

    /** Shaded style: shadow strips at both ends. Flat style: nothing. */
    virtual void drawKeyboardBackground (juce::Graphics& g, juce::Component* c, int width, int height);

    /** The line and text colours are not used by the default look. */
    virtual void drawWhiteNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g,
                                int x, int y, int w, int h, bool isDown, bool isOver, juce::Colour lineColour,
                                juce::Colour textColour);

    virtual void drawBlackNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g,
                                int x, int y, int w, int h, bool isDown, bool isOver, juce::Colour lineColour,
                                juce::Colour textColour);

    /** The rounded body of a shaded white key, and its corner size. */
    static juce::Rectangle<float> getShadedWhiteKeyArea (float x, float y, float w, float h, bool isDown) noexcept;
    static float getShadedCornerSize (float w) noexcept { return w * 0.1f; }

    /** The inner bevel height of a shaded black key. */
    static float getShadedBlackKeyBevel (float h, bool isDown) noexcept { return isDown ? 0.05f : h * 0.18f; }

    bool useFlatStyle = false;
    // The flat style's colours; the outline is also the shaded style's hover overlay.
    juce::Colour whiteKeyColour{ 0xff646464 };
    juce::Colour blackKeyColour{ 0xff8b0000 };
    juce::Colour outlineColour{ juce::Colours::red.withAlpha ((juce::uint8) 0x1f) };
    juce::Colour pressedColour{ 0x00000000 };
};

class CustomKeyboardLookAndFeel : public CustomKeyboardState::LookAndFeelBase, public juce::LookAndFeel_V3
{
public:
    CustomKeyboardLookAndFeel() = default;
};

} // namespace vezu
