/*
 * Plays its child synths as one instrument: each group voice starts, modulates, mixes and ends
 * voices borrowed from the children, which do not render themselves. A note first collects every
 * enabled child's sounds, then makes room, then the group voice fills its slots with child voices,
 * one set per unisono copy. Each block, the group voice renders those voices into its own buffer,
 * either side by side or as an FM pair of modulator and carrier, and applies the group's gain and
 * voice effects to the sum. Slots hold plain pointers into the children, so structural edits reset
 * them under the module list lock before a child goes.
 */
#include "processors/synth/ModulatorSynthGroup.h"

#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/modulators/ModulationQueries.h"

#include <cmath>

namespace vezu
{

namespace
{
// The constructor appends these to parameterNames in this order, after the names the base class
// put there, so a new attribute needs its name at the matching place.
const char* const ownIds[] = { "EnableFM",      "CarrierIndex",  "ModulatorIndex", "UnisonoVoiceAmount",
                               "UnisonoDetune", "UnisonoSpread", "ForceMono",      "KillSecondVoices" };

// What the state stores, in the order it is restored ("ForceMono" is not kept).
const int storedAttributes[] = { ModulatorSynthGroup::EnableFM,        ModulatorSynthGroup::CarrierIndex,
                                 ModulatorSynthGroup::ModulatorIndex,  ModulatorSynthGroup::UnisonoVoiceAmount,
                                 ModulatorSynthGroup::UnisonoDetune,   ModulatorSynthGroup::UnisonoSpread,
                                 ModulatorSynthGroup::KillSecondVoices };

// The sampler is identified by its type: its class lives above this area.
bool isSampler (const Processor* p)
{
    // Function-local static, so the identifier is built once and later calls only compare. A null
    // processor is simply no sampler.
    static const juce::Identifier samplerType ("StreamingSampler");
    return p != nullptr && p->getType() == samplerType;
}

// The attribute index on the sampler, not on the group. matchSamplerVoiceAmount reads and writes
// it, so it has to follow the sampler's own numbering.
constexpr int samplerVoiceAmountIndex = 6;

int truncated (float v) noexcept
{
    // Converting NaN or a float beyond int's range is undefined, hence the finite test and the
    // limits before the cast. The fraction is cut towards zero: 2.9 gives 2, -0.5 gives 0, NaN
    // gives 0.
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, v) : 0;
}

bool holdsVoiceModulators (const ModulatorChain* c) noexcept
{
    // stopChildVoice asks this before it tells a chain that a voice stopped; a null or bypassed
    // chain, or one with neither kind of modulator, has nothing to release.
    return c != nullptr && !c->isBypassed() && (c->hasVoiceModulators() || c->hasActiveMonoEnvelopes());
}
} // namespace

// Group --------------------------------------------------------------------------------------------

ModulatorSynthGroup::Documentation::Documentation()
{
    title = "Synthesiser Group";

    addParameter ({ EnableFM, "EnableFM", "Enable FM", "Enables FM synthesis for this group.", {} });
    addParameter ({ CarrierIndex, "CarrierIndex", "Carrier Index", "the index for the FM carrier.", {} });
    addParameter ({ ModulatorIndex, "ModulatorIndex", "Modulator Index", "the index for the FM Modulator", {} });
    addParameter ({ UnisonoVoiceAmount, "UnisonoVoiceAmount", "Unisono Voices", "the number of unisono voices", {} });
    addParameter ({ UnisonoDetune, "UnisonoDetune", "Unisono Detune", "The detune amount for the unisono voices", {} });
    addParameter ({ UnisonoSpread, "UnisonoSpread", "Unisono Spread", "the spread amount for the unisono voices", {} });
    addParameter (
        { ForceMono, "ForceMono", "Force Mono", "if enabled, the voices will be rendered as mono voice", {} });
    addParameter ({ KillSecondVoices, "KillSecondVoices", "Kill second voices", "kills the second voices", {} });

    addChain ({ DetuneModulation, "DetuneModulation", "Detune Mod", "Modulates the unisono detune amount.", {} });
    addChain (
        { SpreadModulation, "SpreadModulation", "Spread mod", "Modulates the unisono stereo spread amount.", {} });
}

// Builds the two unisono chains, then the attribute names, then the voices. The Chain base gets a
// factory that is made for the same number of voices.
ModulatorSynthGroup::ModulatorSynthGroup (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices),
      Chain (*this, handler, std::make_unique<ModulatorSynthChainFactoryType> (numVoices, this))
{
    using Holder = ModulatorChain::BufferedChain;
    detuneHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Detune Mod", Holder::Ordinary, Modulation::GainMode });
    spreadHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Spread Mod", Holder::Ordinary, Modulation::GainMode });
    // The holder computes the chain's values block by block, while the chain taken out of it is
    // what getChildProcessor shows as part of the module tree. Both names are needed for the same
    // modulation.
    detuneChain = detuneHolder->getChain();
    spreadChain = spreadHolder->getChain();
    detuneChain->setColour (juce::Colour (0xff880022));
    spreadChain->setColour (juce::Colour (0xff22aa88));

    getFactoryType()->setConstrainer (&constrainer, false);

    setGain (1.0f);

    for (const auto* name : ownIds)
        parameterNames.add (name);

    // Runs after the names were added, as the count has to include them.
    updateNumAttributes();

    // One copy: no unison chains to compute.
    detuneChain->setBypassed (true, juce::dontSendNotification);
    // setUnisonoVoiceAmount lifts both bypasses once the amount exceeds 1 and sets them again when
    // it falls back.
    spreadChain->setBypassed (true, juce::dontSendNotification);

    for (int i = 0; i < numVoices; ++i)
        addVoice (new ModulatorSynthGroupVoice (this));

    addSound (new ModulatorSynthGroupSound());
}

ModulatorSynthGroup::~ModulatorSynthGroup()
{
    // Group voices go before the children: their slots point at voices that belong to the child
    // synths and must not outlive them.
    deleteAllVoices();

    // No FM state to follow for a group that goes.
    handler.destroying = true;
    handler.clearAsync (this);

    setFactoryType (nullptr);
    // The chain pointers came out of the holders, so they are dropped before the holders are.
    detuneChain = nullptr;
    spreadChain = nullptr;
    detuneHolder = nullptr;
    spreadHolder = nullptr;
}

ModulatorSynth* ModulatorSynthGroup::getChildSynth (int position) const noexcept
{
    // Positions count from 0. Anything outside the list, negative values included, gives null; the
    // FM getters rely on that when no child is chosen.
    return juce::isPositiveAndBelow (position, handler.synths.size()) ? handler.synths.getUnchecked (position)
                                                                      : nullptr;
}

