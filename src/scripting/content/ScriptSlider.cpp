/*
 * Keeps the script-side state of a slider in its property tree and translates between that tree,
 * the value range and the modulation display. Property writes arriving by id go through one
 * dispatcher, which hands some of them to setters that correct the value or load what belongs to
 * it. Range conversions read min, max, step and middle back from the properties on each call, so
 * no cached range can go stale. A modulated parameter and a matrix target both fill the same query
 * and popup data, so the one connected last is the one shown.
 */
#include "scripting/content/ScriptSlider.h"

#include "control/ModuleHost.h"
#include "engine/expansions/ExpansionHandler.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/content/ScriptSliderMatrix.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>

namespace vezu::ScriptingApi
{

using Slider = Content::ScriptSlider;
using namespace ScriptControlHelpers;

namespace
{
const juce::String defaultSkin ("Use default skin");

// Zero, subnormal, infinite and NaN floats all read as 0.
double cleanFloat (double v)
{
    // Narrowing comes before the test, so the check applies to the float that results: 1e-40 is an
    // ordinary double but subnormal as a float, and reads as 0.
    const auto f = (float) v;
    return std::isnormal (f) ? (double) f : 0.0;
}
} // namespace

// The 13 equals the five action names plus the eight flags added below. Each action name is a
// constant holding its own text, which a script can pass as the first argument of setModifiers.
Slider::ModifierObject::ModifierObject (JavascriptProcessor* p) : ConstScriptingObject (p, 13)
{
    for (const auto* action : { "TextInput", "FineTune", "ResetToDefault", "ContextMenu", "ScaleModulation" })
        addConstant (action, juce::String (action));

    // Apart from disabled, which is 0 and adds nothing to a mask, each value is a single bit, so
    // flags combine by OR: shiftDown with doubleClick gives 513. cmdDown and ctrlDown share the
    // value 2, so a mask cannot tell them apart.
    const std::pair<const char*, int> flags[] = { { "disabled", 0 },    { "noKeyModifier", 1024 }, { "shiftDown", 1 },
                                                  { "rightClick", 32 }, { "cmdDown", 2 },          { "altDown", 4 },
                                                  { "ctrlDown", 2 },    { "doubleClick", 512 } };

    for (const auto& [name, value] : flags)
        addConstant (name, value);
}

const juce::StringArray& Slider::getModeNames()
{
    // The position in this list is the mode index. The rows in getRangeForMode follow the same
    // order, and the code relies on 4 being Linear and 6 being Pan, so a new name needs its row at
    // the same place.
    static const juce::StringArray names{ "Frequency", "Decibel",  "Time", "TempoSync",
                                          "Linear",    "Discrete", "Pan",  "NormalizedPercentage" };
    return names;
}

// Looks the mode up in a fixed table and adds skew and suffix. The value is used for Pan alone;
// callers that want just the range may pass any number.
Slider::ModeRange Slider::getRangeForMode (int index, double value)
{
    struct Row
    {
        double start, end, interval, centre;
        const char* suffix;
    };

    static const Row rows[] = { { 20.0, 20000.0, 1.0, 1500.0, " Hz" }, { -100.0, 0.0, 0.1, -18.0, " dB" },
                                { 0.0, 20000.0, 1.0, 1000.0, " ms" },  { 0.0, 18.0, 1.0, 0.0, "" },
                                { 0.0, 1.0, 0.01, 0.0, "" },           { 0.0, 1.0, 1.0, 0.0, "" },
                                { -100.0, 100.0, 1.0, 0.0, "" },       { 0.0, 1.0, 0.01, 0.0, "%" } };

    // The 8 is the number of rows below. An index outside them, such as the -1 of a failed name
    // lookup, gets a plain 0 to 1 range without a suffix.
    if (!juce::isPositiveAndBelow (index, 8))
        return { { 0.0, 1.0, 0.01 }, {} };

    const auto& r = rows[index];
    ModeRange m{ { r.start, r.end, r.interval }, r.suffix };

    // A centre of 0 marks a row without skew. For Frequency the skew puts 1500 at the half-way
    // position, where a linear range from 20 to 20000 would have 10010.
    if (r.centre != 0.0)
        m.range.setSkewForCentre (r.centre);

    // A centred Pan slider reads as L, since 0 is not greater than 0.
    if (index == 6)
        m.suffix = (float) value > 0.0f ? "R" : "L";

    return m;
}

Slider::ScriptSlider (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptSlider", n, properties)
{
    // The pairs stand in the order of the Properties enum, because getIdFor finds an id by its
    // index. Inserting one in the middle means inserting it in the enum too. A middlePosition of
    // -1 stands for no middle.
    addPropertyIds ({ { "mode", "Linear" },
                      { "style", "Knob" },
                      { "stepSize", 0.01 },
                      { "middlePosition", -1.0 },
                      { "suffix", "" },
                      { "filmstripImage", defaultSkin },
                      { "numStrips", 0 },
                      { "isVertical", true },
                      { "scaleFactor", 1.0 },
                      { "mouseSensitivity", 1.0 },
                      { "dragDirection", "Diagonal" },
                      { "showValuePopup", "No" },
                      { "showTextBox", true },
                      { "scrollWheel", true },
                      { "enableMidiLearn", true },
                      { "sendValueOnDrag", true },
                      { "matrixTargetId", "" } });

    priorityIds.add (getIdFor (mode));

    setDefaultValue (width, 128);
    setDefaultValue (height, 48);
    setDefaultValue (min, 0.0);
    setDefaultValue (max, 1.0);
    setDefaultValue (defaultValue, 0.0);

    auto tree = getPropertyValueTree();

    // matrixTargetId too: a slider built on a node that already names a target (the node is
    // kept across a recompile) would otherwise name a target it has no connection to.
    for (const int index : { (int) mode, (int) style, (int) middlePosition, (int) stepSize, (int) min, (int) max,
                             (int) suffix, (int) filmstripImage, (int) linkedTo, (int) matrixTargetId })
    {
        // A new slider keeps its default mode without rewriting the range.
        if (index == mode && !tree.hasProperty (getIdFor (mode)))
            continue;

        reapplyPropertyValue (index);
    }

    addSliderMethods();
}

Slider::~ScriptSlider()
{
    // The handle has to hold its pool entry still when it is asked to release it. The matrix
    // connection is then dropped while the slider's other members exist, because it refers back to
    // this slider.
    filmstrip.releaseIfUnused();
    matrixConnection = nullptr;
    modulationPopupData = nullptr;
    modulationQuery = nullptr;
    modifiers = juce::var();
    valuePopupFunction = juce::var();
}

// Binds the script-visible names to the C++ setters. The lambdas capture this, so the method table
// must not outlive the slider.
void Slider::addSliderMethods()
{
    // Turns a callable without a result into one that returns undefined to the script. It copies
    // the callable, as the stored method is run long after this function has returned.
    auto none = [] (auto f)
    {
        return [f] (const Args& a) -> juce::var
        {
            f (a);
            return juce::var::undefined();
        };
    };

    auto rangeOnly = [this] (const char* method)
    { reportError (getContent(), juce::String (method) + "() can only be called on sliders in 'Range' mode."); };

    setMethod ("setValuePopupFunction",
               none (
                   [this] (const Args& a)
                   {
                       valuePopupFunction = arg (a, 0);
                       // The popup function is not a property, so its change would go unnoticed.
                       // Sending a message for parameterId, whose value stays the same, makes the
                       // listeners of the tree look at the slider again.
                       getPropertyValueTree().sendPropertyChangeMessage (getBaseId (parameterId));
                   }));
    setMethod ("setMidPoint", none ([this] (const Args& a) { setMidPoint ((double) arg (a, 0)); }));
    setMethod ("setRange", none ([this] (const Args& a)
                                 { setRange ((double) arg (a, 0), (double) arg (a, 1), (double) arg (a, 2)); }));
    setMethod ("setMode", none ([this] (const Args& a) { setMode (arg (a, 0).toString()); }));
    setMethod ("setStyle", none ([this] (const Args& a) { setStyle (arg (a, 0).toString()); }));
    setMethod ("setMinValue", none (
                                  [this, rangeOnly] (const Args& a)
                                  {
                                      if (!setMinValue ((double) arg (a, 0)))
                                          rangeOnly ("setMinValue");
                                  }));
    setMethod ("setMaxValue", none (
                                  [this, rangeOnly] (const Args& a)
                                  {
                                      if (!setMaxValue ((double) arg (a, 0)))
                                          rangeOnly ("setMaxValue");
                                  }));
    setMethod ("getMinValue",
               [this, rangeOnly] (const Args&) -> juce::var
               {
                   if (!isRange())
                       rangeOnly ("getMinValue");

                   // The style is tested again after the report: in other styles the script gets
                   // the fixed 0, whatever rangeMin still holds from an earlier Range style.
                   // getMaxValue does the same with 1.
                   return isRange() ? rangeMin : 0.0;
               });
    setMethod ("getMaxValue",
               [this, rangeOnly] (const Args&) -> juce::var
               {
                   if (!isRange())
                       rangeOnly ("getMaxValue");

                   return isRange() ? rangeMax : 1.0;
               });
    setMethod ("contains",
               [this, rangeOnly] (const Args& a) -> juce::var
               {
                   if (!isRange())
                       rangeOnly ("contains");

                   return contains ((double) arg (a, 0));
               });
    setMethod ("createModifiers",
               [this] (const Args&) -> juce::var
               { return new ModifierObject (dynamic_cast<JavascriptProcessor*> (getContent().getScriptProcessor())); });
    setMethod ("connectToModulatedParameter",
               none ([this] (const Args& a) { connectToModulatedParameter (arg (a, 0).toString(), arg (a, 1)); }));
    setMethod ("setModifiers", none ([this] (const Args& a) { setModifiers (arg (a, 0).toString(), arg (a, 1)); }));
}

// Mode, style and range ----------------------------------------------------------------------------

void Slider::setMode (const juce::String& name)
{
    // The lookup is case-sensitive, so "linear" is not found. An unknown name sets the index to
    // Linear and returns before the mode property or the range is written.
    const auto index = getModeNames().indexOf (name);

    if (index < 0)
    {
        modeIndex = 4;
        return;
    }

    modeIndex = index;

    // The old mode's defaults are replaced only while the script has not changed them.
    const auto oldIndex = getModeNames().indexOf (getPropertyValueByIndex (mode).toString());
    auto old = getRangeForMode (oldIndex < 0 ? 4 : oldIndex, (double) getValue()).range;
    const auto m = getDouble (middlePosition);

    if (RangeSkew::hasSkewForMiddle (old.start, old.end, m))
        old.skew = RangeSkew::fromMiddle (old.start, old.end, m);

    const auto defaultsApply = getDouble (min) == old.start && getDouble (max) == old.end &&
                               getDouble (stepSize) == old.interval && old.skew == 1.0;

    // Must come after oldIndex is read from this same property; otherwise the old range would be
    // looked up with the new mode and the comparison would mean nothing.
    setScriptObjectProperty (mode, name, true);

    // The value decides the suffix when the new mode is Pan, so the stored R or L reflects the
    // slider at the moment of the switch.
    const auto n = getRangeForMode (index, (double) getValue());

    // Switching to Decibel with defaultsApply set writes min -100, max 0, step 0.1, suffix " dB"
    // and middle -18. For a mode without skew the value at 0.5 is the arithmetic middle, so Linear
    // stores 0.5.
    if (defaultsApply && n.range.end != n.range.start)
    {
        setScriptObjectProperty (min, n.range.start, false);
        setScriptObjectProperty (max, n.range.end, false);
        setScriptObjectProperty (stepSize, n.range.interval, false);
        setScriptObjectProperty (suffix, n.suffix, false);
        // The skew's round trip leaves a trace in the last digits (1500.000000000001).
        setScriptObjectProperty (middlePosition, std::round (n.range.convertFrom0to1 (0.5) * 1.0e6) / 1.0e6, false);
    }
}

void Slider::setStyle (const juce::String& name)
{
    const std::pair<const char*, int> codes[] = {
        { "Knob", Knob }, { "Horizontal", Horizontal }, { "Vertical", Vertical }, { "Range", Range }
    };

    // Names are compared exactly, and one that is not in the table leaves the last code in force.
    for (const auto& [text, code] : codes)
        if (name == text)
            styleCode = code;

    setScriptObjectProperty (style, name, true);
}

void Slider::setMidPoint (double x)
{
    // -1 is stored as it is, as the mark for a slider without a middle position.
    if (x != -1.0)
    {
        const auto lo = getDouble (min);
        const auto hi = juce::jmax (getDouble (max), lo);

        // A middle on or outside the limits cannot define a skew and becomes the arithmetic
        // middle: 2 on a slider from 0 to 1 is stored as 0.5. The test is negated as a whole so
        // that a NaN, which fails every comparison, is replaced too.
        if (!(lo <= x && x < hi && x != lo))
            x = lo + (hi - lo) / 2.0;
    }

    setScriptObjectProperty (middlePosition, x, false);
}

// The first two writes are silent and the last one notifies, so that listeners see the new range
// once it is complete and not a new minimum paired with the old maximum.
void Slider::setRange (double newMin, double newMax, double newStep)
{
    setScriptObjectProperty (min, newMin, false);
    setScriptObjectProperty (max, newMax, false);
    setScriptObjectProperty (stepSize, newStep, true);
}

// Returns false without touching anything in other styles, which the script method turns into an
// error message. The pair is held in members and not in properties, hence the explicit refresh
// message.
bool Slider::setMinValue (double v)
{
    if (!isRange())
        return false;

    rangeMin = v;
    sendRefreshMessage();
    return true;
}

bool Slider::setMaxValue (double v)
{
    if (!isRange())
        return false;

    rangeMax = v;
    sendRefreshMessage();
    return true;
}

void Slider::setModifiers (const juce::String& action, const juce::var& m)
{
    // Created on first use. Later calls edit the same object, so anyone holding the result of
    // getModifiers sees the new entries as well.
    if (!modifiers.isObject())
        modifiers = new juce::DynamicObject();

    // An empty or otherwise invalid name cannot serve as a property key and is ignored.
    if (juce::Identifier::isValidIdentifier (action))
        modifiers.getDynamicObject()->setProperty (action, m);
}

// Leaves r untouched when it returns false, and each caller picks its own substitute: position 0,
// no write at all, or a linear range.
bool Slider::getSkewedRange (juce::NormalisableRange<double>& r, bool fallBackToMiddle) const
{
    const auto a = getDouble (min);
    const auto b = getDouble (max);
    auto c = getDouble (middlePosition);
    const auto d = getDouble (stepSize);

    // With min 0, max 1 and the -1 of a missing middle, c becomes 0.5. The jmax keeps the result
    // at min when the limits are reversed, and the test below then rejects the range.
    if (fallBackToMiddle && !(a <= c && c < juce::jmax (a, b)))
        c = a + (juce::jmax (a, b) - a) / 2.0;

    // Needs a middle strictly between the limits and a positive step. NaN in any of the four fails
    // the comparisons and is rejected as well.
    if (!(a < b && a < c && c < b && d > 0.0))
        return false;

    r = juce::NormalisableRange<double> (a, b, d);
    r.skew = RangeSkew::fromMiddle (a, b, c);
    return true;
}

double Slider::getValueNormalized() const
{
    juce::NormalisableRange<double> r;

    if (!getSkewedRange (r, true))
        return 0.0;

    return r.convertTo0to1 ((double) getValue());
}

std::optional<juce::Range<double>> Slider::getValueLimits() const
{
    const auto lo = getDouble (min), hi = getDouble (max);

    // Without two finite limits there is nothing to clip to, and restoreState then keeps the pair
    // as it was read.
    if (!(std::isfinite (lo) && std::isfinite (hi)))
        return std::nullopt;

    // Orders the two ends, so a minimum above the maximum still yields a valid range.
    return juce::Range<double>::between (lo, hi);
}

void Slider::setValueNormalized (double normalised)
{
    // The same middle fallback as the getter, so a slider without a middle position takes
    // the values it reports.
    juce::NormalisableRange<double> r;

    // With an unusable range the value stays as it is. A position beyond the ends is clamped
    // first, so 1.2 sets the maximum.
    if (getSkewedRange (r, true))
        setValue (r.convertFrom0to1 (juce::jlimit (0.0, 1.0, normalised)));
}

// Properties ---------------------------------------------------------------------------------------

void Slider::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    // The setters reached from here write with setScriptObjectProperty; calling this method from
    // them would recurse without end. They also take no notify argument and decide for themselves
    // which of their writes send a message.
    if (id == getIdFor (mode))
        return setMode (v.toString());

    if (id == getBaseId (parameterId))
    {
        // The base goes first, because the connected processor and parameter index read below
        // belong to the new parameter id.
        ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);

        // A matrix modulator's parameter 2 is its intensity: the slider shows its modulation.
        if (auto* m = connectedProcessor.get();
            m != nullptr && connectedParameterIndex == 2 && m->getType().toString() == "MatrixModulator")
            connectToModulatedParameter (m->getId(), m->getIdentifierForParameterIndex (2).toString());

        return;
    }

