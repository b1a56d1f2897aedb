#include "ui/look/ScriptedLookAndFeel.h"

#include "engine/MainController.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContent.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

ScriptedLookAndFeel::Laf::Laf (MainController* mc) : ControlledObject (mc) {}

ScriptedLookAndFeel::Laf::~Laf()
{
    masterReference.clear();
}

ScriptedLookAndFeel* ScriptedLookAndFeel::Laf::get()
{
    auto* mc = getMainController();
    return mc != nullptr ? dynamic_cast<ScriptedLookAndFeel*> (mc->getCurrentScriptLookAndFeel()) : nullptr;
}

bool ScriptedLookAndFeel::Laf::hasRegisteredFunction (const juce::Identifier& functionName)
{
    auto* o = get();
    return o != nullptr && o->isFunctionRegistered (functionName);
}

bool ScriptedLookAndFeel::Laf::paint (juce::Graphics& g, const juce::Identifier& functionName,
                                      juce::DynamicObject::Ptr properties, juce::Component* component)
{
    auto* o = get();
    return o != nullptr && o->runPaintFunction (g, functionName, juce::var (properties.get()), component);
}

juce::Font ScriptedLookAndFeel::Laf::getScriptFont()
{
    if (auto* o = get())
        return o->getGlobalFont();

    return juce::Font().withHeight (14.0f);
}

// Property writers ----------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::writeComponentColour (juce::DynamicObject& o, const juce::Identifier& key,
                                                     const juce::Component* c, int colourId)
{
    if (c != nullptr && c->isColourSpecified (colourId))
        o.setProperty (key, (juce::int64) c->findColour (colourId).getARGB());
    else
        o.setProperty (key, 0);
}

bool ScriptedLookAndFeel::Laf::addIdProperty (juce::DynamicObject& o, const juce::Component* c)
{
    static const juce::Identifier id ("id");
    static const juce::Identifier aaxColour ("AAXPluginParameterColour");

    if (c == nullptr)
        return false;

    if (c->getComponentID().isNotEmpty())
    {
        o.setProperty (id, c->getComponentID());
        return true;
    }

    if (c->getProperties().contains (aaxColour))
        o.setProperty (aaxColour, c->getProperties()[aaxColour]);

    if (auto* tile = c->findParentComponentOfClass<FloatingTile>();
        tile != nullptr && tile->getComponentID().isNotEmpty())
    {
        o.setProperty (id, tile->getComponentID());
        return true;
    }

    return false;
}

juce::String ScriptedLookAndFeel::Laf::getParentTileType (const juce::Component* c)
{
    if (c == nullptr)
        return {};

    if (auto* tile = c->findParentComponentOfClass<FloatingTile>())
        if (auto* content = tile->getCurrentFloatingPanel())
            return content->getIdentifierForBaseClass().toString();

    return {};
}

bool ScriptedLookAndFeel::Laf::addParentTypeProperty (juce::DynamicObject& o, const juce::Component* c)
{
    static const juce::Identifier parentType ("parentType");
    const auto type = getParentTileType (c);

    if (type.isEmpty())
        return false;

    o.setProperty (parentType, type);
    return true;
}

double ScriptedLookAndFeel::Laf::getNormalisedValue (const juce::Slider& s, double value)
{
    // The range's own mapping, without symmetric skew or custom functions; computed here since
    // JUCE's range asserts on an empty one.
    const auto start = s.getMinimum(), end = s.getMaximum(), skew = s.getSkewFactor();

    if (!(end > start))
        return 0.0;

    auto v = juce::jlimit (0.0, 1.0, (value - start) / (end - start));

    if (skew != 1.0 && v > 0.0)
        v = std::exp (std::log (v) * skew);

    return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0;
}

// Local and combined --------------------------------------------------------------------------------

ScriptedLookAndFeel::LocalLaf::LocalLaf (MainController* mc, ScriptedLookAndFeel* object)
    : Laf (mc), weakObject (object)
{
}

ScriptedLookAndFeel::CombinedLaf::CombinedLaf (MainController* mc, ScriptedLookAndFeel* object)
    : LocalLaf (mc, object), css (object)
{
}

void ScriptedLookAndFeel::CombinedLaf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float sliderPos, float start, float end, juce::Slider& s)
{
    static const juce::Identifier name ("drawRotarySlider");

    if (hasRegisteredFunction (name))
        Laf::drawRotarySlider (g, x, y, width, height, sliderPos, start, end, s);
    else
        css.drawRotarySlider (g, x, y, width, height, sliderPos, start, end, s);
}

void ScriptedLookAndFeel::CombinedLaf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float sliderPos, float minPos, float maxPos,
                                                         juce::Slider::SliderStyle style, juce::Slider& s)
{
    static const juce::Identifier name ("drawLinearSlider");

    if (hasRegisteredFunction (name))
        Laf::drawLinearSlider (g, x, y, width, height, sliderPos, minPos, maxPos, style, s);
    else
        css.drawLinearSlider (g, x, y, width, height, sliderPos, minPos, maxPos, style, s);
}

void ScriptedLookAndFeel::CombinedLaf::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted,
                                                         bool isDown)
{
    static const juce::Identifier name ("drawToggleButton");

    if (hasRegisteredFunction (name))
        Laf::drawToggleButton (g, b, isHighlighted, isDown);
    else
        css.drawToggleButton (g, b, isHighlighted, isDown);
}

void ScriptedLookAndFeel::CombinedLaf::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                                     int buttonX, int buttonY, int buttonW, int buttonH,
                                                     juce::ComboBox& box)
{
    static const juce::Identifier name ("drawComboBox");

    if (hasRegisteredFunction (name))
        Laf::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    else
        css.drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

void ScriptedLookAndFeel::CombinedLaf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text placement belongs to the style sheet alone.
    css.positionComboBoxText (box, label);
}

} // namespace vezu::ScriptingObjects

namespace vezu
{

std::unique_ptr<juce::LookAndFeel> createLocalScriptLookAndFeel (MainController* mc, const juce::var& scriptObject)
{
    using Object = ScriptingObjects::ScriptedLookAndFeel;
    auto* o = dynamic_cast<Object*> (scriptObject.getObject());

    if (o == nullptr)
        return nullptr;

    if (!o->hasStyleSheetCode())
        return std::make_unique<Object::LocalLaf> (mc, o);

    if (!o->hasRegisteredFunctions())
        return std::make_unique<Object::CSSLaf> (o);

    return std::make_unique<Object::CombinedLaf> (mc, o);
}

} // namespace vezu