ModulatorSynthGroupVoice* ModulatorSynthGroup::getGroupVoice (int index) const noexcept
{
    // Null for an index without a voice or a voice of another class, so callers test the result
    // before use.
    return dynamic_cast<ModulatorSynthGroupVoice*> (getVoice (index));
}

Processor* ModulatorSynthGroup::getChildProcessor (int index)
{
    // Shares the const lookup. Casting the const away is legitimate here because this overload is
    // only reached on a non-const group.
    return const_cast<Processor*> (static_cast<const ModulatorSynthGroup*> (this)->getChildProcessor (index));
}

const Processor* ModulatorSynthGroup::getChildProcessor (int index) const
{
    // The two unisono chains are tested first because the base class does not know them; the
    // remaining indexes below numInternalChains are its own.
    if (index == DetuneModulation)
        return detuneChain;

    if (index == SpreadModulation)
        return spreadChain;

    if (index < numInternalChains)
        return ModulatorSynth::getChildProcessor (index);

    // Child synths follow the chains: index numSynthGroupChains is the first child, the next one
    // the second. An index past the last child gives null.
    return getChildSynth (index - numSynthGroupChains);
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
ModulatorSynthGroup::getChainOutputQuery (int index) const
{
    // Only the two attributes with a modulation chain behind them have an output to query; the
    // others get null.
    if (index == UnisonoDetune)
        return new ModulatorChain::GetModulationOutput<DetuneModulation>();

    if (index == UnisonoSpread)
        return new ModulatorChain::GetModulationOutput<SpreadModulation>();

    return nullptr;
}

// Attributes ---------------------------------------------------------------------------------------

float ModulatorSynthGroup::getAttribute (int index) const
{
    // Reads the atomics the setters write. Switches come back as 0 or 1, and indexes outside the
    // group's own attributes go to the base class.
    switch (index)
    {
    case EnableFM:
        return fmEnabled.load() ? 1.0f : 0.0f;
    case CarrierIndex:
        return (float) carrierIndex.load();
    case ModulatorIndex:
        return (float) modulatorIndex.load();
    case UnisonoVoiceAmount:
        return (float) unisonoVoiceAmount.load();
    case UnisonoDetune:
        return (float) unisonoDetune.load();
    case UnisonoSpread:
        return unisonoSpread.load();
    case ForceMono:
        return forceMono.load() ? 1.0f : 0.0f;
    case KillSecondVoices:
        return killSecondVoices.load() ? 1.0f : 0.0f;
    default:
        return ModulatorSynth::getAttribute (index);
    }
}

float ModulatorSynthGroup::getDefaultValue (int index) const
{
    switch (index)
    {
    case CarrierIndex:
    case ModulatorIndex:
        // With -1 the lookup asks for child position -2, which is null: no carrier and no
        // modulator chosen.
        return -1.0f;
    case UnisonoVoiceAmount:
    case UnisonoSpread:
        return 1.0f;
    case EnableFM:
    case UnisonoDetune:
    case ForceMono:
    case KillSecondVoices:
        return 0.0f;
    default:
        return ModulatorSynth::getDefaultValue (index);
    }
}

void ModulatorSynthGroup::applyAttribute (int index, float value)
{
    switch (index)
    {
    case EnableFM:
        // exchange returns the old state, so checkFmState, which kills voices, runs only on a real
        // change. Setting the same value again leaves playing notes alone.
        if (fmEnabled.exchange (value > 0.5f) != (value > 0.5f))
            checkFmState();
        break;
    case CarrierIndex:
        if (const int i = truncated (value); carrierIndex.exchange (i) != i)
        {
            // The sampler flag is kept beside the index so that markVoiceForRetriggerKill can test
            // it cheaply. It has to be refreshed wherever the carrier may change: here, and when a
            // child is added or detached.
            checkFmState();
            carrierIsSampler.store (isSampler (getFmCarrier()));
        }
        break;
    case ModulatorIndex:
        // The index is truncated before the comparison, so 2.0 followed by 2.4 counts as no
        // change.
        if (const int i = truncated (value); modulatorIndex.exchange (i) != i)
            checkFmState();
        break;
    case UnisonoVoiceAmount:
        setUnisonoVoiceAmount (truncated (value));
        break;
    case UnisonoDetune:
        setUnisonoDetuneAmount ((double) value);
        break;
    case UnisonoSpread:
        setUnisonoSpreadAmount (value);
        break;
    case ForceMono:
        forceMono.store (value > 0.5f);
        break;
    case KillSecondVoices:
        killSecondVoices.store (value > 0.5f);
        break;
    default:
        ModulatorSynth::applyAttribute (index, value);
        break;
    }
}

void ModulatorSynthGroup::setUnisonoVoiceAmount (int n)
{
    // The lower limit of 1 also protects the division below from zero.
    n = juce::jlimit (1, maxUnisonoVoices, n);
    unisonoVoiceAmount.store (n);

    // A single copy has no detune or spread, so both chains are bypassed and cost nothing until
    // there are at least two.
    detuneChain->setBypassed (n == 1, juce::dontSendNotification);
    spreadChain->setBypassed (n == 1, juce::dontSendNotification);

    // Every group voice starts up to n child voices per child sound, so the number of group voices
    // shrinks accordingly. With 4 copies the limit is a quarter of maxListSize, rounded down.
    setVoiceLimit (maxListSize / n);
}

// FM -----------------------------------------------------------------------------------------------

ModulatorSynth* ModulatorSynthGroup::getFmCarrier() const noexcept
{
    // The attribute counts from 1: 1 is the first child, while 0 and -1 give null. It does not
    // depend on FM being enabled, since startNote also uses the carrier to play one child alone.
    return getChildSynth (carrierIndex.load() - 1);
}

ModulatorSynth* ModulatorSynthGroup::getFmModulator() const noexcept
{
    // Unlike the carrier, the modulator is null whenever the FM setup is not valid, so a non-null
    // result also tells the caller that FM is on.
    return fmCorrectlySetup.load() ? getChildSynth (modulatorIndex.load() - 1) : nullptr;
}

void ModulatorSynthGroup::applyFmStateRule() noexcept
{
    const int n = getNumChildSynths();
    const int c = carrierIndex.load();
    const int m = modulatorIndex.load();

    // Both indexes must name existing children, and different ones. With two children, carrier 1
    // and modulator 2 pass; modulator 3 fails for want of a child, and carrier 1 with modulator 1
    // fails as the same synth.
    fmCorrectlySetup.store (fmEnabled.load() && c >= 1 && c <= n && m >= 1 && m <= n && c != m);
}

void ModulatorSynthGroup::checkFmState()
{
    // Captures nothing and works on the processor it is handed, so it does not depend on this
    // call's frame.
    auto rule = [] (Processor* p)
    {
        if (auto* g = dynamic_cast<ModulatorSynthGroup*> (p))
        {
            // The audio thread reads the flag while rendering, so it changes under the audio lock.
            // When the lock is refused, the old flag stays.
            LockHelper audioLock (g->getModuleHost(), LockHelpers::Type::AudioLock, g->isAudioActive());

            if (!audioLock.mustStop())
                g->applyFmStateRule();
        }

        return SafeFunctionCall::OK;
    };

    // Voices are killed first because a running note was started for the old setup. The rule is
    // meant for the sample-loading thread, so callers should not count on the new flag being there
    // when this returns. Without a host it runs at once.
    if (auto* mc = getModuleHost())
        mc->killVoicesAndCall (this, rule, KillStateTypes::SampleLoadingThread);
    else
        rule (this);

    sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
}

// Preparation and block steps ----------------------------------------------------------------------

void ModulatorSynthGroup::prepareToPlay (double sampleRate, int blockSize)
{
    // A sample rate of -1 stands for not being prepared yet; nothing is passed on to chains or
    // children.
    if (sampleRate == -1.0)
        return;

    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    if (blockSize > 0)
    {
        // The holders are prepared only for a real block size; the base class and the children are
        // called either way.
        detuneHolder->prepareToPlay (sampleRate, blockSize);
        spreadHolder->prepareToPlay (sampleRate, blockSize);
    }

    for (auto* s : handler.synths)
        s->prepareToPlay (sampleRate, blockSize);
}

void ModulatorSynthGroup::calculateUnisonoModulation (int voiceIndex, int startSample, int numSamples) noexcept
{
    // calculateBlock calls this for its own voice index before it reads the detune and spread
    // values of the sub-block.
    detuneHolder->calculateVoiceValues (voiceIndex, startSample, numSamples);
    spreadHolder->calculateVoiceValues (voiceIndex, startSample, numSamples);
}

void ModulatorSynthGroup::collectSoundsToStart (const VezuEvent& e)
{
    // Starts the list anew for each note, since makeRoomForVoices reads it afterwards and must not
    // see the previous note's children.
    numChildrenToStart = 0;

    for (int i = 0; i < maxChildren; ++i)
    {
        auto* c = getChildSynth (i);

        // Skips disabled children and positions without a synth, and stops adding one entry short
        // of maxListSize.
        if (!enabledChildren[(size_t) i] || c == nullptr || numChildrenToStart >= maxListSize - 1)
            continue;

        // Fills the child's own list of sounds. startChildVoice later reads exactly that list, so
        // this must have run for the event before any group voice starts.
        c->collectSoundsToStart (e);
        childrenToStart[(size_t) numChildrenToStart++] = { c, c->getNumSoundsToStart() };
    }

    // The group's own list holds its one sound.
    ModulatorSynth::collectSoundsToStart (e);
}

bool ModulatorSynthGroup::makeRoomForVoices (int count)
{
    // The group's own voices are dealt with first. Only when that yields nothing are the
    // children's free voices looked at.
    if (ModulatorSynth::makeRoomForVoices (count))
        return true;

    const int n = getUnisonoVoiceAmount();
    bool released = false;

    for (int i = 0; i < numChildrenToStart; ++i)
    {
        const auto& entry = childrenToStart[(size_t) i];
        int numFree = entry.synth->getNumFreeVoices();

        // A child needs one voice per sound and unisono copy. The test is "at least", so one voice
        // stays spare: 2 sounds with 4 copies need 8, and 8 free voices still lead to a release,
        // while 9 end the loop.
        while (entry.numSounds * n >= numFree)
        {
            const int r = releaseVoiceGroup (numFree != 0);

            // Nothing left to release: without this exit the loop would never end, as numFree
            // would stop growing.
            if (r == 0)
                break;

            numFree += r;
            released = true;
        }
    }

    return released;
}

void ModulatorSynthGroup::receiveEvent (const VezuEvent& e)
{
    // The group and its unisono chains see the event before the children do. Disabled children do
    // not get it at all.
    ModulatorSynth::receiveEvent (e);
    detuneHolder->handleVezuEvent (e);
    spreadHolder->handleVezuEvent (e);

    for (int i = 0; i < getNumChildSynths(); ++i)
        if (enabledChildren[(size_t) i])
            getChildSynth (i)->receiveEvent (e);
}

void ModulatorSynthGroup::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);
    detuneHolder->calculateMonophonicValues (startSample, numSamples);
    spreadHolder->calculateMonophonicValues (startSample, numSamples);

    // The children compute their chains' block values although they do not render themselves.
    for (auto* s : handler.synths)
    {
        // -1 marks that no voice of this child has rendered in the sub-block yet.
        // applyGroupModulation replaces it with the first voice that comes, so it has to be reset
        // here each time.
        s->setFirstRenderedVoice (-1);
        s->preVoiceRendering (startSample, numSamples);
    }
}