    if (id == getIdFor (matrixTargetId))
    {
        // setMatrixTargetId makes or drops the connection but writes no property, so the id is
        // stored here.
        ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
        setMatrixTargetId (v.toString());
        return;
    }

    if (id == getIdFor (style))
        return setStyle (v.toString());

    if (id == getIdFor (middlePosition))
        return setMidPoint ((double) v);

    if (id == getBaseId (defaultValue))
    {
        // Clamped against the limits as they are now; a range set later does not touch the stored
        // default. The inner jmax keeps the upper bound from falling below the lower one, which
        // jlimit requires.
        const auto d = juce::jlimit (getDouble (min), juce::jmax (getDouble (min), getDouble (max)), (double) v);
        setScriptObjectProperty (defaultValue, cleanFloat (d), false);
        return;
    }

    if (id == getIdFor (filmstripImage))
        return setFilmstrip (v.toString());

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

void Slider::setFilmstrip (const juce::String& reference)
{
    if (reference.isEmpty() || reference == defaultSkin)
    {
        // An empty reference is stored as the default skin text too, so the property always names
        // one of its options. The release comes before the handle is emptied, since an empty
        // handle no longer knows its entry.
        setScriptObjectProperty (filmstripImage, defaultSkin, true);
        filmstrip.releaseIfUnused();
        filmstrip = {};
        return;
    }

    setScriptObjectProperty (filmstripImage, reference, true);
    filmstrip = loadPoolImage (getContent(), reference);
}

juce::StringArray Slider::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (mode))
        return getModeNames();

    if (id == getIdFor (style))
        return { "Knob", "Horizontal", "Vertical", "Range" };

    if (id == getIdFor (stepSize))
        return { "0.0", "0.01", "0.1", "1.0" };

    if (id == getIdFor (filmstripImage))
    {
        juce::StringArray options{ "Load new File", defaultSkin };
        options.addArray (getPoolImageReferences (getContent()));
        return options;
    }

    if (id == getIdFor (dragDirection))
        return { "Diagonal", "Vertical", "Horizontal" };

    if (id == getIdFor (showValuePopup))
        return { "No", "Above", "Below", "Left", "Right" };

    return ScriptComponent::getOptionsForProperty (id);
}

