/*
 * Renders a sound generator: it splits each block at its events, starts and stops voices, mixes
 * them into an internal buffer and adds the result to the output through the routing matrix.
 * renderNextBlock drives it: prepareEvents gathers the events, renderSubBlock renders the stretch
 * up to each one, and handleEvent then changes the voices. Voices started in answer to a note pass
 * through makeRoomForVoices and startVoiceForEvent. The active list keeps start order, and ended
 * voices wait in a pending list until they are taken out. Code that replaces buffers or deletes
 * voices takes the audio lock first.
 */
#include "processors/synth/ModulatorSynth.h"

#include "control/ModuleHost.h"
#include "processors/debug/AudioDebugLog.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/factory/Constrainers.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "runtime/math/ModulationHelpers.h"

namespace vezu
{

namespace
{
const juce::Identifier iconColourId ("IconColour");

/** A view of the first numSamples samples; refers to the buffer's channels, allocates nothing. */
juce::AudioSampleBuffer makeView (juce::AudioSampleBuffer& b, int numSamples)
{
    juce::AudioSampleBuffer view (b.getArrayOfWritePointers(), b.getNumChannels(), numSamples);

    if (!b.hasBeenCleared())
        view.setNotClear();

    return view;
}
} // namespace

// The holders create the gain and pitch chains, so they must exist before the chain pointers are
// fetched and configured. setVoiceLimit clamps its argument, so a synth built with one voice still
// gets a limit of 2.
ModulatorSynth::ModulatorSynth (ModuleHost* mc, const juce::String& id, int numVoices) : Processor (mc, id, numVoices)
{
    setOwnerModule (this);

    midiProcessorChain = std::make_unique<MidiProcessorChain> (mc, "Midi Processor", this);
    using Holder = ModulatorChain::BufferedChain;
    gainHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "GainModulation", Holder::Ordinary, Modulation::GainMode });
    pitchHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "PitchModulation", Holder::Ordinary, Modulation::PitchMode });
    gainChain = gainHolder->getChain();
    pitchChain = pitchHolder->getChain();

    // The gain chain's monophonic values multiply the summed voices once, not every voice.
    gainHolder->setIncludeMonophonicValues (false);
    gainChain->getModulatorHandler().setTableValueConverter (ModulationHelpers::getDecibelText);
    pitchChain->getModulatorHandler().setTableValueConverter (ModulationHelpers::getSemitoneText);
    effectChain = std::make_unique<EffectProcessorChain> (this, "FX", numVoices);

    for (int i = 0; i < numTimers; ++i)
    {
        // A next callback time of 0.0 means the timer does not fire, and an interval of 0.0 marks
        // its slot as free.
        timerIntervals[i].store (0.0);
        nextTimerCallbacks[i].store (0.0);
    }

    for (auto* name : { "Gain", "Balance", "VoiceLimit", "KillFadeTime" })
        parameterNames.add (name);

    for (auto* state :
         { "OverviewFolded", "MidiProcessorShown", "GainModulationShown", "PitchModulationShown", "EffectChainShown" })
        editorStateIdentifiers.add (state);

    updateNumAttributes();

    setVoiceLimit (numVoices);
    setBalance (0.0f);
}

ModulatorSynth::Documentation::Documentation()
{
    addParameter ({ Gain,
                    "Gain",
                    "Gain",
                    "The volume of the synth. It is stored as gain value from `0...1` so you need to use the "
                    "conversion functions when using decibel ranges",
                    {} });
    addParameter ({ Balance, "Balance", "Balance", "The stereo balance of the synth. The range is `-100...100`", {} });
    addParameter ({ VoiceLimit, "VoiceLimit", "Voice Limit", "The number of voices that this synth can play.", {} });
    addParameter ({ KillFadeTime,
                    "KillFadeTime",
                    "Kill Fade Time",
                    "If you play more than the number of available voices this determines the fade out time of the "
                    "voice that is going to be killed in ms",
                    {} });
    addChain ({ MidiChainIndex,
                "MidiProcessor",
                "MIDI",
                "Every MIDI message that is received by the sound generator will be processed by this chain. If you "
                "ignore the message here, it won't be passed to child modules",
                {} });
    addChain ({ GainChainIndex,
                "GainModulation",
                "Gain",
                "The volume modulation of this sound generator. The modulation range 0...1 will be used as gain value",
                {} });
    addChain ({ PitchChainIndex,
                "PitchModulation",
                "Pitch",
                "The pitch modulation of this sound generator. The modulation range 0...1 will be converted to pitch "
                "values according to the BiPolar parameter",
                {} });
    addChain ({ EffectChainIndex, "EffectChain", "FX", "the effect chain of this module", {} });
}

ModulatorSynth::~ModulatorSynth()
{
    // The voices go first, while the chains and holders of this synth still exist.
    deleteAllVoices();

    effectChain = nullptr;
    midiProcessorChain = nullptr;

    // The chain pointers point into the holders: cleared before the holders delete the chains.
    gainChain = pitchChain = nullptr;
    gainHolder = nullptr;
    pitchHolder = nullptr;
    masterReference.clear();
}

void ModulatorSynth::notifyVoicePending (bool deferred, int voiceIndex)
{
    // The render holds the audio lock already: called from there, the guard passes through.
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    // Goes over the internal chains, not every child processor, and leaves out the MIDI chain,
    // which has no part in the voice's modulation or effects.
    for (int i = 0; i < getNumInternalChains(); ++i)
        if (auto* chain = dynamic_cast<Chain*> (getChildProcessor (i));
            chain != nullptr && dynamic_cast<MidiProcessorChain*> (chain) == nullptr)
            chain->setVoiceStartDeferred (voiceIndex, deferred);
}

void ModulatorSynth::deleteAllVoices()
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
    // The lists hold plain pointers to the voices, so they are emptied before clearVoices deletes
    // what they point to.
    forgetVoiceLists();
    clearVoices();
}

void ModulatorSynth::forgetVoiceLists() noexcept
{
    numActiveVoices = 0;
    numPendingRemovals = 0;
    lastStartedVoice = nullptr;
}

// Attributes -----------------------------------------------------------------------------------

float ModulatorSynth::getAttribute (int index) const
{
    switch (index)
    {
    case Gain:
        return gain.load();
    case Balance:
        return balance.load();
    case VoiceLimit:
        return (float) voiceLimit;
    case KillFadeTime:
        return killFadeTime.load();
    default:
        return 0.0f;
    }
}

std::optional<juce::Range<double>> ModulatorSynth::getAttributeRange (int index) const
{
    switch (index)
    {
    case Gain:
        return juce::Range<double> (0.0, 1.0);
    case Balance:
        return juce::Range<double> (-1.0, 1.0);
    case VoiceLimit:
        return juce::Range<double> (2.0, (double) maxListSize);
    case KillFadeTime:
        return juce::Range<double> (0.0, 20000.0);
    default:
        return std::nullopt;
    }
}

float ModulatorSynth::getDefaultValue (int index) const
{
    switch (index)
    {
    case Gain:
        return 1.0f;
    case Balance:
        return 0.0f;
    case VoiceLimit:
        return 64.0f;
    case KillFadeTime:
        return 20.0f;
    default:
        return 0.0f;
    }
}