void ModulatorSynthGroup::clearInternalBuffer()
{
    ModulatorSynth::clearInternalBuffer();

    for (auto* s : handler.synths)
        s->clearInternalBuffer();
}

void ModulatorSynthGroup::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);
    // Starts the unisono modulators at the group voice's index, the same index
    // calculateUnisonoModulation later asks for.
    detuneHolder->startVoice (voiceIndex);
    spreadHolder->startVoice (voiceIndex);
}

void ModulatorSynthGroup::markVoiceForRetriggerKill (ModulatorSynthVoice* v)
{
    if (v == nullptr)
        return;

    // With this switch on, the group's rule replaces all others: older voices on the same note are
    // killed and nothing further is looked at.
    if (shouldKillSecondVoices())
    {
        for (int i = 0; i < getNumVoices(); ++i)
        {
            auto* other = getSynthVoice (i);

            // The start time must be strictly earlier. If notes on key 60 started at 1.0 and 2.0,
            // the later one kills the earlier; two voices with the same start time leave each
            // other alone.
            if (other != nullptr && other != v && other->isActive() &&
                other->getCurrentlyPlayingNote() == v->getCurrentlyPlayingNote() &&
                other->getStartTime() < v->getStartTime())
                other->killVoice();
        }

        return;
    }

    if (isCarrierASampler())
    {
        // The carrier may have gone since the flag was set: then the group's own rule applies.
        if (auto* carrier = getFmCarrier(); carrier != nullptr && isSampler (carrier))
        {
            // Hands the group's voice to the sampler, whose own retrigger rule then decides
            // instead of the base class's.
            carrier->markVoiceForRetriggerKill (v);
            return;
        }
    }

    ModulatorSynth::markVoiceForRetriggerKill (v);
}

