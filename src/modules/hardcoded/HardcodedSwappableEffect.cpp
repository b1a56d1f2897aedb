/*
 * Hosts one compiled network inside a module, from building it by name to saving and restoring its
 * values. A change of network assembles and prepares the new node beside the running one,
 * exchanges the two under the write lock and deletes the old one after the lock is free. Parameter
 * values are kept in the module as well as in the network, and a parameter driven by a modulation
 * chain receives its value through that chain, block by block. The lock guards the node, its
 * modulation record and the channel list against the audio thread. Modules must call
 * releaseNetworkResources in their own destructors, before this base is destroyed.
 */
#include "modules/hardcoded/HardcodedSwappableEffect.h"

#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"
#include "modules/sampler/XYZProviders.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynth.h"
#include "radedodade/core/NetworkError.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/realtime/BlockSplitter.h"
#include "runtime/math/RangeSkew.h"

namespace vezu
{

using radedodade::OpaqueNode;
using DataType = diza::ExternalData::DataType;

//==============================================================================
void HardcodedModulationHost::onModulationPropertiesChanged (const radedodade::modulation::ParameterProperties& record,
                                                             const InitDataFunction& getInitData)
{
    // Goes by slot, not by parameter: the record tells which parameter each extra chain drives,
    // and a chain without one is bypassed.
    for (int slot = 0; slot < getNumExtraModulationChains(); ++slot)
    {
        auto* chain = getRegisteredChain (slot);

        if (chain == nullptr)
            continue;

        // Slots past the registered ones count as undriven, whatever the record holds for them.
        const auto parameter = slot < record.numRegistered ? record.getParameterIndex (slot) : -1;

        if (parameter == -1)
        {
            chain->setBypassed (true, juce::dontSendNotification);
            continue;
        }

        chain->setBypassed (false, juce::dontSendNotification);

        // Every driving chain combines gain and offset modulators in 0 ... 1; the gain ones
        // scale a pan parameter (the record's mode 4) around its centre.
        constexpr int panMode = 4;
        // The modes are listed by parameter, not by slot. With the origin at 0.5, a gain of 0.5
        // takes a pan position of 1.0 to 0.75; with the origin at 0 it would end at 0.5, the
        // centre.
        const bool isPan = juce::isPositiveAndBelow (parameter, (int) record.modes.size()) &&
                           record.modes[(size_t) parameter] == panMode;
        chain->setScaleOrigin (isPan ? 0.5f : 0.0f);
        chain->setMode (Modulation::CombinedMode, juce::sendNotificationAsync);

        if (getInitData)
        {
            const auto init = getInitData (parameter);
            auto range = init.range;
            // The value is limited first, so 12 in a range of 0 ... 10 gives 1.0. An empty range
            // gives 0, as the conversion would divide by its length.
            const auto normalised =
                range.end > range.start ? range.convertTo0to1 (juce::jlimit (range.start, range.end, init.value)) : 0.0;
            // The chain carries the plain position in the range: its values map onto the range
            // without the inversion, so the base leaves it out as well.
            chain->setBaseValue ((float) normalised);

            if (auto* h = dynamic_cast<ModulatorChain::ModulatorChainHandler*> (chain->getHandler()))
            {
                // Range and converter are captured by value, because the chain's handler keeps the
                // function after this call has returned.
                auto converter = init.converter;
                h->setTableValueConverter (
                    [range, converter] (float v)
                    {
                        // Uses the same mapping as the rendering, so the text shows the value the
                        // network gets. Without a converter, 0.5 in a linear range of 0 ... 200
                        // reads "100.00".
                        const auto value = mapModulationValue (range, (double) v);
                        return converter ? converter (value) : juce::String (value, 2);
                    });
            }
        }
    }
}

double HardcodedModulationHost::mapModulationValue (const juce::NormalisableRange<double>& range, double v) noexcept
{
    // A combined chain's offset modulators can take the value below 0 (or above 1): a negative
    // value to the power 1 / skew is NaN, which the network's parameter would be given.
    v = juce::jlimit (0.0, 1.0, v);

    // With a skew of 0.5 on 0 ... 100, v = 0.5 becomes 0.5 squared, 0.25, and the result is 25.
    // Skewed ranges return here and are not snapped to the interval.
    if (range.skew != 1.0)
        return range.start + (range.end - range.start) * std::pow (v, 1.0 / range.skew);

    auto x = range.start + (range.end - range.start) * v;

    // Snapping cuts towards zero in steps counted from zero: on 0 ... 10 with an interval of 3, v
    // = 0.5 gives 5, and taking off the remainder 2 leaves 3.
    if (range.interval != 0.0)
        x -= std::fmod (x, range.interval);

    return x;
}

void HardcodedModulationHost::sendParameterValues (OpaqueNode& node,
                                                   const radedodade::modulation::ParameterProperties& record,
                                                   int samplePosition) noexcept
{
    // The smaller count keeps the loop inside both the record and the chains that exist.
    const int numSlots = juce::jmin ((int) record.numRegistered, getNumExtraModulationChains());
    const auto& parameters = node.getParameterList();

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto index = record.parameterOfSlot[(size_t) slot];

        // A slot that is not connected sends nothing, and its parameter stays at the value it last
        // received.
        if (record.connected[(size_t) slot] == 0 || index == -1)
            continue;

        // Looks for the parameter by its own index, not by its position in the list.
        for (const auto& p : parameters)
        {
            if (p.info.index != index)
                continue;

            // A rising chain moves the parameter towards its range's end, inverted range or not.
            const auto range = p.info.toRange();
            p.callback.call (mapModulationValue (range.range, (double) getExtraModulationValue (slot, samplePosition)));
            break;
        }
    }
}

