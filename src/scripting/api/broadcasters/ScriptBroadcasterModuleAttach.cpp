// The attach methods of the module, engine and forwarding sources and the syncer's add method:
// they check the script's arguments, report a refusal to the console and attach nothing then.

#include "engine/CodeHandler.h"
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

using BroadcasterComponents::report;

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

/** The modules the ids name, in order; false (reported) at the first one that is not found. */
bool collectModules (const ScriptBroadcaster& b, const juce::var& ids, ModuleList& modules)
{
    auto* mc = controllerOf (b);

    for (const auto& id : listOf (ids))
    {
        if (id.isObject())
        {
            report (b, "The module list parameter must be a list of ID strings, not object references...");
            return false;
        }

        auto* p = findModule (mc, id.toString());

        if (p == nullptr)
        {
            report (b, "Can't find module with ID " + id.toString());
            return false;
        }

        modules.add (p);
    }

    return true;
}

bool checkArguments (const ScriptBroadcaster& b, int expected, const juce::String& message)
{
    if (b.getNumArguments() == expected)
        return true;

    report (b, message);
    return false;
}
} // namespace

//==============================================================================
void ScriptBroadcaster::attachToModuleParameter (const juce::var& moduleIds, const juce::var& parameterIds,
                                                 const juce::var& metadataValue)
{
    if (!checkArguments (*this, 3,
                         "If you want to attach a broadcaster to module parameters, it needs three parameters "
                         "(processorId, parameterId, value)"))
        return;

    ModuleList modules;

    if (!collectModules (*this, moduleIds, modules) || modules.isEmpty())
        return;

    auto* first = modules.getFirst().get();

    for (const auto& m : modules)
    {
        if (m->getType() != first->getType())
        {
            report (*this, "the modules must have the same type");
            return;
        }
    }

    const auto entries = listOf (parameterIds);
    bool useIndexes = false;

    for (const auto& e : entries)
        useIndexes = useIndexes || isNumber (e);

    juce::Array<juce::uint16> indexes;
    juce::Identifier special;

    for (const auto& e : entries)
    {
        if (isNumber (e))
        {
            const int index = (int) e;

            // An attribute slot the module does not have could not be listened to.
            if (!juce::isPositiveAndBelow (index, juce::jmin (first->getNumParameters(), 65536)))
            {
                report (*this, "unknown parameter ID: " + e.toString());
                return;
            }

            indexes.addIfNotAlreadyThere ((juce::uint16) index);
            continue;
        }

        const auto name = e.toString();

        if (name == "Bypassed" || name == "Enabled" || (name == "Intensity" && dynamic_cast<Modulation*> (first)))
        {
            special = juce::Identifier (name);
            continue;
        }

        const int index = name.isNotEmpty() ? first->getParameterIndexForIdentifier (juce::Identifier (name)) : -1;

        if (index < 0)
        {
            report (*this, "unknown parameter ID: " + name);
            return;
        }

        indexes.addIfNotAlreadyThere ((juce::uint16) index);
    }

    setEnableQueue (true);
    addSource (std::make_unique<ModuleParameterListener> (this, modules, indexes, metadataValue, special, useIndexes));
}

void ScriptBroadcaster::attachToRoutingMatrix (const juce::var& moduleIds, const juce::var& metadataValue)
{
    if (!checkArguments (*this, 2,
                         "If you want to attach a broadcaster to a routing matrix, it needs two parameters "
                         "(processorId, matrix)"))
        return;

    ModuleList modules;

    if (!collectModules (*this, moduleIds, modules))
        return;

    for (const auto& m : modules)
    {
        if (dynamic_cast<RoutableProcessor*> (m.get()) == nullptr)
        {
            report (*this, "the modules must have a routing matrix");
            return;
        }
    }

    setEnableQueue (true);
    addSource (std::make_unique<RoutingMatrixListener> (this, modules, metadataValue));
}

void ScriptBroadcaster::attachToEqEvents (const juce::var& moduleIds, const juce::var& eventTypes,
                                          const juce::var& metadataValue)
{
    if (!checkArguments (*this, 2,
                         "If you want to attach a broadcaster to an EQ, it needs two parameters (eventType, value)"))
        return;

    ModuleList modules;

    if (!collectModules (*this, moduleIds, modules))
        return;

    juce::Array<ProcessorFilterStatistics::Ptr> statistics;

    for (const auto& m : modules)
    {
        auto* holder = dynamic_cast<ProcessorFilterStatistics::Holder*> (m.get());

        if (holder == nullptr)
        {
            report (*this, m->getId() + " is not an EQ");
            return;
        }

        ProcessorFilterStatistics::Ptr s = holder->getFilterStatistics();
        statistics.add (s != nullptr ? s : holder->createFilterStatistics());
    }

    const auto known = EqListener::getKnownEventTypes();
    juce::StringArray types;

    if (!eventTypes.isVoid() && !eventTypes.isUndefined())
    {
        for (const auto& t : listOf (eventTypes))
        {
            if (!known.contains (t.toString()))
            {
                report (*this, t.toString() +
                                   " is not a valid EQ event type. Supported Types: " + known.joinIntoString (", "));
                return;
            }

            types.add (t.toString());
        }
    }

    addSource (std::make_unique<EqListener> (this, statistics, types, metadataValue));
}

