// The audio entry of a network (prepare, process, reset, channels) and the external modulation
// of its root parameters by the holder's extra modulation chains.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/containers/DeferredRebuild.h"
#include "runtime/converters/ValueToTextConverter.h"

#include <optional>

namespace radedodade
{

namespace
{
using WriteLock = vezu::SimpleReadWriteLock::ScopedWriteLock;
using TryWriteLock = vezu::SimpleReadWriteLock::ScopedTryWriteLock;
} // namespace

vezu::SimpleReadWriteLock& DspNetwork::getNetworkLock()
{
    if (auto* h = parentHolder.get())
        return h->getNetworkLock();

    return ownLock;
}

bool DspNetwork::catchPrepareErrors (NodeBase* node, const std::function<void()>& f)
{
    // Nothing a node throws may reach the host: every kind becomes an error of the node. A text
    // is not swallowed either: the prepare stopped halfway, so some nodes hold the old specs
    // (buffers for another block size); the error keeps the network silent until a prepare
    // succeeds, and tells the user why.
    try
    {
        f();
        return true;
    }
    catch (const Error& e)
    {
        errorHandler.addError (node, e);
    }
    catch (const juce::String& s)
    {
        errorHandler.addError (node, Error{ Error::InitialisationError, 0, 0 }, s);
    }
    catch (const std::exception& e)
    {
        errorHandler.addError (node, Error{ Error::InitialisationError, 0, 0 }, juce::String (e.what()));
    }
    catch (...)
    {
        errorHandler.addError (node, Error{ Error::InitialisationError, 0, 0 }, "Unknown error while preparing");
    }

    return false;
}

void DspNetwork::prepareToPlay (double sampleRate, double blockSize)
{
    runPostInitFunctions();

    if (!(sampleRate > 0.0))
        return;

    std::optional<WriteLock> sl;

    if (isInitialised())
        sl.emplace (getNetworkLock());

    hostBlockSize = (int) blockSize;
    // A block size of 1 tells nodes to run frame by frame (which oversampling and MIDI
    // containers refuse); a host that sends one-sample blocks still sends blocks.
    currentSpecs.blockSize = juce::jmax (2, getModulatedBlockSize (hostBlockSize));
    currentSpecs.sampleRate = sampleRate;
    preparedSampleRate = sampleRate;

    if (currentSpecs.numChannels == 0)
        return;

    if (root != nullptr)
    {
        currentSpecs.voiceIndex = &polyHandler;

        const bool ok = catchPrepareErrors (root.get(),
                                            [this]
                                            {
                                                root->prepare (currentSpecs);
                                                runPostInitFunctions();
                                                root->reset();
                                            });

        if (!ok)
            return;

        errorHandler.removeError (root.get(), Error::AllClearable);

        // A successful prepare clears the root's errors; a renamed root stays in error.
        checkRootId (root->getValueTree()[PropertyIds::ID]);
    }

    initialised.store (true, std::memory_order_release);
}

void DspNetwork::prepareAgain()
{
    if (preparedSampleRate > 0.0)
        prepareToPlay (preparedSampleRate, hostBlockSize);
}

bool DspNetwork::process (ProcessDataDyn& d) noexcept
{
    if (!isInitialised() || root == nullptr)
        return true;

    auto& lock = getNetworkLock();
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread() && lock.isEnabled())
        return false;

    return processHeld (d);
}

bool DspNetwork::processHeld (ProcessDataDyn& d) noexcept
{
    if (!isInitialised() || root == nullptr)
        return true;

    if (errorHandler.getNumErrors() == 0)
        root->processRecordingPeaks (d);

    return true;
}

void DspNetwork::reset()
{
    WriteLock sl (getNetworkLock());
    resetHeld();
}

void DspNetwork::resetHeld()
{
    if (root != nullptr)
        root->reset();
}

void DspNetwork::setNumChannels (int numChannels)
{
    if (numChannels == currentSpecs.numChannels)
        return;

    // The host's block size, not the specs' one: that is the modulation block size, and taking
    // it as the host's would leave the nodes prepared for fewer samples than the host sends once
    // the modulation goes.
    currentSpecs.numChannels = numChannels;
    prepareToPlay (currentSpecs.sampleRate, hostBlockSize);
}

