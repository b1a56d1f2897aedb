/*
 * Turns changes in modules, routing matrices, EQ statistics, complex data, sample maps and the
 * engine into messages of a script broadcaster. The listener objects register with their sender
 * when they are made and unregister when they are destroyed; in between, a callback filters the
 * event, builds an argument array and passes it to dispatchMessage of a broadcaster held by weak
 * reference. Most callbacks dispatch directly, while routing matrices go through the message
 * thread and complex data through a timer and a job on the scripting thread pool. Apart from live
 * events, most sources can rebuild arguments from the present state, by a running call index or
 * straight for one target in callItem.
 */
#include "scripting/api/broadcasters/ScriptBroadcasterModuleSources.h"

#include "engine/MainController.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "processors/modulators/Modulation.h"
#include "processors/routing/RoutableProcessor.h"
#include "runtime/containers/ComplexDataUIBase.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>
#include <iterator>

namespace vezu::ScriptingObjects
{

namespace
{
juce::var moduleIdOf (const juce::WeakReference<Processor>& module)
{
    // A deleted module gives an empty text, so a message keeps its place for the id and the
    // arguments behind it do not move.
    if (auto* p = module.get())
        return p->getId();

    return juce::String();
}
} // namespace

//==============================================================================
using MPL = ScriptBroadcaster::ModuleParameterListener;

// The module must exist, because both listener bases reach through p before the body runs. Every
// index must be an attribute the module has, because its value is read here.
MPL::ProcessorListener::ProcessorListener (ScriptBroadcaster* b, Processor* p, const juce::Array<juce::uint16>& idx,
                                           const juce::Identifier& specialParameter, bool useIndexes)
    : Processor::AttributeListener (p->getDispatcher().getManager().getRootObject()),
      Processor::BypassListener (p->getDispatcher().getManager().getRootObject()), broadcaster (b), module (p),
      indexes (idx), special (specialParameter)
{
    // With only a special parameter the index list is empty; one slot is still allocated so that
    // the block never has zero size.
    lastValues.calloc ((size_t) juce::jmax (1, indexes.size()));

    for (int i = 0; i < indexes.size(); ++i)
    {
        const int index = (int) indexes.getUnchecked (i);
        // The present value is the starting point for the comparison in attributeChanged: a first
        // notification that merely repeats it sends nothing.
        lastValues[i].store (p->getAttribute (index));

        // parameterIds runs parallel to indexes and holds what messages carry as the second
        // argument. The choice applies to the whole list: if a script attaches to a name and a
        // number together, both are reported as numbers.
        if (useIndexes)
            parameterIds.add (index);
        else
            parameterIds.add (p->getIdentifierForParameterIndex (index).toString());
    }

    // Registration follows the filling of lastValues and parameterIds, since a notification reads
    // both at the position found in indexes.
    Processor::AttributeListener::registerAt (p, indexes, dispatch::sendNotificationAsyncHiPriority);

    if (special.isNull())
        return;

    // Any special name other than "Intensity" is served by the bypass state; bypassStateChanged
    // tells "Enabled" and "Bypassed" apart.
    if (special != juce::Identifier ("Intensity"))
    {
        specialValue = special.toString();
        p->addBypassListener (this, dispatch::sendNotificationAsyncHiPriority);
    }
    else if (auto* m = dynamic_cast<Modulation*> (p))
    {
        // The flag records that the listener was really added. The destructor and getSpecialCall
        // rely on it instead of comparing the name again.
        listensToIntensity = true;
        m->intensityBroadcaster.addListener (this, [] (ProcessorListener& l, float v) { l.intensityChanged (v); });
    }
}

MPL::ProcessorListener::~ProcessorListener()
{
    // The module is held weakly and may be deleted first; the cast then gives null and there is
    // nothing left to unregister from.
    if (listensToIntensity)
        if (auto* m = dynamic_cast<Modulation*> (module.get()))
            m->intensityBroadcaster.removeListener (this);

    masterReference.clear();
}

void MPL::ProcessorListener::attributeChanged (Processor* p, int attributeIndex)
{
    // The position in indexes, not the attribute index, addresses the other arrays. With indexes
    // {3, 7}, a change of attribute 7 gives e = 1 and uses lastValues[1] and parameterIds[1];
    // attribute 5 gives -1 and is dropped.
    const int e = indexes.indexOf ((juce::uint16) attributeIndex);

    if (p == nullptr || e < 0)
        return;

    const auto v = p->getAttribute (attributeIndex);

    // The comparison is exact: a notification without a new value is swallowed, but even the
    // smallest real difference is sent.
    if (v == lastValues[e].load())
        return;

    // Stored before sending, so that a further notification arriving while the message is handled
    // is compared with the new value.
    lastValues[e].store (v);
    send (parameterIds[e], (double) v);
}

void MPL::ProcessorListener::bypassStateChanged (Processor*, bool isBypassed)
{
    // "Enabled" is the bypass state turned round: a module that becomes bypassed sends 0.0 under
    // "Enabled" and 1.0 under "Bypassed". Unlike attributes, repeated states are not filtered
    // here.
    const bool value = special == juce::Identifier ("Enabled") ? !isBypassed : isBypassed;
    send (specialValue, value ? 1.0 : 0.0);
}

void MPL::ProcessorListener::intensityChanged (float newIntensity)
{
    send ("Intensity", (double) newIntensity);
}

void MPL::ProcessorListener::send (const juce::var& parameterId, double value)
{
    if (auto* b = broadcaster.get())
        b->dispatchMessage (juce::Array<juce::var>{ moduleIdOf (module), parameterId, value }, false);
}

int MPL::ProcessorListener::getNumCalls() const
{
    // This count must match the numbering in getCall, because the owning source walks through the
    // calls with it. A deleted module keeps its count, and its calls come back empty.
    return (special.isNull() ? 0 : 1) + indexes.size();
}

juce::var MPL::ProcessorListener::getSpecialCall() const
{
    // Reads the module's state at the time of the call, not the last one sent. A void result means
    // that the module is gone.
    auto* p = module.get();

    if (p == nullptr)
        return {};

    if (listensToIntensity)
        if (auto* m = dynamic_cast<Modulation*> (p))
            return juce::Array<juce::var>{ p->getId(), "Intensity", (double) m->getIntensity() };

    const bool value = special == juce::Identifier ("Enabled") ? !p->isBypassed() : p->isBypassed();
    return juce::Array<juce::var>{ p->getId(), special.toString(), value ? 1.0 : 0.0 };
}

juce::Array<juce::var> MPL::ProcessorListener::getCall (int i, bool parameterNames) const
{
    auto* p = module.get();

    if (p == nullptr)
        return {};

    // The special parameter, if there is one, takes call 0 and moves the attributes up by one.
    // With "Bypassed" and indexes {3, 7} there are three calls: 0 is the bypass state, 1 is
    // attribute 3 and 2 is attribute 7.
    if (!special.isNull())
    {
        if (i == 0)
        {
            const auto call = getSpecialCall();
            // The void of a deleted module is turned into an empty array, which callers treat as
            // nothing to send.
            return call.isArray() ? *call.getArray() : juce::Array<juce::var>();
        }

        --i;
    }

    if (!juce::isPositiveAndBelow (i, indexes.size()))
        return {};

    // The value comes from the module and not from lastValues, so it is current even while a
    // notification is still on its way.
    const int index = (int) indexes.getUnchecked (i);
    const auto id = parameterNames ? juce::var (p->getIdentifierForParameterIndex (index).toString()) : parameterIds[i];
    return { p->getId(), id, (double) p->getAttribute (index) };
}

juce::var MPL::ProcessorListener::createChildObject() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("processorId", moduleIdOf (module));
    // Only ordinary attributes are listed, in the form the messages use; a special parameter has
    // no entry in this array.
    o->setProperty ("parameterIds", juce::var (parameterIds));
    return juce::var (o);
}