ValueToTextConverter Slider::getValueToTextConverter() const
{
    return ValueToTextConverter::createForMode (getPropertyValueByIndex (mode).toString());
}

void Slider::resetValueToDefault()
{
    setValue (cleanFloat ((double) getPropertyValueByIndex (defaultValue)));
}

std::vector<std::pair<juce::Identifier, juce::var>> Slider::getLinkedProperties() const
{
    // Mode leads the list because applying it can rewrite min, max, step, suffix and middle;
    // applied in this order, the explicit values that follow have the last word.
    std::vector<std::pair<juce::Identifier, juce::var>> list{ { getIdFor (mode), {} } };

    for (const auto& p : ScriptComponent::getLinkedProperties())
        list.push_back (p);

    for (const auto index : { (int) middlePosition, (int) stepSize, (int) suffix, (int) defaultValue })
        list.push_back ({ getIdFor (index), {} });

    return list;
}

// State --------------------------------------------------------------------------------------------

juce::ValueTree Slider::exportState()
{
    auto v = ScriptComponent::exportState();

    // Other styles leave the pair out of the state, and restoreState then falls back to 0 and 1.
    if (getPropertyValueByIndex (style).toString() == "Range")
    {
        v.setProperty ("rangeMin", rangeMin, nullptr);
        v.setProperty ("rangeMax", rangeMax, nullptr);
    }

    return v;
}

