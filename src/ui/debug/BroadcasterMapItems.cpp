/*
 * Builds the views that a broadcaster's map shows for the entries of its sources.
 * installBroadcasterMapItems() registers the creators by name; each receives the map component and
 * an entry and returns a new view, or, SpecViewer aside, null when the entry does not fit. Call
 * sites and module parameters then poll their subject from the UI timer, light up at a change and
 * fade by 0.05 a tick. The two items with a button share GotoMapItem, which derives its width from
 * the text, so a subclass that finds its text later has to set the size again.
 */
#include "ui/debug/BroadcasterMapItems.h"

#include "control/ControlledObject.h"
#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/broadcasters/ScriptBroadcasterForwarding.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

juce::Path GotoMapItem::Icons::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "goto")
    {
        // An arrow pointing right out of a box.
        p.setUsingNonZeroWinding (false);
        p.addRoundedRectangle (0.0f, 0.0f, 40.0f, 40.0f, 6.0f);
        // Under the even-odd rule this cuts the box down to a frame 4 units wide.
        p.addRoundedRectangle (4.0f, 4.0f, 32.0f, 32.0f, 4.0f);
        p.addRectangle (9.0f, 18.0f, 14.0f, 4.0f);
        p.addTriangle (21.0f, 11.0f, 31.0f, 20.0f, 21.0f, 29.0f);
    }

    return p;
}

GotoMapItem::GotoMapItem (JavascriptProcessor* p, const juce::String& t, int preferredHeight, int extraWidth)
    : text (t), gotoButton ("goto", this, icons), processor (p), height (preferredHeight), extra (extraWidth)
{
    addAndMakeVisible (gotoButton);
    // Needs text, height and extra to be initialised, which the member list has done. During
    // construction the virtual calls reach this class's own versions, not a subclass's.
    setSize (getPreferredWidth(), getPreferredHeight());
}

int GotoMapItem::getPreferredWidth() const
{
    // Rounds up so that the last glyph is not cut off: a text 70.2 wide with an extra of 50 gives
    // 71 + 50 = 121.
    return (int) std::ceil (SimpleVarBody::getMonospaceFont().getStringWidthFloat (text)) + extra;
}

JavascriptProcessor* GotoMapItem::getProcessor() const
{
    return processor.get();
}

void GotoMapItem::buttonClicked (juce::Button*)
{
    // The code editor that would show the place is not part of the engine.
    juce::ignoreUnused (getProcessor());
}

//==============================================================================
// The broadcasters' own description of the call item gives its text width plus 50; the script
// processors' summary of the map items gives 54 for both kinds (the object item keeps 54).
CallItem::CallItem (PooledUIUpdater* updater, JavascriptProcessor* p, const juce::String& name,
                    std::function<bool()> isActive, std::function<int()> callCount)
    : GotoMapItem (p, name, 24, 50), SimpleTimer (updater), activeFunction (std::move (isActive)),
      countFunction (std::move (callCount))
{
    // Takes the present state as the starting point, so calls made before the view existed do not
    // flash at the first tick.
    active = activeFunction != nullptr && activeFunction();
    lastCount = countFunction != nullptr ? countFunction() : 0;
    // The base constructor set the size while the object was still a GotoMapItem, so this class's
    // resized() did not run. Without this call the button would have no bounds.
    resized();
}

CallItem::~CallItem()
{
    // Ends the ticks before the two functions that timerCallback() calls are destroyed.
    detachFromUpdater();
}

ComponentWithPreferredSize* CallItem::create (juce::Component*, const juce::var& entry)
{
    using Site = ScriptBroadcaster::ScriptCallListener::ScriptCallItem;
    const juce::ReferenceCountedObjectPtr<Site> site (dynamic_cast<Site*> (entry.getObject()));

    if (site == nullptr)
        return nullptr;

    auto* p = site->processor;
    // A cross-cast from the script processor to its module side, which leads to the host. A null
    // processor stays null through the chain, and the item then gets a null updater.
    auto* module = dynamic_cast<Processor*> (p);
    auto* host = module != nullptr ? module->getModuleHost() : nullptr;

    // The item holds the site, which the source may drop while the map still shows it.
    return new CallItem (
        host != nullptr ? host->getGlobalUIUpdater() : nullptr, p, site->name, [site] { return site->active.load(); },
        [site] { return site->callCount.load(); });
}

void CallItem::timerCallback()
{
    const auto nowActive = activeFunction != nullptr && activeFunction();
    const auto count = countFunction != nullptr ? countFunction() : 0;
    bool shouldRepaint = nowActive != active;
    active = nowActive;

    // Compares for any difference, so a count that was set back flashes as well, and several calls
    // between two ticks make one flash.
    if (count != lastCount)
    {
        lastCount = count;
        flashLevel = 1.0f;
        shouldRepaint = true;
    }
    else if (flashLevel > 0.0f)
    {
        // Reached only when the count stood still, so full brightness lasts until the next tick.
        // From 1.0 the fade takes about 20 ticks.
        flashLevel = juce::jmax (0.0f, flashLevel - 0.05f);
        shouldRepaint = true;
    }

    if (shouldRepaint)
        repaint();
}

