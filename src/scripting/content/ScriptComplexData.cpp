/*
 * Connects the slider pack, table and waveform controls of a script interface to the data object
 * they show and edit. A shared base finds that object through a holder given by a script, a
 * connected module or the component's own object, caches it and listens to its updater. Script
 * methods edit the cached object, and a change of the processor or index property makes the base
 * look it up again. Saved state holds the component's value and the object's data as text, so a
 * restore writes into whichever object is cached at that moment.
 */
#include "scripting/content/ScriptComplexData.h"

#include "control/ModuleHost.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/text/JSONReader.h"
#include "scripting/api/data/ScriptComplexDataReference.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;
using Complex = Content::ComplexDataScriptComponent;
using DataType = diza::ExternalData::DataType;

namespace
{
/** A new object of the kind with the main controller's updater and undo manager (and, for audio
    files, the pool of the processor as its file provider). */
ComplexDataUIBase* createDataObject (Content& c, DataType t)
{
    auto* host = c.getScriptProcessor();

    // A host that manages external data gets the first chance to build the object. If it is no
    // such holder, or returns null, the plain object below is made and set up here instead.
    if (auto* holder = dynamic_cast<ProcessorWithExternalData*> (host))
        if (auto* object = holder->createAndInitialise (t))
            return object;

    auto* object = diza::ExternalData::create (t);

    // Without a host or main controller the object is still returned, but with no global updater
    // and no undo manager set here.
    if (auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr; mc != nullptr && object != nullptr)
    {
        object->setGlobalUIUpdater (hostOf (mc)->getGlobalUIUpdater());
        object->setUndoManager (hostOf (mc)->getControlUndoManager());
    }

    return object;
}
} // namespace

// Complex data base --------------------------------------------------------------------------------

Complex::ComplexDataScriptComponent (Content& c, const juce::Identifier& type, const juce::Identifier& n,
                                     juce::ValueTree properties, DataType t)
    : ScriptComponent (c, type, n, properties), dataType (t), ownObject (createDataObject (c, t))
{
}

Complex::~ComplexDataScriptComponent()
{
    // Data objects and their updaters must not reach the component while it goes.
    if (auto* d = cachedObject.get())
        d->getUpdater().removeEventListener (this);

    cachedObject = nullptr;
    otherHolder = nullptr;
}

// Starts from an empty list, so an override has to call this version first and add its own ids
// afterwards. The constructors call it once their own property ids and defaults are in place.
void Complex::collectDeactivatedProperties()
{
    clearDeactivatedIds();

    for (const auto index : { (int) macroControl, (int) parameterId, (int) linkedTo, (int) isMetaParameter,
                              (int) isPluginParameter, (int) pluginParameterName, (int) automationID })
        addDeactivatedId (getBaseId (index));
}

void Complex::reportError (const juce::String& message) const
{
    ScriptControlHelpers::reportError (getContent(), message);
}

ComplexDataUIBase* Complex::resolve (DataType t)
{
    // Two components that refer to each other would ask each other for ever. The answer is not
    // stored as the cached object: only updateCachedObjectReference moves the event listener
    // with it, and a cached object changed here would keep it on the old one for good.
    if (t != dataType || resolving)
        return nullptr;

    // The setter puts the flag back on each way out, including the early return for the
    // component's own object. With A referring to B and B to A, the question that comes back to A
    // finds the flag set and is answered with null, which ends the circle.
    const juce::ScopedValueSetter<bool> svs (resolving, true);
    // The order decides which data wins: a holder set by referToData or registerAtParent, then the
    // connected module, then the component's own object. While otherHolder is set, a new
    // processorId therefore does not change the data shown; referToData (-1) clears it.
    diza::ExternalDataHolder* holder = otherHolder.get();

    if (holder == nullptr)
        holder = dynamic_cast<diza::ExternalDataHolder*> (connectedProcessor.get());

    if (holder == nullptr)
        return ownObject.get();

    // The index property counts only here, for a holder with several slots. The component's own
    // object is returned above without looking at it.
    return holder->getComplexBaseType (t, (int) getPropertyValueByIndex (getIndexPropertyIndex()));
}