void Slider::restoreState (const juce::ValueTree& v)
{
    ScriptComponent::restoreState (v);
    rangeMin = (double) v.getProperty ("rangeMin", 0.0);
    rangeMax = (double) v.getProperty ("rangeMax", 1.0);

    // The "Range" style's pair lies in the slider's range as its value does: a damaged or
    // hostile state would put its thumbs outside the track (and a NaN in its drawing).
    if (const auto limits = getValueLimits(); limits && isRange())
    {
        // On a slider from 0 to 10 a stored pair of NaN and 12 becomes 0 and 10: what is not
        // finite takes the end on its side, the rest is clipped.
        rangeMin = limits->clipValue (std::isfinite (rangeMin) ? rangeMin : limits->getStart());
        rangeMax = limits->clipValue (std::isfinite (rangeMax) ? rangeMax : limits->getEnd());
    }
}

// Modulation ---------------------------------------------------------------------------------------

void Slider::connectToModulatedParameter (const juce::String& moduleId, const juce::var& parameter)
{
    // Stays null without a script processor or controller, which is then handled just like an
    // unknown module id.
    Processor* module = nullptr;
    auto* host = getContent().getScriptProcessor();

    if (host != nullptr)
        if (auto* mc = host->getMainControllerOfContent())
            module = ProcessorHelpers::findProcessorById (hostOf (mc)->getMainSynthChain(), moduleId);

    // The interface module answers the modulation display of this control's index with it.
    const auto registerQuery = [&]
    {
        if (host != nullptr)
            host->registerInterfaceQueryFunction (
                getIndex(), module, dynamic_cast<ModulationDisplayValue::QueryFunction*> (modulationQuery.get()));
    };

    // The query is cleared before it is registered, so the interface module receives null for this
    // index and drops out of the display together with the slider.
    if (module == nullptr)
    {
        modulationQuery = nullptr;
        modulatedModule = nullptr;
        registerQuery();
        return;
    }

    // Parameters are taken by name. A number returns before anything is changed, so an earlier
    // connection stays in place.
    if (parameter.isInt() || parameter.isInt64())
        return;

    const auto p = parameter.toString();
    const auto index = module->getParameterIndexForIdentifier (p);
    modulatedModule = module;

    // The gain and pitch chains are addressed by fixed names and have query types of their own.
    // Other names go through their parameter index, and an unknown one gives a null query.
    if (p == "GainModulation")
        modulationQuery = new ModulatorChain::SpecialQueryFunctions::GainModulation();
    else if (p == "PitchModulation")
        modulationQuery = new ModulatorChain::SpecialQueryFunctions::PitchModulation();
    else
        modulationQuery = index >= 0 ? module->getChainOutputQuery (index).get() : nullptr;

    // The lambda reads modulationQuery when it is called, so this has to follow the assignment.
    registerQuery();

    if (auto* c = ModulationMatrixHelpers::getFirstContainer (
            module->getModuleHost() != nullptr ? module->getModuleHost()->getMainSynthChain() : nullptr))
    {
        modulationPopupData = c->createMatrixPopupData (module->getIdentifierForParameterIndex (index).toString());
    }
}

