/*
 * Decides, per drawing call, whether a widget is painted by a script function, by a style sheet or
 * by the built-in look. The factory functions at the end pick the class: a script-only look
 * without sheet code, a sheet-only look without registered functions, and a combined one when the
 * object has both. The sheet look finds a sheet for the component or the drawn element, writes the
 * current values into it as variables and then renders a box. When it finds no sheet, the built-in
 * drawing usually takes over. The combined look asks for a registered function first where a
 * script may override, and otherwise forwards to its sheet look.
 */
#include "ui/look/ScriptedLookAndFeel.h"

#include "control/ModuleHost.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/api/core/VarConversions.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/css/ControlledDataProvider.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/keyboard/KeyboardBase.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

ScriptedLookAndFeel::Laf::Laf (MainController* mc) : ControlledObject (mc) {}

ScriptedLookAndFeel::Laf::~Laf()
{
    // JUCE weak references to this object read as null only after the master is cleared, so this
    // has to happen in the destructor.
    masterReference.clear();
}

// The object is asked for afresh on each call and not stored, so a look and feel that becomes
// current later is picked up by the next paint. The result is null without a module host, when no
// look and feel is current, or when the current one is of another type.
ScriptedLookAndFeel* ScriptedLookAndFeel::Laf::get()
{
    auto* host = getModuleHost();
    return host != nullptr
               ? dynamic_cast<ScriptedLookAndFeel*> (host->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel())
               : nullptr;
}

// Answers false when there is no script object at all, so a caller such as CombinedLaf then takes
// its style sheet branch without a null check of its own.
bool ScriptedLookAndFeel::Laf::hasRegisteredFunction (const juce::Identifier& functionName)
{
    auto* o = get();
    return o != nullptr && o->isFunctionRegistered (functionName);
}

// The result tells the caller whether the script has handled the drawing. It is false without a
// script object, otherwise whatever runPaintFunction reports, so a caller can draw the default
// look on false. The properties travel as a var around the reference-counted object, which stays
// alive for the whole call.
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

    // Without a script object, text is drawn in JUCE's default typeface at a height of 14.
    return juce::Font().withHeight (14.0f);
}

// Property writers ----------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::writeComponentColour (juce::DynamicObject& o, const juce::Identifier& key,
                                                     const juce::Component* c, int colourId)
{
    // Only a colour set on the component itself counts. findColour alone would also answer with a
    // look-and-feel default, and the script could not tell that from a chosen colour. The 64-bit
    // cast keeps an opaque colour positive: 0xFF000000 is stored as 4278190080, where a 32-bit int
    // would be negative. A null component or an unset colour writes 0, so the key is present in
    // either case.
    if (c != nullptr && c->isColourSpecified (colourId))
        o.setProperty (key, (juce::int64) c->findColour (colourId).getARGB());
    else
        o.setProperty (key, 0);
}

// Writes the id a script can use to tell components apart: the component's own id if it has one,
// otherwise that of the nearest enclosing floating tile. The return value speaks of the id alone;
// the AAX colour may have been written even when the result is false.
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

    // Reached only by components without an id of their own, so a component that has an id never
    // passes this property on from here.
    if (c->getProperties().contains (aaxColour))
        o.setProperty (aaxColour, c->getProperties()[aaxColour]);

    // Only the nearest tile is asked. If that tile has an empty id, the search does not go on to
    // the tiles further out and no id is written.
    if (auto* tile = c->findParentComponentOfClass<FloatingTile>();
        tile != nullptr && tile->getComponentID().isNotEmpty())
    {
        o.setProperty (id, tile->getComponentID());
        return true;
    }

    return false;
}

// Looks at the nearest enclosing floating tile only. A null component, no such tile, or a tile
// without a current panel gives the empty string, which addParentTypeProperty treats as "no parent
// type".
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

    // The property is left out rather than written as an empty string, so a script can test for
    // its presence.
    if (type.isEmpty())
        return false;

    o.setProperty (parentType, type);
    return true;
}

// Maps a slider value to 0..1, where 0 is the minimum and 1 the maximum, with the skew applied.
// With a range of 0 to 100, a skew of 0.5 and a value of 25, the linear position is 0.25 and the
// result is 0.25 to the power of 0.5, which is 0.5.
double ScriptedLookAndFeel::Laf::getNormalisedValue (const juce::Slider& s, double value)
{
    // The range's own mapping, without symmetric skew or custom functions; computed here since
    // JUCE's range asserts on an empty one.
    const auto start = s.getMinimum(), end = s.getMaximum(), skew = s.getSkewFactor();

    // Written as a negated comparison so that a NaN limit is caught along with an empty or
    // reversed range. It also keeps the division below from having a zero divisor.
    if (!(end > start))
        return 0.0;

    auto v = juce::jlimit (0.0, 1.0, (value - start) / (end - start));

    // exp (log (v) * skew) is v to the power of skew. Zero is left out because its logarithm is
    // minus infinity; it stays 0, and a skew of 1 changes nothing.
    if (skew != 1.0 && v > 0.0)
        v = std::exp (std::log (v) * skew);

    // jlimit lets a NaN through, since every comparison with it is false. A NaN value would
    // therefore reach this point, and it becomes 0 here instead of ending up in the drawing
    // coordinates.
    return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0;
}

// Local and combined --------------------------------------------------------------------------------

ScriptedLookAndFeel::LocalLaf::LocalLaf (MainController* mc, ScriptedLookAndFeel* object)
    : Laf (mc), weakObject (object)
{
}

// Builds the sheet part without a root or a widget. That part is then not live: its sheet lookups
// give null and its own drawing methods use the built-in look, while the script functions work as
// usual.
ScriptedLookAndFeel::CombinedLaf::CombinedLaf (MainController* mc, ScriptedLookAndFeel* object)
    : LocalLaf (mc, object), css (object)
{
}

// Hands the root, the widget and both property trees to the sheet part alone. The script part
// needs only the controller and the object.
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
// The one style property that selects rules. It is turned into selectors by setClasses and skipped
// wherever the other properties become sheet variables.
const juce::Identifier classId ("class");

juce::String colourText (const juce::var& value)
{
    // The hex conversion drops leading zeros, so 0x00FF0000 comes out as "ff0000" and is padded to
    // "#00FF0000". Without the padding, a colour with a low alpha would lose its alpha digits and
    // read as a different colour.
    return "#" + juce::String::toHexString (VarConversions::toColour (value)).paddedLeft ('0', 8).toUpperCase();
}

/** The id selector and the class text's parts, handed to the selector writer as they are: a
    part with a leading "." is a class, a bare name is no selector the writer keeps. A part that
    starts with "#" is dropped: the writer keeps a single id, so it would take the widget's own
    id away and its "#id" rules would stop matching. */