void ModulatorSynth::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Gain:
        setGain (value);
        break;
    case Balance:
        setBalance (value);
        break;
    case VoiceLimit:
        setVoiceLimit ((int) value);
        break;
    case KillFadeTime:
        setKillFadeTime (value);
        break;
    default:
        break;
    }
}

// Turns the balance into two gains on a constant-power curve, scaled so that the centre gives 1 on
// both sides. For 0.5 the angle is 67.5 degrees, which gives about 0.54 left and 1.31 right; at
// 1.0 the left side is silent and the right about 1.41. Zero takes a shortcut to exactly 1. The
// given value is stored unclamped; the limit applies to the gains.
void ModulatorSynth::setBalance (float x) noexcept
{
    balance.store (x);

    if (x == 0.0f)
    {
        leftBalanceGain.store (1.0f);
        rightBalanceGain.store (1.0f);
        return;
    }

    const float b = juce::jlimit (-1.0f, 1.0f, x);
    const float angle = (b + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    leftBalanceGain.store (std::cos (angle) * juce::MathConstants<float>::sqrt2);
    rightBalanceGain.store (std::sin (angle) * juce::MathConstants<float>::sqrt2);
}

// Derives a factor that falls to 0.001, or -60 dB, after being multiplied k times, where k is the
// fade length in samples. 20 ms at 48000 Hz gives k = 960 and a factor of about 0.9928. A time
// shorter than one sample, or no sample rate yet, gives 0. The voices hold their own copy, so each
// is told.
void ModulatorSynth::setKillFadeTime (float ms) noexcept
{
    killFadeTime.store (ms);

    const float k = (float) (int) (ms * 0.001 * getSampleRate());
    killFadeFactor.store (k > 0.0f ? std::pow (0.001f, 1.0f / k) : 0.0f);

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i))
            v->setKillFadeFactor (killFadeFactor.load());
}

// Joining a group turns off the MIDI chain and limits which effects the chain accepts; passing
// null undoes both. The gain chain's monophonic values are folded into the voice values while in a
// group and multiplied onto the summed buffer otherwise.
void ModulatorSynth::setGroup (ModulatorSynthGroup* g)
{
    group = g;
    setInternalChainDisabled (MidiChainIndex, g != nullptr);

    if (auto* f = effectChain->getFactoryType())
        f->setConstrainer (g != nullptr ? new SynthGroupFXConstrainer() : nullptr);

    gainHolder->setIncludeMonophonicValues (g != nullptr);
}

// An index out of range gives null, as does a voice of another type, so callers check the result.
ModulatorSynthVoice* ModulatorSynth::getSynthVoice (int index) const noexcept
{
    return dynamic_cast<ModulatorSynthVoice*> (getVoice (index));
}

// A voice is listed once however often it reports its end. When the list is full the voice is not
// added.
void ModulatorSynth::addPendingRemoval (ModulatorSynthVoice* v) noexcept
{
    for (int i = 0; i < numPendingRemovals; ++i)
        if (pendingRemovals[(size_t) i] == v)
            return;

    if (numPendingRemovals < maxListSize - 1)
        pendingRemovals[(size_t) numPendingRemovals++] = v;
}

// Keeps the list in start order without duplicates: with A, B, C active, starting A again gives B,
// C, A. The order decides which voice renders first and which one lastStartedVoice falls back to.
void ModulatorSynth::addToActiveVoices (ModulatorSynthVoice* v) noexcept
{
    for (int i = 0; i < numActiveVoices; ++i)
    {
        if (activeVoices[(size_t) i] == v)
        {
            // A voice started again moves to the end: the list is in start order.
            std::move (activeVoices.begin() + i + 1, activeVoices.begin() + numActiveVoices, activeVoices.begin() + i);
            --numActiveVoices;
            break;
        }
    }

    if (numActiveVoices < maxListSize - 1)
        activeVoices[(size_t) numActiveVoices++] = v;
}

// Takes the voices that have ended out of the active list and closes the gaps, which keeps the
// start order. The pending list itself is left as it is, so a second call meets the same entries
// and finds nothing more to remove for them.
void ModulatorSynth::removeEndedVoicesFromActiveList() noexcept
{
    for (int p = 0; p < numPendingRemovals; ++p)
    {
        auto* v = pendingRemovals[(size_t) p];

        // Started again since it ended (straight through its note start): it stays.
        if (v->isActive())
            continue;

        for (int i = 0; i < numActiveVoices; ++i)
        {
            if (activeVoices[(size_t) i] != v)
                continue;

            std::move (activeVoices.begin() + i + 1, activeVoices.begin() + numActiveVoices, activeVoices.begin() + i);
            --numActiveVoices;

            // Displays follow the last started voice; one that ended must not stay it.
            if (v == lastStartedVoice)
                lastStartedVoice = numActiveVoices > 0 ? activeVoices[(size_t) numActiveVoices - 1] : nullptr;

            break;
        }
    }
}

int ModulatorSynth::getNumActiveVoices() const
{
    return countOwnActiveVoices();
}

// Counts over the voices themselves, not the active list, which may still hold ended voices until
// the next clean-up.
int ModulatorSynth::countOwnActiveVoices() const noexcept
{
    int n = 0;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i); v != nullptr && v->isActive())
            ++n;

    return n;
}

// Keeps two limits: the one the user set, clamped from 2 to maxListSize, and the effective one
// that voice allocation uses. The multiplier shrinks the effective limit but not below 8: 64
// voices with a multiplier of 4 give 16, and 20 voices give 8 instead of 5. Limits up to 8 are not
// reduced.
void ModulatorSynth::setVoiceLimit (int n)
{
    if (n < 2)
    {
        voiceLimit = effectiveVoiceLimit = 2;
        return;
    }

    voiceLimit = juce::jmin (n, maxListSize);

    if (voiceLimit <= 8)
    {
        effectiveVoiceLimit = voiceLimit;
        return;
    }

    float f = 1.0f;

    switch (voiceAmountMultiplier)
    {
    case 2:
        f = 0.5f;
        break;
    case 4:
        f = 0.25f;
        break;
    case 8:
        f = 0.125f;
        break;
    default:
        break;
    }

    effectiveVoiceLimit = juce::jmax (8, (int) ((float) voiceLimit * f));
}

void ModulatorSynth::setVoiceAmountMultiplier (int m)
{
    voiceAmountMultiplier = m;
    // Passing the stored limit through again recomputes the effective one; the user's limit does
    // not change, so switching the multiplier back restores the former value.
    setVoiceLimit (voiceLimit);
}

// Children -------------------------------------------------------------------------------------

Processor* ModulatorSynth::getChildProcessor (int index)
{
    return const_cast<Processor*> (static_cast<const ModulatorSynth*> (this)->getChildProcessor (index));
}

const Processor* ModulatorSynth::getChildProcessor (int index) const
{
    switch (index)
    {
    case MidiChainIndex:
        return midiProcessorChain.get();
    case GainChainIndex:
        return gainChain;
    case PitchChainIndex:
        return pitchChain;
    case EffectChainIndex:
        return effectChain.get();
    default:
        return nullptr;
    }
}