void HardcodedModulationHost::process (OpaqueNode& node, const radedodade::modulation::ParameterProperties& record,
                                       radedodade::ProcessDataDyn& data, int startSample) noexcept
{
    // prepareOpaqueNode gives this size to the network as its largest block, so a longer block has
    // to be cut before it gets there.
    const int chunk = record.modulationBlockSize;

    // The block stays whole if nothing is modulated, if no piece length is set or if it fits into
    // one piece. An active modulation then sends one value per parameter, taken at the block's
    // start.
    if (!(record.isActive() && chunk > 0 && data.numSamples > chunk))
    {
        if (record.isActive())
            sendParameterValues (node, record, startSample);

        node.process (data);
        return;
    }

    // A fixed array on the stack keeps the audio thread from allocating; channels beyond its size
    // are left out.
    std::array<float*, HardcodedSwappableEffect::maxChannels> channels{};
    const int numChannels = juce::jmin (data.numChannels, (int) channels.size());

    vezu::BlockSplitter::forEachEventPiece (
        data.events, data.numEvents, data.numSamples, chunk,
        [&] (int offset, int n, vezu::VezuEvent* events, int numEvents)
        {
            for (int c = 0; c < numChannels; ++c)
                channels[(size_t) c] = data.channels[c] + offset;

            // Sent before the piece is processed, so the piece already runs with these values. The
            // chains are read by their position in the full buffer: with a startSample of 128, the
            // piece at offset 64 reads position 192.
            sendParameterValues (node, record, startSample + offset);

            radedodade::ProcessDataDyn d{ channels.data(), events, n, numEvents, numChannels };
            node.process (d);
        });
}

ModulationDisplayValue::QueryFunction::Ptr
HardcodedModulationHost::getChainOutputQuery (const radedodade::modulation::ParameterProperties& record,
                                              int parameterIndex) const
{
    std::array<juce::uint8, radedodade::modulation::ParameterProperties::numSlots> chainOfParameter{};

    // The cast turns the -1 of a parameter without a slot into 255.
    for (size_t i = 0; i < chainOfParameter.size(); ++i)
        chainOfParameter[i] = (juce::uint8) record.slotOfParameter[i];

    return createQueryFunction (chainOfParameter.data(), record.numRegistered, parameterIndex);
}

//==============================================================================
/** One data object the network declares: pushes the object to the node when its content or
    source changes. */
struct HardcodedSwappableEffect::DataWithListener : public ComplexDataUIUpdaterBase::EventListener
{
    DataWithListener (MainController* mc, ComplexDataUIBase* d, int i, OpaqueNode* n) : node (n), index (i), data (d)
    {
        // An updater that is already set stays, as the object may be shared with other users.
        if (data->getUpdater().getGlobalUIUpdater() == nullptr && mc != nullptr)
            data->setGlobalUIUpdater (hostOf (mc)->getGlobalUIUpdater());

        data->getUpdater().addEventListener (this);
        // The first push is made by hand, because content that is already there sends no event.
        push();

        // Audio files load from the pool, and sample maps and SFZ files as multi-sample sets.
        if (auto* af = dynamic_cast<MultiChannelAudioBuffer*> (data.get()); af != nullptr && mc != nullptr)
        {
            if (af->getProvider() == nullptr)
                hostOf (mc)->setAudioFileProvider (*af);

            XYZSampleMapProvider::registerCreators();
        }
    }

    ~DataWithListener() override
    {
        // The object is reference-counted and can outlive this listener, so it must not keep a
        // pointer to it.
        if (data != nullptr)
            data->getUpdater().removeEventListener (this);
    }

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var) override
    {
        // Other events leave the network alone, since neither the content nor its source has
        // changed.
        if (t == ComplexDataUIUpdaterBase::EventType::ContentChanged ||
            t == ComplexDataUIUpdaterBase::EventType::SourceRedirected)
            push();
    }

    void push()
    {
        if (node == nullptr || data == nullptr)
            return;

        // Held while the node takes over the object's data, so that no one else reads or replaces
        // the content halfway.
        SimpleReadWriteLock::ScopedWriteLock sl (data->getDataLock());
        node->setExternalData (diza::ExternalData (data.get()), index);

        // A network may change what the buffer shows.
        if (auto* rb = dynamic_cast<SimpleRingBuffer*> (data.get()))
            rb->refreshPropertyObject();
    }

    // Not owned. The listeners have to be cleared before their node is deleted, as setEffect and
    // releaseNetworkResources do.
    OpaqueNode* node;
    // Counts within the object's data type, so a table and an audio file can both have index 0.
    const int index;
    ComplexDataUIBase::Ptr data;
};