void ModulatorSynthGroup::resetAllVoices()
{
    // Resets the group voices first, which empties their slots, and then every child, so that no
    // child voice is left playing without a group voice.
    ModulatorSynth::resetAllVoices();

    for (auto* s : handler.synths)
        s->resetAllVoices();
}

// Makes room when a child has run out of voices: resetting a group voice also resets the child
// voices in its slots, which makes them available again. The kept voice is the one starting its
// note.
void ModulatorSynthGroup::resetOtherVoices (const ModulatorSynthGroupVoice* keep)
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getGroupVoice (i); v != nullptr && v != keep && v->isActive())
            v->resetVoice();
}

void ModulatorSynthGroup::killAllVoices()
{
    for (int i = 0; i < getNumVoices(); ++i)
    {
        if (auto* v = getGroupVoice (i); v != nullptr && v->isActive())
        {
            // The group voice and its child voices each have a kill state of their own, so both
            // must be told. The fades are applied while rendering, not here.
            v->killVoice();
            v->killChildVoices();
        }
    }

    effectChain->startTail();
}

int ModulatorSynthGroup::getNumActiveVoices() const
{
    int n = 0;

    // Counts child voices rather than group voices. One note with 4 unisono copies of 2 children,
    // one sound each, counts as 8.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getGroupVoice (i); v != nullptr && v->isActive())
            n += v->getChildVoiceAmount();

    return n;
}

// State --------------------------------------------------------------------------------------------

juce::ValueTree ModulatorSynthGroup::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    // Stored under the attribute's identifier as a double, which is how restoreFromValueTree reads
    // it back.
    for (int index : storedAttributes)
        v.setProperty (getIdentifierForParameterIndex (index), (double) getAttribute (index), nullptr);

    return v;
}

void ModulatorSynthGroup::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);

    // A missing property is read as 0, not as getDefaultValue. For the voice amount the setter
    // raises this to 1, and a carrier or modulator index of 0 selects no child.
    for (int index : storedAttributes)
        setAttribute (index, (float) (double) v.getProperty (getIdentifierForParameterIndex (index), 0.0),
                      juce::dontSendNotification);
}

// Handler ------------------------------------------------------------------------------------------

bool ModulatorSynthGroup::ModulatorSynthGroupHandler::removeNonPolyphonicEffects (ModulatorSynth& s)
{
    auto* fx = s.getEffectChain();
    // Collected first and removed afterwards, because removing an effect changes the list the loop
    // above is walking.
    juce::Array<EffectProcessor*> toRemove;

    for (auto* e : fx->getAllEffects())
        if (dynamic_cast<VoiceEffectProcessor*> (e) == nullptr)
            toRemove.add (e);

    for (auto* e : toRemove)
        fx->getHandler()->remove (e, true);

    // Tells the caller whether anything was removed, so that the user is informed only then.
    return !toRemove.isEmpty();
}

// True means the synth may join: it is no sampler, its voice amount already matches, or it was
// resized. False comes only from a user who declined the question.
bool ModulatorSynthGroup::ModulatorSynthGroupHandler::matchSamplerVoiceAmount (ModulatorSynth& s)
{
    const int numVoices = group.getVoiceAmount();

    // Children that are not samplers keep the voice amount they have.
    if (!isSampler (&s) || (int) s.getAttribute (samplerVoiceAmountIndex) == numVoices)
        return true;

    auto* mc = group.getModuleHost();
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = mm != nullptr && mm->isThisTheMessageThread();
    const bool loading = mc != nullptr && mc->getCurrentThread() == KillStateTypes::SampleLoadingThread;

    // A restore must not stop for a question: the loading thread resizes as OK would.
    if (onMessageThread && !loading && mc != nullptr)
    {
        // Asked only on the message thread and outside loading; elsewhere the resize goes ahead
        // with a line in the console.
        if (!mc->askOkCancel ("Different Voice Amount detected",
                              "StreamingSamplers that are added to a SynthGroup must have the same voice number as "
                              "the SynthGroup\n Press OK to resize the voice amount.",
                              1))
            return false;
    }
    else if (mc != nullptr)
    {
        mc->writeToConsole (s.getId() + ": the voice amount was set to " + juce::String (numVoices) +
                                " to match the synth group " + group.getId(),
                            1, &group);
    }

    // Synchronous, so the sampler has been told of the new amount before add goes on with it.
    s.setAttribute (samplerVoiceAmountIndex, (float) numVoices, juce::sendNotificationSync);
    return true;
}

void ModulatorSynthGroup::ModulatorSynthGroupHandler::add (Processor* newProcessor, Processor*)
{
    // Null when the processor is not a synth this handler can take; then nothing is changed in the
    // group.
    auto* synth = takeSynth (newProcessor);
    auto* mc = group.getModuleHost();

    if (synth == nullptr)
        return;

    // add() owns the synth from here on: one it cannot take is deleted (and said), as leaving
    // it alone would leak it.
    if (synths.size() >= maxChildren)
    {
        if (mc != nullptr)
            mc->writeToConsole (tooManyChildrenMessage, 1, &group);

        delete synth;
        return;
    }

    if (synth->getEffectChain()->getHandler()->getNumProcessors() > 0)
    {
        if (removeNonPolyphonicEffects (*synth) && mc != nullptr)
            mc->showMessageWindow ("Removed non-polyphonic FX",
                                   "A child of a synth group can only render polyphonic effects", 1);
    }
    else if (!matchSamplerVoiceAmount (*synth))
    {
        if (mc != nullptr)
            mc->writeToConsole (synth->getId() + " was not added to " + group.getId() +
                                    ": its voice amount differs from the group's",
                                1, &group);

        delete synth;
        return;
    }

    // From here to the lock the child is set up while the audio thread cannot reach it, as it is
    // in no list yet.
    synth->setGroup (&group);

    // A group that was never prepared has no block size; its prepareToPlay later covers the
    // children it holds by then.
    if (group.getLargestBlockSize() > 0)
        synth->prepareToPlay (group.getSampleRate(), group.getLargestBlockSize());

    synth->setParentProcessor (&group);

    {
        // Covers the child list, the enabled flags and the voices' own tables together, so
        // rendering never sees a child in one and not in the others.
        ScopedModuleListLock listLock (mc, group.isAudioActive());

        // Without the locks the list the audio thread reads stays as it is.
        if (listLock.mustStop())
        {
            delete synth;
            return;
        }

        synth->setAudioActiveRecursive (group.isAudioActive());
        synths.add (synth);
        // The flag is indexed by position in the list, so it is set for the place the synth has
        // just taken.
        group.enabledChildren.set ((size_t) (synths.size() - 1));

        // Each group voice keeps its own table of children and renders from that, so the new child
        // has to be entered in every one.
        for (int i = 0; i < group.getNumVoices(); ++i)
            if (auto* v = group.getGroupVoice (i))
                v->addChildSynth (synth);
    }

    // One more child can make an index valid that named nothing before: modulator 2 with a single
    // child starts to count once the second is added.
    group.checkFmState();
    group.carrierIsSampler.store (isSampler (group.getFmCarrier()));
    group.sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
    notifyListeners (ProcessorAdded, synth);
}