// Follows the same order as resolve, but gives null when the component works on its own object, so
// a caller has to expect null even though data is there.
diza::ExternalDataHolder* Complex::getExternalDataHolder() const
{
    if (auto* h = otherHolder.get())
        return h;

    return dynamic_cast<diza::ExternalDataHolder*> (connectedProcessor.get());
}

// Has to run after each change of holder, module or index, since the other methods work on the
// cached object and do not resolve it themselves. The listener leaves the old object before the
// pointer is replaced; afterwards that object could no longer be reached from here, and its events
// would still arrive.
void Complex::updateCachedObjectReference()
{
    if (auto* d = cachedObject.get())
        d->getUpdater().removeEventListener (this);

    cachedObject = resolve (dataType);

    if (auto* d = cachedObject.get())
        d->getUpdater().addEventListener (this);

    // Also runs with null, so the watcher lets go of the former source when nothing could be
    // resolved.
    sourceWatcher.setSource (cachedObject.get());
}

void Complex::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    // The base class goes first because resolve reads the stored index and the connected module.
    // Resolving before this call would find the object of the old values.
    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);

    if (id == getBaseId (processorId) || id == getIdFor (getIndexPropertyIndex()))
        updateCachedObjectReference();
}

// Only "processorId" gets its own list: the ids of modules with data of this component's type,
// searched from the parent synth of the script's processor. The list is empty if there is no host,
// no main synth chain or no parent synth.
juce::StringArray Complex::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id != getBaseId (processorId))
        return ScriptComponent::getOptionsForProperty (id);

    auto* host = getContent().getScriptProcessor();
    auto* self = dynamic_cast<Processor*> (host);
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    auto* root = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;

    if (self == nullptr || root == nullptr)
        return {};

    // The module helpers' own description names it getIdsOfModulesWithData; the interface
    // summary says getAllIdsForDataType.
    auto* synth = ProcessorHelpers::findParentProcessor (root, self, true);
    return synth != nullptr ? ProcessorHelpers::getIdsOfModulesWithData (synth, dataType) : juce::StringArray();
}

// Takes three kinds of argument: a script data reference, another complex data component, or the
// integer -1. Other values fall through without a change or a message.
void Complex::referToData (const juce::var& data)
{
    if (auto* reference = dynamic_cast<ScriptingObjects::ScriptComplexDataReferenceBase*> (data.getObject()))
    {
        if (reference->getDataType() != dataType)
            reportError ("Data Type mismatch");

        otherHolder = reference->getHolder();
        // The holder has to be set before the index, because this setter resolves at once: with
        // the former holder still in place it would look up the new index in the wrong one.
        setScriptObjectPropertyWithChangeMessage (getIdFor (getIndexPropertyIndex()), reference->getIndex(), true);
        updateCachedObjectReference();
        return;
    }

    if (auto* other = dynamic_cast<ComplexDataScriptComponent*> (data.getObject()))
    {
        if (other->dataType != dataType)
            reportError ("Data Type mismatch");

        // The other component itself becomes the holder, not the object it shows now. This
        // component's own index property stays as it was, unlike in the branch above.
        otherHolder = static_cast<diza::ExternalDataHolder*> (other);
        updateCachedObjectReference();
        return;
    }

    // The type test comes before the conversion, so a floating-point -1.0 or the text "-1" does
    // not count. After the reset the connected module is used if it holds data, otherwise the
    // component's own object.
    if ((data.isInt() || data.isInt64()) && (int) data == -1)
    {
        otherHolder = nullptr;
        updateCachedObjectReference();
    }
}