void ModulatorSynth::setInternalChainDisabled (int chainIndex, bool disabled) noexcept
{
    // Each chain index is one bit of the mask, so the chains can be switched independently.
    if (disabled)
        internalChainMask |= (1 << chainIndex);
    else
        internalChainMask &= ~(1 << chainIndex);
}

void ModulatorSynth::addDefaultGainEnvelope()
{
    // A gain chain that already has a modulator keeps it, so calling this again adds no second
    // envelope. Synth chains get none.
    if (dynamic_cast<const ModulatorSynthChain*> (this) != nullptr || gainChain->getNumChildProcessors() > 0)
        return;

    auto* env = new SimpleEnvelope (getModuleHost(), "DefaultEnvelope", getVoiceAmount(), Modulation::GainMode);
    gainChain->getHandler()->add (env, nullptr);
    setEditorState ("GainModulationShown", true);
}

bool ModulatorSynth::isMainSynthChain() const
{
    auto* mc = const_cast<ModuleHost*> (getModuleHost());
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    return root != nullptr && static_cast<const ModulatorSynth*> (root) == this;
}

// Bypass and preparation -----------------------------------------------------------------------

void ModulatorSynth::setBypassed (bool shouldBeBypassed, juce::NotificationType n)
{
    Processor::setBypassed (shouldBeBypassed, n);

    // Bypassing lets the effects ring out; switching back on refreshes their soft bypass state
    // instead.
    if (shouldBeBypassed)
        effectChain->startTail();
    else
        effectChain->updateSoftBypassStates();

    // The render checks bypassedForRendering, not the processor's bypass state. With a host the
    // flag is changed through killVoicesAndCall instead of directly here, so voices that are
    // sounding are dealt with on the way; without one it is set at once. The lambda finds the
    // synth through its argument and captures nothing but the new state.
    auto f = [shouldBeBypassed] (Processor* p)
    {
        if (auto* s = dynamic_cast<ModulatorSynth*> (p))
            s->bypassedForRendering.store (shouldBeBypassed);

        return SafeFunctionCall::OK;
    };

    if (auto* mc = getModuleHost())
        mc->killVoicesAndCall (this, f, KillStateTypes::SampleLoadingThread);
    else
        f (this);
}

void ModulatorSynth::refreshBypassState()
{
    setBypassed (isBypassed(), juce::dontSendNotification);
    effectChain->updateSoftBypassStates();
}

void ModulatorSynth::restartVoice (bool flag, int voiceIndex)
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    if (audioLock.mustStop())
        return;

    for (auto* holder : { gainHolder.get(), pitchHolder.get() })
    {
        if (holder == nullptr)
            continue;

        // The holders' state for the voice is reset before their chains are told, and just when
        // the flag is false.
        if (!flag)
            holder->resetVoice (voiceIndex);

        holder->getChain()->restartVoice (flag, voiceIndex);
    }

    if (effectChain != nullptr)
        effectChain->restartVoice (flag, voiceIndex);
}

void ModulatorSynth::prepareToPlay (double newSampleRate, int blockSize)
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    // Without the lock the buffers the audio thread renders into stay as they are.
    if (newSampleRate == -1.0 || audioLock.mustStop())
        return;

    const int numChannels = getMatrix().getNumSourceChannels();
    // The buffers grow but don't shrink, so they can be longer than the current block. Code that
    // reads them must use the block's length, as the view in renderNextBlock does.
    const int numSamples = juce::jmax (internalBuffer.getNumSamples(), blockSize);

    internalBuffer.setSize (numChannels, numSamples, false, true, true);

    for (auto& s : scratchBuffers)
        s.setSize (1, juce::jmax (s.getNumSamples(), blockSize), false, true, true);

    internalBuffer.clear();

    for (auto& s : scratchBuffers)
        s.clear();

    // A new rate makes JUCE's synthesiser turn its notes off, so an unchanged one is not set
    // again.
    if (juce::Synthesiser::getSampleRate() != newSampleRate)
        setCurrentPlaybackSampleRate (newSampleRate);

    Processor::prepareToPlay (newSampleRate, blockSize);
    midiProcessorChain->prepareToPlay (newSampleRate, blockSize);
    gainHolder->prepareToPlay (newSampleRate, blockSize);
    pitchHolder->prepareToPlay (newSampleRate, blockSize);
    currentBlockSize = juce::jmax (currentBlockSize, blockSize);
    effectChain->prepareToPlay (newSampleRate, blockSize);

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i))
            v->prepareToPlay (newSampleRate, blockSize);

    // The kill fade factor counts in samples, so it is worked out again for the new rate and
    // handed to the voices.
    setKillFadeTime (killFadeTime.load());
}

void ModulatorSynth::numSourceChannelsChanged()
{
    const int n = getMatrix().getNumSourceChannels();

    {
        // The lock covers just the resize of the buffer the audio thread renders into and is
        // released before the effects are told.
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

        if (audioLock.mustStop())
            return;

        internalBuffer.setSize (n, internalBuffer.getNumSamples(), false, true, true);
    }

    numDestinationChannelsChanged();
}

void ModulatorSynth::numDestinationChannelsChanged()
{
    const int n = getMatrix().getNumSourceChannels();

    // The effects work inside the internal buffer, so both sides of their routing follow this
    // synth's source channels, not its destinations.
    for (auto* fx : effectChain->getAllEffects())
    {
        if (auto* r = dynamic_cast<RoutableProcessor*> (fx))
        {
            r->getMatrix().setNumSourceChannels (n);
            r->getMatrix().setNumDestinationChannels (n);
        }
    }
}

// Rendering ------------------------------------------------------------------------------------

void ModulatorSynth::clearInternalBuffer()
{
    internalBuffer.clear();
}

bool ModulatorSynth::addPendingNoteOn (const PendingNoteOn& p) noexcept
{
    // A full list refuses the note, and the caller learns it from the return value.
    if (numPendingNoteOns >= maxListSize - 1)
        return false;

    pendingNoteOns[(size_t) numPendingNoteOns++] = p;
    return true;
}

// Adds an event for every callback of the timer that falls into this block and stores the time of
// the first one beyond it. At 48000 Hz, with uptime 1.0, a block of 480 samples, a callback due at
// 1.005 and an interval of 0.004, events land near samples 240 and 432; the next would be near
// 624, so 1.013 is stored.
void ModulatorSynth::addTimerEvents (int index, int numSamples)
{
    const double sr = getSampleRate();
    const double u = getModuleHost()->getUptime();
    double t = nextTimerCallbacks[index].load();
    const double interval = timerIntervals[index].load();

    if (!anyTimerStarted.load() || t == 0.0 || sr <= 0.0)
        return;

    // A callback time before the block's start is overdue and counts as due; its offset then
    // becomes 0.
    const bool due = t < u || (t >= u && t < juce::jmax (u, u + numSamples / sr));

    if (!due)
        return;

    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::TimerCallback, this);

    // The check for a positive interval also ends the loop when the timer was stopped in between,
    // since t would otherwise not advance.
    while (interval > 0.0)
    {
        const int offset = (int) (sr * juce::jmax (0.0, t - u));

        if (offset >= numSamples)
            break;

        auto e = VezuEvent::makeTimerEvent ((juce::uint8) index, offset);
        e.setArtificial();
        eventBuffer.addEvent (e);
        t += interval;
    }

    nextTimerCallbacks[index].store (t);
}