MPL::ModuleParameterListener (ScriptBroadcaster* b, const juce::Array<juce::WeakReference<Processor>>& modules,
                              const juce::Array<juce::uint16>& parameterIndexes, const juce::var& metadataValue,
                              const juce::Identifier& specialParameter, bool useIndexes)
    : ListenerBase (metadataValue, "ModuleConnectionViewer")
{
    // Empty entries, from ids that named no module, get no listener and so take no part in the
    // call numbering.
    for (const auto& m : modules)
        if (auto* p = m.get())
            listeners.add (new ProcessorListener (b, p, parameterIndexes, specialParameter, useIndexes));
}

MPL::~ModuleParameterListener() = default;

juce::Array<juce::var> MPL::createChildArray() const
{
    juce::Array<juce::var> children;

    for (auto* l : listeners)
        children.add (l->createChildObject());

    return children;
}

int MPL::getNumInitialCalls() const
{
    int n = 0;

    for (auto* l : listeners)
        n += l->getNumCalls();

    return n;
}

juce::Array<juce::var> MPL::getInitialArgs (int index) const
{
    // Takes each listener's calls off the running index until the rest falls inside one. With two
    // listeners of three calls each, index 4 becomes call 1 of the second; an index past the end
    // gives an empty array.
    for (auto* l : listeners)
    {
        if (index < l->getNumCalls())
            return l->getCall (index, false);

        index -= l->getNumCalls();
    }

    return {};
}