void DspNetwork::handleVezuEvent (vezu::VezuEvent& e)
{
    if (root != nullptr)
        root->handleVezuEvent (e);
}

//==============================================================================
int DspNetwork::getModulatedBlockSize (int requested) const noexcept
{
    return modulationRecord.getBlockSize (requested);
}

void DspNetwork::applyModulationChange (int changes)
{
    if (modulationDestroyed)
        return;

    changes |= owedModulationChanges.exchange (0);

    if (changes == 0)
        return;

    // The audio thread reads the record inside its block, under a read lock it only tries. A
    // writer that waited for that block to end would keep the lock's flag taken meanwhile, and
    // every other voice and network of the holder would skip its block: the write is tried
    // once, and when the audio thread is inside, it is owed and made on the message thread as
    // soon as a try succeeds. An uninitialised network is not read, so it needs no lock.
    auto& lock = getNetworkLock();
    std::optional<TryWriteLock> sl;

    if (isInitialised())
    {
        sl.emplace (lock);

        if (!sl->hasAccess())
        {
            owedModulationChanges.fetch_or (changes);
            lock.setWritePending();

            if (modulationRetry != nullptr)
                modulationRetry->requestLater();

            return;
        }
    }

    const bool wasActive = modulationRecord.isActive();
    modulationRecord.buildFromNetworkTree (data);

    if ((changes & modulationRefresh) != 0)
    {
        for (int slot = 0; slot < modulation::ParameterProperties::numSlots; ++slot)
        {
            const auto index = modulationRecord.getParameterIndex (slot);
            modulationRanges[(size_t) slot] = {};

            if (index != -1)
            {
                const auto init = getParameterInitData (index);
                modulationRanges[(size_t) slot] = ParameterRange (init.range.start, init.range.end, init.range.interval,
                                                                  init.range.skew, init.inverted);
            }
        }
    }

    // Prepared again inside this write section: the preparation's own write lock re-enters it.
    if ((changes & modulationBlockSize) != 0 || wasActive != modulationRecord.isActive())
        reprepareForModulation();

    if ((changes & modulationRefresh) != 0)
        if (auto* h = getParentHolder())
            if (auto* source = h->getExtraModulatorSource())
                source->onModulationPropertiesChanged (modulationRecord,
                                                       [this] (int i) { return getParameterInitData (i); });
}

void DspNetwork::reprepareForModulation()
{
    if (modulationDestroyed || currentSpecs.numChannels <= 0 || !(currentSpecs.sampleRate > 0.0) ||
        currentSpecs.blockSize <= 0)
        return;

    prepareToPlay (currentSpecs.sampleRate, hostBlockSize);
}

vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData DspNetwork::getParameterInitData (int index)
{
    vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData d;

    juce::ValueTree p;

    if (root != nullptr)
        p = root->getValueTree().getChildWithName (PropertyIds::Parameters).getChild (index);

    const auto r = readRangeFromTree (p, RangeIdSet::RadedodadeIds);
    d.range = r.range;
    d.inverted = r.inverted;
    d.value = (double) p[PropertyIds::Value];

    // The parameter's own value-to-text mode; any other name gives the plain number converter.
    const auto converter = vezu::ValueToTextConverter::createForMode (p[PropertyIds::TextToValueConverter].toString());
    d.converter = [converter] (double v) { return converter.getTextForValue (v); };

    return d;
}

void DspNetwork::setModulatedParameter (int slot, float normalisedValue) noexcept
{
    const auto index = modulationRecord.getParameterIndex (slot);

    if (index == -1 || root == nullptr)
        return;

    if (auto* p = root->getParameterFromIndex (index))
        if (auto* target = p->getDynamicParameter().get())
            target->call (modulationRanges[(size_t) slot].convertFrom0to1 (
                juce::jlimit (0.0, 1.0, (double) normalisedValue), true));
}

} // namespace radedodade
