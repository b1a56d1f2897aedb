// Small views of values for the development tools' maps: a value as one line of text, a named
// value read again on every UI tick that flashes when it changes (booleans and colours as a
// circle), and an array of plain values, one line per element. Message thread only.
#pragma once

#include "runtime/gui/ComponentWithPreferredSize.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <functional>

namespace vezu
{

class SimpleVarBody : public ComponentWithPreferredSize, public juce::Component
{
public:
    explicit SimpleVarBody (const juce::var& v);

    int getPreferredHeight() const override { return 32; }
    int getPreferredWidth() const override { return 128; }

    void paint (juce::Graphics& g) override;

    /** An object or an array opens in the "JSON Viewer" popup. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** A debuggable object's debug name, otherwise the value as text. */
    static juce::String getTextForValue (const juce::var& v);

    const juce::var& getValue() const noexcept { return value; }
    const juce::String& getText() const noexcept { return text; }

    static juce::Font getMonospaceFont() { return juce::Font ("Consolas", 14.0f, juce::Font::plain); }

protected:
    juce::var value;
    juce::String text;
};

class LiveUpdateVarBody : public SimpleVarBody, public PooledUIUpdater::SimpleTimer
{
public:
    using ValueFunction = std::function<juce::var()>;

    enum class DisplayMode : juce::uint8
    {
        text = 0,
        boolean = 1,
        colour = 2
    };

    LiveUpdateVarBody (PooledUIUpdater* updater, const juce::Identifier& name, const ValueFunction& getter);
    ~LiveUpdateVarBody() override;

    int getPreferredWidth() const override;

    /** The name and ": " (without a name nothing), then the value text in the text mode only. */
    juce::String getLineText() const;

    /** Reads the value; a change flashes and may grow the enclosing map. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    DisplayMode getDisplayMode() const noexcept { return mode; }
    float getFlashLevel() const noexcept { return flashLevel; }

    /** A number as ARGB, a text as a hexadecimal code with or without "0x". */
    static juce::Colour colourFromValue (const juce::var& v);

private:
    void updateText();

    float flashLevel = 0.0f;
    juce::Identifier name;
    ValueFunction valueFunction;
    DisplayMode mode = DisplayMode::text;
};

class PrimitiveArrayDisplay : public SimpleVarBody, public PooledUIUpdater::SimpleTimer
{
public:
    PrimitiveArrayDisplay (PooledUIUpdater* updater, const juce::var& array);
    ~PrimitiveArrayDisplay() override;

    int getPreferredHeight() const override { return preferredHeight; }
    int getPreferredWidth() const override { return preferredWidth; }

    /** Copies the array's elements; a changed one repaints. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    const juce::Array<juce::var>& getElements() const noexcept { return elements; }

    /** An array whose elements are all plain values (an empty one counts). */
    static bool isPrimitiveArray (const juce::var& v);

private:
    int preferredHeight = 0, preferredWidth = 0;
    juce::String name{ "data" };
    juce::Array<juce::var> elements;
};

} // namespace vezu