juce::Result MPL::callItem (TargetBase* target)
{
    // A newly added target gets the names, also where the messages carry indexes.
    for (auto* l : listeners)
        for (int i = 0; i < l->getNumCalls(); ++i)
            if (const auto args = l->getCall (i, true); !args.isEmpty())
                if (auto r = target->callSync (args); r.failed())
                    return r;

    return juce::Result::ok();
}

//==============================================================================
using RML = ScriptBroadcaster::RoutingMatrixListener;

RML::MatrixListener::MatrixListener (ScriptBroadcaster* b, Processor* p)
    : broadcaster (b), processorId (p->getId()), module (p)
{
    // A module without a routing matrix still gets an entry: matrix stays void, nothing is
    // registered, and getCall returns the id with that void value.
    if (auto* r = dynamic_cast<RoutableProcessor*> (p))
    {
        matrix = juce::var (new ScriptRoutingMatrix (b->getScriptProcessor(), p));
        r->getMatrix().addChangeListener (this);
    }
}

RML::MatrixListener::~MatrixListener()
{
    // If the module has been deleted, the cast yields null and the matrix is not touched.
    if (auto* r = dynamic_cast<RoutableProcessor*> (module.get()))
        r->getMatrix().removeChangeListener (this);
}

void RML::MatrixListener::changeListenerCallback (SafeChangeBroadcaster*)
{
    auto* b = broadcaster.get();

    if (b == nullptr)
        return;

    // The id is read again at each change, so a renamed module is reported under its new name.
    // Once the module is gone the last known id stays in use.
    if (auto* p = module.get())
        processorId = p->getId();

    // The matrix calls under its listener lock, which an attach on the scripting thread takes
    // too: the message goes out after the call, so that the scripting lock is never taken inside.
    const juce::WeakReference<ScriptBroadcaster> target (b);
    // The arguments are copied out now. The delayed call holds only them and a weak reference to
    // the broadcaster, so it does not need this listener, which may be deleted before it runs.
    const juce::Array<juce::var> values{ processorId, matrix };

    juce::MessageManager::callAsync (
        [target, values]
        {
            if (auto* bc = target.get())
                bc->dispatchMessage (juce::var (values), false);
        });
}

juce::Array<juce::var> RML::MatrixListener::getCall() const
{
    return { processorId, matrix };
}

RML::RoutingMatrixListener (ScriptBroadcaster* b, const juce::Array<juce::WeakReference<Processor>>& modules,
                            const juce::var& metadataValue)
    : ListenerBase (metadataValue)
{
    for (const auto& m : modules)
        if (auto* p = m.get())
            matrixListeners.add (new MatrixListener (b, p));
}

RML::~RoutingMatrixListener() = default;

juce::Array<juce::var> RML::createChildArray() const
{
    juce::Array<juce::var> children;

    for (auto* l : matrixListeners)
        children.add (l->matrix);

    return children;
}

juce::Array<juce::var> RML::getInitialArgs (int index) const
{
    // The array access gives null for an index outside the list, so such an index ends in an empty
    // argument list.
    if (auto* l = matrixListeners[index])
        return l->getCall();

    return {};
}

//==============================================================================
using EQL = ScriptBroadcaster::EqListener;

EQL::InternalListener::InternalListener (ScriptBroadcaster* b, ProcessorFilterStatistics* s,
                                         const juce::StringArray& types)
    : statistics (s), broadcaster (b), wanted (types)
{
    statistics->eventBroadcaster.addListener (
        this, [] (InternalListener& l, const juce::String& type, const juce::var& value) { l.onEvent (type, value); },
        false);
}

EQL::InternalListener::~InternalListener()
{
    statistics->eventBroadcaster.removeListener (this);
    masterReference.clear();
}