// Builds this block's event list in a fixed order: the input, timer and clock events, then the
// MIDI chain, then the delayed notes that are due. The delayed notes come after the chain because
// their events have already been through it once.
void ModulatorSynth::prepareEvents (const VezuEventList& inputEvents, int numSamples)
{
    eventBuffer.copyFrom (inputEvents);

    // Any event sets the activity to full; each empty block takes 0.02 away, so it fades out over
    // 50 blocks.
    midiActivity = eventBuffer.isEmpty() ? juce::jmax (0.0f, midiActivity - 0.02f) : 1.0f;

    for (int i = 0; i < numTimers; ++i)
        addTimerEvents (i, numSamples);

    if (isMainSynthChain())
        addMidiClockEvents (numSamples);

    if (!isInternalChainDisabled (MidiChainIndex))
        midiProcessorChain->processEventBuffer (eventBuffer, numSamples);

    numDueDelayedIds = 0;

    for (int i = 0; i < numPendingNoteOns; ++i)
    {
        auto& p = pendingNoteOns[(size_t) i];

        // A due note gets its remaining delay as timestamp, with an overdue one placed at 0. Its
        // entry stays in the list, since renderNextBlock still needs the sound and the fade
        // values; the noted event id is how it recognises the note.
        if (p.remainingDelay < (double) numSamples)
        {
            auto e = p.event;
            e.setTimeStamp ((int) juce::jlimit (0.0, (double) VezuEvent::maxTimeStamp, p.remainingDelay));
            eventBuffer.addEvent (e);

            if (numDueDelayedIds < maxListSize - 1)
                dueDelayedIds[(size_t) numDueDelayedIds++] = e.getEventId();
        }

        p.remainingDelay -= (double) numSamples;
    }

    VezuEventList::Iterator it (eventBuffer);

    while (auto* e = it.getNextEventPointer())
        if (e->getTimeStamp() >= numSamples)
            e->setTimeStamp (e->getTimeStamp() - 1);
}

void ModulatorSynth::preVoiceRendering (int startSample, int numSamples)
{
    // The monophonic values come first, because the voices and the effects rendered afterwards in
    // this stretch build on them.
    gainHolder->calculateMonophonicValues (startSample, numSamples);
    pitchHolder->calculateMonophonicValues (startSample, numSamples);
    effectChain->preVoiceRendering (startSample, numSamples);
}

// Prepares one voice's gain and pitch before it renders. The constant part of the pitch goes into
// the voice's pitch step and the changing part into a sample buffer. A running pitch fade is
// applied to the pitch chain's own values where there are some, and otherwise to a scratch buffer
// of ones. The scratch flag is cleared first, as the voice rendered before may have set it.
void ModulatorSynth::calculateVoiceModulation (ModulatorSynthVoice& v, int startSample, int numSamples) noexcept
{
    const int index = v.getVoiceIndex();
    pitchValuesInScratch = false;

    gainHolder->calculateVoiceValues (index, startSample, numSamples);
    pitchHolder->calculateVoiceValues (index, startSample, numSamples);

    v.computePitchStep ((double) pitchHolder->getConstantValue());

    if (!v.isPitchFadeRunning())
        return;

    if (auto* values = pitchHolder->getWritePointer (startSample))
    {
        v.applyPitchFade (values, numSamples);
        return;
    }

    // With a scratch buffer too short for this stretch, the voice renders without the fade's
    // sample values.
    if (scratchBuffers[0].getNumSamples() < startSample + numSamples)
        return;

    auto* scratch = scratchBuffers[0].getWritePointer (0, startSample);
    juce::FloatVectorOperations::fill (scratch, 1.0f, numSamples);
    v.applyPitchFade (scratch, numSamples);
    pitchValuesInScratch = true;
}

// Hands out the scratch buffer for pitch values and switches getPitchValuesForVoice over to it, so
// the caller must fill the whole stretch. Null means the stretch does not fit, and the flag is
// left alone.
float* ModulatorSynth::usePitchScratch (int startSample, int numSamples) noexcept
{
    if (startSample < 0 || scratchBuffers[0].getNumSamples() < startSample + numSamples)
        return nullptr;

    pitchValuesInScratch = true;
    return scratchBuffers[0].getWritePointer (0, startSample);
}

void ModulatorSynth::multiplyPitchValuesForVoice (const float* values, int startSample, int numSamples) noexcept
{
    // The present source and the flag are read before usePitchScratch, which sets the flag and
    // would make the chain's values look as if they were in the scratch buffer already.
    const float* own = getPitchValuesForVoice();
    const bool ownInScratch = pitchValuesInScratch;
    auto* target = usePitchScratch (startSample, numSamples);

    if (target == nullptr)
        return;

    // Without pitch values of its own the voice takes the given ones as they are, which equals
    // multiplying them by one.
    if (own == nullptr)
    {
        juce::FloatVectorOperations::copy (target, values + startSample, numSamples);
        return;
    }

    if (!ownInScratch)
        juce::FloatVectorOperations::copy (target, own + startSample, numSamples);

    juce::FloatVectorOperations::multiply (target, values + startSample, numSamples);
}

ModulatorSynthVoice* ModulatorSynth::getFreeVoice (juce::SynthesiserSound* s) const noexcept
{
    // Takes the first idle voice that can play the sound and stops none to make room; null means
    // there is none.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i); v != nullptr && !v->isActive() && v->canPlaySound (s))
            return v;

    return nullptr;
}

void ModulatorSynth::startPreparedVoice (ModulatorSynthVoice* v, juce::SynthesiserSound* s, const VezuEvent& e)
{
    // A voice can end and start again before the pending list is worked off. Its old entry is
    // dropped here, so the new note is not taken for an ended one; the last entry fills the gap,
    // since the order of this list does not matter.
    for (int i = 0; i < numPendingRemovals; ++i)
    {
        if (pendingRemovals[(size_t) i] == v)
        {
            pendingRemovals[(size_t) i] = pendingRemovals[(size_t) --numPendingRemovals];
            break;
        }
    }

    startVoice (v, s, e.getChannel(), e.getNoteNumber(), (float) e.getVelocity() / 127.0f);
    // Saved after the start, because starting the voice is what gives it its pitch step.
    v->saveStartPitchStep();
}

// The pointer refers to sample 0 of the block, not to the stretch being rendered, so callers add
// the start sample. Null means there are no values per sample and the voice's pitch step alone
// holds the pitch.
const float* ModulatorSynth::getPitchValuesForVoice() const noexcept
{
    if (pitchValuesInScratch)
        return scratchBuffers[0].getReadPointer (0);

    return pitchHolder->getReadPointer (0);
}