// Publishes the component's own data as a slot of the script processor and returns a script object
// for that slot. A host without dynamic external data gives undefined and leaves the component
// unchanged.
juce::var Complex::registerAtParent (int index)
{
    auto* host = getContent().getScriptProcessor();
    auto* holder = dynamic_cast<ProcessorWithDynamicExternalData*> (host);

    if (holder == nullptr)
        return juce::var::undefined();

    // A negative index names no slot: the processor would store nothing, yet the component
    // would let go of its own data and the script get an object over no data.
    if (index < 0)
        return juce::var::undefined();

    // The slot is made first, so the object lands at the index and not after the last one.
    otherHolder = static_cast<diza::ExternalDataHolder*> (holder);
    holder->getComplexBaseType (dataType, index);
    // This hands over ownObject and not the cached object, so a component that was showing another
    // component's or module's data still registers its own.
    holder->registerExternalObject (dataType, index, ownObject.get());
    // The property has to name the same slot, because resolve asks the new holder for exactly this
    // index. With slot 2 registered and the property left at 0, the component would show slot 0.
    setScriptObjectProperty (getIndexPropertyIndex(), index, true);
    updateCachedObjectReference();

    auto* jp = host->getScriptProcessorOfContent();

    // The type picks the script class that wraps the slot. For another data type the result is
    // undefined, although the registration above has already taken place.
    switch (dataType)
    {
    case DataType::Table:
        return juce::var (new ScriptingObjects::ScriptTableData (jp, index, holder));
    case DataType::SliderPack:
        return juce::var (new ScriptingObjects::ScriptSliderPackData (jp, index, holder));
    case DataType::AudioFile:
        return juce::var (new ScriptingObjects::ScriptAudioFile (jp, index, holder));
    default:
        return juce::var::undefined();
    }
}

void Complex::addReferToDataMethod()
{
    setMethod ("referToData",
               [this] (const Args& a)
               {
                   referToData (arg (a, 0));
                   return juce::var::undefined();
               });
}

void Complex::addRegisterAtParentMethod()
{
    setMethod ("registerAtParent", [this] (const Args& a) { return registerAtParent ((int) arg (a, 0)); });
}

// The saved text comes from the cached object, so for a component connected to a module or another
// component it holds that source's data and not the component's own.
juce::ValueTree Complex::exportState()
{
    auto v = ScriptComponent::exportState();

    if (auto* d = cachedObject.get())
        v.setProperty ("data", d->toBase64String(), nullptr);

    return v;
}

void Complex::restoreState (const juce::ValueTree& v)
{
    // The data comes back from "data": a stored "JSON" text that is no JSON (a buffer is written as
    // "buffer[N]") gives void, which leaves the data to that restore and is no failure to report.
    juce::var parsed;

    // The four letters "JSON" are a prefix and are cut off before parsing. "JSON[1, 2]" hands "[1,
    // 2]" to the parser and takes the normal restore below, while "JSONbuffer[16]" fails to parse
    // and sets a void value. Text without the prefix is not parsed here at all.
    if (const auto stored = v["value"]; stored.isString() && stored.toString().startsWith ("JSON") &&
                                        JSONReader::parse (stored.toString().substring (4), parsed).failed())
        setValue (juce::var());
    else
        ScriptComponent::restoreState (v);

    // Comes after the value, so the saved data has the last word over anything the value restore
    // wrote into the same object.
    if (auto* d = cachedObject.get())
        d->fromBase64String (v.getProperty ("data", juce::String()).toString());
}

// Slider pack --------------------------------------------------------------------------------------

using Pack = Content::ScriptSliderPack;