void EQL::InternalListener::onEvent (const juce::String& type, const juce::var& value)
{
    // The text must match exactly, including upper and lower case. A type name that the statistics
    // never send is therefore accepted at attach and simply never matches.
    if (!wanted.contains (type))
        return;

    if (auto* b = broadcaster.get())
        b->dispatchMessage (juce::Array<juce::var>{ type, value }, false);
}

EQL::EqListener (ScriptBroadcaster* b, const juce::Array<ProcessorFilterStatistics::Ptr>& statistics,
                 const juce::StringArray& eventTypes, const juce::var& metadataValue)
    : ListenerBase (metadataValue)
{
    // An empty selection is replaced by the full list once, here, so that onEvent needs no special
    // case for it.
    const auto types = eventTypes.isEmpty() ? getKnownEventTypes() : eventTypes;

    for (const auto& s : statistics)
        if (s != nullptr)
            internalListeners.add (new InternalListener (b, s.get(), types));
}

EQL::~EqListener() = default;

//==============================================================================
using CDL = ScriptBroadcaster::ComplexDataListener;

CDL::Item::Item (ScriptBroadcaster* b, ComplexDataUIBase* d, bool displayMode, const juce::String& id, int i,
                 const juce::String& type)
    : PooledUIUpdater::SimpleTimer (b->getScriptProcessor() != nullptr &&
                                            b->getScriptProcessor()->getScriptMainController() != nullptr
                                        ? b->getScriptProcessor()->getScriptMainController()->getGlobalUIUpdater()
                                        : nullptr,
                                    false),
      broadcaster (b), data (d), display (displayMode), processorId (id), typeName (type), index (i)
{
    if (auto* p = b->getScriptProcessor())
        mc = p->getScriptMainController();

    // The display value starts from the updater's last position before events can arrive, so
    // reading it without any event yet still gives a meaningful number.
    displayValue.store ((double) data->getUpdater().getLastDisplayPosition());
    data->getUpdater().addEventListener (this);
    // The timer starts last, since its callback uses the members set above; the base was told not
    // to start it by itself.
    start();
}

CDL::Item::~Item()
{
    // The flag falls first: a job that starts from now on returns before it looks at the item.
    // Then the timer and the event listener are taken away, so that no new jobs or marks follow.
    alive->store (false);
    detachFromUpdater();
    data->getUpdater().removeEventListener (this);
    masterReference.clear();
}

void CDL::Item::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    const bool isDisplayEvent = t == ComplexDataUIUpdaterBase::EventType::DisplayPosition;

    // An item serves one sort of event only. In display mode it takes display positions and
    // ignores the rest; otherwise it takes everything except display positions.
    if (display != isDisplayEvent)
        return;

    if (display)
        displayValue.store ((double) value);

    // Only marked here, on any thread (the audio thread too, and inside the updater's listener
    // lock, which an attach on the scripting thread takes as well): the timer hands it on.
    pending.store (true);
}

void CDL::Item::timerCallback()
{
    // All events between two ticks lead to a single message with the newest state. The mark is
    // cleared by the job and not here, so a tick before the job has run queues another one, which
    // then finds nothing to do.
    if (pending.load())
        queueSend();
}

void CDL::Item::queueSend()
{
    auto* b = broadcaster.get();
    auto* p = b != nullptr ? b->getScriptProcessor() : nullptr;

    // The mark stays set when no job can be queued, so the next tick tries again.
    if (p == nullptr || mc == nullptr)
        return;

    const juce::WeakReference<Item> weakThis (this);
    // The job carries its own handle on the flag and can therefore ask whether the item still
    // lives without touching the item.
    const auto stillAlive = alive;

    mc->getJavascriptThreadPool().addJob (
        JavascriptThreadPool::Task::HighPriorityCallback, static_cast<ScriptJobTarget*> (p),
        [weakThis, stillAlive] (JavascriptProcessor*) -> juce::Result
        {
            if (!stillAlive->load())
                return juce::Result::ok();

            auto* item = weakThis.get();

            // The mark is taken back before the values are read. An event during the reading sets
            // it again and causes another message, and of several queued jobs only the first one
            // sends.
            if (item == nullptr || !item->pending.exchange (false))
                return juce::Result::ok();

            // The Base64 content is made here, on the scripting thread.
            if (auto* target = item->broadcaster.get())
                target->dispatchMessage (juce::var (item->getCurrentValues (true)), true);

            return juce::Result::ok();
        });
}