// Renders the stretch between two events, so the set of playing notes is fixed while it runs.
// Modulation comes first, then the voices add themselves to the internal buffer, then the
// monophonic gain is applied to their sum, and the voice effects run last, on the gained signal.
// An empty stretch does nothing, which happens when an event falls on the block's first sample or
// several share a time.
void ModulatorSynth::renderSubBlock (int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;

    preVoiceRendering (startSample, numSamples);

    firstRenderedVoice = -1;

    {
        const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::SynthVoiceRendering, this);

        removeEndedVoicesFromActiveList();

        // In start order; a voice that ends while it renders leaves the list afterwards.
        for (int i = 0; i < numActiveVoices; ++i)
        {
            if (auto* v = activeVoices[(size_t) i]; v->isActive())
            {
                if (firstRenderedVoice == -1)
                    firstRenderedVoice = v->getVoiceIndex();

                // Each voice's modulation is worked out directly before it renders, because the
                // scratch buffer and its flag are shared by the voices.
                calculateVoiceModulation (*v, startSample, numSamples);
                v->renderNextBlock (internalBuffer, startSample, numSamples);
            }
        }

        removeEndedVoicesFromActiveList();
    }

    postVoiceRendering (startSample, numSamples);

    firstRenderedVoice = -1;
    pitchValuesInScratch = false;

    if (!gainChain->isBypassed() && gainChain->hasMonophonicTimeModulators())
    {
        if (auto* mono = gainHolder->getMonophonicValues (startSample))
        {
            for (int c = 0; c < internalBuffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (internalBuffer.getWritePointer (c, startSample), mono,
                                                       numSamples);

            // The display shows the voice gain times the first monophonic value, in line with what
            // was done to the audio.
            gainChain->setDisplayValue (gainChain->getDisplayValue() * mono[0]);

            if (auto* log = getModuleHost()->getAudioDebugLog(); log != nullptr && log->isLogging())
            {
                log->checkSampleDataForBursts (this, AudioDebugLog::SynthPostVoiceRenderingGainMod, true, mono,
                                               numSamples);
                checkInternalSampleData (AudioDebugLog::SynthPostVoiceRendering, startSample, numSamples);
            }
        }
    }

    if (!isInternalChainDisabled (EffectChainIndex))
        effectChain->renderVoiceRange (internalBuffer, startSample, numSamples);
}

void ModulatorSynth::checkInternalSampleData (int location, int startSample, int numSamples) noexcept
{
    auto* log = getModuleHost()->getAudioDebugLog();

    if (log == nullptr || !log->isLogging())
        return;

    for (int c = 0; c < internalBuffer.getNumChannels(); ++c)
        log->checkSampleDataForBursts (this, location, (c % 2) == 0, internalBuffer.getReadPointer (c, startSample),
                                       numSamples);
}

// Renders a whole block and adds it to the output, so what other synths wrote there stays. Events
// split the block: with 512 samples and events at 0 and 200, the first is handled before any
// rendering, then samples 0 to 199 are rendered, then the second event is handled and the rest
// follows. Master effects, gain and balance apply once to the finished block.
void ModulatorSynth::renderNextBlock (juce::AudioSampleBuffer& outputBuffer, VezuEventList& inputEvents)
{
    if (bypassedForRendering.load())
        return;

    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::SynthRendering, this);

    const int n = outputBuffer.getNumSamples();

    // Not prepared for a block this long: rendering would run past the internal buffer.
    if (n > internalBuffer.getNumSamples())
        return;

    clearInternalBuffer();
    renderBlockSize = n;
    prepareEvents (inputEvents, n);

    int position = 0;

    // A due delayed note starts its voice directly with the sound and fades kept in its entry.
    // Sent through handleEvent it would be looked up as a new note and could be delayed again.
    auto handle = [this] (const VezuEvent& e)
    {
        for (int i = 0; i < numDueDelayedIds; ++i)
        {
            if (dueDelayedIds[(size_t) i] == e.getEventId() && e.isNoteOn())
            {
                for (int p = numPendingNoteOns; --p >= 0;)
                {
                    auto entry = pendingNoteOns[(size_t) p];

                    if (entry.event.getEventId() != e.getEventId())
                        continue;

                    // The last entry fills the gap. Because the loop runs backwards, that entry
                    // has been looked at already and none is skipped.
                    pendingNoteOns[(size_t) p] = pendingNoteOns[(size_t) --numPendingNoteOns];
                    startVoiceForEvent (e, const_cast<juce::SynthesiserSound*> (entry.sound), entry.crossfadeTime,
                                        entry.fadeOutStart);
                }

                dueDelayedIds[(size_t) i] = dueDelayedIds[(size_t) --numDueDelayedIds];
                return;
            }
        }

        handleEvent (e);
    };

    {
        VezuEventList::Iterator it (eventBuffer);

        while (auto* e = it.getNextEventPointer (true))
        {
            const int ts = e->getTimeStamp();

            if (ts >= n)
                continue;

            if (ts > position)
            {
                renderSubBlock (position, ts - position);
                position = ts;
            }

            handle (*e);
        }
    }

    // Renders what is left after the last event, or the whole block when there was none.
    renderSubBlock (position, n - position);

    // The voices that ended in this pass are free again.
    removePendingVoices();

    {
        // Events that lie past the end change the voices after the block is rendered, so they take
        // effect from the next one.
        VezuEventList::Iterator it (eventBuffer);

        while (auto* e = it.getNextEventPointer (true))
            if (e->getTimeStamp() >= n)
                handle (*e);
    }

    // JUCE buffers remember being cleared and then report zero level and skip mixing. The flag
    // from the clearing at the start is removed here, so the block counts as holding audio.
    internalBuffer.setNotClear();
    checkInternalSampleData (AudioDebugLog::SynthRendering, 0, n);
    auto view = makeView (internalBuffer, n);
    effectChain->renderMasterEffects (view);

    const float g = gain.load();
    const int numSources = juce::jmin (getMatrix().getNumSourceChannels(), view.getNumChannels());

    for (int c = 0; c < numSources; ++c)
    {
        const int d = getMatrix().getConnectionForSourceChannel (c);

        // A source channel without a valid destination is left out. Even channels take the left
        // gain and odd ones the right, and several sources may add to the same destination.
        if (juce::isPositiveAndBelow (d, outputBuffer.getNumChannels()))
            outputBuffer.addFrom (d, 0, view, c, 0, n,
                                  g * ((c % 2) == 0 ? leftBalanceGain.load() : rightBalanceGain.load()));
    }

    getMatrix().setGainValuesFromBuffers (view, &outputBuffer, true);
    updatePeakValues (n);
}

void ModulatorSynth::updatePeakValues (int numSamples)
{
    // A master effect that cleared the block's view left zeros in it: silent peaks either way.
    numSamples = juce::jmin (numSamples, internalBuffer.getNumSamples());
    const int numChannels = internalBuffer.getNumChannels();
    const bool silent = internalBuffer.hasBeenCleared() || numChannels == 0 || numSamples <= 0;
    const float g = gain.load();

    auto dv = getDisplayValues();
    dv.outL = silent ? 0.0f : g * internalBuffer.getMagnitude (0, 0, numSamples) * leftBalanceGain.load();
    // With a single channel the index falls back to 0, so both displays read that channel, each
    // with its own balance gain.
    dv.outR = silent ? 0.0f
                     : g * internalBuffer.getMagnitude (juce::jmin (1, numChannels - 1), 0, numSamples) *
                           rightBalanceGain.load();
    setDisplayValues (dv);
}

