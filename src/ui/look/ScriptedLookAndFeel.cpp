#include "ui/look/ScriptedLookAndFeel.h"

#include "engine/MainController.h"
#include "scripting/api/VarConversions.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/css/ControlledDataProvider.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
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

ScriptedLookAndFeel::CombinedLaf::CombinedLaf (MainController* mc, ScriptedLookAndFeel* object,
                                               simple_css::CSSRootComponent& root, juce::Component& widget,
                                               const juce::ValueTree& componentProperties,
                                               const juce::ValueTree& styleSheetProperties)
    : LocalLaf (mc, object), css (object, root, widget, componentProperties, styleSheetProperties)
{
}

// Style sheet --------------------------------------------------------------------------------------

namespace
{
const juce::Identifier classId ("class");

juce::String colourText (const juce::var& value)
{
    return "#" + juce::String::toHexString (VarConversions::toColour (value)).paddedLeft ('0', 8).toUpperCase();
}

/** The id selector and the class selectors a script component's widget matches: a bare name
    counts as a class. */
juce::StringArray selectorsOf (const juce::String& id, const juce::String& classText)
{
    juce::StringArray list;

    if (const auto name = id.trim().trimCharactersAtStart ("#"); name.isNotEmpty())
        list.add ("#" + name);

    for (auto part : juce::StringArray::fromTokens (classText, " \t", ""))
    {
        part = part.trim();

        if (part.isEmpty() || part.startsWithChar ('#'))
            continue;

        list.addIfNotAlreadyThere (part.startsWithChar ('.') ? part : "." + part);
    }

    list.sort (false);
    return list;
}

/** The box of the text under the sheet, placed in the area by the sheet's text alignment. */
juce::Rectangle<float> textBoxInArea (simple_css::StyleSheet& sheet, juce::Rectangle<float> area,
                                      const juce::String& text)
{
    const auto box = sheet.getLocalBoundsFromText (text, 0);
    const auto inner = sheet.getArea (area, { "margin", 0 });
    const auto j = sheet.getJustification (0, juce::Justification::horizontallyCentred);

    const auto place = [] (float start, float free, bool centred, bool atEnd) {
        return start + (centred ? free * 0.5f : atEnd ? free : 0.0f);
    };

    const auto x =
        place (inner.getX(), inner.getWidth() - box.getWidth(), j.testFlags (juce::Justification::horizontallyCentred),
               j.testFlags (juce::Justification::right));
    const auto y =
        place (inner.getY(), inner.getHeight() - box.getHeight(), j.testFlags (juce::Justification::verticallyCentred),
               j.testFlags (juce::Justification::bottom));
    return { x, y, box.getWidth(), box.getHeight() };
}
} // namespace

ScriptedLookAndFeel::CSSLaf::CSSLaf (ScriptedLookAndFeel* object) : weakObject (object) {}

ScriptedLookAndFeel::CSSLaf::CSSLaf (ScriptedLookAndFeel* object, simple_css::CSSRootComponent& root,
                                     juce::Component& w, const juce::ValueTree& properties,
                                     const juce::ValueTree& sheetProperties)
    : StyleSheetLookAndFeel (root), weakObject (object), widget (&w), componentProperties (properties),
      styleSheetProperties (sheetProperties)
{
    if (object == nullptr)
        return;

    // The widget gets its own rules: variables set on them are this widget's alone.
    simple_css::Parser parser (object->getStyleSheetCode());
    parser.parse();
    rules = parser.getCSSValues();
    rules.setAnimator (&root.animator);
    root.css.setComponentStyleSheet (&w, object->getStyleSheetName(), rules);

    setClasses (styleSheetProperties[classId].toString());

    // Fonts are loaded before the first sheet is merged, which takes them over.
    std::unique_ptr<simple_css::StyleSheet::Collection::DataProvider> provider (root.createDataProvider());

    if (provider == nullptr)
        if (auto* mc = object->getMainController())
            provider = std::make_unique<ControlledDataProvider> (*mc);

    root.css.setAnimator (&root.animator);
    root.css.performAtRules (provider.get());

    auto sheet = root.css.getForComponent (&w);

    if (sheet == nullptr)
        return;

    if (const auto cursor = sheet->getMouseCursor(); cursor != juce::MouseCursor())
        w.setMouseCursor (cursor);

    // The first paint already sees every value; the listeners deliver later changes.
    const auto& additional = object->getAdditionalProperties();

    for (const auto* tree : std::initializer_list<const juce::ValueTree*>{ &additional, &styleSheetProperties })
        for (int i = 0; i < tree->getNumProperties(); ++i)
            if (const auto id = tree->getPropertyName (i); id != classId)
                setVariable (id, (*tree)[id].toString());

    static const juce::Array<juce::Identifier> colourIds{ "bgColour", "itemColour", "itemColour2", "textColour" };

    for (const auto& id : colourIds)
        if (componentProperties.hasProperty (id))
            setVariable (id, colourText (componentProperties[id]));

    const auto onStyle = [this] (const juce::Identifier& id, const juce::var& v) { styleChanged (id, v); };
    additionalListener.setCallback (additional, {}, valuetree::DeliveryMode::Asynchronous, onStyle);
    styleListener.setCallback (styleSheetProperties, {}, valuetree::DeliveryMode::Asynchronous, onStyle);
    colourListener.setCallback (componentProperties, colourIds, valuetree::DeliveryMode::Asynchronous,
                                [this] (const juce::Identifier& id, const juce::var& v) { colourChanged (id, v); });
}