juce::StringArray selectorsOf (const juce::String& id, const juce::String& classText)
{
    juce::StringArray list;

    // Both "Knob1" and "#Knob1" give "#Knob1". An empty id adds no selector, so such a widget is
    // matched by its classes only.
    if (const auto name = id.trim().trimCharactersAtStart ("#"); name.isNotEmpty())
        list.add ("#" + name);

    for (auto part : juce::StringArray::fromTokens (classText, " \t", ""))
    {
        part = part.trim();

        if (part.isEmpty() || part.startsWithChar ('#'))
            continue;

        list.addIfNotAlreadyThere (part);
    }

    // Sorting makes the list independent of the order in which the classes were typed. With the id
    // "Knob1" and the class text ".b #x .a", the result is "#Knob1", ".a", ".b": the "#x" is
    // dropped, and "#" sorts before ".".
    list.sort (false);
    return list;
}

/** The box of the text under the sheet, placed in the area by the sheet's text alignment. */
juce::Rectangle<float> getTextBoxInArea (simple_css::StyleSheet& sheet, juce::Rectangle<float> area,
                                         const juce::String& text)
{
    const auto box = sheet.getLocalBoundsFromText (text, 0);
    const auto inner = sheet.getArea (area, { "margin", 0 });
    const auto j = sheet.getJustification (0, juce::Justification::horizontallyCentred);

    // The free space is what the text box leaves over along one axis. With an inner width of 200
    // and a box of 50 it is 150, so the box starts at 75 when centred, at 150 when right-aligned
    // and at 0 otherwise. A box larger than the area makes it negative, and a centred box then
    // sticks out equally on both sides.
    const auto place = [] (float start, float free, bool centred, bool atEnd) {
        return start + (centred ? free * 0.5f : atEnd ? free : 0.0f);
    };

    const auto x =
        place (inner.getX(), inner.getWidth() - box.getWidth(), j.testFlags (juce::Justification::horizontallyCentred),
               j.testFlags (juce::Justification::right));
    // A justification with neither vertical flag puts the box at the top of the inner area.
    const auto y =
        place (inner.getY(), inner.getHeight() - box.getHeight(), j.testFlags (juce::Justification::verticallyCentred),
               j.testFlags (juce::Justification::bottom));
    return { x, y, box.getWidth(), box.getHeight() };
}
} // namespace

// Leaves the widget unset, so isLive() is false and sheetFor() returns null for each request. The
// drawing methods below then fall back to the built-in look.
ScriptedLookAndFeel::CSSLaf::CSSLaf (ScriptedLookAndFeel* object) : weakObject (object) {}

// Sets the widget up in an order that matters: rules are attached, selectors set, at-rules run,
// the first sheet merged, variables written, and the listeners connected last. Each step relies on
// the ones before it. The widget is held through a pointer that turns null when the component is
// deleted, which isLive() checks.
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

    // The selectors decide which rules match, so they have to be on the widget before
    // getForComponent merges its sheet for the first time.
    setClasses (styleSheetProperties[classId].toString());

    // Fonts are loaded before the first sheet is merged, which takes them over.
    std::unique_ptr<simple_css::StyleSheet::Collection::DataProvider> provider (root.createDataProvider());

    // A provider made by the root takes precedence. Otherwise one is built from the object's main
    // controller, and without a controller the pointer stays null and is passed on as null.
    if (provider == nullptr)
        if (auto* mc = object->getMainController())
            provider = std::make_unique<ControlledDataProvider> (*mc);

    root.css.setAnimator (&root.animator);
    root.css.performAtRules (provider.get());

    auto sheet = root.css.getForComponent (&w);

    // When nothing applies to the widget, the setup ends here: no variables are written and no
    // listeners connected, so later property changes do not reach this object.
    if (sheet == nullptr)
        return;

    // Only a cursor that differs from the default is applied, so a sheet that names none leaves
    // the widget's existing cursor alone.
    if (const auto cursor = sheet->getMouseCursor(); cursor != juce::MouseCursor())
        w.setMouseCursor (cursor);

    // The first paint already sees every value; the listeners deliver later changes.
    const auto& additional = object->getAdditionalProperties();

    // The widget's own style properties come second, so they win over an additional property of
    // the same name. With "gap" set to 4 in the first tree and 8 in the second, the variable ends
    // up as "8". The class is skipped because it was already used for the selectors.
    for (const auto* tree : std::initializer_list<const juce::ValueTree*>{ &additional, &styleSheetProperties })
        for (int i = 0; i < tree->getNumProperties(); ++i)
            if (const auto id = tree->getPropertyName (i); id != classId)
                setVariable (id, (*tree)[id].toString());

    // These four component properties are written after the two trees above and therefore override
    // a variable of the same name. They go through colourText, so a rule reads "#AARRGGBB" text
    // and not a number. A property that is absent creates no variable.
    static const juce::Array<juce::Identifier> colourIds{ "bgColour", "itemColour", "itemColour2", "textColour" };

    for (const auto& id : colourIds)
        if (componentProperties.hasProperty (id))
            setVariable (id, colourText (componentProperties[id]));

    const auto onStyle = [this] (const juce::Identifier& id, const juce::var& v) { styleChanged (id, v); };
    // Colours and style values repeat across properties: each keeps its own last value.
    for (auto* l : { &additionalListener, &styleListener, &colourListener })
        l->keepLastValuePerProperty (true);

    // The callbacks capture this and run asynchronously, after the property change itself. That is
    // why the destructor ends the listening first and why styleChanged and colourChanged check
    // isLive() again.
    additionalListener.setCallback (additional, {}, valuetree::DeliveryMode::Asynchronous, onStyle);
    styleListener.setCallback (styleSheetProperties, {}, valuetree::DeliveryMode::Asynchronous, onStyle);
    colourListener.setCallback (componentProperties, colourIds, valuetree::DeliveryMode::Asynchronous,
                                [this] (const juce::Identifier& id, const juce::var& v) { colourChanged (id, v); });
}

ScriptedLookAndFeel::CSSLaf::~CSSLaf()
{
    // The callbacks use the variables, the rules and the widget pointer, so the listeners are
    // stopped before any of those members is destroyed.
    colourListener.stopListening();
    additionalListener.stopListening();
    styleListener.stopListening();
}

// True while both the widget and the root still exist; either may be deleted before this object.
// Code below dereferences getRoot() or the widget only after this check, or after a sheet lookup
// that includes it.
bool ScriptedLookAndFeel::CSSLaf::isLive() const
{
    return widget != nullptr && getRoot() != nullptr;
}

void ScriptedLookAndFeel::CSSLaf::setClasses (const juce::String& classText)
{
    // The id is read again on every call, because the selector list is replaced as a whole. A
    // class change that passed only the classes would lose the widget's "#id" rules.
    const auto id = componentProperties["id"].toString();
    simple_css::setSelectorsOfComponent (widget.getComponent(), selectorsOf (id, classText));
}