//==============================================================================
void ParameterValueStorage::resize (int newSize)
{
    // Sets all values to 0 and keeps none of the old ones. A negative size counts as 0.
    newSize = juce::jmax (0, newSize);

    // Allocates only if neither the inline values nor the present heap block has room. Going back
    // to a smaller size keeps the larger block for later use.
    if (newSize > numInline && newSize > heapSize)
    {
        heap = std::make_unique<float[]> ((size_t) newSize);
        heapSize = newSize;
    }

    numValues = newSize;
    std::fill (data(), data() + numValues, 0.0f);
}

void ParameterValueStorage::swapWith (ParameterValueStorage& other) noexcept
{
    // The inline values have to be swapped too, because a small set does not live on the heap.
    std::swap (inlineValues, other.inlineValues);
    std::swap (heap, other.heap);
    std::swap (heapSize, other.heapSize);
    std::swap (numValues, other.numValues);
}

//==============================================================================
HardcodedSwappableEffect::HardcodedSwappableEffect (MainController* mc, bool isPolyphonic)
    : ProcessorWithDynamicExternalData (hostOf (mc)), polyHandler (isPolyphonic), mainController (mc),
      factory (radedodade::dll::createProjectLibrary())
{
    polyHandler.tempoSyncer = &tempoSyncer;

    // Undone in releaseNetworkResources.
    if (mainController != nullptr)
        hostOf (mainController)->addTempoListener (&tempoSyncer);
}

HardcodedSwappableEffect::~HardcodedSwappableEffect()
{
    // The modules call releaseNetworkResources first; this covers a base left alone.
    if (node != nullptr)
    {
        // The factory that built the node also takes it down, so it has to outlive the node and is
        // released last.
        if (factory != nullptr)
            factory->deinitOpaqueNode (node.get());

        node.reset();
    }

    factory.reset();
}

void HardcodedSwappableEffect::releaseNetworkResources()
{
    // From here on, each step removes something that can still reach the node: tempo changes,
    // broadcasts and data listeners, then the runtime targets. Only after that is the node taken
    // out.
    if (mainController != nullptr)
        hostOf (mainController)->removeTempoListener (&tempoSyncer);

    effectChangeBroadcaster.removeAllListeners();
    errorBroadcaster.removeAllListeners();
    listeners.clear();

    // Needs the node to be in place still, since disconnecting does nothing without one.
    if (auto* p = getAsProcessor())
        disconnectAllRuntimeTargets (p);

    std::unique_ptr<OpaqueNode> old;

    {
        // Only the swap happens under the lock. Taking the node down may last longer and would
        // keep the audio thread out.
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        std::swap (old, node);
    }

    if (old != nullptr && factory != nullptr)
        factory->deinitOpaqueNode (old.get());

    old.reset();
    // The data objects go after the node, which was given pointers to them.
    clearDataLists();

    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    // The record described the network that is now gone.
    modulationInfo = {};
}

juce::StringArray HardcodedSwappableEffect::getModuleList() const
{
    // A name's position in this list is its node index in the factory. setEffect relies on that,
    // so the list must not be sorted or filtered.
    juce::StringArray ids;

    if (factory != nullptr)
        for (int i = 0; i < factory->getNumNodes(); ++i)
            ids.add (factory->getId (i));

    return ids;
}

// The callback holds the bare node pointer, so a node that was connected has to be disconnected
// before it is deleted.
RuntimeTargetCallback HardcodedSwappableEffect::makeCallback (OpaqueNode* n)
{
    // Keyed by the node, so that a source can keep it and tell it when the source goes.
    return KeyedRuntimeTargetCallback{ n, [n] (bool add, const runtime_target::connection& c)
                                       {
                                           if (n != nullptr)
                                               n->connectToRuntimeTarget (add, c);
                                       } };
}

// Takes the node as an argument because setEffect connects the incoming one before it becomes the
// member.
void HardcodedSwappableEffect::connectNode (OpaqueNode* n, bool add)
{
    if (auto* p = getAsProcessor(); p != nullptr && n != nullptr)
        p->connectRuntimeTargets (makeCallback (n), add);
}