juce::var CDL::Item::getValue (bool ofLastEvent) const
{
    // In display mode the caller chooses between the position stored with the last event and the
    // updater's present one. For content the flag makes no difference: the whole data is encoded
    // as it is now.
    if (display)
        return ofLastEvent ? displayValue.load() : (double) data->getUpdater().getLastDisplayPosition();

    return data->toBase64String();
}

juce::Array<juce::var> CDL::Item::getCurrentValues (bool ofLastEvent) const
{
    return { processorId, index, getValue (ofLastEvent) };
}

juce::var CDL::Item::createChildObject() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("processorId", processorId);
    o->setProperty ("type", typeName);
    o->setProperty ("index", index);
    return juce::var (o);
}

CDL::DataType CDL::getDataTypeForName (const juce::String& name)
{
    // Type 5 has no name, so only an empty name gives it (the attach refuses an empty name before
    // it asks); a name that matches no type is read as a table.
    const char* names[] = { "Table", "SliderPack", "AudioFile", "Filter", "DisplayBuffer", "", "ConstantLookup" };

    // The position in the list is the enum value, so the order must follow DataType: "AudioFile"
    // stands third and gives 2.
    for (int i = 0; i < (int) std::size (names); ++i)
        if (name == names[i])
            return (DataType) i;

    return DataType::Table;
}

CDL::ComplexDataListener (ScriptBroadcaster* b, const juce::Array<juce::WeakReference<Processor>>& modules,
                          DataType type, bool displayMode, const juce::Array<int>& indexes,
                          const juce::String& typeAndEvent, const juce::var& metadataValue)
    : ListenerBase (metadataValue, "ComplexDataEditor"), itemId (typeAndEvent)
{
    for (const auto& m : modules)
    {
        auto* holder = dynamic_cast<diza::ExternalDataHolder*> (m.get());

        if (holder == nullptr)
            continue;

        // A module that makes its data on demand would make every slot up to a script's index,
        // and one with a fixed list would read past it: an index it does not have is skipped.
        for (const auto i : indexes)
        {
            if (!juce::isPositiveAndBelow (i, holder->getNumDataObjects (type)))
                continue;

            // Items are numbered by module, then by index, counting only slots that exist. With
            // two modules and indexes {0, 1}, where the second module has one slot, item 2 is slot
            // 0 of the second module.
            if (auto* d = holder->getComplexBaseType (type, i))
                items.add (new Item (b, d, displayMode, m->getId(), i, typeAndEvent));
        }
    }
}

CDL::~ComplexDataListener() = default;

juce::Array<juce::var> CDL::createChildArray() const
{
    juce::Array<juce::var> children;

    for (auto* i : items)
        children.add (i->createChildObject());

    return children;
}

juce::Array<juce::var> CDL::getInitialArgs (int index) const
{
    if (auto* i = items[index])
        return i->getCurrentValues();

    return {};
}

//==============================================================================
using SML = ScriptBroadcaster::SamplemapListener;

SML::Event SML::parseEvent (const juce::var& entry)
{
    Event e;

    // Texts select kind 0 or 1, whole numbers select kind 2 with the sample property at that
    // position. Anything else, such as the text "4" or the floating-point 4.0, leaves the event as
    // constructed, which parseEventList expects to be kind 3, meaning no match.
    if (entry.isString())
    {
        const auto text = entry.toString();

        if (text == "SampleMapChanged")
            e.kind = 0;
        else if (text == "SamplesAddedOrRemoved")
            e.kind = 1;
    }
    else if (entry.isInt() || entry.isInt64())
    {
        const auto& ids = SampleIds::getAllIds();
        // The range is checked in 64 bits before the number is narrowed, so a huge value cannot
        // wrap round to a valid position.
        const auto n = (juce::int64) entry;

        if (n >= 0 && n < ids.size())
        {
            e.kind = 2;
            e.propertyId = ids[(int) n].toString();
        }
    }

    return e;
}

juce::Array<SML::Event> SML::parseEventList (const juce::var& eventTypes)
{
    juce::Array<Event> events;

    if (auto* a = eventTypes.getArray())
    {
        for (const auto& entry : *a)
        {
            const auto e = parseEvent (entry);

            // One unknown entry discards the whole list, including entries already accepted:
            // "SampleMapChanged" followed by an unknown text gives no events at all.
            if (e.kind == 3)
                return {};

            events.add (e);
        }

        return events;
    }

    if (const auto e = parseEvent (eventTypes); e.kind != 3)
        events.add (e);

    return events;
}