void CallItem::resized()
{
    // At the preferred height of 24 the side is 24, and the button becomes 14 by 14 at (5, 5).
    const auto side = juce::jmin (getWidth(), getHeight());
    getGotoButton().setBounds (5, 5, juce::jmax (0, side - 10), juce::jmax (0, getHeight() - 10));
}

void CallItem::paint (juce::Graphics& g)
{
    const auto side = juce::jmin (getWidth(), getHeight());
    // Never fully transparent: 0.2 at rest, 1.0 at the start of a flash.
    g.setColour (juce::Colours::white.withAlpha (0.2f + 0.8f * flashLevel));

    // With a side of 24 the circle spans 24 to 32 and the text starts at 36, so the + 12 below has
    // to cover the circle's 8 plus a gap of 4.
    const juce::Rectangle<float> circle ((float) side, (float) getHeight() / 2.0f - 4.0f, 8.0f, 8.0f);
    g.drawEllipse (circle, 1.0f);

    if (active)
        g.fillEllipse (circle.reduced (2.0f));

    g.setFont (SimpleVarBody::getMonospaceFont());
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (area.getWidth(), side + 12));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

//==============================================================================
namespace
{
// The entries are rebuilt on the scripting thread while a compilation runs: read under the lock.
DebugInformationBase::Ptr findEntry (JavascriptProcessor* p, DebugableObjectBase* object)
{
    if (p == nullptr || object == nullptr || p->getProvider() == nullptr)
        return nullptr;

    const juce::ScopedReadLock sl (p->getDebugLock());
    return findDebugInformationForObject (*p->getProvider(), object);
}
} // namespace

DebugableObjectItem::DebugableObjectItem (JavascriptProcessor* p, DebugableObjectBase* object)
    : GotoMapItem (p, {}, 28, 54)
{
    if (auto entry = findEntry (p, object))
    {
        text = entry->getTextForName();
        location = entry->getLocation();
    }

    // The base measured an empty text, so the width has to be set again now that the name is
    // known.
    setSize (getPreferredWidth(), getPreferredHeight());
    // Without an entry the size is still 54 by 28, and setSize() sees no change and does not lay
    // out the button; hence the explicit call.
    resized();
}

ComponentWithPreferredSize* DebugableObjectItem::create (juce::Component*, const juce::var& entry)
{
    // Both casts are needed: one leads to the script processor, the other is the key for the debug
    // information. The item keeps the name and location it finds, not the object.
    auto* scriptObject = dynamic_cast<ScriptingObject*> (entry.getObject());
    auto* debuggable = dynamic_cast<DebugableObjectBase*> (entry.getObject());

    if (scriptObject == nullptr || debuggable == nullptr)
        return nullptr;

    return new DebugableObjectItem (scriptObject->getScriptProcessor(), debuggable);
}

void DebugableObjectItem::resized()
{
    const auto side = juce::jmin (getWidth(), getHeight());
    getGotoButton().setBounds (6, 6, juce::jmax (0, side - 12), juce::jmax (0, getHeight() - 12));
}

void DebugableObjectItem::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    // The 28 is the preferred height, and so the square that holds the button: 6 + 16 + 6.
    area.removeFromLeft (juce::jmin (getWidth(), 28));
    g.setFont (SimpleVarBody::getMonospaceFont());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

//==============================================================================
namespace
{
/** The module of that id in the module tree of the map's controller. */
Processor* findModule (juce::Component* mapComponent, const juce::var& id)
{
    // Also catches an entry without the property, which yields a void value.
    if (!id.isString())
        return nullptr;

    for (auto* c = mapComponent; c != nullptr; c = c->getParentComponent())
    {
        if (auto* controlled = dynamic_cast<ControlledObject*> (c))
        {
            auto* host = controlled->getModuleHost();
            auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;
            // The nearest controlled component on the way up decides. If it has no host or no
            // root, the result is null and the search does not go on to its parents.
            return root != nullptr ? ProcessorHelpers::findProcessorById (root, id.toString()) : nullptr;
        }
    }

    return nullptr;
}

// Maps a flash level to opacity, from 0.3 at rest to 1.0. Example: 0.5 gives 0.65, an alpha of
// 166.
juce::Colour connectionColour (float level)
{
    return juce::Colours::white.withAlpha (
        (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, level * 0.7f + 0.3f) * 255.0f));
}
} // namespace

ModuleConnectionViewer::ParameterConnection::ParameterConnection (Processor* m, int parameterIndex)
    : SimpleTimer (m != nullptr ? m->getModuleHost()->getGlobalUIUpdater() : nullptr), module (m),
      index (parameterIndex)
{
    // Starting from the present value keeps the row dark until the value really changes.
    if (m != nullptr)
        lastValue = m->getAttribute (index);

    setSize (getPreferredWidth(), getPreferredHeight());
}

ModuleConnectionViewer::ParameterConnection::~ParameterConnection()
{
    // Stops the ticks while the module reference and the values are still there.
    detachFromUpdater();
}