Pack::ScriptSliderPack (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ComplexDataScriptComponent (c, "ScriptSliderPack", n, properties, DataType::SliderPack)
{
    addPropertyIds ({ { "sliderAmount", 16 },
                      { "stepSize", 0.01 },
                      { "flashActive", true },
                      { "showValueOverlay", true },
                      { "SliderPackIndex", 0 },
                      { "mouseUpCallback", false },
                      { "stepSequencerMode", false } });

    // These replace defaults of properties that the base component already has, while the list
    // above adds the ones special to slider packs.
    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    setDefaultValue (defaultValue, 1.0);
    setDefaultValue (bgColour, (juce::int64) 0);
    setDefaultValue (itemColour, (juce::int64) 0x77ffffff);
    setDefaultValue (itemColour2, (juce::int64) 0x77ffffff);
    setDefaultValue (textColour, (juce::int64) 0x33ffffff);
    collectDeactivatedProperties();

    // The data object first, so that the stored data properties reach the object shown.
    reapplyPropertyValue (processorId);
    // Needs the module from the line before: the index only means something in relation to a
    // holder. The explicit update that follows also covers a tree with neither property, where the
    // component's own object has to become the cached one.
    reapplyPropertyValue (SliderPackIndex);
    updateCachedObjectReference();

    // Only what the tree holds: the defaults would overwrite a module's pack.
    for (const int index : { (int) sliderAmount, (int) min, (int) max, (int) stepSize, (int) flashActive,
                             (int) showValueOverlay, (int) defaultValue })
        if (getPropertyValueTree().hasProperty (getIdFor (index)))
            reapplyPropertyValue (index);

    // These two can be applied even when the tree lacks them, because applyDataProperty has no
    // case for them and so no default reaches a module's pack.
    reapplyPropertyValue (mouseUpCallback);
    reapplyPropertyValue (stepSequencerMode);

    setMethod ("setSliderAtIndex",
               [this] (const Args& a)
               {
                   setSliderAtIndex ((int) arg (a, 0), (double) arg (a, 1));
                   return juce::var::undefined();
               });
    setMethod ("getSliderValueAt", [this] (const Args& a) { return juce::var (getSliderValueAt ((int) arg (a, 0))); });
    setMethod ("setAllValues",
               [this] (const Args& a)
               {
                   setAllValues (arg (a, 0));
                   return juce::var::undefined();
               });
    setMethod ("setAllValuesWithUndo",
               [this] (const Args& a)
               {
                   setAllValuesWithUndo (arg (a, 0));
                   return juce::var::undefined();
               });
    setMethod ("getNumSliders", [this] (const Args&) { return juce::var (getNumSliders()); });
    addReferToDataMethod();
    setMethod ("setWidthArray",
               [this] (const Args& a)
               {
                   setWidthArray (arg (a, 0));
                   return juce::var::undefined();
               });
    addRegisterAtParentMethod();
    setMethod ("getDataAsBuffer",
               [this] (const Args&)
               {
                   auto* d = getCachedSliderPack();
                   return d != nullptr ? d->getDataArray() : juce::var::undefined();
               });
    setMethod ("setAllValueChangeCausesCallback",
               [this] (const Args& a)
               {
                   setAllValueChangeCausesCallback ((bool) arg (a, 0));
                   return juce::var::undefined();
               });
    // The length goes straight to the pack shown now and is not kept in the component, so a pack
    // resolved later does not receive it from here.
    setMethod ("setUsePreallocatedLength",
               [this] (const Args& a)
               {
                   if (auto* d = getCachedSliderPack())
                       d->setPreallocatedLength ((int) arg (a, 0));

                   return juce::var::undefined();
               });
}

Pack::~ScriptSliderPack() = default;

// Passes a property on to the pack if it describes the data, and ignores other ids. The component
// keeps no separate range: min, max and step size each rebuild the pack's range from its two other
// current values.
void Pack::applyDataProperty (const juce::Identifier& id, const juce::var& v)
{
    auto* d = getCachedSliderPack();

    if (d == nullptr)
        return;

    // Each end is kept from crossing the other, so min has to be applied before max, as the
    // constructor does. From 0..1, a stored min of -10 and max of -5 give -10..1 and then -10..-5.
    // The other way round, max would first be held at 0 and the result would be -10..0.
    const auto range = d->getRange();

    if (id == getIdFor (sliderAmount))
        d->setNumSliders ((int) v);
    else if (id == getBaseId (defaultValue))
        d->setDefaultValue ((float) (double) v);
    else if (id == getBaseId (min))
        d->setRange ((double) v, juce::jmax (range.getEnd(), (double) v), d->getStepSize());
    else if (id == getBaseId (max))
        d->setRange (range.getStart(), juce::jmax ((double) v, range.getStart()), d->getStepSize());
    else if (id == getIdFor (stepSize))
        d->setRange (range.getStart(), range.getEnd(), (double) v);
    else if (id == getIdFor (flashActive))
        d->setFlashActive ((bool) v);
    else if (id == getIdFor (showValueOverlay))
        d->setShowValueOverlay ((bool) v);
}

void Pack::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    // A slider pack is no parameter: the id is neither stored nor connected.
    if (id == getBaseId (parameterId))
        return;

    // Writes to the pack cached at this moment, before the base class stores the value. If a later
    // change of "processorId" or "SliderPackIndex" leads to another pack, that pack's size and
    // range are not overwritten with the stored properties.
    applyDataProperty (id, v);
    ComplexDataScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

juce::StringArray Pack::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (stepSize))
        return { "0.01", "0.1", "1.0" };

    return ComplexDataScriptComponent::getOptionsForProperty (id);
}