// Stores a value in three places, each for a different reader. The variables set is copied into
// the combined sheets by sheetFor() and colourChanged(), the rules serve later merges, and the
// sheet in use serves the next paint. Leaving one out would make the value vanish in that case.
void ScriptedLookAndFeel::CSSLaf::setVariable (const juce::Identifier& name, const juce::String& value)
{
    variables.set (name, value);

    // On the widget's rules, so that every merge of its sheet has it, and on the merged sheet
    // that is in use now.
    rules.setPropertyVariable (name, [&value] { return value; });

    // The value has been remembered by now even if no sheet can be reached, so only the update of
    // the current sheet is skipped.
    if (!isLive())
        return;

    auto& css = getRoot()->css;

    if (auto sheet = css.getForComponent (widget.getComponent()))
        sheet->setPropertyVariable (name, value);
}

// Receives later changes from both the additional and the style sheet properties. A class change
// swaps the rules that match, any other name just updates a variable, and both end with a repaint.
void ScriptedLookAndFeel::CSSLaf::styleChanged (const juce::Identifier& id, const juce::var& value)
{
    if (!isLive())
        return;

    if (id == classId)
    {
        auto& css = getRoot()->css;
        auto* w = widget.getComponent();
        // The old sheet has to be fetched before the cache is cleared, because it carries the
        // variables written so far. The reference-counted pointer keeps it alive until they are
        // copied.
        auto old = css.getForComponent (w);

        setClasses (value.toString());
        // The cached sheet was merged for the old selectors. Without clearing it after the new
        // ones are set, the lookup below could return it again and the class change would have no
        // effect.
        css.clearCache (w);

        // The newly merged sheet takes over the variables of the old one, so a change from ".a" to
        // ".b" keeps values such as a path set by an earlier paint. There is nothing to copy if
        // the lookup gives the same sheet.
        if (auto sheet = css.getForComponent (w); sheet != nullptr && old != nullptr && sheet != old)
            sheet->copyVariablesFrom (old);
    }
    else
    {
        setVariable (id, value.toString());
    }

    widget->repaint();
}

// A colour change has to reach more than the widget's own sheet. Sliders in a pack, and the rows
// and scrollbar of a list, draw from separate sheets that setVariable does not touch.
void ScriptedLookAndFeel::CSSLaf::colourChanged (const juce::Identifier& id, const juce::var& value)
{
    if (!isLive())
        return;

    setVariable (id, colourText (value));

    auto& css = getRoot()->css;
    auto* w = widget.getComponent();
    // Writes the whole variable set and not just the changed colour, so a sheet that was merged
    // late catches up on the earlier values too. A null sheet is skipped.
    const auto apply = [this] (const simple_css::StyleSheet::Ptr& sheet)
    {
        if (sheet != nullptr)
            for (const auto& v : variables)
                sheet->setPropertyVariable (v.name, v.value.toString());
    };

    // The sheets of the pack's direct children are looked up one by one, since each child is a
    // component with its own sheet.
    if (dynamic_cast<SliderPack*> (w) != nullptr)
    {
        for (auto* child : w->getChildren())
            apply (css.getForComponent (child));
    }
    else if (dynamic_cast<juce::ListBox*> (w) != nullptr)
    {
        // Rows and scrollbar are addressed by element type, so their sheets come from a combined
        // lookup at the list and not from child components.
        apply (css.getCombinedStates (w, simple_css::Selector (simple_css::ElementType::TableRow)));
        apply (css.getCombinedStates (w, simple_css::Selector (simple_css::ElementType::Scrollbar)));
    }

    w->repaint();
}

// The common entry to the sheets for the drawing methods. Null means that the object is not live
// or that no sheet was found, and callers take it as the signal to use the built-in look. A sheet
// that is not null also implies a live root and widget, which paintBox() relies on.
simple_css::StyleSheet::Ptr ScriptedLookAndFeel::CSSLaf::sheetFor (juce::Component& c,
                                                                   const simple_css::Selector& selector)
{
    if (!isLive())
        return nullptr;

    auto& css = getRoot()->css;

    // With no selector, the component's own sheet is returned as it is, without copying the
    // variables into it.
    if (selector.type == simple_css::SelectorType::None)
        return css.getForComponent (&c);

    // The rules belong to the widget: an element it draws (a key, an edge, a point) is looked up
    // at the widget, wherever the drawn component sits.
    auto sheet = css.getCombinedStates (widget.getComponent(), selector);

    // A combined sheet is cached apart from the widget's: give it the values of now.
    if (sheet != nullptr)
        for (const auto& v : variables)
            sheet->setPropertyVariable (v.name, v.value.toString());

    return sheet;
}

// Draws one box with a state given by the caller, so that parts which are not components, such as
// keys or table points, can have hover and pressed looks. It needs a non-null sheet obtained while
// this object is live, because the root is used without a check.
void ScriptedLookAndFeel::CSSLaf::paintBox (juce::Graphics& g, juce::Component& c,
                                            const simple_css::StyleSheet::Ptr& sheet, int state,
                                            juce::Rectangle<float> area, const juce::String& text)
{
    auto* root = getRoot();
    simple_css::Renderer r (&c, root->stateTracker);
    r.stateIsForced = true;
    r.pseudoClassState = state;
    // The tracker is told of the state before anything is drawn, so that the drawing below works
    // with this state and not the one of an earlier call.
    root->stateTracker.checkChanges ({ &c }, sheet, state);
    r.drawBackground (g, area, sheet);

    // An empty text draws the background only. Callers without a text can therefore leave that
    // argument empty.
    if (text.isNotEmpty())
        r.renderText (g, area, text, sheet);
}

simple_css::StyleSheet::Ptr ScriptedLookAndFeel::CSSLaf::getLabelSheet()
{
    if (!isLive())
        return nullptr;

    return sheetFor (*widget, simple_css::Selector (simple_css::ElementType::Label));
}

juce::Rectangle<float> ScriptedLookAndFeel::CSSLaf::getLabelSize (juce::Component&, const juce::String& text)
{
    // The large area only gives the text room, and its position is thrown away: the box is moved
    // to the origin, so just the width and height count. Without a label sheet the result is an
    // empty rectangle.
    if (auto sheet = getLabelSheet())
        return getTextBoxInArea (*sheet, { 0.0f, 0.0f, 10000.0f, 10000.0f }, text).withPosition (0.0f, 0.0f);

    return {};
}

juce::Rectangle<float> ScriptedLookAndFeel::CSSLaf::getValuePopupSize (juce::Component& w, const juce::String& text)
{
    return getLabelSize (w, text);
}

// Draws a text with the widget's label rule and returns false, having drawn nothing, when there is
// none. With autoSize the box shrinks to the text and is aligned inside the component; without it
// the box fills the whole component.
bool ScriptedLookAndFeel::CSSLaf::drawLabel (juce::Graphics& g, juce::Component& popup, juce::Component&,
                                             const juce::String& text, bool autoSize)
{
    auto sheet = getLabelSheet();

    if (sheet == nullptr)
        return false;

    auto* root = getRoot();
    simple_css::Renderer r (&popup, root->stateTracker);
    r.stateIsForced = true;
    r.pseudoClassState = 0;

    const auto bounds = popup.getLocalBounds().toFloat();
    const auto area = autoSize ? getTextBoxInArea (*sheet, bounds, text) : bounds;

    // The callers here that set autoSize pass the component they draw over, such as a table or a
    // slider pack. Reporting state 0 for it would overwrite the state its own painting has
    // reported, so only a separate popup is announced.
    if (!autoSize)
        root->stateTracker.checkChanges ({ &popup }, sheet, 0);

    r.drawBackground (g, area, sheet);
    r.renderText (g, area, text, sheet, simple_css::PseudoElementType::None, juce::Justification::centred);
    return true;
}

