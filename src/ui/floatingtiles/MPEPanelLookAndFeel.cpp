// The MPE panel's look-and-feel and its icons.

#include "ui/floatingtiles/MPEPanel.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownLink.h"

namespace vezu
{

namespace
{
// Multiplies the 8-bit alpha, cuts off the fraction and clamps to 0..255, so a factor above 1
// can't wrap round. Alpha 128 times 1.1 gives 140, and 26 times 0.2 gives 5.
juce::Colour mpePanelLookAndFeelScaledAlpha (juce::Colour c, float factor)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) ((float) c.getAlpha() * factor)));
}

// Every icon is drawn on a 40 x 40 grid; the panel scales it to the area it fills.
juce::Path mpePanelLookAndFeelStroked (const juce::Path& centreLine, float thickness)
{
    auto p = PathFactory::stroked (centreLine, thickness, true);
    // Non-zero winding keeps areas filled where strokes of one icon overlap, instead of letting
    // them cancel out.
    p.setUsingNonZeroWinding (true);
    return p;
}

// The tip comes first in the arguments, but the line runs from a through the tip to b, so both
// arms meet in one joint.
juce::Path chevron (juce::Point<float> tip, juce::Point<float> a, juce::Point<float> b)
{
    juce::Path line;
    line.startNewSubPath (a);
    line.lineTo (tip);
    line.lineTo (b);
    return mpePanelLookAndFeelStroked (line, 6.0f);
}

juce::Path deleteIcon()
{
    return mpePanelLookAndFeelStroked (PathFactory::cross ({ 6.0f, 6.0f, 28.0f, 28.0f }), 7.0f);
}

juce::Path bypassIcon()
{
    juce::Path ring;
    // JUCE measures arc angles clockwise from the top, so leaving out 0.6 radians at both ends
    // opens a gap at 12 o'clock for the bar.
    ring.addCentredArc (20, 22, 15, 15, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
    auto p = mpePanelLookAndFeelStroked (ring, 5.0f);

    juce::Path bar;
    bar.startNewSubPath (20, 3);
    bar.lineTo (20, 22);
    p.addPath (mpePanelLookAndFeelStroked (bar, 5.0f));
    return p;
}

juce::Path pressIcon()
{
    juce::Path ring;
    ring.addEllipse (4, 4, 32, 32);
    auto p = mpePanelLookAndFeelStroked (ring, 4.0f);
    p.addEllipse (12, 12, 16, 16);
    return p;
}

juce::Path strokeIcon()
{
    // y grows downwards: the tip at 28 lies below the arms at 14, so this one points down and the
    // lift icon up.
    return chevron ({ 20, 28 }, { 6, 14 }, { 34, 14 });
}

juce::Path liftIcon()
{
    return chevron ({ 20, 12 }, { 6, 26 }, { 34, 26 });
}

juce::Path glideIcon()
{
    auto p = chevron ({ 3, 20 }, { 15, 8 }, { 15, 32 });
    p.addPath (chevron ({ 37, 20 }, { 25, 8 }, { 25, 32 }));
    return p;
}

juce::Path slideIcon()
{
    auto p = chevron ({ 20, 3 }, { 8, 15 }, { 32, 15 });
    p.addPath (chevron ({ 20, 37 }, { 8, 25 }, { 32, 25 }));
    return p;
}

// Keys must be written as getIconKey() returns them, since createPath() compares its result with
// them directly.
const struct
{
    const char* key;
    juce::Path (*create)();
} icons[] = {
    { "delete", deleteIcon }, { "bypass", bypassIcon }, { "stroke", strokeIcon }, { "press", pressIcon },
    { "glide", glideIcon },   { "lift", liftIcon },     { "slide", slideIcon },
};
} // namespace

juce::Path MPEPanel::Factory::createPath (const juce::String& name) const
{
    // All keys are registered before the lookup, so this happens for an unknown name too.
    for (const auto& icon : icons)
        registerId (icon.key);

    const auto key = getIconKey (name);

    for (const auto& icon : icons)
        if (key == icon.key)
            return icon.create();

    // An empty path means "no such icon"; drawComboBox() relies on it to draw nothing.
    return {};
}

// Look-and-feel ----------------------------------------------------------------------------------

