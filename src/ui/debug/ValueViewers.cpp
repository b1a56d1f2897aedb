/*
 * Draws values for inspection, from a fixed line of text to views that poll. The live view calls
 * its getter on every tick, stores a differing result, rebuilds its text and lets flashLevel fade,
 * which paint() turns into opacity. The array view compares the shared array with its own copy of
 * the elements and paints from the copy. Both polling views inherit value and text from
 * SimpleVarBody, whose click handler opens the stored value.
 */
#include "ui/debug/ValueViewers.h"

#include "runtime/scripting/DebugableObjectBase.h"
#include "ui/floatingtiles/JSONEditor.h"

#include <cmath>

namespace vezu
{

SimpleVarBody::SimpleVarBody (const juce::var& v) : value (v), text (getTextForValue (v)) {}

juce::String SimpleVarBody::getTextForValue (const juce::var& v)
{
    if (auto* d = dynamic_cast<DebugableObjectBase*> (v.getObject()))
        return d->getDebugName();

    return v.toString();
}

void SimpleVarBody::mouseDown (const juce::MouseEvent&)
{
    JSONEditor::showViewer (*this, value);
}

void SimpleVarBody::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
LiveUpdateVarBody::LiveUpdateVarBody (PooledUIUpdater* updater, const juce::Identifier& n, const ValueFunction& getter)
    : SimpleVarBody (getter != nullptr ? getter() : juce::var()), SimpleTimer (updater), name (n),
      valueFunction (getter)
{
    // The mode follows from the name alone, and the colour test goes first: a name containing
    // "colour" in upper or lower case matches, while the boolean names must match exactly, so
    // "Enabled" stays text.
    const auto s = name.toString();

    if (s.containsIgnoreCase ("colour"))
        mode = DisplayMode::colour;
    else if (s == "visible" || s == "enabled" || s == "on")
        mode = DisplayMode::boolean;

    updateText();
}

LiveUpdateVarBody::~LiveUpdateVarBody()
{
    detachFromUpdater();
}

juce::String LiveUpdateVarBody::getLineText() const
{
    juce::String s;

    if (!name.isNull() && name.toString().isNotEmpty())
        s << name.toString() << ": ";

    if (mode == DisplayMode::text)
        s << text;

    return s;
}

int LiveUpdateVarBody::getPreferredWidth() const
{
    return (int) std::ceil (getMonospaceFont().getStringWidthFloat (getLineText())) + 35;
}

void LiveUpdateVarBody::updateText()
{
    // The text also carries state: paint() tests it for "true" to decide whether to fill the
    // boolean circle, so both places must keep the same word.
    switch (mode)
    {
    case DisplayMode::colour:
        text = "colour";
        break;
    case DisplayMode::boolean:
        text = (bool) value ? "true" : "";
        break;
    case DisplayMode::text:
        text = getTextForValue (value);
        break;
    }
}

void LiveUpdateVarBody::timerCallback()
{
    const auto v = valueFunction != nullptr ? valueFunction() : juce::var();

    // The type counts as well, so a change from the integer 1 to the double 1.0 is a new value and
    // flashes.
    if (!v.equalsWithSameType (value))
    {
        value = v;
        flashLevel = 1.0f;
        updateText();

        if (getWidth() < getPreferredWidth())
            resizeTopLevelToPreferredSize (this);
    }

    // After a change the level drops from 1 to 0.95 here, so the comparison below differs and
    // repaints on that same tick; once the level rests at 0, no more repaints are asked for.
    const auto newLevel = juce::jmax (0.0f, flashLevel - 0.05f);

    if (newLevel != flashLevel)
    {
        flashLevel = newLevel;
        repaint();
    }
}

juce::Colour LiveUpdateVarBody::colourFromValue (const juce::var& v)
{
    if (v.isString())
    {
        auto s = v.toString().trim();

        if (s.startsWithIgnoreCase ("0x"))
            s = s.substring (2);

        // The digits are read as ARGB, alpha first: "0x80FF0000" becomes a half transparent red.
        return juce::Colour ((juce::uint32) s.getHexValue64());
    }

    // Going through a 64 bit integer keeps ARGB numbers above the signed 32 bit range: 4294901760
    // is 0xFFFF0000, an opaque red.
    if (v.isInt() || v.isInt64() || v.isDouble())
        return juce::Colour ((juce::uint32) (juce::int64) v);

    return juce::Colours::transparentBlack;
}

void LiveUpdateVarBody::paint (juce::Graphics& g)
{
    const auto l = (float) juce::jmax (0, getWidth() - 12);
    const auto h = (float) juce::jmax (0, getHeight() - 16);
    const auto d = juce::jlimit (0.0f, 1.0f, 0.5f * flashLevel + 0.5f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (d * 0.7f * 255.0f)));
    g.fillRoundedRectangle (6.0f, 8.0f, l, h, h / 2.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (d * 255.0f)));
    g.setFont (getMonospaceFont());
    g.drawText (getLineText(),
                juce::Rectangle<float> (18.0f, 12.0f, juce::jmax (0.0f, l - 24.0f), juce::jmax (0.0f, h - 8.0f)),
                juce::Justification::centredLeft, true);

    if (mode == DisplayMode::text)
        return;

    const auto m = juce::jmin (l, h);
    // At 128 x 32, l is 116 and both h and m are 16, so x = 116 + 6 - 16 + 1 = 107 and the circle,
    // 14 wide, ends at 121, one pixel inside the background's right edge.
    const auto x = l + 6.0f - m + 1.0f;
    g.drawEllipse (x, 9.0f, juce::jmax (0.0f, m - 2.0f), juce::jmax (0.0f, h - 2.0f), 1.0f);

    if (mode == DisplayMode::boolean)
    {
        if (text == "true")
            g.fillEllipse (x + 2.0f, 11.0f, juce::jmax (0.0f, m - 6.0f), juce::jmax (0.0f, h - 6.0f));
    }
    else
    {
        g.setColour (colourFromValue (value));
        g.fillEllipse (x + 1.0f, 10.0f, juce::jmax (0.0f, m - 4.0f), juce::jmax (0.0f, h - 4.0f));
    }
}

