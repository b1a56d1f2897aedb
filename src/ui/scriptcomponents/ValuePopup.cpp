/*
 * Sizes and draws a small box with a widget's current value, and holds the colours, font and
 * measures it is drawn with. A timer has updateText poll the wrapper for its text and fit the box
 * to it; paint then draws the text stored there. Both first offer the work to the style sheet in
 * effect for the wrapper's widget, and fall back on the Properties held by the content component.
 * Those are filled from a script object, with the table of defaults behind them.
 */
#include "ui/scriptcomponents/ValuePopup.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "control/FontProvider.h"
#include "scripting/api/core/VarConversions.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

namespace
{
using Properties = ScriptCreatedComponentWrapper::ValuePopup::Properties;

struct Default
{
    const char* id;
    juce::var value;
};

// The index is clamped into the table, so a bad one yields the first or last row instead of
// reading past the end. The callers here check the range themselves and answer with an empty
// value.
const Default& defaultAt (int index)
{
    // The rows are found by position, so they must stay in the order of Properties::Id: a new id
    // needs its row at the same place. Colours are held as 64-bit integers because 0xFFFFFFFF
    // would turn negative in a 32-bit int.
    static const Default defaults[] = { { "fontName", "Default" },
                                        { "fontSize", 14.0 },
                                        { "borderSize", 2.0 },
                                        { "borderRadius", 2.0 },
                                        { "margin", 3.0 },
                                        { "bgColour", (juce::int64) 0xFFFFFFFF },
                                        { "itemColour", (juce::int64) 0xAA222222 },
                                        { "itemColour2", (juce::int64) 0xAA222222 },
                                        { "textColour", (juce::int64) 0xFFFFFFFF } };
    return defaults[juce::jlimit (0, (int) Properties::numIds - 1, index)];
}

juce::Font fontFor (const MainController* mc, const juce::String& name, float height)
{
    if (mc != nullptr)
        return hostOf (mc)->getFontProvider().getFontFromString (name, height);

    return juce::Font (height);
}
} // namespace

//==============================================================================
Properties::Properties (MainController* mc, const juce::var& data) : ControlledObject (mc), font (14.0f)
{
    fromDynamicObject (data);
}

juce::var Properties::toDynamicObject() const
{
    juce::var object (new juce::DynamicObject());

    for (int i = 0; i < numIds; ++i)
        storePropertyUnlessDefault (object, i, values[i].getValue(), getDefaultProperty (i));

    return object;
}

void Properties::fromDynamicObject (const juce::var& object)
{
    for (int i = 0; i < numIds; ++i)
        values[i] = getPropertyWithDefault (object, i);

    // The font is built from two of the values, so this must come after the loop that fills them.
    // It is cached here because the popup measures and paints with it.
    font = fontFor (getMainController(), values[fontName].toString(), (float) get (fontSize));
}

juce::var Properties::getDefaultProperty (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numIds) ? defaultAt (index).value : juce::var();
}

juce::Identifier Properties::getDefaultablePropertyId (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numIds) ? juce::Identifier (defaultAt (index).id)
                                                          : juce::Identifier();
}

Properties::MarginsAndRadius Properties::getMarginsAndRadius() const
{
    // Filled by position in the order of the struct, radius first, which differs from the order of
    // the ids.
    return { (float) get (borderRadius), (float) get (borderSize), (float) get (margin) };
}

double Properties::get (Id id) const
{
    return (double) values[id].getValue();
}

juce::Colour Properties::getColour (Id id) const
{
    return juce::Colour (VarConversions::toColour (values[id].getValue()));
}

//==============================================================================
ScriptCreatedComponentWrapper::ValuePopup::ValuePopup (ScriptCreatedComponentWrapper& owner)
    : font (14.0f), wrapper (owner)
{
    // Mouse events pass through to whatever lies below, so the popup never takes a drag away from
    // the widget.
    setInterceptsMouseClicks (false, false);
    // Must exist before the first updateText, which drops it again when a style sheet sizes the
    // popup.
    shadower = std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0x66000000), 5, {}));
    shadower->setOwner (this);
    updateText();
    startTimer (30);
}

ScriptCreatedComponentWrapper::ValuePopup::~ValuePopup()
{
    stopTimer();
    shadower = nullptr;
}

Properties* ScriptCreatedComponentWrapper::ValuePopup::getProperties() const
{
    return wrapper.getContentComponent().getValuePopupProperties();
}

simple_css::StyleSheetLookAndFeel* ScriptCreatedComponentWrapper::ValuePopup::getStyleSheet() const
{
    if (auto* widget = wrapper.getComponent())
        return dynamic_cast<simple_css::StyleSheetLookAndFeel*> (&widget->getLookAndFeel());

    return nullptr;
}

void ScriptCreatedComponentWrapper::ValuePopup::updateText()
{
    const auto newText = wrapper.getTextForValuePopup();

    if (auto* css = getStyleSheet())
    {
        const auto size = css->getValuePopupSize (*wrapper.getComponent(), newText);

        // An empty size means the sheet has no say here, and the popup is measured from its
        // Properties below.
        if (size.getWidth() > 0.0f && size.getHeight() > 0.0f)
        {
            // The sheet draws its own box: no shadow around it.
            shadower = nullptr;
            text = newText;
            setSize ((int) size.getWidth(), (int) size.getHeight());
            repaint();
            return;
        }
    }

    auto* p = getProperties();

    // The timer comes here about 33 times a second, so an unchanged text ends the call before any
    // measuring or repainting.
    if (p == nullptr || newText == text)
        return;

    text = newText;
    const auto m = (int) p->get (Properties::margin);
    // With a margin of 3, a text 20.3 wide and a font 14 high, the box becomes 6 + 21 + 5 = 32
    // wide and 6 + 14 = 20 high.
    const auto width = 2 * m + (int) std::ceil (p->font.getStringWidthFloat (text)) + 5;
    const auto height = 2 * m + (int) p->font.getHeight();
    setSize (width, height);
    repaint();
}

void ScriptCreatedComponentWrapper::ValuePopup::paint (juce::Graphics& g)
{
    if (auto* css = getStyleSheet(); css != nullptr && css->drawValuePopup (g, *this, text))
        return;

    auto* p = getProperties();

    if (p == nullptr)
        return;

    const auto mr = p->getMarginsAndRadius();
    // An outline is stroked half to each side of its path, so the box shrinks by half the border:
    // a border of 2 moves the path in by 1 and stays within the bounds.
    auto r = getLocalBounds().toFloat().reduced (mr.borderSize * 0.5f);
    r.setSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));

    // The fill runs from itemColour at the top to itemColour2 at the bottom; bgColour, despite its
    // name, colours the outline.
    g.setGradientFill (juce::ColourGradient (p->getColour (Properties::itemColour), 0.0f, 0.0f,
                                             p->getColour (Properties::itemColour2), 0.0f, (float) getHeight(), false));
    g.fillRoundedRectangle (r, mr.radius);
    g.setColour (p->getColour (Properties::bgColour));
    g.drawRoundedRectangle (r, mr.radius, mr.borderSize);
    g.setColour (p->getColour (Properties::textColour));
    g.setFont (p->font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vezu
