/*
 * Draws alert boxes, their buttons, popup menu backgrounds and progress bars from two shared
 * colours, darkColour and brightColour, and chooses the look-and-feel that alert windows get.
 * Buttons may override these colours one by one, and popup menus read theirs from the colour table
 * filled in the constructor. The factory at the end returns either this look or one drawn by a
 * script.
 */
#include "ui/look/AlertWindowLookAndFeel.h"

#include "ui/look/ScriptedLookAndFeel.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "ui/modal/AlertHelpers.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/converters/DeviceSimulator.h"
#include "ui/look/CustomColourIds.h"

namespace vezu
{

namespace
{
juce::Font lato (bool bold, float height)
{
    return EmbeddedTypefaces::getUIFont (bold, height);
}

// True only for a colour set on the component itself. findColour alone would also search the
// look-and-feel, so a button without its own colour could not fall back to the colours of this
// class.
bool hasOwnColour (const juce::Component& c, int id)
{
    return c.isColourSpecified (id);
}
} // namespace

AlertWindowLookAndFeel::AlertWindowLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff252525));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffaaaaaa));
    // The highlighted item swaps the two greys, giving dark text on a bright row.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffaaaaaa));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff252525));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff252525));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x8090ffb1));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
}

void AlertWindowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool isHighlighted, bool isDown)
{
    auto c = hasOwnColour (button, panelColourId) ? button.findColour (panelColourId) : brightColour;

    // Keyboard focus brightens the button and its absence dims it: the default grey of 170 becomes
    // 221 or 153. Passing true also counts focus held by a child component.
    c = c.withMultipliedBrightness (button.hasKeyboardFocus (true) ? 1.3f : 0.9f);
    c = c.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    // Pressing takes precedence over hovering, as a pressed button is usually hovered too.
    if (isDown || isHighlighted)
        c = c.contrasting (isDown ? 0.2f : 0.1f);

    g.setColour (c);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 3.0f);
}

void AlertWindowLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    auto c = hasOwnColour (button, textColourId) ? button.findColour (textColourId) : darkColour;

    if (!button.isEnabled())
        c = c.withMultipliedAlpha (0.5f);

    g.setColour (c);

    const int w = button.getWidth(), h = button.getHeight();
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) h * 0.3f));
    const int corner = juce::jmin (w, h) / 2;
    const int f = juce::roundToInt (font.getHeight() * 0.6f);
    // A side joined to another button gets a smaller margin. For a button of 100 by 28 with a font
    // height of 14, f is 8 and corner is 14, so a free side takes min (8, 9) = 8 and a joined side
    // min (8, 5) = 5.
    const int left = juce::jmin (f, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int right = juce::jmin (f, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));

    g.drawFittedText (button.getButtonText(), left, yIndent, w - left - right, h - 2 * yIndent,
                      juce::Justification::centred, 2);
}

void AlertWindowLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                           const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    drawAlertBoxArea (g, alert.getWidth(), alert.getHeight(), textArea, textLayout);
}

// Works from plain sizes and needs no window. It changes the caller's text layout, whose
// recoloured runs keep their new colour afterwards.
void AlertWindowLookAndFeel::drawAlertBoxArea (juce::Graphics& g, int width, int height,
                                               const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.setGradientFill (juce::ColourGradient (darkColour.withMultipliedBrightness (1.4f), 0.0f, 0.0f, darkColour, 0.0f,
                                             (float) height, false));
    g.fillRect (g.getClipBounds());

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (0, 0, width, 37);

    for (int i = 0; i < textLayout.getNumLines(); ++i)
    {
        auto& line = textLayout.getLine (i);

        // Only the first run of a line is recoloured, so later runs keep the colour they came
        // with. The check above is needed because an empty line has no run to colour.
        if (!line.runs.isEmpty())
            line.runs.getFirst()->colour = brightColour;
    }

    textLayout.draw (g, textArea.toFloat());

    // The outline comes last, so it stays visible over the gradient and the lighter title strip.
    g.setColour (brightColour);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font AlertWindowLookAndFeel::getAlertWindowTitleFont()
{
    // Titles are larger on simulated or real devices other than the desktop.
    return lato (true, DeviceSimulator::getDeviceType() != DeviceSimulator::Desktop ? 24.0f : 17.0f);
}

juce::Font AlertWindowLookAndFeel::getAlertWindowMessageFont()
{
    return lato (true, 14.0f);
}

juce::Font AlertWindowLookAndFeel::getAlertWindowFont()
{
    return lato (true, 14.0f);
}

void AlertWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Read from the colour table, not from darkColour, so a change to one does not reach the
    // other.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

juce::Font AlertWindowLookAndFeel::getPopupMenuFont()
{
    return lato (true, 14.0f);
}

juce::Font AlertWindowLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return lato (false, 13.0f);
}

void AlertWindowLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                              double progress, const juce::String& textToShow)
{
    g.fillAll (darkColour);

    // Indeterminate (negative) and complete bars show no fill: there is no amount to show.
    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour (brightColour);
        g.drawRect (0, 0, width, height, 1);
        g.setGradientFill (juce::ColourGradient (brightColour, 0.0f, 0.0f, brightColour.withAlpha ((juce::uint8) 0x99),
                                                 0.0f, (float) height, false));
        // The fill sits two pixels inside the bar on each side. At width 204 and progress 0.25 it
        // is 200 * 0.25 = 50 pixels wide.
        g.fillRect (2, 2, (int) ((double) (width - 4) * progress), height - 4);
    }

    if (textToShow.isNotEmpty())
    {
        // The text can lie across both the filled and the empty part, so its colour has to
        // contrast with both.
        g.setColour (juce::Colour::contrasting (brightColour, darkColour));
        g.setFont (lato (false, 13.0f));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

std::unique_ptr<juce::LookAndFeel> createAlertWindowLookAndFeel (MainController* mc)
{
    // The lookup may also yield no controller, hence the second null check below. The built-in
    // look is then used.
    if (mc == nullptr)
        mc = AlertHelpers::getMainController();

    // Only a script that made a look-and-feel object draws the alert windows.
    if (mc != nullptr && hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() != nullptr)
        return std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);

    return std::make_unique<AlertWindowLookAndFeel>();
}

} // namespace vezu