void ScriptBroadcaster::attachToComplexData (const juce::var& typeAndEvent, const juce::var& moduleIds,
                                             const juce::var& indexList, const juce::var& metadataValue)
{
    const auto text = typeAndEvent.toString();
    const auto typeName = text.upToFirstOccurrenceOf (".", false, false);
    const auto eventName = text.fromFirstOccurrenceOf (".", false, false);

    if (!text.contains (".") || typeName.isEmpty() || eventName.isEmpty())
    {
        report (*this, "dataTypeAndEvent must be formatted like `AudioFile.Content`");
        return;
    }

    if (!checkArguments (*this, 3,
                         "If you want to attach a broadcaster to complex data events, it needs three parameters "
                         "(processorId, index, value)"))
        return;

    ModuleList modules;

    if (!collectModules (*this, moduleIds, modules))
        return;

    const auto type = ComplexDataListener::getDataTypeForName (typeName);
    const auto indexValues = listOf (indexList);
    juce::Array<int> indexes;

    for (const auto& i : indexValues)
        indexes.add ((int) i);

    for (const auto& m : modules)
    {
        auto* holder = dynamic_cast<diza::ExternalDataHolder*> (m.get());

        if (holder == nullptr)
        {
            report (*this, m->getId() + " is not a complex data module");
            return;
        }

        for (int i = 0; i < indexes.size(); ++i)
        {
            if (!isNumber (indexValues[i]) || !juce::isPositiveAndBelow (indexes[i], holder->getNumDataObjects (type)))
            {
                report (*this, "illegal index: " + indexValues[i].toString());
                return;
            }
        }
    }

    setEnableQueue (modules.size() > 1 || indexes.size() > 1);
    addSource (std::make_unique<ComplexDataListener> (this, modules, type, eventName == "Display", indexes, text,
                                                      metadataValue));
}

void ScriptBroadcaster::attachToSampleMap (const juce::var& samplerIds, const juce::var& eventTypes,
                                           const juce::var& metadataValue)
{
    if (!checkArguments (*this, 3,
                         "If you want to attach a broadcaster to a samplemap, it needs three parameters "
                         "(samplerId, eventType, data)"))
        return;

    auto* mc = controllerOf (*this);
    juce::Array<SampleMap*> maps;

    for (const auto& id : listOf (samplerIds))
    {
        auto* sampler = dynamic_cast<ModulatorSampler*> (findModule (mc, id.toString()));

        if (sampler == nullptr)
        {
            report (*this, "the modules must be samplers");
            return;
        }

        maps.add (sampler->getSampleMap());
    }

    const auto events = SamplemapListener::parseEventList (eventTypes);

    if (events.isEmpty())
    {
        report (*this, "unknown eventTypes: " + juce::JSON::toString (eventTypes, true));
        return;
    }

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
        {
            report (*this, "not a broadcaster");
            return;
        }

        // Forwarding to itself would send its own messages round again.
        if (other == this)
        {
            report (*this, "a broadcaster can't listen to itself");
            return;
        }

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
    if (!checkArguments (*this, 2,
                         "If you want to attach a broadcaster to processing specs, it needs two parameters "
                         "(sampleRate, blockSize)"))
        return;

    if (auto* mc = controllerOf (*this))
    {
        addSource (std::make_unique<ProcessingSpecSource> (this, mc, metadataValue));
        setEnableQueue (false);
    }
}

void ScriptBroadcaster::attachToNonRealtimeChange (const juce::var& metadataValue)
{
    if (!checkArguments (*this, 1,
                         "If you want to attach a broadcaster to non realtime change events, it needs a single "
                         "parameter (bool isNonRealtime)"))
        return;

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
    {
        report (*this, "Can't find module with ID " + moduleId.toString());
        return false;
    }

    const int index = isNumber (parameter)
                          ? (int) parameter
                          : module->getParameterIndexForIdentifier (parameter.toString().isNotEmpty()
                                                                        ? juce::Identifier (parameter.toString())
                                                                        : juce::Identifier());

    if (!juce::isPositiveAndBelow (index, module->getNumParameters()))
    {
        report (*this, "Can't find parameter " + parameter.toString());
        return false;
    }

    addTarget (std::make_unique<ModuleParameterSyncer> (metadataValue, module, index));
    setForceSynchronousExecution (true);
    return true;
}

void ScriptBroadcaster::addAsSource (DebugableObjectBase* object, const juce::Identifier& callbackId)
{
    for (int i = 0; i < sources.size(); ++i)
        if (auto* d = dynamic_cast<DebugableObjectListener*> (sources.getUnchecked (i)))
            if (d->refersTo (object, callbackId))
                return;

    addSource (std::make_unique<DebugableObjectListener> (this, object, callbackId));
}

} // namespace vezu::ScriptingObjects