void ModulatorSynthGroup::ModulatorSynthGroupHandler::remove (Processor* p, bool deleteProcessor)
{
    // Listeners hear of it first, while the pointer is still valid; detach may delete the
    // processor.
    notifyListeners (ProcessorDeleted, p);
    detach (p, deleteProcessor);
}

bool ModulatorSynthGroup::ModulatorSynthGroupHandler::detach (Processor* p, bool deleteProcessor)
{
    auto* synth = dynamic_cast<ModulatorSynth*> (p);

    // A processor that is no synth, or not a child of this group, is left untouched, and so is its
    // ownership.
    if (synth == nullptr || !synths.contains (synth))
        return false;

    {
        auto* mc = group.getModuleHost();
        ScopedModuleListLock listLock (mc, group.isAudioActive());

        // The synth stays in the group, and alive, when the locks were refused.
        if (listLock.mustStop())
            return false;

        // Every group voice lets go of the child's voices before the synth leaves the list and
        // long before it is deleted, as their slots point into it.
        for (int i = 0; i < group.getNumVoices(); ++i)
            if (auto* v = group.getGroupVoice (i))
                v->removeChildSynth (synth);

        synth->setAudioActiveRecursive (false);
        synths.removeFirstMatchingValue (synth);
    }

    synth->setGroup (nullptr);

    if (!destroying)
    {
        // The FM indexes are positions, so removing a child shifts what they mean: with carrier 3,
        // removing the first child makes the former fourth the carrier. During destruction this is
        // skipped.
        group.checkFmState();
        group.carrierIsSampler.store (isSampler (group.getFmCarrier()));
    }

    // Comes last, after the final use of the synth. With deleteProcessor false, the caller has to
    // take care of it.
    if (deleteProcessor)
        delete synth;

    return true;
}

void ModulatorSynthGroup::ModulatorSynthGroupHandler::clear()
{
    // The one clear event stands for every child: no removal event per child.
    notifyListeners (Cleared, nullptr);

    // Taking the last child each time leaves the positions of the others unchanged.
    while (!synths.isEmpty())
    {
        // A refused lock left it in the group.
        if (!detach (synths.getLast(), true))
            break;
    }
}

// Voice --------------------------------------------------------------------------------------------

ModulatorSynthGroupVoice::UnisonoFactors ModulatorSynthGroupVoice::computeUnisonoFactors (int n, int numUnisono,
                                                                                          double detune, float spread,
                                                                                          float detuneModValue,
                                                                                          float spreadModValue) noexcept
{
    UnisonoFactors f;

    // A single copy gets the plain factors. The return also guards the division by numUnisono - 1
    // below.
    if (numUnisono <= 1)
        return f;

    f.detuneModValue = detuneModValue;
    f.spreadModValue = spreadModValue;
    // Keeps the summed power about level for copies that are not in phase: 4 copies are scaled by
    // 0.5 each.
    f.gain = 1.0f / std::sqrt ((float) numUnisono);

    // Spreads the copies evenly from -1 to 1. With 4 copies, n % 4 of 0, 1, 2 and 3 gives -1,
    // -0.33, 0.33 and 1; the modulo makes the result the same for every group voice.
    const float g = (float) (n % numUnisono) / (float) (numUnisono - 1) * 2.0f - 1.0f;
    // Detune counts in semitones. A detune of 1 with full modulation gives the outermost copies
    // about 0.944 and 1.059 times the pitch.
    f.detuneRatio = std::pow (2.0f, g * (float) detune * detuneModValue / 12.0f);

    const float s = g * 100.0f * spread * spreadModValue;

    if (s != 0.0f)
    {
        const float p = juce::jlimit (-1.0f, 1.0f, s / 100.0f);
        // Equal-power panning: p from -1 to 1 becomes an angle from 0 to a quarter turn. The
        // factor of root 2 brings the centre to 1 on both sides; fully right gives 0 and about
        // 1.414.
        const float angle = (p + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        f.leftGain = std::cos (angle) * juce::MathConstants<float>::sqrt2;
        f.rightGain = std::sin (angle) * juce::MathConstants<float>::sqrt2;
    }

    return f;
}

ModulatorSynthGroupVoice::ModulatorSynthGroupVoice (ModulatorSynthGroup* owner)
    : ModulatorSynthVoice (owner), group (*owner)
{
}

void ModulatorSynthGroupVoice::calculateUnisonoFactors (int childVoiceIndex) noexcept
{
    // Passes in the modulation values already held in factors, which calculateBlock wrote for this
    // sub-block, because the assignment replaces the whole struct.
    factors = computeUnisonoFactors (childVoiceIndex, numUnisono, group.getUnisonoDetune(), group.getUnisonoSpread(),
                                     factors.detuneModValue, factors.spreadModValue);
}

void ModulatorSynthGroupVoice::addChildSynth (ModulatorSynth* c)
{
    LockHelper audioLock (group.getModuleHost(), LockHelpers::Type::AudioLock, group.isAudioActive());

    // The entry starts with plays off, and only startNote turns it on, so outside FM a child added
    // during a note stays silent until the next one. A full table ignores further children.
    if (numChildren < (int) children.size())
        children[(size_t) numChildren++] = { c, false };
}

void ModulatorSynthGroupVoice::removeChildSynth (ModulatorSynth* c)
{
    auto* mc = group.getModuleHost();
    const ScopedModuleListLock listLock (mc, group.isAudioActive());

    // All slots are reset, not just those with voices of this child, so the current note of this
    // group voice loses every child voice.
    for (int n = 0; n < numSlots; ++n)
        resetSlot (n);

    c->setDisplayValues ({});

    // Runs backwards so that closing a gap does not skip an entry. The later children move down
    // one place and keep their order, and the freed last entry is cleared.
    for (int i = numChildren; --i >= 0;)
    {
        if (children[(size_t) i].synth == c)
        {
            for (int k = i; k < numChildren - 1; ++k)
                children[(size_t) k] = children[(size_t) k + 1];

            children[(size_t) --numChildren] = {};
        }
    }
}

int ModulatorSynthGroupVoice::getChildVoiceAmount() const noexcept
{
    int n = 0;

    // Slots also hold the FM modulator's voice, so it is counted too.
    for (const auto& s : slots)
        n += s.size;

    return n;
}

// Every child voice the group voice started, in all its slots: the child's voice with the group
// voice's index may play another note (a free voice taken for a slot rarely has that index), and
// with unison one group voice holds several child voices.
void ModulatorSynthGroupVoice::killChildVoices() noexcept
{
    for (auto& s : slots)
        for (int i = 0; i < s.size; ++i)
            s.voices[(size_t) i]->killVoice();
}

bool ModulatorSynthGroupVoice::rendersChild (const ChildEntry& entry, const ModulatorSynth* carrier) const noexcept
{
    // In an FM note the modulator is left out although its plays flag is set: it is started once
    // and rendered apart by renderFm, not once per unisono copy.
    return fmNote ? entry.synth == carrier : entry.plays;
}

void ModulatorSynthGroupVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);

    // A pure ratio: the group's pitch chain times its pitch fade.
    uptimeDelta = 1.0;

    // Child voices left from an earlier note end here rather than play on unseen.
    for (int n = 0; n < numSlots; ++n)
        resetSlot (n);

    // Fixed for the whole note: calculateBlock picks its render path from this and not from the
    // group's current setting.
    fmNote = group.isFmCorrectlySetup();
    auto* carrier = group.getFmCarrier();
    auto* modulator = fmNote ? group.getFmModulator() : nullptr;

    for (int i = 0; i < numChildren; ++i)
    {
        auto& entry = children[(size_t) i];

        // An FM note uses just the pair. With FM off but a carrier chosen, only that child plays:
        // carrier 2 lets the second child sound alone. With no carrier, all children that are not
        // bypassed play.
        if (fmNote)
            entry.plays = entry.synth == carrier || entry.synth == modulator;
        else if (carrier != nullptr)
            entry.plays = entry.synth == carrier;
        else
            entry.plays = !entry.synth->isBypassed();
    }

    // Kept for the note, since the slot numbers used to start, stop and render are derived from it
    // and must agree even if the attribute changes meanwhile.
    numUnisono = group.getUnisonoVoiceAmount();
    usedChildVoices.reset();

    const int v = getVoiceIndex();
    const auto e = getCurrentEvent();

    // One modulator voice serves all unisono copies, so it is started once, at the group voice's
    // own index.
    if (modulator != nullptr)
        startChildVoice (modulator, v, e);

    for (int i = 0; i < numUnisono; ++i)
    {
        // Gives every group voice its own run of numbers: with 2 copies, voice 3 uses 6 and 7.
        // Numbers beyond the table are dropped, so that note has fewer copies.
        const int n = i + numUnisono * v;

        if (n >= numChildVoiceIndexes)
            break;

        for (int c = 0; c < numChildren; ++c)
        {
            const auto& entry = children[(size_t) c];

            if (rendersChild (entry, carrier) && entry.synth != modulator)
                startChildVoice (entry.synth, n, e);
        }
    }
}