bool ScriptedLookAndFeel::CSSLaf::drawValuePopup (juce::Graphics& g, juce::Component& popup, const juce::String& text)
{
    // The live check comes first because *widget is dereferenced to build the arguments of
    // drawLabel.
    return isLive() && drawLabel (g, popup, *widget, text, false);
}

bool ScriptedLookAndFeel::CSSLaf::drawPlayhead (juce::Graphics& g, juce::Component& w, double position,
                                                juce::Rectangle<float> area)
{
    auto sheet = sheetFor (w, simple_css::Selector (".playhead"));

    if (sheet == nullptr)
        return false;

    // The position reaches the sheet as text with four decimals, so 0.5 becomes "0.5000". It has
    // to be written before paintBox(), since the rule reads it while drawing. Returning false
    // above lets the caller draw its own ruler.
    sheet->setPropertyVariable ("playhead", juce::String (position, 4));
    paintBox (g, w, sheet, 0, area);
    return true;
}

namespace
{
/** A path as a sheet's variable: the background rules draw it. */
juce::String pathText (const juce::Path& p)
{
    // The bytes are encoded by JUCE's MemoryBlock, whose text form starts with the size and is not
    // standard Base64. It has to be read back with MemoryBlock's own decoder.
    juce::MemoryOutputStream out;
    p.writePathToStream (out);
    return out.getMemoryBlock().toBase64Encoding();
}

juce::Rectangle<float> boundsOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat();
}

int stateOf (bool flag, int state)
{
    // Yields the state bit or 0, so several flags can be joined with "|". With hover on and
    // selected off, Hover and Checked combine to just Hover.
    return flag ? state : 0;
}
} // namespace

// Preset browser ---------------------------------------------------------------------------------

void ScriptedLookAndFeel::CSSLaf::drawPresetBrowserBackground (juce::Graphics& g, juce::Component& browser)
{
    if (auto sheet = sheetFor (browser))
        paintBox (g, browser, sheet, 0, boundsOf (browser));
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserBackground (g, browser);
}

void ScriptedLookAndFeel::CSSLaf::drawPresetBrowserColumnBackground (juce::Graphics& g, juce::Component& column,
                                                                     int columnIndex, juce::Rectangle<int> listArea,
                                                                     const juce::String& emptyText)
{
    if (auto sheet = sheetFor (column))
        paintBox (g, column, sheet, 0, boundsOf (column), emptyText);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserColumnBackground (g, column, columnIndex, listArea,
                                                                            emptyText);
}

juce::Font ScriptedLookAndFeel::CSSLaf::getTagFont (juce::Component& tag)
{
    // The font comes from the widget's rule for the tag selector and always for state 0, so
    // hovering or selecting a tag does not change the font returned here.
    if (auto sheet = sheetFor (tag, simple_css::Selector (".tag-button")))
        return sheet->getFont (0, boundsOf (tag));

    return PresetBrowserLookAndFeelMethods::getTagFont (tag);
}

void ScriptedLookAndFeel::CSSLaf::drawPresetBrowserTag (juce::Graphics& g, juce::Component& tag, bool hover,
                                                        bool blinking, bool value, bool selected,
                                                        const juce::String& name, juce::Rectangle<int> area)
{
    using namespace simple_css;

    // Four flags share the pseudo-classes a sheet offers: blinking is matched by the focus state,
    // a set value by active and a selected tag by checked. A sheet has to use these states to tell
    // the cases apart.
    if (auto sheet = sheetFor (tag))
        paintBox (g, tag, sheet,
                  stateOf (hover, Hover) | stateOf (blinking, Focus) | stateOf (value, Active) |
                      stateOf (selected, Checked),
                  boundsOf (tag), name);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserTag (g, tag, hover, blinking, value, selected, name, area);
}

void ScriptedLookAndFeel::CSSLaf::drawPresetBrowserDialog (juce::Graphics& g, juce::Component& dialog,
                                                           juce::Rectangle<int> area, juce::Rectangle<int> labelArea,
                                                           const juce::String& title, const juce::String& text)
{
    auto sheet = sheetFor (dialog);

    if (sheet == nullptr)
    {
        PresetBrowserLookAndFeelMethods::drawPresetBrowserDialog (g, dialog, area, labelArea, title, text);
        return;
    }

    // Title and text are stacked in what remains of the area after the dialog's own box. The
    // labelArea argument is used by the built-in drawing only.
    auto rest = area.toFloat();
    paintBox (g, dialog, sheet, 0, rest);

    if (auto titleSheet = sheetFor (dialog, simple_css::Selector ("#modal-title")))
    {
        // The title takes the height of its text but no more than is left. In an area 100 high, a
        // title of 30 leaves 70 for the text, while a title of 120 is cut to 100 and leaves none.
        // Without a title rule nothing is removed and the text gets the full area.
        const auto h = juce::jmin (rest.getHeight(), titleSheet->getLocalBoundsFromText (title, 0).getHeight());
        paintBox (g, dialog, titleSheet, 0, rest.removeFromTop (h), title);
    }

    if (auto textSheet = sheetFor (dialog, simple_css::Selector ("#modal-text")))
        paintBox (g, dialog, textSheet, 0, rest, text);
}

void ScriptedLookAndFeel::CSSLaf::drawPresetBrowserListItem (juce::Graphics& g, juce::Component& column,
                                                             int columnIndex, int rowIndex,
                                                             const juce::String& itemText,
                                                             juce::Rectangle<int> position, bool selected,
                                                             bool editFlag, bool hover)
{
    using namespace simple_css;

    // Rows are drawn by the widget's table row rule at the row's position, with the column as the
    // drawn component. The column index, row index and edit flag reach the built-in drawing only,
    // so a sheet cannot tell them apart here.
    if (auto sheet = sheetFor (column, Selector (ElementType::TableRow)))
        paintBox (g, column, sheet, stateOf (hover, Hover) | stateOf (selected, Checked), position.toFloat(), itemText);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserListItem (g, column, columnIndex, rowIndex, itemText,
                                                                    position, selected, editFlag, hover);
}

void ScriptedLookAndFeel::CSSLaf::drawPresetBrowserSearchBar (juce::Graphics& g, juce::Component& searchLabel,
                                                              juce::Rectangle<int> area)
{
    // With a rule the search label draws itself from the sheet.
    if (sheetFor (searchLabel) == nullptr)
        PresetBrowserLookAndFeelMethods::drawPresetBrowserSearchBar (g, searchLabel, area);
}

// Table editor -----------------------------------------------------------------------------------