// The name that is already set returns true at once and rebuilds nothing. Otherwise the result
// tells whether a node is in place at the end.
bool HardcodedSwappableEffect::setEffect (const juce::String& name, bool /*synchronously*/)
{
    if (name == currentEffect)
        return true;

    auto* processor = getAsProcessor();

    // The outgoing network is disconnected while it still exists, as the sources hold callbacks to
    // it.
    if (node != nullptr)
        connectNode (node.get(), false);

    const auto index = getModuleList().indexOf (name);
    // The listeners point to the outgoing node and would push data into it after its deletion. The
    // kept state belongs to an earlier name that was not found.
    listeners.clear();
    unresolvedState = {};

    std::unique_ptr<OpaqueNode> incoming;

    if (index != -1)
    {
        incoming = std::make_unique<OpaqueNode>();

        bool built = false;

        // An exception while building counts the same as a failed build, so the module falls back
        // to having no network.
        try
        {
            built = factory->initOpaqueNode (incoming.get(), index, polyHandler.isEnabled());
        }
        catch (...)
        {
            built = false;
        }

        // Listed, but nothing the library can build (a network carried as data): nothing of it
        // stays, the module passes its audio on and says why.
        if (!built || incoming->isEmpty())
        {
            if (!incoming->isEmpty())
                factory->deinitOpaqueNode (incoming.get());

            incoming.reset();
            errorBroadcaster.sendMessage (juce::sendNotificationAsync,
                                          "The network " + name + " can't be loaded as a compiled network");
        }
    }

    std::unique_ptr<OpaqueNode> old;

    if (incoming == nullptr)
    {
        // If the library has other networks, the unknown name is dropped. If it has none at all,
        // the name stays, so that an export still carries it.
        const bool listsNetworks = factory != nullptr && factory->getNumNodes() > 0;
        currentEffect = listsNetworks ? juce::String() : name;

        {
            KillStateHandler::ScopedPendingCall ticket (mainController);
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            std::swap (old, node);
        }

        if (listsNetworks)
            effectChangeBroadcaster.sendMessage (juce::sendNotificationAsync, juce::String(), 1, false);
    }
    else
    {
        currentEffect = name;
        // Connected before the exchange, so the network has its sources from its first block on.
        connectNode (incoming.get(), true);

        // The outgoing network's filters must not keep their curves in the shared graphs.
        removeDeadFilterSources();

        bool dataChanged = false;

        for (int t = 0; t < (int) DataType::numDataTypes; ++t)
        {
            const auto type = (DataType) t;
            const int n = incoming->numDataObjects[t];
            // Only a different number of objects of some type counts as a change of data.
            dataChanged |= n != getNumDataObjects (type);

            for (int i = 0; i < n; ++i)
                if (auto* d = getComplexBaseType (type, i))
                    listeners.add (new DataWithListener (mainController, d, i, incoming.get()));
        }

        // prepareOpaqueNode takes the block size from the member record, so the incoming one is
        // set for that call. The running network gets its own record back until the exchange.
        const auto previousModulation = modulationInfo;
        modulationInfo = incoming->modProperties;
        const auto result = prepareOpaqueNode (incoming.get());
        modulationInfo = previousModulation;
        // Also sent on success: the empty message then replaces an earlier error.
        errorBroadcaster.sendMessage (juce::sendNotificationAsync, result.getErrorMessage());

        {
            KillStateHandler::ScopedPendingCall ticket (mainController);
            SimpleReadWriteLock::ScopedWriteLock sl (lock);

            // The defaults reach the network before it takes over, so no block runs with unset
            // parameters.
            for (const auto& p : incoming->getParameterList())
                p.callback.call ((double) p.info.defaultValue);

            old = std::move (node);
            node = std::move (incoming);
            // The order counts: the defaults need the new node and its parameter count, and the
            // channel check compares the routing with the new node.
            numParameterValues = juce::jmax (0, node->numParameters);
            storeParameterDefaults();
            modulationInfo = node->modProperties;
            // The general version takes the write lock again, so the lock must let in the thread
            // that already holds it.
            channelCountMatches = checkHardcodedChannelCount();
        }

        // The ids are renewed before the attribute count and the broadcast, so whoever reacts to
        // those finds the new names.
        rebuildAttributeIds();

        if (processor != nullptr)
            processor->updateNumAttributes();

        effectChangeBroadcaster.sendMessage (juce::sendNotificationAsync, currentEffect, dataChanged ? 1 : 0,
                                             numParameterValues != 0);

        // The new network has missed all earlier tempo changes, so the tempo is sent again, with
        // 120 if none is known.
        const auto bpm = mainController != nullptr ? hostOf (mainController)->getBpm() : 0.0;
        tempoSyncer.tempoChanged (bpm > 0.0 ? bpm : 120.0);
    }

    // Deleted after the lock is free and on this thread, so the audio thread neither waits for it
    // nor does it.
    if (old != nullptr)
    {
        if (factory != nullptr)
            factory->deinitOpaqueNode (old.get());

        old.reset();
    }

    return node != nullptr;
}

void HardcodedSwappableEffect::storeParameterDefaults()
{
    // Expects node and numParameterValues to be set already, with the write lock held. The resize
    // clears everything, then each parameter's default is stored under its own index.
    parameterValues.resize (numParameterValues);

    for (const auto& p : node->getParameterList())
        if (juce::isPositiveAndBelow (p.info.index, numParameterValues))
            parameterValues.set (p.info.index, p.info.defaultValue);
}

void HardcodedSwappableEffect::rebuildAttributeIds()
{
    auto* p = getAsProcessor();

    if (p == nullptr || node == nullptr)
        return;

    auto& ids = getAttributeIdList();
    const auto numFixed = getNumFixedParameters();

    // Keeps the module's own ids at the front. With 2 fixed ids in a list of 7, the 5 from index 2
    // on are removed.
    if (numFixed > 0)
        ids.removeRange (numFixed, ids.size() - numFixed);
    else
        ids.clearQuick();

    for (const auto& e : node->getParameterList())
        ids.add (juce::Identifier (e.info.getId()));
}