// Passes an event to the modulators and effects first and then to the voices, so the chains have
// seen a note before a voice starts with it. Controllers 64, 66 and 67 are the sustain, sostenuto
// and soft pedals, down from a value of 64.
void ModulatorSynth::handleEvent (const VezuEvent& e)
{
    auto* mc = getModuleHost();
    const bool normal = mc->getKillState() == KillStateTypes::Running || mc->isCurrentlyExporting();

    // Unless the host is running or exporting, notes, controllers and fades are dropped. An
    // all-notes-off still gets through, so timers and voices can be stopped in that state.
    if (!normal)
    {
        if (e.isAllNotesOff())
        {
            receiveEvent (e);
            allNotesOff (e.getChannel(), true);
        }

        return;
    }

    receiveEvent (e);

    switch (e.getType())
    {
    case VezuEvent::Type::NoteOff:
        handleNoteOff (e);
        break;
    case VezuEvent::Type::Controller:
    {
        const bool down = e.getValue() >= 64;

        if (e.getNumber() == 64)
            handleSustainPedal (e.getChannel(), down);
        else if (e.getNumber() == 66)
            handleSostenutoPedal (e.getChannel(), down);
        else if (e.getNumber() == 67)
            handleSoftPedal (e.getChannel(), down);

        break;
    }
    case VezuEvent::Type::AllNotesOff:
        allNotesOff (e.getChannel(), true);
        break;
    case VezuEvent::Type::NoteOn:
        handleNoteOn (e);
        break;
    case VezuEvent::Type::VolumeFade:
    case VezuEvent::Type::PitchFade:
        applyFade (e);
        break;
    default:
        break;
    }
}

void ModulatorSynth::applyFade (const VezuEvent& e)
{
    const double seconds = (double) e.getFadeTime() * 0.001;

    if (e.isVolumeFade())
    {
        // The event's gain is in decibels: -6 gives a factor of about 0.5, and -100 or less gives
        // silence.
        const float target = e.getGain() > -100 ? std::pow (10.0f, (float) e.getGain() * 0.05f) : 0.0f;

        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = getSynthVoice (i);
                v != nullptr && v->isActive() && v->getCurrentEvent().getEventId() == e.getEventId())
                v->setVolumeFade (seconds, target);

        return;
    }

    const int coarse = e.getCoarseDetune();
    const int fine = e.getFineDetune();
    // Semitones and cents combine into a frequency ratio: 12 semitones give 2.0, and 1 semitone
    // with 50 cents gives 2^(1.5/12), about 1.09. No detune gives exactly 1, which fades the pitch
    // back.
    const double ratio =
        (coarse != 0 || fine != 0) ? std::pow (2.0, ((double) fine / 100.0 + (double) coarse) / 12.0) : 1.0;

    for (int i = getNumVoices(); --i >= 0;)
        if (auto* v = getSynthVoice (i);
            v != nullptr && v->isActive() && v->getCurrentEvent().getEventId() == e.getEventId())
            v->setPitchFade (seconds, ratio);
}

void ModulatorSynth::receiveEvent (const VezuEvent& e)
{
    // Timers end with the notes, so a script or other owner has to start them again after an
    // all-notes-off.
    if (e.isAllNotesOff())
        for (int i = 0; i < numTimers; ++i)
            stopSynthTimer (i);

    gainHolder->handleVezuEvent (e);
    pitchHolder->handleVezuEvent (e);
    effectChain->receiveEvent (e);
}

// Matches voices by event id instead of note number, so of two overlapping notes on one key just
// the one that belongs to this note-off ends. A delayed note with that id is taken out before it
// can start.
void ModulatorSynth::handleNoteOff (const VezuEvent& e)
{
    for (int p = numPendingNoteOns; --p >= 0;)
        if (pendingNoteOns[(size_t) p].event.getEventId() == e.getEventId())
            pendingNoteOns[(size_t) p] = pendingNoteOns[(size_t) --numPendingNoteOns];

    const int channel = e.getChannel();

    for (int i = getNumVoices(); --i >= 0;)
    {
        auto* v = getSynthVoice (i);

        if (v == nullptr || v->getCurrentEvent().getEventId() != e.getEventId() || !v->isPlayingChannel (channel))
            continue;

        auto* sound = v->getCurrentlyPlayingSound().get();

        if (sound == nullptr || !sound->appliesToChannel (channel))
            continue;

        v->setKeyDown (false);

        // While a pedal holds the voice it is marked as key up and goes on sounding.
        if (!(v->isSustainPedalDown() || v->isSostenutoPedalDown()))
            stopVoice (v, (float) e.getVelocity() / 127.0f, true);
    }
}

void ModulatorSynth::killVoicesWithNoteNumber (int noteNumber) noexcept
{
    for (int i = getNumVoices(); --i >= 0;)
    {
        auto* v = getSynthVoice (i);

        // Limited to voices playing on channel 1.
        if (v != nullptr && v->isActive() && v->getCurrentEvent().getNoteNumber() == noteNumber &&
            v->isPlayingChannel (1))
            v->killVoice();
    }
}

// Note-on handling -----------------------------------------------------------------------------

void ModulatorSynth::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    VezuEvent e (VezuEvent::Type::NoteOn, (juce::uint8) juce::jlimit (0, 127, midiNoteNumber),
                 (juce::uint8) juce::jlimit (0, 127, (int) (velocity * 127.0f)), (juce::uint8) midiChannel);
    handleNoteOn (e);
}

// Checks channel and note for any sound. Velocity is checked for a ModulatorSynthSound; a sound of
// another type plays at every velocity.
bool ModulatorSynth::soundCanBePlayed (juce::SynthesiserSound* s, int channel, int note, float velocity) const
{
    if (s == nullptr || !s->appliesToChannel (channel) || !s->appliesToNote (note))
        return false;

    auto* sound = dynamic_cast<ModulatorSynthSound*> (s);
    return sound == nullptr || sound->appliesToVelocity ((int) (velocity * 127.0f));
}

void ModulatorSynth::setSoundCollector (std::unique_ptr<SoundCollectorBase> c)
{
    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
        // Swaps under the lock and deletes the old collector after its release, so the audio
        // thread does not wait for the deletion.
        std::swap (soundCollector, c);
    }

    c.reset();
}

// Fills soundsToStart for one event, either from the collector or by testing each sound. The
// collector's count is clamped to the list's capacity. The test uses the note including its
// transposition, so a transposed note picks the sounds of the key it ends up on.
void ModulatorSynth::collectSoundsToStart (const VezuEvent& e)
{
    numSoundsToStart = 0;

    if (soundCollector != nullptr)
    {
        numSoundsToStart =
            juce::jlimit (0, maxListSize - 1, soundCollector->collectSounds (e, soundsToStart.data(), maxListSize - 1));
        return;
    }
    const int note = e.getNoteNumber() + e.getTransposeAmount();
    const float velocity = (float) e.getVelocity() / 127.0f;

    for (int i = 0; i < getNumSounds() && numSoundsToStart < maxListSize - 1; ++i)
    {
        auto* s = getSound (i).get();

        if (soundCanBePlayed (s, e.getChannel(), note, velocity))
            soundsToStart[(size_t) numSoundsToStart++] = s;
    }
}