void ModulatorSynthGroupVoice::startChildVoice (ModulatorSynth* c, int n, const VezuEvent& e)
{
    if (n >= numChildVoiceIndexes || c == nullptr)
        return;

    // Slots are reused modulo numSlots and may hold voices of several children, the modulator
    // among them. Readers therefore check each voice's owner.
    auto& slot = slots[(size_t) (n % numSlots)];
    auto* modulator = fmNote ? group.getFmModulator() : nullptr;
    auto* mc = group.getModuleHost();

    // Goes through the sounds that collectSoundsToStart found for this event; a child with none
    // starts nothing.
    for (int k = 0; k < c->getNumSoundsToStart(); ++k)
    {
        // A slot holds slotSize voices; further sounds of the note do not start.
        if (slot.size >= slotSize)
            return;

        auto* sound = c->getSoundToStart (k);
        auto* d = c->getFreeVoice (sound);

        if (d == nullptr)
        {
            // Resetting every voice would end this note too: the other notes make room.
            group.resetOtherVoices (this);
            d = c->getFreeVoice (sound);

            // Even with the other notes gone there is no voice for this sound. It is left out, and
            // the next sound is tried.
            if (d == nullptr)
                continue;
        }

        // The modulator is not marked, so it cannot keep the group voice alive by itself: once no
        // marked voice is left, the renderers end the note.
        if (c != modulator)
            usedChildVoices.set ((size_t) d->getVoiceIndex());

        d->setStartTime (mc != nullptr ? mc->getUptime() : 0.0);
        d->setStartEvent (e);

        // With several copies each starts at a random offset of 0 to 440 samples, so that copies
        // of the same sound do not run exactly in step.
        if (numUnisono != 1)
            d->addToStartOffset (random.nextInt (441));

        // Prepares the child's modulators at the index of the voice actually taken, and does so
        // before the voice starts.
        c->prepareVoiceStart (d->getVoiceIndex(), e);
        c->startPreparedVoice (d, sound, e);
        slot.voices[(size_t) slot.size++] = d;
    }
}

void ModulatorSynthGroupVoice::stopChildVoice (ModulatorSynth* c, int n)
{
    if (n >= numChildVoiceIndexes || c == nullptr)
        return;

    // The chains keep a child voice's state at that voice's own index (the one it renders and
    // resets with); a free voice taken for slot n rarely has index n.
    const auto& slot = slots[(size_t) (n % numSlots)];

    for (int i = 0; i < slot.size; ++i)
    {
        auto* d = slot.voices[(size_t) i];

        // The slot may also hold voices of other children, which are stopped by their own call.
        if (d->getOwnerSynth() != c)
            continue;

        // Only the modulators are released. The child voice goes on sounding until it ends by
        // itself or the group voice resets it.
        for (auto* chain : { c->getGainChain(), c->getPitchChain() })
            if (holdsVoiceModulators (chain))
                chain->stopVoice (d->getVoiceIndex());
    }
}

void ModulatorSynthGroupVoice::stopNote (float velocity, bool allowTailOff)
{
    const int v = getVoiceIndex();
    auto* modulator = group.getFmModulator();
    auto* carrier = group.getFmCarrier();

    if (modulator != nullptr)
        stopChildVoice (modulator, v);

    // Walks the same numbers as startNote, with the copy count kept from then, so each voice
    // started is found again. stopChildVoice itself turns down numbers past the table.
    for (int i = 0; i < numUnisono; ++i)
        for (int c = 0; c < numChildren; ++c)
            if (rendersChild (children[(size_t) c], carrier))
                stopChildVoice (children[(size_t) c].synth, i + numUnisono * v);

    ModulatorSynthVoice::stopNote (velocity, allowTailOff);
}