juce::String ModuleConnectionViewer::ParameterConnection::getText() const
{
    auto* m = module.get();

    if (m == nullptr)
        return {};

    // Reads the parameter afresh at each call, so paint() shows the present value, with one
    // decimal: 0.72 appears as 0.7.
    return m->getId() + "." + m->getIdentifierForParameterIndex (index).toString() + ": " +
           juce::String (m->getAttribute (index), 1);
}

int ModuleConnectionViewer::ParameterConnection::getPreferredWidth() const
{
    // Of the 30, paint() uses 18 as side margins; the other 12 leave some room for a longer value,
    // as the size is set only in the constructor.
    return (int) std::ceil (SimpleVarBody::getMonospaceFont().getStringWidthFloat (getText())) + 30;
}

void ModuleConnectionViewer::ParameterConnection::timerCallback()
{
    const auto before = flashLevel;

    if (auto* m = module.get())
    {
        if (const auto v = m->getAttribute (index); v != lastValue)
        {
            lastValue = v;
            flashLevel = 1.0f;
        }
    }

    // Also runs in the tick of the change, so a flash is first painted at 0.95. Once the module
    // has gone, a running flash still fades out.
    flashLevel = juce::jmax (0.0f, flashLevel - 0.05f);

    if (flashLevel != before)
        repaint();
}

void ModuleConnectionViewer::ParameterConnection::paint (juce::Graphics& g)
{
    g.setColour (connectionColour (flashLevel));
    g.setFont (SimpleVarBody::getMonospaceFont());
    g.drawText (getText(),
                juce::Rectangle<int> (9, 9, juce::jmax (0, getWidth() - 18), juce::jmax (0, getHeight() - 18)),
                juce::Justification::left, true);
}

ModuleConnectionViewer::ModuleConnectionViewer (Processor* module, const juce::Array<int>& parameterIndexes)
{
    // Plain pointers for the layout only; rows owns the components.
    juce::Array<ComponentWithPreferredSize*> children;

    for (auto i : parameterIndexes)
    {
        auto* row = rows.add (new ParameterConnection (module, i));
        addAndMakeVisible (row);
        children.add (row);
    }

    Margins margins;
    margins.top = 10;
    setLayoutChildren (children, Layout::vertical, 0, margins, false);
    // Has to follow setLayoutChildren(), because the preferred size is the size of that layout.
    setSize (getPreferredWidth(), getPreferredHeight());
}

ComponentWithPreferredSize* ModuleConnectionViewer::create (juce::Component* mapComponent, const juce::var& entry)
{
    auto* module = findModule (mapComponent, entry["processorId"]);
    const auto* ids = entry["parameterIds"].getArray();

    if (module == nullptr || ids == nullptr)
        return nullptr;

    juce::Array<int> indexes;

    // Empty names and names the module does not know (-1) are skipped. Should none remain, the
    // viewer is still created, with no rows.
    for (const auto& id : *ids)
        if (const auto text = id.toString(); text.isNotEmpty())
            if (const auto i = module->getParameterIndexForIdentifier (text); i != -1)
                indexes.add (i);

    return new ModuleConnectionViewer (module, indexes);
}

ComponentWithPreferredSize* createComplexDataMapEditor (juce::Component* mapComponent, const juce::var& entry)
{
    // Null when the module is not found and also when it is found but holds no such data.
    auto* holder = dynamic_cast<diza::ExternalDataHolder*> (findModule (mapComponent, entry["processorId"]));

    if (holder == nullptr)
        return nullptr;

    // Keeps the part before the first dot, so "a.b" is compared as "a"; a name without a dot is
    // taken whole.
    const auto typeName = entry["type"].toString().upToFirstOccurrenceOf (".", false, false);
    // Doubles as the mark for no match, which the lookup below tests before it asks the holder for
    // data.
    auto type = diza::ExternalData::DataType::numDataTypes;

    for (int t = 0; t < 5; ++t)
    {
        if (diza::ExternalData::getDataTypeName ((diza::ExternalData::DataType) t, false) == typeName)
        {
            type = (diza::ExternalData::DataType) t;
            break;
        }
    }

    // A missing index reads as 0, the first data object of that type.
    auto* data = type != diza::ExternalData::DataType::numDataTypes
                     ? holder->getComplexBaseType (type, (int) entry["index"])
                     : nullptr;

    if (data == nullptr)
        return nullptr;

    // The wrapper owns the editor and stretches it over its fixed 200 by 100.
    return new PrefferedSizeWrapper<ComplexDataUIBase::EditorBase, 200, 100> (ComplexDataUIBase::createEditor (data));
}

void installBroadcasterMapItems()
{
    using Factory = ComponentWithPreferredSize::BodyFactory;

    // The names are plain strings: a changed spelling still compiles, but a lookup by the old name
    // no longer finds the creator.
    Factory::installCreator ("CallItem", CallItem::create);
    Factory::installCreator ("DebugableObjectItem", DebugableObjectItem::create);
    Factory::installCreator ("SpecViewer", SpecViewer::create);
    Factory::installCreator ("ModuleConnectionViewer", ModuleConnectionViewer::create);
    Factory::installCreator ("ComplexDataEditor", createComplexDataMapEditor);
}

} // namespace vezu::ScriptingObjects