ScriptedLookAndFeel::CSSLaf::~CSSLaf()
{
    colourListener.stopListening();
    additionalListener.stopListening();
    styleListener.stopListening();
}

bool ScriptedLookAndFeel::CSSLaf::isLive() const
{
    return widget != nullptr && getRoot() != nullptr;
}

void ScriptedLookAndFeel::CSSLaf::setClasses (const juce::String& classText)
{
    const auto id = componentProperties["id"].toString();
    simple_css::setSelectorsOfComponent (widget.getComponent(), selectorsOf (id, classText));
}

void ScriptedLookAndFeel::CSSLaf::setVariable (const juce::Identifier& name, const juce::String& value)
{
    variables.set (name, value);

    // On the widget's rules, so that every merge of its sheet has it, and on the merged sheet
    // that is in use now.
    rules.setPropertyVariable (name, [&value] { return value; });

    if (!isLive())
        return;

    auto& css = getRoot()->css;

    if (auto sheet = css.getForComponent (widget.getComponent()))
        sheet->setPropertyVariable (name, value);
}

void ScriptedLookAndFeel::CSSLaf::styleChanged (const juce::Identifier& id, const juce::var& value)
{
    if (!isLive())
        return;

    if (id == classId)
    {
        auto& css = getRoot()->css;
        auto* w = widget.getComponent();
        auto old = css.getForComponent (w);

        setClasses (value.toString());
        css.clearCache (w);

        if (auto sheet = css.getForComponent (w); sheet != nullptr && old != nullptr && sheet != old)
            sheet->copyVariablesFrom (old);
    }
    else
    {
        setVariable (id, value.toString());
    }

    widget->repaint();
}

void ScriptedLookAndFeel::CSSLaf::colourChanged (const juce::Identifier& id, const juce::var& value)
{
    if (!isLive())
        return;

    setVariable (id, colourText (value));

    auto& css = getRoot()->css;
    auto* w = widget.getComponent();
    const auto apply = [this] (const simple_css::StyleSheet::Ptr& sheet)
    {
        if (sheet != nullptr)
            for (const auto& v : variables)
                sheet->setPropertyVariable (v.name, v.value.toString());
    };

    if (dynamic_cast<SliderPack*> (w) != nullptr)
    {
        for (auto* child : w->getChildren())
            apply (css.getForComponent (child));
    }
    else if (dynamic_cast<juce::ListBox*> (w) != nullptr)
    {
        apply (css.getCombinedStates (w, simple_css::Selector (simple_css::ElementType::TableRow)));
        apply (css.getCombinedStates (w, simple_css::Selector (simple_css::ElementType::Scrollbar)));
    }

    w->repaint();
}

simple_css::StyleSheet::Ptr ScriptedLookAndFeel::CSSLaf::getLabelSheet()
{
    if (!isLive())
        return nullptr;

    auto sheet =
        getRoot()->css.getCombinedStates (widget.getComponent(), simple_css::Selector (simple_css::ElementType::Label));

    // A combined sheet is cached apart from the widget's: give it the values of now.
    if (sheet != nullptr)
        for (const auto& v : variables)
            sheet->setPropertyVariable (v.name, v.value.toString());

    return sheet;
}

juce::Rectangle<float> ScriptedLookAndFeel::CSSLaf::getValuePopupSize (juce::Component&, const juce::String& text)
{
    if (auto sheet = getLabelSheet())
        return textBoxInArea (*sheet, { 0.0f, 0.0f, 10000.0f, 10000.0f }, text).withPosition (0.0f, 0.0f);

    return {};
}

bool ScriptedLookAndFeel::CSSLaf::drawValuePopup (juce::Graphics& g, juce::Component& popup, const juce::String& text)
{
    auto sheet = getLabelSheet();

    if (sheet == nullptr)
        return false;

    auto* root = getRoot();
    simple_css::Renderer r (&popup, root->stateTracker);
    r.stateIsForced = true;
    r.pseudoClassState = 0;
    root->stateTracker.checkChanges ({ &popup }, sheet, 0);

    const auto area = popup.getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet);
    r.renderText (g, area, text, sheet, simple_css::PseudoElementType::None, juce::Justification::centred);
    return true;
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

std::unique_ptr<juce::LookAndFeel> createLocalScriptLookAndFeel (MainController* mc,
                                                                 ScriptingApi::Content::ScriptComponent& sc,
                                                                 juce::Component& widget,
                                                                 simple_css::CSSRootComponent* root)
{
    using Object = ScriptingObjects::ScriptedLookAndFeel;
    const auto scriptObject = sc.getLocalLookAndFeel();
    auto* o = dynamic_cast<Object*> (scriptObject.getObject());

    if (o == nullptr || !o->hasStyleSheetCode() || root == nullptr)
        return createLocalScriptLookAndFeel (mc, scriptObject);

    const auto sheetProperties = sc.prepareStyleSheetProperties();
    const auto properties = sc.getPropertyValueTree();

    if (!o->hasRegisteredFunctions())
        return std::make_unique<Object::CSSLaf> (o, *root, widget, properties, sheetProperties);

    return std::make_unique<Object::CombinedLaf> (mc, o, *root, widget, properties, sheetProperties);
}

} // namespace vezu