SML::SamplemapListenerItem::SamplemapListenerItem (ScriptBroadcaster* b, SampleMap* map,
                                                   const juce::Array<Event>& events)
    : processorId (map->getSamplerId()), sampleMap (map), broadcaster (b)
{
    const auto& ids = SampleIds::getAllIds();

    for (const auto& e : events)
    {
        // kind is used as an array index without a check; parseEventList lets only 0 to 2 through.
        wanted[e.kind] = true;

        if (e.kind == 2)
            if (const int n = ids.indexOf (juce::Identifier (e.propertyId)); n >= 0)
            {
                // The two arrays grow together, so a position found in one is valid in the other.
                // A property listed twice adds a second pair, but the search finds the first.
                watchedProperties.add (ids[n]);
                propertyNumbers.add (n);
            }
    }

    // The map may call from here on, so the filters have to be complete by now.
    map->addListener (this);
}

SML::SamplemapListenerItem::~SamplemapListenerItem()
{
    if (auto* m = sampleMap.get())
        m->removeListener (this);
}

void SML::SamplemapListenerItem::send (int kind, const juce::var& data)
{
    if (!wanted[kind])
        return;

    if (auto* b = broadcaster.get())
        b->dispatchMessage (juce::Array<juce::var>{ eventNames[kind], processorId, data }, false);
}

void SML::SamplemapListenerItem::sampleMapWasChanged (const juce::String& referenceText)
{
    send (0, referenceText);
}

void SML::SamplemapListenerItem::sampleMapCleared()
{
    // Clearing is reported as a change of the sample map, with an empty reference text.
    send (0, juce::String());
}

void SML::SamplemapListenerItem::sampleAmountChanged()
{
    if (auto* m = sampleMap.get())
        send (1, m->getNumSounds());
}

void SML::SamplemapListenerItem::samplePropertyWasChanged (const juce::var& sound, const juce::Identifier& id,
                                                           const juce::var& newValue)
{
    if (!wanted[2])
        return;

    // A change with a null id passes the filter and is sent with a void "id"; a named property
    // must be among the watched ones. If the watched numbers are {4, 9}, a change of the second
    // property gives position 1 and sends 9.
    const int position = id.isNull() ? -1 : watchedProperties.indexOf (id);

    if (!id.isNull() && position < 0)
        return;

    auto* o = new juce::DynamicObject();
    o->setProperty ("sound", sound);
    o->setProperty ("id", position >= 0 ? propertyNumbers[position] : juce::var());
    o->setProperty ("value", newValue);
    send (2, juce::var (o));
}

juce::Array<juce::var> SML::SamplemapListenerItem::getCall (int kind) const
{
    auto* m = sampleMap.get();

    if (m == nullptr)
        return {};

    // Only kinds 0 and 1 have a present state to report. Any other kind would be answered with the
    // sample count, so callers must not pass one.
    if (kind == 0)
        return { eventNames[0], processorId, m->getReferenceText() };

    return { eventNames[1], processorId, m->getNumSounds() };
}

SML::SamplemapListener (ScriptBroadcaster* b, const juce::Array<SampleMap*>& maps, const juce::Array<Event>& events,
                        const juce::var& metadataValue)
    : ListenerBase (metadataValue)
{
    for (auto* m : maps)
        if (m != nullptr)
            items.add (new SamplemapListenerItem (b, m, events));
}

SML::~SamplemapListener()
{
    items.clear();
}

juce::Array<juce::var> SML::createChildArray() const
{
    juce::Array<juce::var> children;

    for (auto* item : items)
    {
        juce::Array<juce::var> names;

        for (int k = 0; k < 3; ++k)
            if (item->wanted[k])
                names.add (item->eventNames[k]);

        auto* o = new juce::DynamicObject();
        o->setProperty ("processorId", item->processorId);
        // A single event is given as plain text, and any other number of events as an array.
        o->setProperty ("events", names.size() == 1 ? names.getFirst() : juce::var (names));
        children.add (juce::var (o));
    }

    return children;
}

