/*
 * Lets a compiled network act as a modulation source, for the whole module or per voice. The
 * time-variant modulator passes events and blocks straight to one network, while the envelope puts
 * a voice stack in between that starts voices, feeds them events and removes them. An event
 * handled by the envelope is kept in lastEvent, and the voice start that follows takes it from
 * there, so events must arrive before their voices start. Both prepare the network after their
 * base class, and both wrap the base's state tree with the network's own data.
 */
#include "modules/hardcoded/HardcodedModulators.h"

#include "control/ModuleHost.h"
#include "processors/factory/ProcessorCreators.h"

namespace vezu
{

namespace
{
/** The modulators' network makes their signal: the one channel starts from silence. */
void renderFromSilence (HardcodedSwappableEffect& fx, float* values, int numSamples)
{
    // A network that adds to its input would otherwise sum onto the values of an earlier block.
    juce::FloatVectorOperations::clear (values, numSamples);

    float* channels[1] = { values };
    // No events travel with the block: the network has already received them through
    // handleVezuEvent.
    radedodade::ProcessDataDyn d{ channels, nullptr, numSamples, 0, 1 };
    fx.processOpaqueNode (d);
}

/** The base module's state with the network's added. */
template <typename Base, typename Module> juce::ValueTree exportWithNetwork (const Module& m)
{
    // The qualified call picks the base's version. A plain virtual call would land in the module's
    // override again and never return.
    auto v = m.Base::exportAsValueTree();
    m.writeHardcodedData (v);
    return v;
}

template <typename Base, typename Module> void restoreWithNetwork (Module& m, const juce::ValueTree& v)
{
    m.Base::restoreFromValueTree (v);
    m.restoreHardcodedData (v);
}
} // namespace

//==============================================================================
HardcodedTimeVariantModulator::HardcodedTimeVariantModulator (MainController* mc, const juce::String& id, int mode)
    : TimeVariantModulator (hostOf (mc), id, mode), HardcodedSwappableEffect (mc, false)
{
    numChannels = 1;
}

HardcodedTimeVariantModulator::~HardcodedTimeVariantModulator()
{
    // Has to happen here: once the destructor of HardcodedSwappableEffect runs, the object is no
    // longer a modulator, and disconnecting the runtime targets needs the processor.
    releaseNetworkResources();
}

juce::Result HardcodedTimeVariantModulator::prepareOpaqueNode (radedodade::OpaqueNode* n)
{
    // The whole block at once: no modulation chains cut it.
    return prepareNode (n, getLargestBlockSize(), 1);
}

void HardcodedTimeVariantModulator::prepareToPlay (double sampleRate, int blockSize)
{
    // The base goes first, because prepareNode reads the sample rate and the largest block size
    // back from the processor.
    TimeVariantModulator::prepareToPlay (sampleRate, blockSize);

    prepareNodeAndReport();
}

void HardcodedTimeVariantModulator::handleVezuEvent (const VezuEvent& e)
{
    ReadLock sl (lock);

    if (!mayUseNode (sl) || node == nullptr)
        return;

    auto copy = e;
    node->handleVezuEvent (copy);
}

void HardcodedTimeVariantModulator::calculateBlock (int startSample, int numSamples)
{
    ReadLock sl (lock);

    if (!mayUseNode (sl) || !canRenderNode() || internalBuffer.getNumChannels() == 0)
        return;

    internalBuffer.setNotClear();
    renderFromSilence (*this, internalBuffer.getWritePointer (0, startSample), numSamples);
}

juce::ValueTree HardcodedTimeVariantModulator::exportAsValueTree() const
{
    return exportWithNetwork<TimeVariantModulator> (*this);
}

void HardcodedTimeVariantModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    restoreWithNetwork<TimeVariantModulator> (*this, v);
}

//==============================================================================
HardcodedEnvelopeModulator::HardcodedEnvelopeModulator (MainController* mc, const juce::String& id, int numVoices,
                                                        int mode)
    : EnvelopeModulator (hostOf (mc), id, numVoices, mode), HardcodedSwappableEffect (mc, true)
{
    numChannels = 1;
    polyHandler.voiceResetter = this;
}

HardcodedEnvelopeModulator::~HardcodedEnvelopeModulator()
{
    // The network goes first, as it was prepared with a pointer to polyHandler. Then the stack is
    // emptied and the handler loses its pointer to this envelope, which is about to end.
    releaseNetworkResources();
    voiceStack.clear();
    polyHandler.voiceResetter = nullptr;
}