void ScriptedLookAndFeel::CSSLaf::drawTablePath (juce::Graphics& g, TableEditor& te, juce::Path& p,
                                                 juce::Rectangle<float> area, float lineThickness)
{
    if (auto sheet = sheetFor (te))
    {
        // The path has to be in the sheet before the box is painted, because the background rule
        // draws it from the variable. The box covers the whole editor; the area and line thickness
        // are used by the built-in drawing only.
        sheet->setPropertyVariable ("tablePath", pathText (p));
        paintBox (g, te, sheet, simple_css::Renderer::getPseudoClassState (&te), boundsOf (te));
    }
    else
        TableEditor::LookAndFeelMethods::drawTablePath (g, te, p, area, lineThickness);
}

void ScriptedLookAndFeel::CSSLaf::drawTablePoint (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> tablePoint,
                                                  bool isEdge, bool isHover, bool isDragged)
{
    using namespace simple_css;

    // All points share one rule and differ by hover and active state. Whether a point is an edge
    // point matters to the built-in drawing only.
    if (auto sheet = sheetFor (te, Selector (".tablepoint")))
        paintBox (g, te, sheet, stateOf (isHover, Hover) | stateOf (isDragged, Active), tablePoint);
    else
        TableEditor::LookAndFeelMethods::drawTablePoint (g, te, tablePoint, isEdge, isHover, isDragged);
}

void ScriptedLookAndFeel::CSSLaf::drawTableRuler (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                                                  float lineThickness, double rulerPosition)
{
    if (!drawPlayhead (g, te, rulerPosition, area))
        TableEditor::LookAndFeelMethods::drawTableRuler (g, te, area, lineThickness, rulerPosition);
}

void ScriptedLookAndFeel::CSSLaf::drawTableValueLabel (juce::Graphics& g, TableEditor& te, juce::Font f,
                                                       const juce::String& text, juce::Rectangle<int> textBox)
{
    // There are three outcomes: without a label rule the built-in label is drawn, with a rule and
    // a visible label the sheet draws it, and with a rule but a hidden label nothing is drawn. The
    // font and text box given by the caller are ignored by the sheet.
    if (getLabelSheet() == nullptr)
        TableEditor::LookAndFeelMethods::drawTableValueLabel (g, te, f, text, textBox);
    else if (te.isValueLabelShown())
        drawLabel (g, te, te, text, true);
}

// Slider pack ------------------------------------------------------------------------------------

void ScriptedLookAndFeel::CSSLaf::drawSliderPackBackground (juce::Graphics& g, SliderPack& pack)
{
    // Besides painting the pack, this call prepares its sliders and the value display area, so it
    // has to run before they draw.
    auto sheet = sheetFor (pack);

    if (sheet == nullptr)
    {
        SliderPack::LookAndFeelMethods::drawSliderPackBackground (g, pack);
        return;
    }

    // The sliders draw from the sheet as ".packslider" with the pack's variables.
    if (pack.getNumSliders() > 0)
    {
        // Only the first slider is tested, and before the loop starts. The first pass gives that
        // slider its class, so testing it again inside the loop would leave the others without
        // one. Sliders that already have classes keep them.
        const bool unclassed = simple_css::getClassSelectorsOfComponent (pack.getSlider (0)).empty();
        auto& css = getRoot()->css;

        for (int i = 0; i < pack.getNumSliders(); ++i)
        {
            auto* s = pack.getSlider (i);

            if (unclassed)
                simple_css::setClassesOfComponent (s, { ".packslider" }, true);

            // A slider's sheet is separate from the pack's, so the variables are copied over at
            // each background paint. A colour changed on the pack then shows on its sliders too.
            if (auto sliderSheet = css.getForComponent (s))
                sliderSheet->copyVariablesFrom (sheet);
        }
    }

    // The sixteen-character sample reserves a value display of fixed size, placed by the label's
    // own alignment. Measuring the current value instead would make the area jump as the digits
    // change.
    if (auto label = getLabelSheet())
        pack.setValueDisplayArea (getTextBoxInArea (*label, boundsOf (pack), "1234123412341234").toNearestInt());

    paintBox (g, pack, sheet, simple_css::Renderer::getPseudoClassState (&pack), boundsOf (pack));
}

void ScriptedLookAndFeel::CSSLaf::drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                                              juce::Rectangle<int> sliderBounds, float intensity)
{
    auto* s = pack.getSlider (sliderIndex);
    // An index without a slider gives null here and ends in the built-in overlay. With a sheet
    // this call paints nothing and only stores the intensity, for example 0.5 as "0.5000".
    auto sheet = s != nullptr ? sheetFor (*s) : nullptr;

    // The slider's own rule reads the variable when it draws.
    if (sheet != nullptr)
        sheet->setPropertyVariable ("flash", juce::String (intensity, 4));
    else
        SliderPack::LookAndFeelMethods::drawSliderPackFlashOverlay (g, pack, sliderIndex, sliderBounds, intensity);
}

void ScriptedLookAndFeel::CSSLaf::drawSliderPackRightClickLine (juce::Graphics& g, SliderPack& pack,
                                                                juce::Line<float> line)
{
    auto sheet = sheetFor (pack, simple_css::Selector (".sliderpackline"));

    if (sheet == nullptr)
    {
        SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine (g, pack, line);
        return;
    }

    // The two empty sub-paths keep the pack's bounds when the sheet scales the path to its box.
    const auto bounds = boundsOf (pack);
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (bounds.getWidth(), bounds.getHeight());
    // The line is added as a filled outline whose thickness is the sheet's border size in pixels,
    // so the rule can draw it as a shape.
    p.addLineSegment (line, sheet->getPixelValue (bounds, { "border-size", 0 }));
    sheet->setPropertyVariable ("linePath", pathText (p));
    paintBox (g, pack, sheet, 0, bounds);
}

void ScriptedLookAndFeel::CSSLaf::drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack,
                                                           const juce::String& text)
{
    // The pack is passed both as the drawn component and as the widget, and the text box is sized
    // to the text. Without a label rule the built-in popup text is drawn.
    if (!drawLabel (g, pack, pack, text, true))
        SliderPack::LookAndFeelMethods::drawSliderPackTextPopup (g, pack, text);
}

// Thumbnail and sample-area edges ------------------------------------------------------------

namespace
{
juce::Component* displayOf (VezuAudioThumbnail& th)
{
    // The waveform is styled through the buffer display around the thumbnail. A thumbnail outside
    // such a display gives null, and the callers then draw the built-in look.
    return th.findParentComponentOfClass<MultiChannelAudioBufferDisplay>();
}
} // namespace

void ScriptedLookAndFeel::CSSLaf::drawThumbnailBackground (juce::Graphics& g, VezuAudioThumbnail& th,
                                                           bool areaIsEnabled, juce::Rectangle<int> area)
{
    // With a rule the path's box is the whole look.
    auto* display = displayOf (th);

    // Uses the same test as drawThumbnailPath(), so background and path switch between the sheet
    // and the built-in look together.
    if (display == nullptr || sheetFor (*display) == nullptr)
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailBackground (g, th, areaIsEnabled, area);
}