bool HardcodedSwappableEffect::swap (HotswappableProcessor* other)
{
    auto* o = dynamic_cast<HardcodedSwappableEffect*> (other);

    // A node is built either for one voice or for many, so modules of different kinds cannot
    // trade.
    if (o == nullptr || o->polyHandler.isEnabled() != polyHandler.isEnabled())
        return false;

    if (o == this)
        return true;

    auto* p = getAsProcessor();
    auto* op = o->getAsProcessor();

    if (p == nullptr || op == nullptr)
        return false;

    std::swap (currentEffect, o->currentEffect);
    std::swap (unresolvedState, o->unresolvedState);

    getAttributeIdList().swapWith (o->getAttributeIdList());

    for (int t = 0; t < (int) DataType::numDataTypes; ++t)
    {
        const auto type = (DataType) t;
        // Runs to the larger of the two counts, so that surplus objects on either side move as
        // well.
        const int n = juce::jmax (getNumDataObjects (type), o->getNumDataObjects (type));

        for (int i = 0; i < n; ++i)
        {
            // The two pointers keep both objects alive while each side's slot is overwritten.
            ComplexDataUIBase::Ptr mine (getComplexBaseType (type, i)), theirs (o->getComplexBaseType (type, i));
            setComplexDataObject (type, i, theirs.get());
            o->setComplexDataObject (type, i, mine.get());
        }
    }

    // Node, data objects and listeners all change sides together, so each listener still links the
    // same pair.
    listeners.swapWith (o->listeners);
    std::swap (numParameterValues, o->numParameterValues);
    parameterValues.swapWith (o->parameterValues);

    {
        KillStateHandler::ScopedPendingCall ticket (mainController);
        // Both locks are held, so neither audio callback can see one module changed and the other
        // not.
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        SimpleReadWriteLock::ScopedWriteLock osl (o->lock);

        std::swap (node, o->node);

        for (auto* m : { this, o })
        {
            if (m->node != nullptr)
                m->modulationInfo = m->node->modProperties;

            // Each module keeps its own routing, so the match has to be worked out again for the
            // node it received.
            m->channelCountMatches = m->checkHardcodedChannelCount();
        }
    }

    for (auto* m : { this, o })
    {
        // A node still has the other module's sample rate, block size and voice handler, and
        // preparing it again replaces them. A module without a sample rate waits for its own
        // prepareToPlay.
        if (auto* mp = m->getAsProcessor(); mp != nullptr && mp->getSampleRate() > 0.0)
            mp->prepareToPlay (mp->getSampleRate(), mp->getLargestBlockSize());

        m->effectChangeBroadcaster.sendMessage (juce::sendNotificationAsync, m->currentEffect, 1,
                                                m->numParameterValues != 0);
    }

    return true;
}

juce::var HardcodedSwappableEffect::getParameterProperties() const
{
    // Without a network the list stays empty.
    juce::Array<juce::var> list;
    SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (node != nullptr)
    {
        for (const auto& p : node->getParameterList())
        {
            // The var takes ownership of the object through its reference count.
            auto* o = new juce::DynamicObject();
            const auto& i = p.info;
            o->setProperty ("text", i.getId());
            o->setProperty ("min", i.min);
            o->setProperty ("max", i.max);
            o->setProperty ("stepSize", i.interval);
            // The skew goes out as a middle position, not as a factor.
            o->setProperty ("middlePosition", RangeSkew::middleFor (i.min, i.max, i.skew));
            o->setProperty ("defaultValue", i.defaultValue);
            list.add (juce::var (o));
        }
    }

    return juce::var (list);
}

void HardcodedSwappableEffect::prepareNodeAndReport()
{
    juce::Result r = juce::Result::ok();

    {
        // Preparing rebuilds state that the audio thread renders with, so the thread is kept out
        // meanwhile. The message follows once the lock is free.
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        r = prepareOpaqueNode (node.get());
    }

    errorBroadcaster.sendMessage (juce::sendNotificationAsync, r.getErrorMessage());
}

bool HardcodedSwappableEffect::useOneChannel()
{
    numChannels = 1;
    channelIndexes[0] = 0;
    // A network with any other channel count, such as 2, gives false.
    channelCountMatches = node != nullptr && node->numChannels == 1;
    return channelCountMatches;
}