void Pack::resetValueToDefault()
{
    auto v = (float) (double) getPropertyValue (getBaseId (defaultValue));

    // False for zero, denormals, infinity and NaN, so an unusable default resets the sliders to 0
    // and does not spread through the pack.
    if (!std::isnormal (v))
        v = 0.0f;

    setAllValues (v);
}

// Uses two different values: the pack receives the slider's value, while the component's own value
// becomes the slider's index. A call with 3 and 0.5 writes 0.5 to slider 3 and stores 3, which is
// what changed() later hands to the control callback.
void Pack::setSliderAtIndex (int index, double value)
{
    auto* d = getCachedSliderPack();

    if (d == nullptr)
        return;

    ScriptComponent::setValue (index);
    // The flag set by setAllValueChangeCausesCallback decides here, too, whether listeners hear
    // about the change; without it the pack is written silently.
    d->setValue (index, (float) value,
                 allValueChangeCausesCallback ? juce::sendNotificationAsync : juce::dontSendNotification);

    if (allValueChangeCausesCallback)
        d->sendDisplayPositionMessage ((float) index, juce::sendNotificationAsync);
}

// Reading has a side effect: the slider asked for becomes the pack's highlighted one. Without a
// pack the result is 0.0 and nothing is highlighted.
double Pack::getSliderValueAt (int index)
{
    auto* d = getCachedSliderPack();

    if (d == nullptr)
        return 0.0;

    d->setHighlightedIndex (index);
    return (double) d->getValue (index);
}

void Pack::setAllValues (const juce::var& value)
{
    auto* d = getCachedSliderPack();

    if (d == nullptr)
        return;

    auto values = ScriptingObjects::ScriptSliderPackData::collectValues (value, d->getNumSliders());
    // The values are written without notification so that the whole pack causes one message below
    // and not one for each slider. Both messages carry -1 in place of a slider index, and the flag
    // picks which of the two is sent.
    d->setFromFloatArray (values, juce::dontSendNotification, false);

    if (allValueChangeCausesCallback)
        d->getUpdater().sendContentChange (juce::sendNotificationAsync, -1);
    else
        d->sendDisplayPositionMessage (-1.0f, juce::sendNotificationAsync);
}

// Leaves the work to the routine of the script data class. The flag for value change callbacks is
// not looked at here, unlike in setAllValues.
void Pack::setAllValuesWithUndo (const juce::var& value)
{
    if (auto* d = getCachedSliderPack())
        ScriptingObjects::ScriptSliderPackData::setAllValues (*d, value, true);
}

int Pack::getNumSliders() const
{
    auto* d = getCachedSliderPack();
    return d != nullptr ? d->getNumSliders() : 0;
}

void Pack::setWidthArray (const juce::var& normalizedWidths)
{
    auto* list = normalizedWidths.getArray();

    // The list needs one entry more than there are sliders: 16 sliders take 17 entries. Without a
    // pack the slider count is 0, so the expected length is 1.
    if (list == nullptr || list->size() != getNumSliders() + 1)
        reportError ("Width array length must be numSliders + 1");

    if (list != nullptr)
    {
        // Copies the array, so a script that goes on editing its own list does not alter the
        // widths until it calls this method again.
        widthArray = juce::var (juce::Array<juce::var> (*list));
        sendViewUpdate();
    }
}

// Returns the pack's whole content, not the value stored in the base component. That one usually
// holds the index of the slider last changed and is read with ScriptComponent::getValue.
juce::var Pack::getValue() const
{
    auto* d = getCachedSliderPack();
    return d != nullptr ? d->getDataArray() : juce::var::undefined();
}

// Only an array or a buffer reaches the sliders. A plain number such as 3 is stored as the
// component's value and leaves the pack as it is.
void Pack::setValue (const juce::var& newValue)
{
    ScriptComponent::setValue (newValue);

    // The data object's own description names it setFromVar; the interface summary says
    // setValuesFromScriptValue.
    if (auto* d = getCachedSliderPack(); d != nullptr && (newValue.isArray() || VariantBuffer::fromVar (newValue)))
        d->setFromVar (newValue);
}

