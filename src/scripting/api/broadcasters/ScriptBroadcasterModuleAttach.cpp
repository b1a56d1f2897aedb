// The attach methods of the module, engine and forwarding sources and the syncer's add method.
// They raise no error and report nothing: entries that do not fit are skipped or passed on to
// the new source, and the few refusals guard against what the source could not survive. The
// broadcaster's own description holds here; the script objects' summary, which lists refusals
// with their texts (" is not an EQ", "the modules must be samplers" ...), gives way to it.

#include "modules/sampler/ModulatorSampler.h"
#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/Modulation.h"
#include "processors/routing/RoutableProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/broadcasters/ScriptBroadcasterComponentItems.h"
#include "scripting/api/broadcasters/ScriptBroadcasterForwarding.h"
#include "scripting/api/broadcasters/ScriptBroadcasterModuleSources.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
using ModuleList = juce::Array<juce::WeakReference<Processor>>;

MainController* controllerOf (const ScriptBroadcaster& b)
{
    auto* p = b.getScriptProcessor();
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

juce::Array<juce::var> listOf (const juce::var& v)
{
    if (auto* a = v.getArray())
        return *a;

    return { v };
}

bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

Processor* findModule (MainController* mc, const juce::String& id)
{
    auto* root = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;
    return root != nullptr ? ProcessorHelpers::findProcessorById (root, id) : nullptr;
}

/** The modules the ids name (the text of each entry, also of an object), in order; an id that
    names no module gives an empty entry. */
ModuleList collectModules (const ScriptBroadcaster& b, const juce::var& ids)
{
    auto* mc = controllerOf (b);
    ModuleList modules;

    for (const auto& id : listOf (ids))
        modules.add (findModule (mc, id.toString()));

    return modules;
}
} // namespace

//==============================================================================
void ScriptBroadcaster::attachToModuleParameter (const juce::var& moduleIds, const juce::var& parameterIds,
                                                 const juce::var& metadataValue)
{
    const auto modules = collectModules (*this, moduleIds);
    auto* first = modules.isEmpty() ? nullptr : modules.getFirst().get();
    const auto entries = listOf (parameterIds);
    bool useIndexes = false;

    for (const auto& e : entries)
        useIndexes = useIndexes || isNumber (e);

    juce::Array<juce::uint16> indexes;
    juce::Identifier special;

    for (const auto& e : entries)
    {
        const auto name = e.toString();

        if (!isNumber (e) && (name == "Bypassed" || name == "Enabled" ||
                              (name == "Intensity" && dynamic_cast<Modulation*> (first) != nullptr)))
        {
            special = juce::Identifier (name);
            continue;
        }

        int index = -1;

        if (isNumber (e))
            index = (int) e;
        else if (first != nullptr && name.isNotEmpty())
            index = first->getParameterIndexForIdentifier (juce::Identifier (name));

        // The source reads every watched attribute of every module as it is made: a slot some
        // module does not have (also the -1 of an unknown name) would be read outside its
        // attributes. Nothing is attached then.
        for (const auto& m : modules)
            if (auto* p = m.get();
                p != nullptr && !juce::isPositiveAndBelow (index, juce::jmin (p->getNumParameters(), 65536)))
                return;

        if (!juce::isPositiveAndBelow (index, 65536))
            return;

        indexes.addIfNotAlreadyThere ((juce::uint16) index);
    }

    setEnableQueue (true);
    addSource (std::make_unique<ModuleParameterListener> (this, modules, indexes, metadataValue, special, useIndexes));
}

void ScriptBroadcaster::attachToRoutingMatrix (const juce::var& moduleIds, const juce::var& metadataValue)
{
    // Every entry goes on: one without a routing matrix sends no changes.
    setEnableQueue (true);
    addSource (std::make_unique<RoutingMatrixListener> (this, collectModules (*this, moduleIds), metadataValue));
}

void ScriptBroadcaster::attachToEqEvents (const juce::var& moduleIds, const juce::var& eventTypes,
                                          const juce::var& metadataValue)
{
    juce::Array<ProcessorFilterStatistics::Ptr> statistics;

    for (const auto& m : collectModules (*this, moduleIds))
    {
        if (auto* holder = dynamic_cast<ProcessorFilterStatistics::Holder*> (m.get()))
        {
            ProcessorFilterStatistics::Ptr st = holder->getFilterStatistics();
            statistics.add (st != nullptr ? st : holder->createFilterStatistics());
        }
    }

    // The texts go on unchanged; no text at all selects every event type.
    juce::StringArray types;

    if (eventTypes.isString() || eventTypes.isArray())
        for (const auto& t : listOf (eventTypes))
            if (const auto text = t.toString(); text.isNotEmpty())
                types.add (text);

    addSource (std::make_unique<EqListener> (this, statistics, types, metadataValue));
}