bool HardcodedSwappableEffect::checkHardcodedChannelCount()
{
    auto* routable = dynamic_cast<RoutableProcessor*> (getAsProcessor());
    // Collected in local variables first, so the lock is held only for the copy.
    std::array<int, maxChannels> indexes{};
    int count = 0;

    if (routable != nullptr)
    {
        const auto& m = routable->getMatrix();

        for (int s = 0; s < m.getNumSourceChannels() && count < maxChannels; ++s)
        {
            // An unconnected source gives a negative channel and is skipped. Sources 0 and 1
            // routed to 2 and 3 give the list 2, 3 and a count of 2.
            const auto d = m.getConnectionForSourceChannel (s);

            if (d >= 0 && d < m.getNumDestinationChannels())
                indexes[(size_t) count++] = d;
        }
    }

    // The audio thread reads the list under the read lock.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    channelIndexes = indexes;
    numChannels = count;
    // The counts must be equal: a network is not run with fewer or more channels than it has.
    channelCountMatches = node != nullptr && numChannels == node->numChannels;
    return channelCountMatches;
}

ModulatorChain* HardcodedSwappableEffect::getModulationChainAt (int chainIndex) const
{
    // The index is a position in the module's chain list, not a modulation slot;
    // getModulationChainIndex converts between them.
    const auto* chains = getModulationChainList();

    if (chains == nullptr || !juce::isPositiveAndBelow (chainIndex, chains->size()) || (*chains)[chainIndex] == nullptr)
        return nullptr;

    return (*chains)[chainIndex]->getChain();
}

bool HardcodedSwappableEffect::processOpaqueNode (radedodade::ProcessDataDyn& d)
{
    // Takes no lock itself. The caller must already hold the read lock, as the modulators'
    // calculateBlock does.
    if (node == nullptr)
        return false;

    node->process (d);
    return true;
}

void HardcodedSwappableEffect::updateGlobalRoutingData()
{
    globalRoutingData = mainController != nullptr ? hostOf (mainController)->getGlobalRoutingObject().get() : nullptr;
}

juce::Result HardcodedSwappableEffect::prepareOpaqueNode (OpaqueNode* n)
{
    updateGlobalRoutingData();

    auto* p = getAsProcessor();

    if (p == nullptr)
        return juce::Result::ok();

    auto blockSize = p->getLargestBlockSize();

    // With a largest block of 512 and a modulation block of 64, the network is prepared for 64,
    // the length HardcodedModulationHost::process cuts to.
    if (modulationInfo.isActive() && modulationInfo.modulationBlockSize != 0)
        blockSize = juce::jmin (blockSize, modulationInfo.modulationBlockSize);

    return prepareNode (n, blockSize, numChannels);
}

juce::Result HardcodedSwappableEffect::prepareNode (OpaqueNode* n, int blockSize, int numChannelsToPrepare)
{
    auto* p = getAsProcessor();

    // Not being ready yet is no error: prepareToPlay prepares the node once the rate and block
    // size are known. The negated comparison also turns away a rate that is not a number.
    if (n == nullptr || p == nullptr || !(p->getSampleRate() > 0.0) || blockSize <= 0)
        return juce::Result::ok();

    radedodade::PrepareSpecs specs;
    specs.sampleRate = p->getSampleRate();
    specs.blockSize = blockSize;
    specs.numChannels = numChannelsToPrepare;
    // The node reads the current voice through this pointer, so the handler has to outlive it.
    specs.voiceIndex = &polyHandler;

    // A network that cannot run with these specs is skipped until it prepares without error.
    try
    {
        n->prepare (specs);
        // Starts the network from a clean state under the new specs.
        n->reset();
    }
    catch (radedodade::Error& e)
    {
        prepareFailed.store (true);
        return juce::Result::fail (radedodade::Error::getErrorMessage (e));
    }
    catch (std::exception& e)
    {
        prepareFailed.store (true);
        return juce::Result::fail (e.what());
    }

    // Only a full pass through prepare and reset lifts an earlier failure.
    prepareFailed.store (false);
    return juce::Result::ok();
}

void HardcodedSwappableEffect::setHardcodedAttribute (int index, float value)
{
    // Stored in any case, so the module reports the value even while no network is there to take
    // it.
    parameterValues.set (index, value);

    {
        SimpleReadWriteLock::ScopedReadLock sl (lock);

        if (node != nullptr && juce::isPositiveAndBelow (index, node->getParameterList().size()))
        {
            const auto& p = node->getParameterList().getReference (index);
            // The record holds slots for the first 16 parameters only; later ones are never
            // modulated and go straight to the network.
            const auto slot = juce::isPositiveAndBelow (index, 16) && modulationInfo.numRegistered > 0
                                  ? (int) modulationInfo.slotOfParameter[(size_t) index]
                                  : -1;
            auto* chain = slot != -1 && modulationInfo.getParameterIndex (slot) != -1
                              ? getModulationChainAt (getModulationChainIndex (slot))
                              : nullptr;

            // For a driven parameter the value becomes the base of its chain. A direct call would
            // be overwritten by the chain's next value while rendering.
            if (chain != nullptr)
            {
                const auto r = p.info.toRange();
                // The false leaves the inversion out, as the chain's values are mapped back
                // without it. A value of 5 in a linear range of 0 ... 10 gives 0.5.
                chain->setBaseValue ((float) r.convertTo0to1 ((double) value, false));
            }
            else
            {
                p.callback.call ((double) value);
            }
        }
    }

    // Sent after the read lock is released, so listeners are free to call back into the module.
    if (hasFilterStatistics())
        if (auto* proc = getAsProcessor())
            proc->sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
}