void ModulatorSynth::handleNoteOn (const VezuEvent& e)
{
    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::NoteOnCallback, this);
    collectSoundsToStart (e);

    if (numSoundsToStart == 0)
        return;

    // Must run between collecting and starting: it frees voices and may also lower the number of
    // sounds to start.
    makeRoomForVoices (numSoundsToStart);
    startNoteVoices (e);
}

// Starts a voice for each collected sound, or stores the sound for later. Of the collector's four
// values the first is a delay in samples, the second is added to the start offset, and the last
// two are the crossfade time and the fade-out start.
void ModulatorSynth::startNoteVoices (const VezuEvent& e)
{
    for (int i = 0; i < numSoundsToStart; ++i)
    {
        auto* sound = soundsToStart[(size_t) i];
        const auto data =
            soundCollector != nullptr ? soundCollector->getVoiceStartData (e, sound) : SoundCollectorBase::StartData{};

        if (!data.isSpecial())
        {
            startVoiceForEvent (e, sound);
            continue;
        }

        auto started = e;
        // The event stores the offset in 16 bits, so the sum is limited before the conversion,
        // which would otherwise wrap around.
        const auto offset = juce::jlimit (0.0, 65535.0, (double) e.getStartOffset() + data.values[1]);
        started.setStartOffset ((juce::uint16) offset);

        if (data.values[0] > 0.0)
        {
            // The delay counts from the event; the pending list counts from the next block.
            PendingNoteOn p;
            p.event = started;
            p.sound = sound;
            // For a delay of 1000, an event at sample 100 and a block of 512, 412 samples pass in
            // this block and 588 remain. The next block takes 512 of them, and the note starts at
            // sample 76 of the one after. A delay that ends within this block starts at the next
            // one's first sample.
            p.remainingDelay = data.values[0] - (double) juce::jmax (0, renderBlockSize - e.getTimeStamp());
            p.startOffsetIncrement = (int) data.values[1];
            p.crossfadeTime = data.values[2];
            p.fadeOutStart = data.values[3];
            addPendingNoteOn (p);
            continue;
        }

        startVoiceForEvent (started, sound, data.values[2], data.values[3]);
    }
}

ModulatorSynthVoice* ModulatorSynth::startVoiceForEvent (const VezuEvent& e, juce::SynthesiserSound* sound,
                                                         double crossfadeTime, double fadeOutStart)
{
    ModulatorSynthVoice* chosen = nullptr;

    // With MPE each note has a channel of its own, so the same note on another channel still
    // retriggers.
    auto* automation = getModuleHost() != nullptr ? getModuleHost()->getMidiAutomationHandler() : nullptr;
    const bool mpeMode = automation != nullptr && automation->getMPEData().isMpeEnabled();

    // The loop goes through all voices even after an idle one is found, because every voice still
    // playing the same note has to be marked. It is not bound by the effective limit, so a new
    // voice can start while killed ones fade out.
    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* v = getSynthVoice (i);

        if (v == nullptr)
            continue;

        // Voices of the same event are spared, since one note may start several sounds and each
        // would otherwise kill the one before.
        if (v->getCurrentlyPlayingNote() == e.getNoteNumber() && (mpeMode || v->isPlayingChannel (e.getChannel())) &&
            v->getCurrentEvent() != e)
            markVoiceForRetriggerKill (v);

        if (chosen == nullptr && !v->isActive())
            chosen = v;
    }

    if (chosen == nullptr)
        return nullptr;

    auto* mc = getModuleHost();
    chosen->setStartTime (mc != nullptr ? mc->getUptime() : 0.0);
    chosen->setStartEvent (e);
    prepareVoiceStart (chosen->getVoiceIndex(), e);

    // A group member's voices end with the group's voice, not with an envelope of their own.
    if (!isInGroup() && needsGainEnvelope() && !gainChain->hasActiveEnvelopes())
        return nullptr;

    startPreparedVoice (chosen, sound, e);

    if (crossfadeTime != 0.0)
    {
        // The voice is set to silence with a fade of zero length first, so that the second fade
        // rises from 0 and not from full level.
        chosen->setVolumeFade (0.0, 0.0f);
        chosen->setVolumeFade (crossfadeTime, 1.0f);

        if (fadeOutStart > 0.0)
            chosen->setCrossfadeOut (fadeOutStart, crossfadeTime);
    }

    return chosen;
}

// Starts the modulators and effects for the voice. startVoiceForEvent calls this before the voice
// itself starts, so its first pitch and gain values belong to the new note.
void ModulatorSynth::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    lastStartedVoice = getSynthVoice (voiceIndex);
    gainHolder->startVoice (voiceIndex);
    pitchHolder->startVoice (voiceIndex);
    effectChain->startVoice (voiceIndex, e);
}

void ModulatorSynth::markVoiceForRetriggerKill (ModulatorSynthVoice* v)
{
    if (retriggerKill && v != nullptr && v->isActive())
        v->killVoice();
}

int ModulatorSynth::getNumFreeVoices() const noexcept
{
    // Voices pending removal are inactive already, so they count as free here.
    return effectiveVoiceLimit - getNumVoicesCountedAgainstLimit();
}

// Frees voices until more than the needed number are free, so one is left in reserve. With a limit
// of 8, all in use and one sound to start, the first group is reset at once because nothing is
// free; one free voice is still not more than one, so a second group is marked to fade out.
bool ModulatorSynth::makeRoomForVoices (int count)
{
    int numFree = getNumFreeVoices();

    if (count > effectiveVoiceLimit)
    {
        // A note with more sounds than the limit allows loses the last ones: with 40 sounds and a
        // limit of 32, the first 32 start.
        count = juce::jmax (0, effectiveVoiceLimit);
        numSoundsToStart = juce::jmin (numSoundsToStart, count);
    }

    bool released = false;

    while (numFree <= count)
    {
        const int n = releaseVoiceGroup (numFree != 0);

        // Nothing left to release ends the loop, which would not finish otherwise.
        if (n == 0)
            break;

        numFree += n;
        released = true;
    }

    return released;
}

// Acts on all active voices started by the same event, so a note with several layers disappears as
// a whole, and returns how many there were. The event is copied first, so the comparison still
// holds after v itself has been reset.
int ModulatorSynth::resetOrMarkGroup (ModulatorSynthVoice* v, bool markOnly)
{
    const auto event = v->getCurrentEvent();
    int n = 0;

    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* other = getSynthVoice (i);

        if (other == nullptr || !other->isActive() || (other != v && other->getCurrentEvent() != event))
            continue;

        ++n;

        if (markOnly)
            other->killVoice();
        else
            other->resetVoice();
    }

    return n;
}