void ScriptBroadcaster::attachToComplexData (const juce::var& typeAndEvent, const juce::var& moduleIds,
                                             const juce::var& indexList, const juce::var& metadataValue)
{
    const auto text = typeAndEvent.toString();
    const auto typeName = text.upToFirstOccurrenceOf (".", false, false);
    const auto eventName = text.fromFirstOccurrenceOf (".", false, false);

    // Without a type name there is no data type to listen to.
    if (typeName.isEmpty())
        return;

    ModuleList modules;

    for (const auto& m : collectModules (*this, moduleIds))
        if (dynamic_cast<diza::ExternalDataHolder*> (m.get()) != nullptr)
            modules.add (m);

    juce::Array<int> indexes;

    for (const auto& i : listOf (indexList))
        indexes.add ((int) i);

    setEnableQueue (modules.size() > 1 || indexes.size() > 1);
    addSource (std::make_unique<ComplexDataListener> (this, modules, ComplexDataListener::getDataTypeForName (typeName),
                                                      eventName == "Display", indexes, text, metadataValue));
}

void ScriptBroadcaster::attachToSampleMap (const juce::var& samplerIds, const juce::var& eventTypes,
                                           const juce::var& metadataValue)
{
    auto* mc = controllerOf (*this);
    juce::Array<SampleMap*> maps;

    for (const auto& id : listOf (samplerIds))
        if (auto* sampler = dynamic_cast<ModulatorSampler*> (findModule (mc, id.toString())))
            maps.add (sampler->getSampleMap());

    const auto events = SamplemapListener::parseEventList (eventTypes);

    // Several senders or events, or a sample property, can send in bursts: queued, none is lost.
    setEnableQueue (maps.size() > 1 || events.size() > 1 || (events.size() == 1 && events.getFirst().kind == 2));
    addSource (std::make_unique<SamplemapListener> (this, maps, events, metadataValue));
}

void ScriptBroadcaster::attachToOtherBroadcaster (const juce::var& otherBroadcasters,
                                                  const juce::var& transformFunction, bool isSync,
                                                  const juce::var& metadataValue)
{
    juce::Array<juce::WeakReference<ScriptBroadcaster>> others;

    for (const auto& v : listOf (otherBroadcasters))
    {
        auto* other = dynamic_cast<ScriptBroadcaster*> (v.getObject());

        if (other == nullptr)
            continue;

        // Forwarding to itself would send each message round again without end (the stack
        // overflows): nothing is attached then.
        if (other == this)
            return;

        others.add (other);
    }

    const auto ownMetadata = metadata.toJsonObject();

    // At the end of each list, whatever its priority; it is not called now.
    for (const auto& o : others)
        o->targets.add (new OtherBroadcasterTarget (o.get(), this, transformFunction, isSync, ownMetadata));

    addSource (std::make_unique<OtherBroadcasterListener> (others, metadataValue));
}

void ScriptBroadcaster::attachToProcessingSpecs (const juce::var& metadataValue)
{
    if (auto* mc = controllerOf (*this))
    {
        addSource (std::make_unique<ProcessingSpecSource> (this, mc, metadataValue));
        setEnableQueue (false);
    }
}

void ScriptBroadcaster::attachToNonRealtimeChange (const juce::var& metadataValue)
{
    if (auto* mc = controllerOf (*this))
    {
        auto source = std::make_unique<NonRealtimeSource> (this, mc, metadataValue);
        setRealtimeMode (true);
        addSource (std::move (source));
    }
}

bool ScriptBroadcaster::addModuleParameterSyncer (const juce::var& moduleId, const juce::var& parameter,
                                                  const juce::var& metadataValue)
{
    auto* module = moduleId.isObject() ? nullptr : findModule (controllerOf (*this), moduleId.toString());

    if (module == nullptr)
        return false;

    const int index = isNumber (parameter)
                          ? (int) parameter
                          : module->getParameterIndexForIdentifier (parameter.toString().isNotEmpty()
                                                                        ? juce::Identifier (parameter.toString())
                                                                        : juce::Identifier());

    if (!juce::isPositiveAndBelow (index, module->getNumParameters()))
        return false;

    addTarget (std::make_unique<ModuleParameterSyncer> (metadataValue, module, index));
    setForceSynchronousExecution (true);
    return true;
}

void ScriptBroadcaster::addAsSource (DebugableObjectBase* object, const juce::Identifier& callbackId)
{
    // Every delayed call of a broadcaster that targets this one registers through a new holder:
    // a source per call would pile up with every message sent.
    for (int i = 0; i < sources.size(); ++i)
        if (auto* d = dynamic_cast<DebugableObjectListener*> (sources.getUnchecked (i)))
            if (d->refersTo (object, callbackId))
                return;

    addSource (std::make_unique<DebugableObjectListener> (this, object, callbackId));
}

} // namespace vezu::ScriptingObjects
