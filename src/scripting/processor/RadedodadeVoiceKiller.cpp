#include "scripting/processor/RadedodadeVoiceKiller.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynth.h"
#include "radedodade/core/DspNetwork.h"

namespace vezu
{

RadedodadeVoiceKiller::RadedodadeVoiceKiller (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode)
{
    // No attributes of its own: not even the envelope's "Monophonic" and "Retrigger".
    parameterNames.clear();

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    // Added to a chain after construction: the parent is known a moment later. One deleted
    // before then never registers.
    // A timer of its own goes with the module, so none is left pending when the program ends.
    registrationTimer.startTimer (registrationDelayMs);
}

void RadedodadeVoiceKiller::RegistrationTimer::timerCallback()
{
    stopTimer();
    owner.registerWithSynth();
}

RadedodadeVoiceKiller::~RadedodadeVoiceKiller()
{
    masterReference.clear();
}

RadedodadeVoiceKiller::State* RadedodadeVoiceKiller::getState (int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow (voiceIndex, stateList.size())
               ? static_cast<State*> (stateList.getUnchecked (voiceIndex))
               : nullptr;
}

bool RadedodadeVoiceKiller::isPlaying (int voiceIndex) const
{
    auto* s = getState (voiceIndex);
    return s != nullptr && s->active.load();
}

void RadedodadeVoiceKiller::reset (int voiceIndex)
{
    EnvelopeModulator::reset (voiceIndex);

    if (auto* s = getState (voiceIndex))
        s->active.exchange (false);
}

float RadedodadeVoiceKiller::startVoice (int voiceIndex)
{
    if (auto* s = getState (voiceIndex))
        s->active.exchange (true);

    return 1.0f;
}

void RadedodadeVoiceKiller::calculateBlock (int startSample, int numSamples)
{
    juce::FloatVectorOperations::fill (getCalculatedValues() + startSample, 1.0f, numSamples);
}

void RadedodadeVoiceKiller::onVoiceReset (bool allVoices, int voiceIndex)
{
    if (allVoices)
    {
        for (auto* s : stateList)
            static_cast<State*> (s)->active.exchange (false);

        return;
    }

    if (auto* s = getState (voiceIndex))
        s->active.exchange (false);
}

int RadedodadeVoiceKiller::getNumActiveVoices() const
{
    int n = 0;

    for (auto* s : stateList)
        if (static_cast<State*> (s)->active.load())
            ++n;

    return n;
}

bool RadedodadeVoiceKiller::registerWithSynth()
{
    if (registered)
        return true;

    auto* synth =
        dynamic_cast<ModulatorSynth*> (const_cast<Processor*> (ProcessorHelpers::findParentSynth (this, true)));

    if (synth == nullptr)
        return false;

    // Only the gain chain's killer ends the synth's voices.
    if (getParentProcessor() == synth->getChildProcessor (ModulatorSynth::GainChainIndex))
    {
        auto* holder = dynamic_cast<radedodade::DspNetwork::Holder*> (synth);

        if (holder == nullptr)
            return false;

        holder->setVoiceKillerToUse (this);
    }

    registered = true;
    return true;
}

} // namespace vezu