//==============================================================================
namespace
{
bool isPlain (const juce::var& v)
{
    return !v.isArray() && !v.isObject() && !v.isMethod() && !v.isBinaryData();
}
} // namespace

bool PrimitiveArrayDisplay::isPrimitiveArray (const juce::var& v)
{
    auto* a = v.getArray();

    if (a == nullptr)
        return false;

    for (const auto& e : *a)
        if (!isPlain (e))
            return false;

    return true;
}

PrimitiveArrayDisplay::PrimitiveArrayDisplay (PooledUIUpdater* updater, const juce::var& array)
    : SimpleVarBody (array), SimpleTimer (updater)
{
    if (auto* a = array.getArray())
        elements.addArray (*a);

    const auto f = getMonospaceFont();
    int widest = 0;

    for (const auto& e : elements)
        widest = juce::jmax (widest, (int) std::ceil (f.getStringWidthFloat (getTextForValue (e))));

    // Fourteen pixels per row plus a margin of 8 above and below: three elements give 3 * 14 + 16
    // = 58.
    preferredHeight = juce::roundToInt (elements.size() * 14.0) + 16;
    preferredWidth = widest + (int) std::ceil (f.getStringWidthFloat (name)) + 80;
}

PrimitiveArrayDisplay::~PrimitiveArrayDisplay()
{
    detachFromUpdater();
}

void PrimitiveArrayDisplay::timerCallback()
{
    // A juce::var holding an array shares it when copied, so value sees elements changed in place
    // elsewhere, while elements is a separate copy to compare with.
    auto* current = value.getArray();

    if (current == nullptr)
        return;

    bool changed = false;

    for (int i = 0; i < current->size(); ++i)
    {
        const auto& v = current->getReference (i);
        // A position past the end of the copy compares with void, so a grown array counts as
        // changed as soon as a new element is not void.
        const auto old = i < elements.size() ? elements.getReference (i) : juce::var();

        if (!v.equalsWithSameType (old))
            changed = true;

        if (i < elements.size())
            elements.set (i, v);
        else
            elements.add (v);
    }

    if (changed)
        repaint();
}

void PrimitiveArrayDisplay::paint (juce::Graphics& g)
{
    const auto f = getMonospaceFont();
    juce::AttributedString s;

    for (int i = 0; i < elements.size(); ++i)
    {
        s.append (name + "[" + juce::String (i) + "] = ", f, juce::Colours::white.withAlpha ((juce::uint8) 102));
        s.append (getTextForValue (elements.getReference (i)) + "\n", f,
                  juce::Colours::white.withAlpha ((juce::uint8) 204));
    }

    s.draw (g, juce::Rectangle<float> (8.0f, 8.0f, (float) juce::jmax (0, getWidth() - 16),
                                       (float) juce::jmax (0, getHeight() - 16)));
}

} // namespace vezu