void ScriptedLookAndFeel::CSSLaf::drawThumbnailPath (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                                     const juce::Path& path)
{
    auto* display = displayOf (th);
    auto sheet = display != nullptr ? sheetFor (*display) : nullptr;

    if (sheet == nullptr)
    {
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailPath (g, th, areaIsEnabled, path);
        return;
    }

    sheet->setPropertyVariable ("waveformPath", pathText (path));
    // The mouse state is taken from the display, and a switched-off area adds the disabled state
    // to it. The box is the path's own bounds and not the thumbnail's, so the rule's background
    // ends where the waveform does.
    paintBox (g, *display, sheet,
              simple_css::Renderer::getPseudoClassState (display) | stateOf (!areaIsEnabled, simple_css::Disabled),
              path.getBounds());
}

void ScriptedLookAndFeel::CSSLaf::drawThumbnailText (juce::Graphics& g, VezuAudioThumbnail& th,
                                                     const juce::String& text, juce::Rectangle<float> area)
{
    if (!drawLabel (g, th, th, text, true))
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailText (g, th, text, area);
}

void ScriptedLookAndFeel::CSSLaf::drawThumbnailRange (juce::Graphics&, VezuAudioThumbnail&, juce::Rectangle<float>, int,
                                                      juce::Colour, bool)
{
    // The sample areas above the thumbnail show the ranges.
}

void ScriptedLookAndFeel::CSSLaf::drawThumbnailRuler (juce::Graphics& g, VezuAudioThumbnail& th, int xPosition)
{
    // Turns the pixel position into a fraction of the width: 100 in a thumbnail 400 wide gives
    // 0.25. A width of zero gives 0.0 instead of a division by zero.
    const auto position = th.getWidth() > 0 ? (double) xPosition / (double) th.getWidth() : 0.0;

    if (!drawPlayhead (g, th, position, boundsOf (th)))
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailRuler (g, th, xPosition);
}

void ScriptedLookAndFeel::CSSLaf::drawAreaEdge (juce::Graphics& g, juce::ResizableEdgeComponent& edge, bool isLeftEdge,
                                                bool isMouseOver, bool isDragging)
{
    using namespace simple_css;

    // The left edge is matched as first child and the right one as last child, so one rule can
    // style both differently. Dragging also sets hover, because the pointer may leave the narrow
    // edge during a drag: a dragged left edge has first child, hover and active.
    if (auto sheet = sheetFor (edge, Selector (".waveformedge")))
        paintBox (g, edge, sheet,
                  (isLeftEdge ? FirstChild : LastChild) | stateOf (isMouseOver || isDragging, Hover) |
                      stateOf (isDragging, Active),
                  boundsOf (edge));
    else
        g.fillAll (juce::Colour (0xFFFF0000));
}

// Keyboard -----------------------------------------------------------------------------------------

namespace
{
/** "#AARRGGBB" of the key's own colour; the empty text when it has none. */
juce::String keyColourText (CustomKeyboardState* state, int note)
{
    // A null state gives the default colour, which is fully transparent, so it takes the same path
    // as a key without a colour. Any colour with an alpha of 0 counts as none.
    const auto c = state != nullptr ? state->getColourForSingleKey (note) : juce::Colour();

    if (c.getAlpha() == 0)
        return {};

    return "#" + juce::String::toHexString ((juce::int64) c.getARGB()).paddedLeft ('0', 8).toUpperCase();
}

int keyState (juce::Component* c, int note, bool isDown, bool isOver)
{
    using namespace simple_css;
    // The cast gives null for a null component or another component type, and the first-child
    // state is then never set. On a keyboard whose range starts at 36, only note 36 gets it.
    auto* keyboard = dynamic_cast<KeyboardBase*> (c);
    const bool lowest = keyboard != nullptr && keyboard->getRangeStart() == note;
    return stateOf (isOver, Hover) | stateOf (isDown, Active) | stateOf (lowest, FirstChild);
}
} // namespace

void ScriptedLookAndFeel::CSSLaf::drawKeyboardBackground (juce::Graphics& g, juce::Component* c, int width, int height)
{
    // The component may be null, and it is dereferenced for the lookup, so it is tested first. A
    // null component gets the built-in background.
    auto sheet = c != nullptr ? sheetFor (*c, simple_css::Selector (".keyboard")) : nullptr;

    if (sheet != nullptr)
        paintBox (g, *c, sheet, 0, { 0.0f, 0.0f, (float) width, (float) height });
    else
        CustomKeyboardState::LookAndFeelBase::drawKeyboardBackground (g, c, width, height);
}

void ScriptedLookAndFeel::CSSLaf::drawWhiteNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber,
                                                 juce::Graphics& g, int x, int y, int w, int h, bool isDown,
                                                 bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    auto sheet = c != nullptr ? sheetFor (*c, simple_css::Selector (".whitekey")) : nullptr;

    if (sheet == nullptr)
    {
        CustomKeyboardState::LookAndFeelBase::drawWhiteNote (state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver,
                                                             lineColour, textColour);
        return;
    }

    const auto colour = keyColourText (state, midiNoteNumber);
    // All white keys draw from one shared sheet, so the variable has to be written for each key.
    // If it were set only for coloured keys, an uncoloured key would show the colour of the key
    // drawn before it.
    sheet->setPropertyVariable ("keyColour", colour.isNotEmpty() ? colour : juce::String ("#00000000"));

    // Flat names with middle C in octave 3: note 60 is "C3".
    const auto name =
        midiNoteNumber % 12 == 0 ? juce::MidiMessage::getMidiNoteName (midiNoteNumber, false, true, 3) : juce::String();
    paintBox (g, *c, sheet, keyState (c, midiNoteNumber, isDown, isOver), juce::Rectangle<int> (x, y, w, h).toFloat(),
              name);
}

void ScriptedLookAndFeel::CSSLaf::drawBlackNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber,
                                                 juce::Graphics& g, int x, int y, int w, int h, bool isDown,
                                                 bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    auto sheet = c != nullptr ? sheetFor (*c, simple_css::Selector (".blackkey")) : nullptr;

    if (sheet == nullptr)
    {
        CustomKeyboardState::LookAndFeelBase::drawBlackNote (state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver,
                                                             lineColour, textColour);
        return;
    }

    const auto colour = keyColourText (state, midiNoteNumber);
    // The black keys share a sheet as well, so a key without its own colour resets the variable
    // for the same reason as in drawWhiteNote().
    sheet->setPropertyVariable ("keyColour", colour.isNotEmpty() ? colour : juce::String ("transparent"));
    paintBox (g, *c, sheet, keyState (c, midiNoteNumber, isDown, isOver), juce::Rectangle<int> (x, y, w, h).toFloat());
}

// Filter display ---------------------------------------------------------------------------------