void ModulatorSynthGroupVoice::resetSlot (int n)
{
    auto& slot = slots[(size_t) (n % numSlots)];

    for (int i = 0; i < slot.size; ++i)
    {
        auto* d = slot.voices[(size_t) i];
        // The mark goes together with the pointer, since the marks decide whether the group voice
        // still has something to play.
        usedChildVoices.reset ((size_t) d->getVoiceIndex());
        d->resetVoice();

        if (auto* owner = d->getOwnerSynth())
            owner->setDisplayValues ({});

        slot.voices[(size_t) i] = nullptr;
    }

    slot.size = 0;
}

void ModulatorSynthGroupVoice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();

    // Child voices must not outlive the group voice: nothing else would render or release them.
    for (int n = 0; n < numSlots; ++n)
        resetSlot (n);

    usedChildVoices.reset();
}

void ModulatorSynthGroupVoice::checkRelease()
{
    // A kill fade counts as finished once its level is within 0.001 of zero: 0.0005 resets the
    // voice, 0.01 lets it fade on.
    if (isBeingKilled() && getKillLevel() > -0.001f && getKillLevel() < 0.001f)
    {
        resetVoice();
        return;
    }

    auto* gain = group.getGainChain();

    // Applies only where the group's gain chain has active envelopes, and ends the voice when none
    // of them still plays for it. Without envelopes the note ends when its child voices do.
    if (!gain->isBypassed() && gain->hasActiveEnvelopes() && !gain->isPlaying (getVoiceIndex()))
        resetVoice();
}

void ModulatorSynthGroupVoice::applyGroupModulation (ModulatorSynth& c, ModulatorSynthVoice& d, int startSample,
                                                     int numSamples, const float* groupPitchValues,
                                                     bool withDetune) noexcept
{
    if (!isActive())
        return;

    // The first child voice of the sub-block computes the block of monophonic envelopes.
    if (c.getFirstRenderedVoice() == -1)
        c.setFirstRenderedVoice (d.getVoiceIndex());

    // The child's own modulation comes first; the group's pitch values and step are then
    // multiplied onto it.
    c.calculateVoiceModulation (d, startSample, numSamples);

    if (groupPitchValues != nullptr)
        c.multiplyPitchValuesForVoice (groupPitchValues, startSample, numSamples);

    // getPitchStep is a pure ratio here, because startNote sets the step to 1. The FM modulator is
    // called without detune, as its one voice serves all copies.
    d.multiplyPitchStep (getPitchStep() * (withDetune ? (double) factors.detuneRatio : 1.0));
}

void ModulatorSynthGroupVoice::mixChildVoice (ModulatorSynthVoice& d, int startSample, int numSamples, float left,
                                              float right, bool& firstWrite) noexcept
{
    auto& src = d.getVoiceBuffer();
    const float* s0 = src.getReadPointer (0, startSample);
    const float* s1 = src.getReadPointer (1, startSample);
    float* d0 = voiceBuffer.getWritePointer (0, startSample);
    float* d1 = voiceBuffer.getWritePointer (1, startSample);

    // Both sides get the mean of left and right, so 0.8 and 0.4 become 0.6 on each. The gains are
    // applied after that, so unisono spread and balance still place the copy.
    if (group.isForceMono())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = (s0[i] + s1[i]) * 0.5f;
            d0[i] = firstWrite ? x * left : d0[i] + x * left;
            d1[i] = firstWrite ? x * right : d1[i] + x * right;
        }
    }
    else if (firstWrite)
    {
        juce::FloatVectorOperations::copyWithMultiply (d0, s0, left, numSamples);
        juce::FloatVectorOperations::copyWithMultiply (d1, s1, right, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::addWithMultiply (d0, s0, left, numSamples);
        juce::FloatVectorOperations::addWithMultiply (d1, s1, right, numSamples);
    }

    // Passed by reference: the first voice of the block overwrites the buffer and all later ones
    // add to it.
    firstWrite = false;
}

bool ModulatorSynthGroupVoice::dropIfEnded (Slot& slot, int position) noexcept
{
    auto* d = slot.voices[(size_t) position];

    // A voice without a sound has finished. The caller looks at the same position again when this
    // returns true, as the next voice has moved into it.
    if (d->getCurrentlyPlayingSound() != nullptr)
        return false;

    usedChildVoices.reset ((size_t) d->getVoiceIndex());

    for (int k = position; k < slot.size - 1; ++k)
        slot.voices[(size_t) k] = slot.voices[(size_t) k + 1];

    slot.voices[(size_t) --slot.size] = nullptr;
    return true;
}

void ModulatorSynthGroupVoice::renderUnisono (int startSample, int numSamples, const float* groupPitchValues) noexcept
{
    bool firstWrite = true;
    const int v = getVoiceIndex();

    for (int i = 0; i < numUnisono; ++i)
    {
        const int n = i + numUnisono * v;

        if (n >= numChildVoiceIndexes)
            break;

        auto& slot = slots[(size_t) (n % numSlots)];

        for (int ci = 0; ci < numChildren; ++ci)
        {
            const auto& entry = children[(size_t) ci];
            auto* c = entry.synth;

            // A child excluded at note start or bypassed now is not rendered, and its voices stay
            // in the slot.
            if (!entry.plays || c->isBypassedForRendering())
                continue;

            calculateUnisonoFactors (n);
            const float g = c->getGain() * factors.gain;
            const float left = g * factors.leftGain * c->getBalance (false);
            const float right = g * factors.rightGain * c->getBalance (true);

            // No increment in the header: k advances only when the voice at k stays in the slot.
            for (int k = 0; k < slot.size;)
            {
                auto* d = slot.voices[(size_t) k];

                if (d->getOwnerSynth() != c)
                {
                    ++k;
                    continue;
                }

                if (d->isActive())
                {
                    applyGroupModulation (*c, *d, startSample, numSamples, groupPitchValues, true);
                    d->calculateBlock (startSample, numSamples);

                    // The fade works on the child voice's own buffer, so it has to come after the
                    // block is computed and before it is mixed.
                    if (d->isBeingKilled())
                        d->applyKillFade (startSample, numSamples);

                    mixChildVoice (*d, startSample, numSamples, left, right, firstWrite);
                }

                if (!dropIfEnded (slot, k))
                    ++k;
            }

            c->removePendingVoices();

            auto dv = c->getDisplayValues();
            // Shows the child's gain setting, not a measured level; renderFm shows peaks instead.
            dv.outL = dv.outR = c->getGain();
            c->setDisplayValues (dv);
        }
    }

    // The last marked child voice has ended, so the group voice is freed as well.
    if (usedChildVoices.none())
        resetVoice();
}