float HardcodedEnvelopeModulator::getAttribute (int index) const
{
    if (index < numEnvelopeParameters)
        return EnvelopeModulator::getAttribute (index);

    // Network parameters follow the envelope's two, so index 3 is the network's parameter 1.
    return getHardcodedAttribute (index - numEnvelopeParameters);
}

void HardcodedEnvelopeModulator::applyAttribute (int index, float value)
{
    // The envelope's own handler reports whether the index was one of its parameters; the others
    // are shifted down to the network's numbering.
    if (!applyEnvelopeAttribute (index, value))
        setHardcodedAttribute (index - numEnvelopeParameters, value);
}

float HardcodedEnvelopeModulator::getDefaultValue (int index) const
{
    if (index < numEnvelopeParameters)
        return EnvelopeModulator::getDefaultValue (index);

    return getHardcodedAttribute (index - numEnvelopeParameters);
}

juce::Result HardcodedEnvelopeModulator::prepareOpaqueNode (radedodade::OpaqueNode* n)
{
    // This override replaces the base version, so it has to refresh the routing object itself.
    updateGlobalRoutingData();
    return prepareNode (n, getLargestBlockSize(), 1);
}

void HardcodedEnvelopeModulator::prepareToPlay (double sampleRate, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);

    prepareNodeAndReport();
}

void HardcodedEnvelopeModulator::handleVezuEvent (const VezuEvent& e)
{
    // Stored before the lock is tried, so that the next voice starts with the right event even if
    // this one finds the network locked.
    lastEvent = e;

    ReadLock sl (lock);

    // Read under the lock: an exchange never hands an event to a network being deleted.
    if (!mayUseNode (sl) || node == nullptr)
        return;

    auto copy = e;
    voiceStack.handleVezuEvent (*node, polyHandler, copy);
}

float HardcodedEnvelopeModulator::startVoice (int voiceIndex)
{
    ReadLock sl (lock);

    if (!mayUseNode (sl) || !canRenderNode())
        return 0.0f;

    // The voice gets a copy, and lastEvent stays as received for another voice that the same event
    // starts.
    auto start = lastEvent;
    voiceStack.startVoice (*node, polyHandler, voiceIndex, start);

    double value = 0.0;

    {
        // While this scope lives, polyHandler names this voice, and the node answers from that
        // voice's state.
        radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, voiceIndex);
        node->handleModulation (value);
    }

    return (float) value;
}

void HardcodedEnvelopeModulator::calculateBlock (int startSample, int numSamples)
{
    ReadLock sl (lock);

    if (!mayUseNode (sl) || !canRenderNode() || internalBuffer.getNumChannels() == 0)
        return;

    // Covers the whole rendering, so that the network reads and writes only the current voice's
    // state.
    radedodade::PolyHandler::ScopedVoiceSetter svs (polyHandler, getCurrentVoice());

    internalBuffer.setNotClear();
    renderFromSilence (*this, internalBuffer.getWritePointer (0, startSample), numSamples);
}

void HardcodedEnvelopeModulator::reset (int voiceIndex)
{
    EnvelopeModulator::reset (voiceIndex);
    // Taking the voice off the stack is what makes isPlaying return false for it.
    voiceStack.removeVoice (voiceIndex);
}

void HardcodedEnvelopeModulator::onVoiceReset (bool allVoices, int voiceIndex)
{
    if (!allVoices)
    {
        reset (voiceIndex);
        return;
    }

    // Goes through every voice index, sounding or not.
    for (int i = 0; i < getVoiceAmount(); ++i)
        reset (i);
}

juce::ValueTree HardcodedEnvelopeModulator::exportAsValueTree() const
{
    return exportWithNetwork<EnvelopeModulator> (*this);
}

void HardcodedEnvelopeModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    restoreWithNetwork<EnvelopeModulator> (*this, v);
}

//==============================================================================
void registerHardcodedModulatorTypes()
{
    const auto timeVariant = [] (const ProcessorCreationArgs& a) -> Processor*
    { return new HardcodedTimeVariantModulator (controllerOf (a.mainController), a.id, a.modulationMode); };

    const auto envelope = [] (const ProcessorCreationArgs& a) -> Processor*
    {
        // A request for 0 voices still makes an envelope with one.
        return new HardcodedEnvelopeModulator (controllerOf (a.mainController), a.id, juce::jmax (1, a.numVoices),
                                               a.modulationMode);
    };

    ProcessorCreators::add (HardcodedTimeVariantModulator::getClassType(), timeVariant);
    ProcessorCreators::add (HardcodedEnvelopeModulator::getClassType(), envelope);
}

} // namespace vezu