float HardcodedSwappableEffect::getHardcodedAttribute (int index) const
{
    return juce::isPositiveAndBelow (index, numParameterValues) ? parameterValues[index] : 0.0f;
}

ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData
HardcodedSwappableEffect::getParameterInitData (int parameterIndex) const
{
    ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData d;
    // Stands as the answer if there is no network or no such parameter.
    d.range = juce::NormalisableRange<double> (0.0, 1.0);

    if (node == nullptr || !juce::isPositiveAndBelow (parameterIndex, node->getParameterList().size()))
        return d;

    const auto& p = node->getParameterList().getReference (parameterIndex);
    const auto r = p.info.toRange();
    d.range = r.range;
    d.inverted = r.inverted;
    d.value = (double) getHardcodedAttribute (parameterIndex);

    const auto converter = p.getValueToTextConverter();

    // Without an active converter the function stays empty, and the caller then prints the number
    // with two decimals.
    if (converter.active)
        d.converter = [converter] (double v) { return converter.getTextForValue (v); };

    return d;
}

juce::Identifier HardcodedSwappableEffect::getSanitizedParameterId (const juce::String& name)
{
    // "Filter Freq." becomes "FilterFreq". A name made of nothing but these characters falls back
    // to "Parameter", since an Identifier must not be empty. Saving and restoring both use this
    // key, so a change here would lose stored values.
    const auto key = name.removeCharacters (" \t\n/-+.,");
    return key.isNotEmpty() ? juce::Identifier (key) : juce::Identifier ("Parameter");
}

void HardcodedSwappableEffect::writeHardcodedData (juce::ValueTree& v) const
{
    // A network the library lacks: what was restored goes back out unchanged.
    if (unresolvedState.isValid())
    {
        for (int i = 0; i < unresolvedState.getNumProperties(); ++i)
        {
            const auto id = unresolvedState.getPropertyName (i);

            // Properties the base module has already written win over the kept ones.
            if (!v.hasProperty (id))
                v.setProperty (id, unresolvedState[id], nullptr);
        }

        for (auto c : unresolvedState)
            v.appendChild (c.createCopy(), nullptr);

        return;
    }

    v.setProperty ("Network", currentEffect, nullptr);

    SimpleReadWriteLock::ScopedReadLock sl (lock);

    // Without a node only the name is saved.
    if (node == nullptr)
        return;

    for (const auto& p : node->getParameterList())
        if (juce::isPositiveAndBelow (p.info.index, numParameterValues))
            v.setProperty (getSanitizedParameterId (p.info.getId()), (double) parameterValues[p.info.index], nullptr);

    // getComplexBaseType is not const, but the objects are only read here.
    auto* self = const_cast<HardcodedSwappableEffect*> (this);
    // The loop index is cast to DataType below, so these rows must stay in the order of the enum.
    const std::pair<const char*, const char*> names[] = { { "Tables", "Table" },
                                                          { "SliderPacks", "SliderPack" },
                                                          { "AudioFiles", "AudioFile" } };

    for (int t = 0; t < 3; ++t)
    {
        juce::ValueTree list (names[t].first);

        for (int i = 0; i < node->numDataObjects[t]; ++i)
        {
            auto* d = self->getComplexBaseType ((DataType) t, i);

            if (d == nullptr)
                continue;

            juce::ValueTree child (names[t].second);
            child.setProperty ("EmbeddedData", d->toBase64String(), nullptr);

            if (auto* af = dynamic_cast<MultiChannelAudioBuffer*> (d))
            {
                // The range in use is stored beside the content, and the restore sets it again.
                const auto r = af->getCurrentRange();
                child.setProperty ("MinValue", r.getStart(), nullptr);
                child.setProperty ("MaxValue", r.getEnd(), nullptr);
            }

            list.appendChild (child, nullptr);
        }

        // Types the network does not use leave no empty list in the tree.
        if (list.getNumChildren() > 0)
            v.appendChild (list, nullptr);
    }
}