void ModulatorSynthGroupVoice::renderFm (int startSample, int numSamples, const float* groupPitchValues) noexcept
{
    auto* modulator = group.getFmModulator();

    // The setup may have changed since the note started, so it is checked again. The modulation
    // buffer has a fixed size, and a longer block is not rendered; the voice buffer stays cleared.
    if (!group.isFmCorrectlySetup() || modulator == nullptr || numSamples > fmBufferSize)
        return;

    // The modulator's voice that this group voice started (in its slot), not the modulator's voice
    // with the group voice's index: a free voice taken for the slot rarely has that index, and the
    // one that has it may play another note, whose block would then modulate this one.
    const int v = getVoiceIndex();
    ModulatorSynthVoice* modVoice = nullptr;
    const auto& modSlot = slots[(size_t) (v % numSlots)];

    for (int i = 0; i < modSlot.size && modVoice == nullptr; ++i)
        if (modSlot.voices[(size_t) i]->getOwnerSynth() == modulator)
            modVoice = modSlot.voices[(size_t) i];

    if (modVoice == nullptr || modulator->isBypassed() || !modVoice->isActive())
        return;

    // The modulator must be rendered before the carrier, whose pitch for the same samples is built
    // from its output.
    applyGroupModulation (*modulator, *modVoice, startSample, numSamples, groupPitchValues, false);
    modVoice->calculateBlock (startSample, numSamples);

    if (modVoice->isBeingKilled())
        modVoice->applyKillFade (startSample, numSamples);

    float* fm = fmBuffer.data();
    // Uses the modulator's left channel only. Its gain sets the FM depth: a sample of 0.25 at gain
    // 2 gives 0.5.
    juce::FloatVectorOperations::copyWithMultiply (fm, modVoice->getVoiceBuffer().getReadPointer (0, startSample),
                                                   modulator->getGain(), numSamples);

    auto modDisplay = modulator->getDisplayValues();
    modDisplay.outL = modDisplay.outR = juce::FloatVectorOperations::findMaximum (fm, numSamples);
    modulator->setDisplayValues (modDisplay);

    // Turns the signal into a pitch factor around 1: 0 leaves the pitch alone, 0.5 makes it 1.5
    // times as high. The display value is taken before this, so it shows the signal itself.
    juce::FloatVectorOperations::add (fm, 1.0f, numSamples);
    modulator->removePendingVoices();

    auto* carrier = group.getFmCarrier();
    bool firstWrite = true;

    for (int i = 0; i < numUnisono && carrier != nullptr; ++i)
    {
        const int n = i + numUnisono * v;

        if (n >= numChildVoiceIndexes)
            break;

        calculateUnisonoFactors (n);
        auto& slot = slots[(size_t) (n % numSlots)];

        if (carrier->isBypassedForRendering())
            continue;

        const float g = carrier->getGain() * factors.gain;
        const float left = g * factors.leftGain * carrier->getBalance (false);
        const float right = g * factors.rightGain * carrier->getBalance (true);

        for (int k = 0; k < slot.size;)
        {
            auto* d = slot.voices[(size_t) k];

            if (d->getOwnerSynth() != carrier)
            {
                ++k;
                continue;
            }

            if (d->isActive())
            {
                applyGroupModulation (*carrier, *d, startSample, numSamples, groupPitchValues, true);

                const float* source =
                    groupPitchValues != nullptr ? groupPitchValues : carrier->getPitchValuesForVoice();

                if (auto* pitch = carrier->usePitchScratch (startSample, numSamples))
                {
                    // Without pitch values the factor starts flat at 1. The copy is skipped when
                    // the source already is the scratch buffer, as source and target would be the
                    // same memory.
                    if (source == nullptr)
                        juce::FloatVectorOperations::fill (pitch, 1.0f, numSamples);
                    else if (source + startSample != pitch)
                        juce::FloatVectorOperations::copy (pitch, source + startSample, numSamples);

                    // fm starts at 0 for the sub-block, and pitch already points at startSample,
                    // so the two line up.
                    juce::FloatVectorOperations::multiply (pitch, fm, numSamples);
                    // A strong negative swing could make the factor zero or negative: a signal of
                    // -1.5 gives -0.5, which is raised to 1.0e-8. The carrier thus never steps
                    // backwards or stands still.
                    juce::FloatVectorOperations::clip (pitch, pitch, 1.0e-8f, 1000.0f, numSamples);
                }

                // Only after the scratch is complete, since the carrier takes its pitch from it.
                d->calculateBlock (startSample, numSamples);

                if (d->isBeingKilled())
                    d->applyKillFade (startSample, numSamples);

                mixChildVoice (*d, startSample, numSamples, left, right, firstWrite);

                auto dv = carrier->getDisplayValues();
                dv.outL = dv.outR = juce::FloatVectorOperations::findMaximum (
                    d->getVoiceBuffer().getReadPointer (0, startSample), numSamples);
                carrier->setDisplayValues (dv);
            }

            if (!dropIfEnded (slot, k))
                ++k;
        }

        carrier->removePendingVoices();
    }

    // Only carrier voices are marked, so the note ends with them even if the modulator still
    // sounds; resetVoice then ends that one too.
    if (usedChildVoices.none())
        resetVoice();
}

void ModulatorSynthGroupVoice::calculateBlock (int startSample, int numSamples)
{
    // Needed because the renderers may return early or find nothing to mix, and the gain and
    // effects below would otherwise work on old samples.
    voiceBuffer.clear (startSample, numSamples);

    const int v = getVoiceIndex();
    group.calculateUnisonoModulation (v, startSample, numSamples);
    // Detune and spread are read once, at the first sample, and hold for the whole sub-block. They
    // must follow calculateUnisonoModulation, which computes them.
    factors.detuneModValue = group.getDetuneModValue (startSample);
    factors.spreadModValue = group.getSpreadModValue (startSample);

    const float* groupPitchValues = group.getPitchValuesForVoice();

    if (fmNote)
        renderFm (startSample, numSamples, groupPitchValues);
    else
        renderUnisono (startSample, numSamples, groupPitchValues);

    // The group's gain works on the finished mix of all child voices, and the voice effects come
    // after it.
    applyGainModulation (group.getVoiceGainValues(), group.getConstantGainModValue(), startSample, numSamples);

    if (auto* fx = group.getEffectChain())
        fx->renderVoice (v, voiceBuffer, startSample, numSamples);
}

} // namespace vezu