void ScriptedLookAndFeel::CSSLaf::drawFilterBackground (juce::Graphics& g, FilterGraph& graph)
{
    if (auto sheet = sheetFor (graph))
        paintBox (g, graph, sheet, simple_css::Renderer::getPseudoClassState (&graph), boundsOf (graph));
    else
        FilterGraph::LookAndFeelMethods::drawFilterBackground (g, graph);
}

void ScriptedLookAndFeel::CSSLaf::drawFilterPath (juce::Graphics& g, FilterGraph& graph, const juce::Path& p)
{
    if (auto sheet = sheetFor (graph))
    {
        // The path stays in the graph's sheet after this call. The background and grid calls paint
        // the same sheet over the same bounds, so as long as it is in use they draw with the last
        // path as well.
        sheet->setPropertyVariable ("filterPath", pathText (p));
        paintBox (g, graph, sheet, simple_css::Renderer::getPseudoClassState (&graph), boundsOf (graph));
    }
    else
        FilterGraph::LookAndFeelMethods::drawFilterPath (g, graph, p);
}

void ScriptedLookAndFeel::CSSLaf::drawFilterGridLines (juce::Graphics& g, FilterGraph& graph, const juce::Path& grid)
{
    if (auto sheet = sheetFor (graph))
    {
        // Kept under its own name beside "filterPath", so one sheet can hold both shapes and each
        // rule picks the one it needs.
        sheet->setPropertyVariable ("gridLines", pathText (grid));
        paintBox (g, graph, sheet, simple_css::Renderer::getPseudoClassState (&graph), boundsOf (graph));
    }
    else
        FilterGraph::LookAndFeelMethods::drawFilterGridLines (g, graph, grid);
}

void ScriptedLookAndFeel::CSSLaf::drawFilterDragHandle (juce::Graphics& g, FilterDragOverlay& o, int index,
                                                        juce::Rectangle<float> handleBounds,
                                                        const FilterDragOverlay::DragData& d)
{
    using namespace simple_css;
    auto sheet = sheetFor (o, Selector (".filterHandle"));

    if (sheet == nullptr)
    {
        FilterDragOverlay::LookAndFeelMethods::drawFilterDragHandle (g, o, index, handleBounds, d);
        return;
    }

    // Every handle is drawn from the same sheet, so all five values are written anew for each one.
    // A value left out would show what the previous handle had.
    sheet->setPropertyVariable ("type", d.type);
    sheet->setPropertyVariable ("frequency", juce::String (d.frequency));
    sheet->setPropertyVariable ("q", juce::String (d.q));
    sheet->setPropertyVariable ("gain", juce::String (d.gain));
    sheet->setPropertyVariable ("index", juce::String (index));

    const auto state = stateOf (d.hover, Hover) | stateOf (!d.enabled, Disabled) | stateOf (d.selected, Focus) |
                       stateOf (d.drag, Active);
    auto* root = getRoot();
    // Reported once per handle, before the three passes below, which all draw with this same
    // state.
    root->stateTracker.checkChanges ({ &o }, sheet, state);

    for (const auto element : { PseudoElementType::None, PseudoElementType::Before, PseudoElementType::After })
    {
        Renderer r (&o, root->stateTracker);
        r.stateIsForced = true;
        r.pseudoClassState = state;
        // The loop draws the before and after elements itself, with boxes of their own. Left on,
        // the pass for the main element would draw them a second time.
        r.drawPseudoElements = false;

        const auto se = makeStateAndElement (state, element);
        const auto text = sheet->getText ({}, se);

        // Without a text only the handle itself is drawn, in the bounds it was given. A before or
        // after element without a text is left out altogether.
        if (text.isEmpty())
        {
            if (element == PseudoElementType::None)
                r.drawBackground (g, handleBounds, sheet, element);

            continue;
        }

        // A text sets the size of its box, which is centred on the handle and then pushed back
        // inside the overlay. With the handle's centre at x = 10 and a box 60 wide, the box would
        // span -20 to 40 and is moved to 0 to 60.
        const auto box = sheet->getLocalBoundsFromText (text, se)
                             .withCentre (handleBounds.getCentre())
                             .constrainedWithin (boundsOf (o));
        r.drawBackground (g, box, sheet, element);
        r.renderText (g, box, text, sheet, element);
    }
}

void ScriptedLookAndFeel::CombinedLaf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float sliderPos, float start, float end, juce::Slider& s)
{
    static const juce::Identifier name ("drawRotarySlider");

    // The registration is tested on every call and for this function alone, so a script can take
    // over the sliders and leave other widgets to the sheet. The same pattern is used by the other
    // methods that test a function name.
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

void ScriptedLookAndFeel::CombinedLaf::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool isOver, bool isDown)
{
    // The order is reversed here: the sheet is tried first and reports whether it drew the text.
    // Only if it did not does the script side take over.
    if (!css.drawButtonTextFromSheet (g, b))
        Laf::drawButtonText (g, b, isOver, isDown);
}

// Scrollbars ------------------------------------------------------------------------------------

void ScriptedLookAndFeel::CombinedLaf::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                                      int height, bool isVertical, int thumbStartPosition,
                                                      int thumbSize, bool isMouseOver, bool isMouseDown)
{
    static const juce::Identifier name ("drawScrollbar");

    if (hasRegisteredFunction (name))
        Laf::drawScrollbar (g, bar, x, y, width, height, isVertical, thumbStartPosition, thumbSize, isMouseOver,
                            isMouseDown);
    else
        css.drawScrollbar (g, bar, x, y, width, height, isVertical, thumbStartPosition, thumbSize, isMouseOver,
                           isMouseDown);
}

bool ScriptedLookAndFeel::CombinedLaf::areScrollbarButtonsVisible()
{
    // Buttons, effect and minimum thumb size are asked from the sheet look even when a script
    // function draws the scrollbar, so such a function has to work with the thumb it is given.
    return css.areScrollbarButtonsVisible();
}

juce::ImageEffectFilter* ScriptedLookAndFeel::CombinedLaf::getScrollbarEffect()
{
    return css.getScrollbarEffect();
}

int ScriptedLookAndFeel::CombinedLaf::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    return css.getMinimumScrollbarThumbSize (bar);
}

// Table headers, slider packs, table editors, preset browser tags ---------------------------------

void ScriptedLookAndFeel::CombinedLaf::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    static const juce::Identifier name ("drawTableHeaderBackground");

    if (hasRegisteredFunction (name))
        Laf::drawTableHeaderBackground (g, header);
    else
        css.drawTableHeaderBackground (g, header);
}

void ScriptedLookAndFeel::CombinedLaf::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                              const juce::String& columnName, int columnId, int width,
                                                              int height, bool isMouseOver, bool isMouseDown,
                                                              int columnFlags)
{
    static const juce::Identifier name ("drawTableHeaderColumn");

    if (hasRegisteredFunction (name))
        Laf::drawTableHeaderColumn (g, header, columnName, columnId, width, height, isMouseOver, isMouseDown,
                                    columnFlags);
    else
        css.drawTableHeaderColumn (g, header, columnName, columnId, width, height, isMouseOver, isMouseDown,
                                   columnFlags);
}