// Matrix ---------------------------------------------------------------------------------------

juce::NormalisableRange<double> Slider::getValueRange() const
{
    juce::NormalisableRange<double> r;

    if (getSkewedRange (r, true))
        return r;

    // Used when there is no usable skewed range. The end lies at least 1 above the start, so
    // conversions never divide by a zero length: min 5 with max 3 gives 5 to 6.
    const auto a = getDouble (min);
    return { a, juce::jmax (getDouble (max), a + 1.0) };
}

void Slider::setMatrixTargetId (const juce::String& t)
{
    auto* host = getContent().getScriptProcessor();
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    // An empty id lets go also when the container is gone.
    if (t.isEmpty())
    {
        modulationPopupData = nullptr;
        matrixConnection = nullptr;
        return;
    }

    auto* c = ModulationMatrixHelpers::getFirstContainer (mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr);

    if (c == nullptr)
        return;

    // Setting the same id again keeps the running connection, which follows changes of the matrix
    // data by itself.
    if (matrixConnection != nullptr && matrixConnection->getTargetId() == t)
        return;

    modulationPopupData = c->createMatrixPopupData (t);

    // The old connection goes first: it registered the query the new one replaces.
    matrixConnection = nullptr;

    // The first kind passes the slider's value on to matrix modulators, which do the modulation;
    // the second combines the source values itself and calls the slider's control callback with
    // the result.
    if (auto* host = hostOf (mc); host != nullptr && host->getMatrixTargetIndex (t) == 1)
        matrixConnection = std::make_unique<MultiMatrixModulatorConnection> (*this, c->getMatrixData(), t);
    else
        matrixConnection = std::make_unique<MatrixCableConnection> (*this, c->getMatrixData(), t);
}

juce::ReferenceCountedObject* Slider::getMatrixDisplayBuffer (int sourceIndex, int argument) const
{
    return matrixConnection != nullptr ? matrixConnection->getDisplayBuffer (sourceIndex, argument) : nullptr;
}

Slider::MatrixTargetInfo Slider::getMatrixTargetInfo (int sourceIndex) const
{
    return matrixConnection != nullptr ? matrixConnection->getTargetInfo (sourceIndex) : MatrixTargetInfo();
}

} // namespace vezu::ScriptingApi