void HardcodedSwappableEffect::restoreHardcodedData (const juce::ValueTree& v)
{
    // The network comes first, then its data, then its parameters, as the last two need the node.
    // A tree without the property gives an empty name, which is not reported as missing.
    const auto name = v.getProperty ("Network").toString();
    const bool loaded = setEffect (name, false);

    // Not in this library: keep the network's values and data for the next export (a save would
    // otherwise write an empty module and lose them), and say why nothing plays.
    if (!loaded && name.isNotEmpty() && !getModuleList().contains (name))
    {
        juce::ValueTree kept ("Kept");
        kept.setProperty ("Network", name, nullptr);
        // An export of the module as it is now shows which properties are its own; what else the
        // tree holds belongs to the network. This works because setEffect has just cleared the
        // kept state, which would otherwise be part of the export.
        const auto processorIds =
            getAsProcessor() != nullptr ? getAsProcessor()->exportAsValueTree() : juce::ValueTree();

        for (int i = 0; i < v.getNumProperties(); ++i)
        {
            const auto id = v.getPropertyName (i);

            if (!processorIds.hasProperty (id))
                kept.setProperty (id, v[id], nullptr);
        }

        for (const auto* listName : { "Tables", "SliderPacks", "AudioFiles" })
            if (auto list = v.getChildWithName (listName); list.isValid())
                kept.appendChild (list.createCopy(), nullptr);

        unresolvedState = kept;
        errorBroadcaster.sendMessage (juce::sendNotificationAsync,
                                      "The network " + name + " is not in this library: its values are kept");
        return;
    }

    SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (node == nullptr)
        return;

    const std::pair<const char*, DataType> lists[] = { { "Tables", DataType::Table },
                                                       { "SliderPacks", DataType::SliderPack },
                                                       { "AudioFiles", DataType::AudioFile } };

    for (const auto& l : lists)
    {
        const auto list = v.getChildWithName (l.first);

        // A child's position in its list is the index of its data object.
        for (int i = 0; i < list.getNumChildren(); ++i)
        {
            const auto child = list.getChild (i);

            if (auto* d = getComplexBaseType (l.second, i))
            {
                d->fromBase64String (child.getProperty ("EmbeddedData").toString());

                if (auto* af = dynamic_cast<MultiChannelAudioBuffer*> (d))
                {
                    const int lo = child.getProperty ("MinValue", 0);
                    const int hi = child.getProperty ("MaxValue", 0);
                    // Set after the content is loaded, since it applies to that content. An end
                    // before the start gives an empty range: 100 and 0 become 100 ... 100.
                    af->setRange ({ lo, juce::jmax (lo, hi) });
                }
            }
        }
    }

    // Released early, because setHardcodedAttribute takes the lock itself. The values are
    // therefore gathered under a new lock and applied without one.
    sl.release();

    juce::Array<std::pair<int, float>> values;

    {
        SimpleReadWriteLock::ScopedReadLock rl (lock);

        if (node != nullptr)
            for (const auto& p : node->getParameterList())
                values.add ({ p.info.index, (float) v.getProperty (getSanitizedParameterId (p.info.getId()),
                                                                   (double) p.info.defaultValue) });
    }

    for (const auto& [index, value] : values)
        setHardcodedAttribute (index, value);
}

void HardcodedSwappableEffect::connectToRuntimeTargets (Processor* owner)
{
    // No new connections are made during shutdown, when the sources may be on their way out.
    if (mainController != nullptr && hostOf (mainController)->isBeingShutDown())
        return;

    if (owner != nullptr && node != nullptr)
        owner->connectRuntimeTargets (makeCallback (node.get()), true);
}

void HardcodedSwappableEffect::disconnectAllRuntimeTargets (Processor* owner)
{
    // Has to run before the node is taken out of the member, because the sources know it by that
    // pointer.
    if (owner != nullptr && node != nullptr)
        owner->connectRuntimeTargets (makeCallback (node.get()), false);
}

Processor* HardcodedSwappableEffect::getPitchModulationChain (Processor* module)
{
    // A synth gives its own pitch chain, and any other module that of the synth above it. Outside
    // a synth the result is null.
    if (auto* s = dynamic_cast<ModulatorSynth*> (module))
        return s->getPitchChain();

    if (auto* s =
            dynamic_cast<ModulatorSynth*> (const_cast<Processor*> (ProcessorHelpers::findParentSynth (module, true))))
        return s->getPitchChain();

    return nullptr;
}

void HardcodedSwappableEffect::offerRuntimeTargets (HardcodedModulationHost& host,
                                                    const RuntimeTargetCallback& callback, bool connect)
{
    auto* p = getAsProcessor();

    if (p == nullptr || (mainController != nullptr && hostOf (mainController)->isBeingShutDown()))
        return;

    // The modules override this method, so the qualified call is needed to reach the processor's
    // own version and not come back to the override.
    p->Processor::connectRuntimeTargets (callback, connect);

    // The pitch chain follows the processor's own targets, and the host's extra chains come last.
    if (auto* pitch = getPitchModulationChain (p))
        pitch->connectRuntimeTargets (callback, connect);

    if (callback)
        callback (connect, host.createConnection());
}

void HardcodedSwappableEffect::updateModulationTargets (HardcodedModulationHost& host)
{
    // The function is only called before this call returns, so capturing this is enough.
    host.onModulationPropertiesChanged (modulationInfo, [this] (int i) { return getParameterInitData (i); });
}

bool HardcodedSwappableEffect::fillChannelPointers (float** pointers, juce::AudioSampleBuffer& buffer) const noexcept
{
    for (int i = 0; i < numChannels; ++i)
    {
        const auto c = channelIndexes[(size_t) i];

        // A routed channel the buffer lacks stops the filling, and the pointers must not be used
        // after a false.
        if (!juce::isPositiveAndBelow (c, buffer.getNumChannels()))
            return false;

        pointers[i] = buffer.getWritePointer (c);
    }

    // JUCE skips work on a buffer still marked as clear, so what the network writes through these
    // pointers could be taken for silence.
    buffer.setNotClear();
    return true;
}

} // namespace vezu