// Picks the note to give up and returns the number of its voices, or 0 when none is active. With
// markOnly the voices fade out; without it they are reset immediately, which frees them for this
// very note.
int ModulatorSynth::releaseVoiceGroup (bool markOnly)
{
    // Released voices first, then any; the earliest started unmarked one is the candidate.
    for (const bool releasedOnly : { true, false })
    {
        ModulatorSynthVoice* candidate = nullptr;
        ModulatorSynthVoice* firstMarked = nullptr;

        for (int i = 0; i < getNumVoices(); ++i)
        {
            auto* v = getSynthVoice (i);

            if (v == nullptr || !v->isActive() || (releasedOnly && !v->isReleased()))
                continue;

            if (v->isBeingKilled())
            {
                if (firstMarked == nullptr)
                    firstMarked = v;

                continue;
            }

            if (candidate == nullptr || v->getStartTime() < candidate->getStartTime())
                candidate = v;
        }

        // When a voice is needed at once, one that is fading out already is cut before any voice
        // still sounding normally.
        if (!markOnly && firstMarked != nullptr)
            return resetOrMarkGroup (firstMarked, false);

        if (candidate != nullptr)
            return resetOrMarkGroup (candidate, markOnly);
    }

    // An active voice is left at this point just when marking was asked for and every one is being
    // killed already. Marking again would gain nothing, so the first one's group is reset.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i); v != nullptr && v->isActive() && v->isBeingKilled())
            return resetOrMarkGroup (v, false);

    return 0;
}

juce::SynthesiserVoice* ModulatorSynth::findVoiceToSteal (juce::SynthesiserSound* s, int channel, int note) const
{
    // A voice that is already fading out is the least loss; without one JUCE's own choice applies.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i); v != nullptr && v->isActive() && v->isBeingKilled())
            return v;

    return juce::Synthesiser::findVoiceToSteal (s, channel, note);
}

void ModulatorSynth::setPerVoiceGainValue (int voiceIndex, float g) noexcept
{
    // A negative index addresses the first voice, and one past the end does nothing.
    if (auto* v = getSynthVoice (juce::jmax (0, voiceIndex)))
        v->setPerVoiceGain (g);
}

void ModulatorSynth::setPerVoicePitchValue (int voiceIndex, double p) noexcept
{
    if (auto* v = getSynthVoice (juce::jmax (0, voiceIndex)))
        v->setPerVoicePitch (p);
}

void ModulatorSynth::resetAllVoices()
{
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    if (audioLock.mustStop())
        return;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i))
            v->resetVoice();

    // The reset voices are idle now, so both lists are emptied along with the display's voice.
    // Ending the tail makes isActive report false straight away.
    numPendingRemovals = 0;
    numActiveVoices = 0;
    lastStartedVoice = nullptr;
    effectChain->tailEnded();
}

void ModulatorSynth::killAllVoices()
{
    // A member's voices belong to the group's notes: the group ends them together.
    if (group != nullptr)
    {
        group->killAllVoices();
        return;
    }

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i); v != nullptr && v->isActive())
            v->killVoice();

    // The voices fade out instead of stopping, and the effects are told to ring out with them.
    effectChain->startTail();
}

bool ModulatorSynth::isActive() const
{
    // A synth without voices stays active while its effects still ring.
    return !bypassedForRendering.load() && (getNumActiveVoices() > 0 || effectChain->isTailing());
}

// Timers ---------------------------------------------------------------------------------------

void ModulatorSynth::startSynthTimer (int index, double intervalSeconds, int timestamp)
{
    if (!juce::isPositiveAndBelow (index, numTimers))
        return;

    // Too short to run: the slot stops firing (no next callback) and stays with its owner.
    if (intervalSeconds < 0.004)
    {
        nextTimerCallbacks[index].store (0.0);
        return;
    }

    anyTimerStarted.store (true);
    // The interval is written before the callback time, while addTimerEvents reads them the other
    // way round: whoever sees the new time also sees its interval.
    timerIntervals[index].store (intervalSeconds);

    const double sr = getSampleRate();
    const double offset = sr > 0.0 ? (double) timestamp / sr : 0.0;
    // The event's sample position is added to the uptime, so the timer counts from the event and
    // not from the block's start: at 48000 Hz, timestamp 480, uptime 2.0 and an interval of 0.1
    // give 2.11.
    nextTimerCallbacks[index].store (offset + getModuleHost()->getUptime() + intervalSeconds);
}

void ModulatorSynth::stopSynthTimer (int index)
{
    if (!juce::isPositiveAndBelow (index, numTimers))
        return;

    // Clearing the interval is what hands the slot back to getFreeTimerSlot.
    timerIntervals[index].store (0.0);
    nextTimerCallbacks[index].store (0.0);
}

double ModulatorSynth::getTimerInterval (int index) const
{
    return juce::isPositiveAndBelow (index, numTimers) ? timerIntervals[index].load() : 0.0;
}

int ModulatorSynth::getFreeTimerSlot() const
{
    for (int i = 0; i < numTimers; ++i)
        if (timerIntervals[i].load() == 0.0)
            return i;

    return -1;
}

// Stores the speed as a power of two relative to 4: speed 1 gives -2, 4 gives 0 and 32 gives 3,
// while 0 turns the grid off. Any other number leaves the present setting alone.
void ModulatorSynth::setClockSpeed (int speed) noexcept
{
    int exponent = 0;

    switch (speed)
    {
    case 0:
        exponent = clockGridOff;
        break;
    case 1:
        exponent = -2;
        break;
    case 2:
        exponent = -1;
        break;
    case 4:
        exponent = 0;
        break;
    case 8:
        exponent = 1;
        break;
    case 16:
        exponent = 2;
        break;
    case 32:
        exponent = 3;
        break;
    default:
        return;
    }

    clockGridExponent.store (exponent, std::memory_order_relaxed);
}

// State ----------------------------------------------------------------------------------------

void ModulatorSynth::setIconColour (juce::Colour c)
{
    iconColour = c;
    sendOtherChangeMessage (ColourChange);
}

juce::ValueTree ModulatorSynth::exportAsValueTree() const
{
    auto v = Processor::exportAsValueTree();
    v.addChild (getMatrix().exportAsValueTree(), -1, nullptr);

    // A synth whose attributes are other than these four (a compiled network's) may have fewer.
    for (int i = 0; i < numModulatorSynthParameters; ++i)
        if (const auto id = getIdentifierForParameterIndex (i); id.isValid())
            v.setProperty (id, getAttribute (i), nullptr);

    v.setProperty (iconColourId, iconColour.toString(), nullptr);
    return v;
}

void ModulatorSynth::restoreFromValueTree (const juce::ValueTree& v)
{
    // State without a routing child leaves the present routing as it is. The attributes are set
    // through applyAttribute, so the derived values, such as the balance gains and the effective
    // voice limit, are worked out along with them.
    auto matrixTree = v.getChildWithName (RoutableProcessor::MatrixData::typeId);

    if (matrixTree.isValid())
        getMatrix().restoreFromValueTree (matrixTree);

    for (int i = 0; i < numModulatorSynthParameters; ++i)
        if (const auto id = getIdentifierForParameterIndex (i); id.isValid())
            applyAttribute (i, (float) v.getProperty (id, false));

    iconColour =
        juce::Colour::fromString (v.getProperty (iconColourId, juce::Colour (0xff414141).toString()).toString());

    Processor::restoreFromValueTree (v);
}

} // namespace vezu