int SML::getNumInitialCalls() const
{
    int n = 0;

    // Property changes are left out, since there is no single present value to start with: an item
    // that wants kinds 0 and 2 counts as one call.
    for (auto* item : items)
        n += (item->wanted[0] ? 1 : 0) + (item->wanted[1] ? 1 : 0);

    return n;
}

juce::Array<juce::var> SML::getInitialArgs (int index) const
{
    for (auto* item : items)
    {
        // Within a sampler the sample count comes first.
        for (const int kind : { 1, 0 })
        {
            if (!item->wanted[kind])
                continue;

            // The index counts down only on wanted kinds. If two samplers both want kinds 0 and 1,
            // index 0 is the first one's sample count, 1 its map reference and 2 the second one's
            // sample count.
            if (index-- == 0)
                return item->getCall (kind);
        }
    }

    return {};
}

juce::Result SML::callItem (TargetBase* target)
{
    // Here the map reference comes before the sample count, the other way round from
    // getInitialArgs. The first failing call ends the loop, and later samplers are not reported.
    for (auto* item : items)
        for (const int kind : { 0, 1 })
            if (item->wanted[kind])
                if (auto r = target->callSync (item->getCall (kind)); r.failed())
                    return r;

    return juce::Result::ok();
}

//==============================================================================
ScriptBroadcaster::ProcessingSpecSource::ProcessingSpecSource (ScriptBroadcaster* b, MainController* m,
                                                               const juce::var& metadataValue)
    : ListenerBase (metadataValue, "SpecViewer"), broadcaster (b), mc (m)
{
    // The broadcaster calls at once with the current pair: the first message goes out now.
    mc->processingSpecBroadcaster.addListener (this, [] (ProcessingSpecSource& s, double sampleRate, int blockSize)
                                               { s.onSpecs (sampleRate, blockSize); });
}

ScriptBroadcaster::ProcessingSpecSource::~ProcessingSpecSource()
{
    // The controller is used without a check, so it has to outlive this source.
    mc->processingSpecBroadcaster.removeListener (this);
    masterReference.clear();
}

void ScriptBroadcaster::ProcessingSpecSource::onSpecs (double sampleRate, int blockSize)
{
    lastSampleRate.store (sampleRate);
    lastBlockSize.store (blockSize);
    // Set after both values, so that a reader who sees true finds them written; all this happens
    // before the dispatch, so targets asking during the message already get the new pair.
    hasValues.store (true);

    if (auto* b = broadcaster.get())
        b->dispatchMessage (juce::Array<juce::var>{ sampleRate, blockSize }, false);
}

juce::Array<juce::var> ScriptBroadcaster::ProcessingSpecSource::getLastValues() const
{
    // Before the first notification the list is empty instead of holding placeholder numbers;
    // afterwards it has two entries, for example 48000.0 and 512.
    if (!hasValues.load())
        return {};

    return { lastSampleRate.load(), lastBlockSize.load() };
}

juce::Result ScriptBroadcaster::ProcessingSpecSource::callItem (TargetBase* target)
{
    return target->callSync (getLastValues());
}

//==============================================================================
ScriptBroadcaster::NonRealtimeSource::NonRealtimeSource (ScriptBroadcaster* b, MainController* m,
                                                         const juce::var& metadataValue)
    : ListenerBase (metadataValue), broadcaster (b), mc (m)
{
    mc->nonRealtimeBroadcaster.addListener (this,
                                            [] (NonRealtimeSource& s, bool isNonRealtime)
                                            {
                                                // The state is passed as a single plain value and
                                                // not wrapped in an array as in the other sources.
                                                if (auto* target = s.broadcaster.get())
                                                    target->dispatchMessage (isNonRealtime, true);
                                            });
}

ScriptBroadcaster::NonRealtimeSource::~NonRealtimeSource()
{
    mc->nonRealtimeBroadcaster.removeListener (this);
    masterReference.clear();
}

juce::Array<juce::var> ScriptBroadcaster::NonRealtimeSource::createChildArray() const
{
    // The only child is the state itself, taken from the engine's broadcaster; this source keeps
    // no copy that could fall behind.
    return { std::get<0> (mc->nonRealtimeBroadcaster.getLastValue()) };
}

juce::Result ScriptBroadcaster::NonRealtimeSource::callItem (TargetBase* target)
{
    return target->callSync ({ std::get<0> (mc->nonRealtimeBroadcaster.getLastValue()) });
}

} // namespace vezu::ScriptingObjects