void ScriptedLookAndFeel::CombinedLaf::drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                                                   juce::Rectangle<int> sliderBounds, float intensity)
{
    static const juce::Identifier name ("drawSliderPackFlashOverlay");

    if (hasRegisteredFunction (name))
        Laf::drawSliderPackFlashOverlay (g, pack, sliderIndex, sliderBounds, intensity);
    else
        css.drawSliderPackFlashOverlay (g, pack, sliderIndex, sliderBounds, intensity);
}

void ScriptedLookAndFeel::CombinedLaf::drawTableValueLabel (juce::Graphics& g, TableEditor& te, juce::Font f,
                                                            const juce::String& text, juce::Rectangle<int> textBox)
{
    // Not offered to a registered function. The sheet part itself falls back to the built-in label
    // when the widget has no label rule.
    css.drawTableValueLabel (g, te, f, text, textBox);
}

juce::Font ScriptedLookAndFeel::CombinedLaf::getTagFont (juce::Component& tag)
{
    // The font follows the sheet's tag rule, or the built-in font without one, whatever functions
    // the script has registered.
    return css.getTagFont (tag);
}

// Labels, text editors, progress bars --------------------------------------------------------------

void ScriptedLookAndFeel::CombinedLaf::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Labels, text editors and progress bars go straight to the sheet part, with no test for a
    // registered function.
    css.drawLabel (g, label);
}

juce::Font ScriptedLookAndFeel::CombinedLaf::getLabelFont (juce::Label& label)
{
    return css.getLabelFont (label);
}

void ScriptedLookAndFeel::CombinedLaf::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                 juce::TextEditor& editor)
{
    css.fillTextEditorBackground (g, width, height, editor);
}

void ScriptedLookAndFeel::CombinedLaf::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                              juce::TextEditor& editor)
{
    css.drawTextEditorOutline (g, width, height, editor);
}

void ScriptedLookAndFeel::CombinedLaf::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                                        int height, double progress, const juce::String& textToShow)
{
    css.drawProgressBar (g, bar, width, height, progress, textToShow);
}

bool ScriptedLookAndFeel::CombinedLaf::isProgressBarOpaque (juce::ProgressBar& bar)
{
    return css.isProgressBarOpaque (bar);
}

// Popup menus ---------------------------------------------------------------------------------------

void ScriptedLookAndFeel::CombinedLaf::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                                           const juce::PopupMenu::Options& options)
{
    // The script registers the plain name without "WithOptions", so the name tested differs from
    // that of this method.
    static const juce::Identifier name ("drawPopupMenuBackground");

    if (hasRegisteredFunction (name))
        Laf::drawPopupMenuBackgroundWithOptions (g, width, height, options);
    else
        css.drawPopupMenuBackgroundWithOptions (g, width, height, options);
}

void ScriptedLookAndFeel::CombinedLaf::drawPopupMenuItemWithOptions (juce::Graphics& g,
                                                                     const juce::Rectangle<int>& area,
                                                                     bool isHighlighted,
                                                                     const juce::PopupMenu::Item& item,
                                                                     const juce::PopupMenu::Options& options)
{
    static const juce::Identifier name ("drawPopupMenuItem");

    if (hasRegisteredFunction (name))
        Laf::drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);
    else
        css.drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);
}

void ScriptedLookAndFeel::CombinedLaf::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g,
                                                                              const juce::Rectangle<int>& area,
                                                                              const juce::String& sectionName,
                                                                              const juce::PopupMenu::Options& options)
{
    // Section headers are tied to the item function: a script that registers "drawPopupMenuItem"
    // takes over the headers too, and without it the sheet draws both. Items and headers therefore
    // come from the same source.
    static const juce::Identifier name ("drawPopupMenuItem");

    if (hasRegisteredFunction (name))
        Laf::drawPopupMenuSectionHeaderWithOptions (g, area, sectionName, options);
    else
        css.drawPopupMenuSectionHeaderWithOptions (g, area, sectionName, options);
}

void ScriptedLookAndFeel::CombinedLaf::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                                             int standardMenuItemHeight,
                                                                             int& idealWidth, int& idealHeight,
                                                                             const juce::PopupMenu::Options& options)
{
    // Measuring has a function name of its own, so a script may draw the items while the sheet
    // still sets their size. The two references are the result, filled in by whichever side is
    // called.
    static const juce::Identifier name ("getIdealPopupMenuItemSize");

    if (hasRegisteredFunction (name))
        Laf::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight,
                                                   options);
    else
        css.getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight,
                                                  options);
}

juce::Font ScriptedLookAndFeel::CombinedLaf::getPopupMenuFont()
{
    return css.getPopupMenuFont();
}

} // namespace vezu::ScriptingObjects

namespace vezu
{

// Chooses the class for a look that is not tied to a widget. With style sheet code the sheet part
// has no root here and is not live, so its own drawing methods use the built-in look. The caller
// owns the result.
std::unique_ptr<juce::LookAndFeel> createLocalLookAndFeel (MainController* mc, const juce::var& scriptObject)
{
    using Object = ScriptingObjects::ScriptedLookAndFeel;
    auto* o = dynamic_cast<Object*> (scriptObject.getObject());

    // An empty var and an object of another type both end up here, since the cast gives null for
    // each. The caller gets no look and feel of its own from this function.
    if (o == nullptr)
        return nullptr;

    if (!o->hasStyleSheetCode())
        return std::make_unique<Object::LocalLaf> (mc, o);

    if (!o->hasRegisteredFunctions())
        return std::make_unique<Object::CSSLaf> (o);

    return std::make_unique<Object::CombinedLaf> (mc, o);
}

// Ties the look to one widget when the script object has a style sheet and there is a root to hold
// it. In every other case the overload above decides, including the null result when the component
// has no such object.
std::unique_ptr<juce::LookAndFeel> createLocalLookAndFeel (MainController* mc,
                                                           ScriptingApi::Content::ScriptComponent& sc,
                                                           juce::Component& widget, simple_css::CSSRootComponent* root)
{
    using Object = ScriptingObjects::ScriptedLookAndFeel;
    const auto scriptObject = sc.getLocalLookAndFeel();
    auto* o = dynamic_cast<Object*> (scriptObject.getObject());

    if (o == nullptr || !o->hasStyleSheetCode() || root == nullptr)
        return createLocalLookAndFeel (mc, scriptObject);

    // The properties are fetched only on the path that uses a sheet. Both trees are handed to the
    // sheet part, which reads the first values from them and then listens for changes.
    const auto sheetProperties = sc.prepareStyleSheetProperties();
    const auto properties = sc.getPropertyValueTree();

    // Without registered functions the sheet part is returned by itself, which saves a function
    // lookup on each drawing call.
    if (!o->hasRegisteredFunctions())
        return std::make_unique<Object::CSSLaf> (o, *root, widget, properties, sheetProperties);

    return std::make_unique<Object::CombinedLaf> (mc, o, *root, widget, properties, sheetProperties);
}

} // namespace vezu