// Asks the base class for the value on purpose: the control callback receives the slider index,
// whereas this class's getValue would give it the whole pack.
void Pack::changed()
{
    if (auto* host = getContent().getScriptProcessor())
        host->controlCallback (this, ScriptComponent::getValue());
}

void Pack::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    if (t != ComplexDataUIUpdaterBase::EventType::ValueChange)
        return;

    // The updater tells its listeners under its own lock, and the control callback takes the
    // script lock, which scripts hold while they write the pack: it runs from the message loop.
    // A pack deleted (with its content) before then is left alone.
    juce::WeakReference<ScriptComponent> weak (this);
    juce::MessageManager::callAsync (
        [weak, value]
        {
            if (auto* self = dynamic_cast<Pack*> (weak.get()))
            {
                // The event's value is stored first because changed() reads it back for the
                // callback. Naming the base class bypasses this class's setValue, which is meant
                // for whole lists.
                self->ScriptComponent::setValue ((int) value);
                self->changed();
            }
        });
}

// Table --------------------------------------------------------------------------------------------

using TableComponent = Content::ScriptTable;

TableComponent::ScriptTable (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ComplexDataScriptComponent (c, "ScriptTable", n, properties, DataType::Table)
{
    addPropertyId ("tableIndex", 0);
    addPropertyId ("customColours", 0);
    setDefaultValue (width, 100);
    setDefaultValue (height, 50);
    collectDeactivatedProperties();

    reapplyPropertyValue (processorId);
    // As with the slider pack, the module has to be known before the index, and the update after
    // it makes the component's own table the cached one if no module is named.
    reapplyPropertyValue (tableIndex);
    updateCachedObjectReference();

    setMethod ("reset",
               [this] (const Args&)
               {
                   if (auto* t = getCachedTable())
                       t->reset();

                   return juce::var::undefined();
               });
    setMethod ("addTablePoint",
               [this] (const Args& a)
               {
                   // A point added by a script gets the fixed third value 0.5, whereas
                   // setTablePoint takes all three values from the script.
                   if (auto* t = getCachedTable())
                       t->addTablePoint ((float) (double) arg (a, 0), (float) (double) arg (a, 1), 0.5f);

                   return juce::var::undefined();
               });
    setMethod ("setTablePoint",
               [this] (const Args& a)
               {
                   if (auto* t = getCachedTable())
                       t->setTablePoint ((int) arg (a, 0), (float) (double) arg (a, 1), (float) (double) arg (a, 2),
                                         (float) (double) arg (a, 3));

                   return juce::var::undefined();
               });
    setMethod ("getTableValue",
               [this] (const Args& a) { return juce::var ((double) getTableValue ((float) (double) arg (a, 0))); });
    setMethod ("connectToOtherTable",
               [this] (const Args& a)
               {
                   connectToOtherTable (arg (a, 0).toString(), (int) arg (a, 1));
                   return juce::var::undefined();
               });
    setMethod ("setSnapValues",
               [this] (const Args& a)
               {
                   setSnapValues (arg (a, 0));
                   return juce::var::undefined();
               });
    addReferToDataMethod();
    setMethod ("setTablePopupFunction",
               [this] (const Args& a)
               {
                   setTablePopupFunction (arg (a, 0));
                   return juce::var::undefined();
               });
    addRegisterAtParentMethod();
    setMethod ("setMouseHandlingProperties",
               [this] (const Args& a)
               {
                   setMouseHandlingProperties (arg (a, 0));
                   return juce::var::undefined();
               });
}

TableComponent::~ScriptTable() = default;

// The base version clears the list, so it has to come first; called last, it would drop the four
// ids added here.
void TableComponent::collectDeactivatedProperties()
{
    ComplexDataScriptComponent::collectDeactivatedProperties();

    for (const auto index : { (int) max, (int) min, (int) defaultValue, (int) textColour })
        addDeactivatedId (getBaseId (index));
}

// Works only for tables of the sample lookup kind; another kind, or no table, gives 0. The lookup
// is also passed an asynchronous notification, so a read from a script need not go unnoticed by
// the table's listeners.
float TableComponent::getTableValue (float position)
{
    auto* t = dynamic_cast<SampleLookupTable*> (getCachedDataObject());
    return t != nullptr ? t->getInterpolatedValue ((double) position, juce::sendNotificationAsync) : 0.0f;
}

void TableComponent::connectToOtherTable (const juce::String& moduleId, int index)
{
    // Through the setter, so the component works on the table its properties name: stored only,
    // edits made meanwhile would change the old table while the saved interface names the new.
    setScriptObjectPropertyWithChangeMessage (getBaseId (processorId), moduleId, false);
    // The first call already resolves with the new module and the old index, so the right table is
    // reached only here. Only this second call asks for a change message, once both properties are
    // stored.
    setScriptObjectPropertyWithChangeMessage (getIdFor (tableIndex), index, true);
}

void TableComponent::setSnapValues (const juce::var& values)
{
    if (!values.isArray())
        reportError ("You must call setSnapValues with an array");

    snapValues = values;
    // The snap values live in a member and not in the property tree, so storing them alerts
    // nobody. This sends the tree's listeners a change message for a property whose value stays
    // the same; the popup function below uses the same signal.
    getPropertyValueTree().sendPropertyChangeMessage (getBaseId (parameterId));
}

void TableComponent::setTablePopupFunction (const juce::var& f)
{
    popupFunction = f;
    getPropertyValueTree().sendPropertyChangeMessage (getBaseId (parameterId));
}

void TableComponent::setMouseHandlingProperties (const juce::var& properties)
{
    mouseHandlingProperties.sendMessage (juce::sendNotificationAsync, properties);
}

// Acts on the cached table, so a component connected to a module resets that module's curve. The
// component's stored value is left alone.
void TableComponent::resetValueToDefault()
{
    if (auto* t = getCachedTable())
        t->reset();
}

// Audio waveform -----------------------------------------------------------------------------------

using Waveform = Content::ScriptAudioWaveform;

Waveform::ScriptAudioWaveform (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ComplexDataScriptComponent (c, "ScriptAudioWaveform", n, properties, DataType::AudioFile)
{
    addPropertyIds ({ { "itemColour3", (int) 0x22ffffff },
                      { "opaque", true },
                      { "showLines", false },
                      { "showFileName", true },
                      { "sampleIndex", 0 },
                      { "enableRange", true },
                      { "loadWithLeftClick", false } });

    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    // As a 32-bit signed integer, a colour from 0x80000000 upwards would turn negative; the 64-bit
    // cast keeps the number as it is written.
    setDefaultValue (bgColour, (juce::int64) 0xff555555);
    setDefaultValue (itemColour2, (juce::int64) 0xffcccccc);
    setDefaultValue (itemColour, (juce::int64) 0xa2181818);
    collectDeactivatedProperties();

    // Nothing of the tree is applied here: the content sets the saved properties (also
    // "processorId" and "sampleIndex") through the setter once the waveform is built.
    updateCachedObjectReference();

    addReferToDataMethod();
    setMethod ("getRangeStart", [this] (const Args&) { return juce::var (getRangeStart()); });
    setMethod ("getRangeEnd", [this] (const Args&) { return juce::var (getRangeEnd()); });
    setMethod ("setDefaultFolder",
               [this] (const Args& a)
               {
                   setDefaultFolder (arg (a, 0));
                   return juce::var::undefined();
               });
    addRegisterAtParentMethod();
    setMethod ("setPlaybackPosition",
               [this] (const Args& a)
               {
                   setPlaybackPosition ((double) arg (a, 0));
                   return juce::var::undefined();
               });
}

Waveform::~ScriptAudioWaveform() = default;

// Follows the same order as the table: the base list first, as it clears what was collected
// before, then the ids a waveform has no use for.
void Waveform::collectDeactivatedProperties()
{
    ComplexDataScriptComponent::collectDeactivatedProperties();

    for (const auto index : { (int) text, (int) min, (int) max, (int) defaultValue })
        addDeactivatedId (getBaseId (index));
}

// Without an audio file both start and end read 0, so a script cannot tell a missing file from an
// empty range at 0.
int Waveform::getRangeStart() const
{
    auto* b = getCachedAudioFile();
    return b != nullptr ? b->getCurrentRange().getStart() : 0;
}

int Waveform::getRangeEnd() const
{
    auto* b = getCachedAudioFile();
    return b != nullptr ? b->getCurrentRange().getEnd() : 0;
}

void Waveform::setDefaultFolder (const juce::var& folder)
{
    // Checked before the argument, so without an audio file the call ends quietly even if the
    // folder is no File object.
    auto* b = getCachedAudioFile();

    if (b == nullptr)
        return;

    auto* f = dynamic_cast<ScriptingObjects::ScriptFile*> (folder.getObject());

    if (f == nullptr)
    {
        reportError ("newDefaultFolder must be a File object");
        return;
    }

    // The folder belongs to the file's provider and is not kept in the component. An audio file
    // without a provider ignores the call.
    if (auto* provider = b->getProvider())
        provider->setRootDirectory (f->getFile());
}

void Waveform::setPlaybackPosition (double normalisedPosition)
{
    if (auto* b = getCachedAudioFile())
    {
        // The position is relative to the current range, and the message carries an offset from
        // the range's start. For a range of 1000 to 5000, a position of 0.25 sends 1000, not 2000.
        // Values outside 0 to 1 are not limited here.
        const auto length = b->getCurrentRange().getLength();
        b->sendDisplayPositionMessage ((float) juce::roundToInt ((double) length * normalisedPosition),
                                       juce::sendNotificationAsync);
    }
}

juce::ValueTree Waveform::exportState()
{
    auto v = ComplexDataScriptComponent::exportState();

    if (auto* b = getCachedAudioFile())
    {
        // The range is saved beside the data because restoreState sets it in a step of its own,
        // after the file has been loaded.
        const auto r = b->getCurrentRange();
        v.setProperty ("rangeStart", r.getStart(), nullptr);
        v.setProperty ("rangeEnd", r.getEnd(), nullptr);
    }

    return v;
}

void Waveform::restoreState (const juce::ValueTree& v)
{
    // Loading has to come before the range, since a load brings its own range and would overwrite
    // one set earlier.
    ComplexDataScriptComponent::restoreState (v);

    auto* b = getCachedAudioFile();

    if (b == nullptr)
        return;

    // The file name is used only if the tree has no "data"; with both present, the data already
    // restored by the base class stays.
    if (v.hasProperty ("fileName") && !v.hasProperty ("data"))
        b->fromBase64String (v["fileName"].toString());

    // A tree without a range keeps the whole file the load gave: an empty range would leave a
    // file named by an older tree's "fileName" loaded but showing and playing none of it.
    if (!v.hasProperty ("rangeStart") && !v.hasProperty ("rangeEnd"))
        return;

    const auto start = (int) v.getProperty ("rangeStart", 0);
    const auto end = (int) v.getProperty ("rangeEnd", 0);
    // The end is never placed before the start. A tree that holds only a "rangeStart" of 500 reads
    // 0 for the end and gives the empty range 500 to 500.
    b->setRange ({ start, juce::jmax (start, end) });
}

juce::StringArray Waveform::getOptionsForProperty (const juce::Identifier& id) const
{
    auto options = ComplexDataScriptComponent::getOptionsForProperty (id);

    // For other properties the base list is complete. For "processorId" it already holds the
    // modules with audio files, and the sampler ids are added after them.
    if (id != getBaseId (processorId))
        return options;

    // A waveform shows a sampler's sounds as well as audio files.
    auto* host = getContent().getScriptProcessor();
    auto* self = dynamic_cast<Processor*> (host);
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    auto* root = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;
    auto* synth =
        self != nullptr && root != nullptr ? ProcessorHelpers::findParentProcessor (root, self, true) : nullptr;

    // The module helpers' own description names it getSamplerIds; the interface summary says
    // getAllSamplerIds.
    if (synth != nullptr)
        options.addArray (ProcessorHelpers::getSamplerIds (synth));

    return options;
}

// Touches only the cached audio file, which may belong to a connected module; the component's
// properties and stored value stay as they are.
void Waveform::resetValueToDefault()
{
    if (auto* b = getCachedAudioFile())
        b->fromBase64String ({});
}

} // namespace vezu::ScriptingApi