MPEPanel::LookAndFeel::LookAndFeel() : font (EmbeddedTypefaces::getUIFont (true, 14.0f)) {}

void MPEPanel::LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool isOver,
                                                  bool)
{
    const auto on = b.getToggleState();

    if (on)
    {
        g.setColour (mpePanelLookAndFeelScaledAlpha (fillColour, 0.5f));
        g.fillRect (g.getClipBounds());
    }

    if (isOver)
    {
        g.setColour (mpePanelLookAndFeelScaledAlpha (outlineColour, 0.2f));
        g.fillRect (g.getClipBounds());
    }

    // This text must match the one the panel gives its enable button, otherwise the power icon
    // disappears.
    if (b.getName() == "Enable MPE Mode" || b.getButtonText() == "Enable MPE Mode")
    {
        Factory f;
        auto p = f.createPath ("Bypass");
        const auto h = (float) b.getHeight();
        // A square inset by 4 pixels: a 30 pixel high button gives 22 by 22. Heights below 8 give
        // an empty area instead of a negative one.
        PathFactory::scalePathToArea (p, { 4.0f, 4.0f, juce::jmax (h - 8.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f) });
        g.setColour (mpePanelLookAndFeelScaledAlpha (textColour, on ? 1.0f : 0.4f));
        g.fillPath (p);
    }
}

void MPEPanel::LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

// Looks the icon up by the selected text, so the gesture box shows one ("Glide" finds "glide")
// while a mode such as "Legato" matches no key and leaves the box without.
void MPEPanel::LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox& box)
{
    Factory f;
    auto p = f.createPath (box.getText());

    if (p.isEmpty())
        return;

    PathFactory::scalePathToArea (p, { (float) width - 20.0f, (float) (height - 12) / 2.0f, 12.0f, 12.0f });
    g.setColour (textColour);
    g.fillPath (p);
}

void MPEPanel::LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto low = box.getHeight() < 20;
    // The label starts at 5 and ends 20 pixels before the right edge, just where drawComboBox()
    // puts its icon.
    label.setBounds (5, low ? 2 : 5, box.getWidth() - 25, box.getHeight() - (low ? 4 : 10));
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, textColour);
}

// Works out the bar from the slider's value and range; the positions passed in are ignored.
void MPEPanel::LookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                              juce::Slider::SliderStyle, juce::Slider& s)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (outlineColour);
    g.drawRect (s.getLocalBounds(), 1);

    g.setGradientFill (juce::ColourGradient (mpePanelLookAndFeelScaledAlpha (fillColour, 1.1f), 0.0f, 0.0f,
                                             mpePanelLookAndFeelScaledAlpha (fillColour, 0.9f), 0.0f, h, false));

    const auto min = s.getMinimum(), max = s.getMaximum();
    const auto span = max - min;
    const auto value = s.getValue();

    // An empty range would divide by zero below, so it draws no bar.
    if (span > 0.0)
    {
        if (min < 0.0 && max > 0.0)
        {
            // A range across zero fills from the middle towards the value. With -12..12, a value
            // of 6 gives p = 0.75 and fills from 0.5 to 0.75; -6 gives 0.25 and fills from 0.25 to
            // 0.5.
            const auto p = (float) ((value - min) / span);
            const auto inner = w - 2.0f;
            g.fillRect (2.0f + juce::jmin (p, 0.5f) * inner, 2.0f, std::abs (0.5f - p) * inner, h - 4.0f);
        }
        else
        {
            // The skew is applied as JUCE does for slider positions: in a range 0..2000 centred on
            // 200, the value 200 fills half the bar. The clamp keeps the base of the power within
            // 0..1.
            const auto p = (float) std::pow (juce::jlimit (0.0, 1.0, (value - min) / span), s.getSkewFactor());
            g.fillRect (2.0f, 2.0f, p * (w - 4.0f), h - 4.0f);
        }
    }

    const auto* parent = s.getParentComponent();

    // Disabled sliders show their bar without a number, which is how the row's meter gets its
    // plain look.
    if (s.isEnabled() && (parent == nullptr || parent->isEnabled()))
    {
        g.setColour (textColour);
        g.setFont (font);
        g.drawText (s.getTextFromValue (value), s.getLocalBounds(), juce::Justification::centred);
    }
}

} // namespace vezu
