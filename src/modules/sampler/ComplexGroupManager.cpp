/*
 * Sorts a sampler's sounds into groups by a 64-bit mask that each sound carries, and picks the
 * sounds of a note whose mask fits the current value of every layer. Each child of the layer tree
 * becomes a layer with its own bit field in that mask. Changes to the tree or to the sounds build
 * a new State on the message thread, which publish hands over through an atomic pointer and
 * getActiveState takes up on the audio thread. For a note, handleVezuEvent has to run first
 * because it sets the layer values, then collectSounds filters the sounds and lets layers react to
 * the result, and getVoiceStartData and calculateGroupGain follow for the voices. The replaced
 * State travels back through a second atomic pointer, so the audio thread never deletes one.
 */
#include "modules/sampler/ComplexGroupManager.h"

#include "control/EventDataStorage.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/math/CrossfadeHelpers.h"
#include "runtime/realtime/LinearRamp.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vezu
{

namespace
{

// Property names as they stand in the layer trees. With a different spelling here, existing trees
// would read as if the property were not set.
const juce::Identifier typeId ("type");
const juce::Identifier idId ("id");
const juce::Identifier tokensId ("tokens");
const juce::Identifier ignorableId ("ignorable");
const juce::Identifier cachedId ("cached");
const juce::Identifier purgableId ("purgable");
const juce::Identifier faderId ("fader");
const juce::Identifier sourceTypeId ("sourceType");
const juce::Identifier complexGroupManagerSlotIndexId ("slotIndex");
const juce::Identifier complexGroupManagerLoKeyId ("LoKey");
const juce::Identifier chromaticId ("isChromatic");

} // namespace

// Sound stack ---------------------------------------------------------------------------------

bool ComplexGroupManager::SoundStack::contains (const SynthSoundWithBitmask* s) const noexcept
{
    for (int i = 0; i < num; ++i)
        if (sounds[(size_t) i] == s)
            return true;

    return false;
}

// Adds a sound at most once. When the stack is full the newest sound replaces the one in the last
// slot, so the stack never grows past maxSounds.
void ComplexGroupManager::SoundStack::insert (SynthSoundWithBitmask* s) noexcept
{
    if (contains (s))
        return;

    if (num < maxSounds)
        sounds[(size_t) num++] = s;
    else
        sounds[(size_t) maxSounds - 1] = s;
}

// Layers --------------------------------------------------------------------------------------

ComplexGroupManager::Layer::Layer (const juce::ValueTree& d, LayerType t, const juce::Identifier& i,
                                   const juce::StringArray& tok, int f)
    : tokens (tok), id (i), type (t), numGroups ((juce::uint8) (tok.size() & 0xff)),
      flags (f | ((t == LayerType::TableFade || t == LayerType::XFade) ? Fader : 0)), data (d)
{
}

// Copies what the layer gathered while playing into its replacement. Subclasses with more runtime
// state extend this and call the base version first.
void ComplexGroupManager::Layer::takeOverRuntimeValues (const Layer& previous) noexcept
{
    currentValue.store (previous.currentValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

// Returns the mask with this layer's field replaced and the bits of the other layers untouched.
// Both the value and the ignore bit are cleared first, so a sound never carries the two at once.
// With an offset of 2 and a two-bit field, value 2 gives binary 1000. In a layer that is not
// ignorable the ignore bit is 0, so ignoreValue just empties the field.
juce::uint64 ComplexGroupManager::Layer::withValue (juce::uint64 soundMask, juce::uint8 v) const noexcept
{
    soundMask &= ~(valueMask | ignoreBit);

    if (v == ignoreValue)
        return soundMask | ignoreBit;

    return soundMask | (((juce::uint64) v << bitOffset) & valueMask);
}

// Round robin: a note-on selects the group waiting in nextGroup, and the cycle moves on only after
// the sounds of that note were collected. With three groups, successive notes that find grouped
// sounds play 1, 2, 3, 1.
class ComplexGroupManager::RRLayer : public Layer
{
public:
    using Layer::Layer;

    void handleVezuEvent (State& s, const VezuEvent& e) override
    {
        if (e.isNoteOn())
            s.setLayerValue (index, nextGroup);
    }

    // Runs after the filtering, so the step made here shows at the next note-on and not in the
    // current note.
    void onSoundsCollected (State& s, const SoundStack& stack) override
    {
        for (int i = 0; i < stack.size(); ++i)
        {
            // One sound with a value in this layer is enough to advance. Sounds that ignore the
            // layer have an empty value field and do not count, and an empty stack ends in the
            // restart below.
            if ((stack[i]->getGroupMask() & valueMask) != 0)
            {
                if (++nextGroup > numGroups)
                    nextGroup = 1;

                return;
            }
        }

        // The note's sounds are not grouped in this layer: start the cycle afresh.
        nextGroup = 1;
        s.setLayerValue (index, 1);
    }

    void resetState (State& s) override
    {
        nextGroup = 1;
        s.setLayerValue (index, 1);
    }

    void takeOverRuntimeValues (const Layer& previous) noexcept override
    {
        Layer::takeOverRuntimeValues (previous);

        // The cast fails for a layer of another kind, and the cycle then starts at 1.
        if (auto* rr = dynamic_cast<const RRLayer*> (&previous))
            nextGroup = rr->nextGroup;
    }

private:
    juce::uint8 nextGroup = 1;
};

// Selects a group with dedicated keys. The value stays until another switch key arrives, because
// other notes leave the layer untouched.
class ComplexGroupManager::KeyswitchLayer : public Layer
{
public:
    KeyswitchLayer (const juce::ValueTree& d, LayerType t, const juce::Identifier& i, const juce::StringArray& tok,
                    int f)
        : Layer (d, t, i, tok, f)
    {
        // Switch keys are numbered from 1 in ascending order, and 0 marks a key that switches
        // nothing. Keys 24, 26 and 28 therefore select groups 1, 2 and 3.
        const auto keys = getLayerKeys (data);
        juce::uint8 next = 1;

        for (size_t k = 0; k < 128; ++k)
            keyTable[k] = keys[k] ? next++ : 0;
    }

    void handleVezuEvent (State& s, const VezuEvent& e) override
    {
        if (!e.isNoteOn())
            return;

        // The transposed key is looked up, as in collectSounds, so switch keys and sound ranges
        // refer to the same numbering.
        const int key = e.getNoteNumber() + e.getTransposeAmount();

        if (juce::isPositiveAndBelow (key, 128) && keyTable[(size_t) key] != 0)
            s.setLayerValue (index, keyTable[(size_t) key]);
    }

private:
    std::array<juce::uint8, 128> keyTable{};
};

// Scales each voice by a gain that depends on the group of its sound and on a control position x.
// The position comes from the event data, a MIDI controller or a global modulator, and the curve
// turns it into one gain per group. It does not choose sounds: handleVezuEvent only follows the
// controller, and the work is done in calculateGain.
class ComplexGroupManager::XFadeLayer : public Layer
{
public:
    // The values are positions in getCurveNames, so both lists have to keep the same order. The
    // same holds for Source and getSourceNames.
    enum Curve
    {
        Linear = 0,
        RMS,
        CosineHalf,
        Overlap,
        Switch
    };

    enum Source
    {
        EventData = 0,
        MidiCC,
        GlobalMod
    };

    static const juce::StringArray& getCurveNames()
    {
        static const juce::StringArray names{ "Linear", "RMS", "Cosine half", "Overlap", "Switch" };
        return names;
    }

    static const juce::StringArray& getSourceNames()
    {
        static const juce::StringArray names{ "Event Data", "Midi CC", "GlobalMod" };
        return names;
    }

    XFadeLayer (const juce::ValueTree& d, LayerType t, const juce::Identifier& i, const juce::StringArray& tok, int f,
                ModuleHost* host)
        : Layer (d, t, i, tok, f)
    {
        const int c = getCurveNames().indexOf (data[faderId].toString());
        const int src = getSourceNames().indexOf (data[sourceTypeId].toString());
        // A name that is not in the list gives -1, and the member then keeps its initial value:
        // Linear for the curve, MidiCC for the source.
        curve = c >= 0 ? c : curve;
        source = src >= 0 ? src : source;
        slot = juce::jlimit (0, 16, (int) data[complexGroupManagerSlotIndexId]);
        connect (host);
    }

    /** Message thread: finds what the source reads (the event data storage, or the modulator at
        the slot of the first global modulator container). */
    void connect (ModuleHost* host)
    {
        if (host == nullptr || slot < 0)
            return;

        if (source == EventData)
            eventData = EventDataStorage::getOrCreate (host);
        else if (source == GlobalMod)
        {
            auto* root = host->getMainSynthChain();
            ProcessorIterator<GlobalModulatorContainer> it (root);

            if (auto* c = it.getNextProcessor())
            {
                container = c;
                auto* chain = c->getChildProcessor (ModulatorSynth::GainChainIndex);
                auto* m = chain != nullptr && slot < chain->getNumChildProcessors() ? chain->getChildProcessor (slot)
                                                                                    : nullptr;
                // Held weakly, because the modulator can be deleted while this layer still plays.
                // It is null when the chain has no child at this slot, and calculateGain then
                // leaves the gain alone.
                modulator = m;

                // The kind is found once here, so the audio thread can choose how to read the
                // modulator without casting it for every block.
                if (dynamic_cast<EnvelopeModulator*> (m) != nullptr)
                    modulatorKind = EnvelopeKind;
                else if (dynamic_cast<TimeVariantModulator*> (m) != nullptr)
                    modulatorKind = TimeVariantKind;
                else if (dynamic_cast<VoiceStartModulator*> (m) != nullptr)
                    modulatorKind = VoiceStartKind;
            }
        }
    }

    /** The gain of group g (1-based) at x in 0..1 for a layer of n groups. */
    static float getCurveValue (int curveIndex, int n, int g, float x) noexcept
    {
        // A sound without a group in this layer, a group above 8 and a layer without groups are
        // all silent.
        if (g == 0 || g > 8 || g == ignoreValue || n == 0)
            return 0.0f;

        // The groups' linear and sine curves are the shared slot curves of the crossfades.
        const float lin = (float) CrossfadeHelpers::getLinearSlotGain (g - 1, n, (double) x);

        switch (curveIndex)
        {
        case RMS:
            // The square root makes the squared gains add up to what the linear gains add up to,
            // so a linear 0.5 becomes about 0.707. The lower bound keeps a slightly negative value
            // from turning into NaN.
            return std::sqrt (juce::jmax (0.0f, lin));
        case CosineHalf:
            return (float) CrossfadeHelpers::getSineSlotGain (g - 1, n, (double) x);
        case Overlap:
            // The shared fader curves: the first group fades out, the second in (the summary's
            // overlapCurveSecondGroup is the fade-in curve; for four groups its peak lies at
            // x = -0.66, so it gives 0 over the whole travel).
            if (g == 1)
                return (float) CrossfadeHelpers::getFadeOutGain (n, (double) x);

            return g == 2 ? (float) CrossfadeHelpers::getFadeGain (n, (double) x) : 0.0f;
        case Switch:
            // Cuts the travel into n equal steps. With four groups, x = 0.5 gives step 2 and so
            // group 3. The upper limit matters at x = 1, where the product is 4 and no group would
            // play without it.
            return juce::jmin ((int) ((float) n * x), n - 1) == g - 1 ? 1.0f : 0.0f;
        case Linear:
        default:
            return lin;
        }
    }

    void prepare (const PrepareSpec& spec) override
    {
        // A new controller value glides there in one second.
        ramp.setRampLength (spec.sampleRate > 0.0 ? (int) std::round (spec.sampleRate) : 0);
    }

    void handleVezuEvent (State&, const VezuEvent& e) override
    {
        if (source != MidiCC)
            return;

        // In MIDI mode the slot is the controller number. Slot 0 listens to the pitch bend as well
        // as to controller 0.
        const bool accepted = (e.isController() && e.getControllerNumber() == slot) || (slot == 0 && e.isPitchBend());

        if (!accepted)
            return;

        lastControllerValue = (float) e.getValue() / 127.0f;
        ramp.setTarget (lastControllerValue);
    }

    // Ends a running glide at its goal instead of going back to zero, so the fader still agrees
    // with the last controller value after a reset.
    void resetState (State&) override { ramp.setValueWithoutRamp (lastControllerValue); }

    // The glide carries on under the new curve or source.
    void takeOverRuntimeValues (const Layer& previous) noexcept override
    {
        Layer::takeOverRuntimeValues (previous);

        if (auto* x = dynamic_cast<const XFadeLayer*> (&previous))
        {
            ramp = x->ramp;
            lastControllerValue = x->lastControllerValue;
        }
    }

    // Multiplies this layer's gain into the buffer, so several crossfade layers combine. Returning
    // false means nothing was written, which lets calculateGroupGain report a gain of 1 without
    // looking at the buffer.
    bool calculateGain (const VezuEvent& e, int, float* buffer, int start, int count, juce::uint64 soundMask) override
    {
        const int g = getValue (soundMask);
        const auto gain = [&] (float x) { return getCurveValue (curve, numGroups, g, x); };

        if (source == EventData)
        {
            double value = 0.0;

            // A note without an id or without a stored value is left unscaled; it is not treated
            // as a value of 0.
            if (e.getEventId() == 0 || eventData == nullptr ||
                !eventData->getEventData (e.getEventId(), slot & 15, value))
                return false;

            juce::FloatVectorOperations::multiply (buffer + start, gain ((float) value), count);
            return true;
        }

        if (source == GlobalMod)
        {
            auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get());
            auto* m = modulator.get();

            if (c == nullptr || m == nullptr)
                return false;

            const float* values = nullptr;

            // A voice start modulator holds one value for the note, so a single multiplication
            // covers the block.
            if (modulatorKind == VoiceStartKind)
            {
                const float x = c->getConstantVoiceValue (m, e.getNoteNumber() + e.getTransposeAmount());
                juce::FloatVectorOperations::multiply (buffer + start, gain (x), count);
                return true;
            }

            if (modulatorKind == TimeVariantKind)
                values = c->getModulationValuesForModulator (m, start);
            else if (modulatorKind == EnvelopeKind)
                values = c->getEnvelopeValuesForModulator (c->getEnvelopeIndex (m), start, e);

            // Without values the fader counts as standing at x = 0. Under the Switch curve that
            // means group 1 plays at full level and the others are silent.
            if (values == nullptr)
            {
                juce::FloatVectorOperations::multiply (buffer + start, gain (0.0f), count);
                return true;
            }

            // The start offset was already passed when the values were fetched, so they are read
            // from index 0 while the buffer is indexed from start.
            for (int i = 0; i < count; ++i)
                buffer[start + i] *= gain (values[i]);

            return true;
        }

        for (int i = 0; i < count; ++i)
        {
            const float x = ramp.valueThenAdvance();
            buffer[start + i] *= getCurveValue (curve, numGroups, g, x);
        }

        return true;
    }

    int curve = Linear;
    int source = MidiCC;
    int slot = -1;

private:
    enum ModulatorKind
    {
        VoiceStartKind = 0,
        TimeVariantKind = 1,
        EnvelopeKind = 3
    };

    EventDataStorage* eventData = nullptr;
    juce::WeakReference<Processor> container, modulator;
    int modulatorKind = TimeVariantKind;
    LinearRamp<float> ramp;
    float lastControllerValue = 0.0f;
};

// No behaviour of its own: the state marks its index, and the sampler's crossfade tables read
// the group values it holds.
class ComplexGroupManager::TableFadeLayer : public Layer
{
public:
    using Layer::Layer;
};

// Plays recorded transitions between two notes. The group value stands for the key held before the
// new note, and the new note's own key selects the sound within that group. After the sounds are
// collected, the layer fades the leaving voice out and works out the start data that lines up the
// interval sample, the sustain sample and the leaving voice.
class ComplexGroupManager::LegatoLayer : public Layer
{
public:
    LegatoLayer (const juce::ValueTree& d, LayerType t, const juce::Identifier& i, const juce::StringArray& tok, int f,
                 const std::bitset<128>& keySet, ModulatorSampler* owner,
                 const juce::Array<SynthSoundWithBitmask*>& sounds)
        : Layer (d, t, i, tok, f), keys (keySet), sampler (owner)
    {
        // Group numbers follow the keys upwards from 1, in the same order in which buildState
        // names the groups. If the lowest covered key is 60, holding 60 and playing 64 selects
        // group 1.
        juce::uint8 next = 1;

        for (size_t k = 0; k < 128; ++k)
            keyTable[k] = keys[k] ? next++ : 0;

        // The rising zero crossings of every sound's playable range, read from its file once here
        // (as is the file's rate, which the audio thread must not ask the file for).
        for (auto* bs : sounds)
            if (auto* so = dynamic_cast<ModulatorSamplerSound*> (bs))
                if (auto* first = so->getReferenceToSound (0); first != nullptr && !first->isMissing())
                {
                    const auto c = first->getZeroCrossings (true);
                    soundData[bs] = { std::vector<int> (c.begin(), c.end()), first->getSampleRate() };
                }
    }

    // Keys outside the covered span neither count as held notes nor change the interval.
    void handleVezuEvent (State& s, const VezuEvent& e) override
    {
        const int key = e.getNoteNumber() + e.getTransposeAmount();

        if (!juce::isPositiveAndBelow (key, 128) || !keys[(size_t) key])
            return;

        if (e.isNoteOn())
        {
            // The interval is chosen by the note held before this one; with none held the
            // sounds that ignore the layer play.
            const int heldKey =
                currentNote.isEmpty() ? 0 : currentNote.getNoteNumber() + currentNote.getTransposeAmount();
            const auto entry = juce::isPositiveAndBelow (heldKey, 128) ? keyTable[(size_t) heldKey] : 0;
            s.setLayerValue (index, entry != 0 ? entry : ignoreValue);
            previousNote = currentNote;
            currentNote = e;
        }
        else if (e.isNoteOff() && !currentNote.isEmpty() && e.getEventId() == currentNote.getEventId())
        {
            // Only the release of the latest note gets here, since the event ids have to match.
            // Both notes are cleared, so the next note does not take its interval from a note that
            // has already ended. Releasing an older note changes nothing.
            currentNote.clear();
            previousNote.clear();
            s.setLayerValue (index, ignoreValue);
        }
    }

    void resetState (State&) override
    {
        currentNote.clear();
        previousNote.clear();
    }

    /** The keys made groups when the layer was added. */
    const std::bitset<128>& getKeys() const noexcept { return keys; }

    // Carries the held notes over, so a replaced layer can still find the leaving voice by its
    // event id.
    void takeOverRuntimeValues (const Layer& previous) noexcept override
    {
        Layer::takeOverRuntimeValues (previous);

        if (auto* l = dynamic_cast<const LegatoLayer*> (&previous))
        {
            currentNote = l->currentNote;
            previousNote = l->previousNote;
        }
    }

    /** The interval sample starts in phase with the leaving voice and fades in; the sustain
        sample of the new note starts where the interval sample reaches its target crossing. */
    void onSoundsCollected (State& s, const SoundStack& stack) override
    {
        // The sampler is held weakly and can be gone, in which case the branch for a missing
        // target applies.
        auto* owner = sampler.get();
        int target = -1;

        for (int i = 0; i < stack.size(); ++i)
        {
            // Sounds that ignore the layer are the sustain samples. The target is taken from the
            // interval samples alone.
            if (getValue (stack[i]->getGroupMask()) == ignoreValue)
                continue;

            const auto* c = getCrossings (stack[i]);

            if (c == nullptr)
                continue;

            const double rate = sampleRateOf (stack[i]);
            // The target is the first rising crossing within the last two fade times before the
            // final crossing. At 44100 Hz and a fade of 0.05 seconds that window is 4410 samples
            // long. The binary search relies on the crossings being in ascending order.
            const int earliest = c->back() - (int) (2.0 * fadeTime * rate);
            const auto it = std::lower_bound (c->begin(), c->end(), earliest);
            target = it != c->end() ? *it : c->back();
        }

        if (target < 0 || owner == nullptr)
        {
            // Writing zeros takes away what an earlier interval left for the sustain samples, so
            // this note starts them without its delay, offset or fade.
            for (int kind = 0; kind < 4; ++kind)
                s.updateStartData (kind, index, ignoreValue, 0.0);

            return;
        }

        int phase = 0;

        for (int i = 0; i < owner->getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (owner->getVoice (i));

            // The leaving voice is recognised by the event id of the previous note, since several
            // voices can play the same key.
            if (v == nullptr || !v->isActive() || previousNote.isEmpty() ||
                v->getCurrentEvent().getEventId() != previousNote.getEventId())
                continue;

            auto* sound = v->getCurrentSamplerSound();
            auto* first = sound != nullptr ? sound->getReferenceToSound (0) : nullptr;
            int position = (int) v->getVoiceUptime();

            // The uptime keeps counting through loops, while the crossings are positions in the
            // file, so the position is folded back into the loop. For a loop from 1000 to 3000,
            // position 5500 becomes 1000 + 4500 % 2000 = 1500.
            if (first != nullptr && first->isLoopEnabled() && first->getLoopLength() > 0 &&
                position > first->getLoopEnd())
                position = first->getLoopStart() + (position - first->getLoopStart()) % first->getLoopLength();

            // The phase is the distance from the last crossing at or before the position. With
            // crossings at 0, 200 and 400, position 250 gives 50, and position 200 gives 0.
            if (const auto* c = getCrossings (sound); c != nullptr && !c->empty() && c->back() > position)
            {
                const auto after = std::upper_bound (c->begin(), c->end(), position);

                // Before the first crossing the voice is taken as in phase.
                phase = after != c->begin() ? position - *(after - 1) : 0;
            }

            v->setVolumeFade (fadeTime, 0.0f);

            if (phase != 0)
                break;
        }

        const double samplerRate = owner->getSampleRate();
        const int note = currentNote.getNoteNumber() + currentNote.getTransposeAmount();
        // Bounds the sample counts stored below at about 268 million, whatever ratio an extreme
        // root note gives.
        constexpr double limit = (double) (1 << 28);

        for (int i = 0; i < stack.size(); ++i)
        {
            auto* so = dynamic_cast<ModulatorSamplerSound*> (stack[i]);

            // A sampler without a rate would make the ratio below a division by zero, so no start
            // data is written then.
            if (so == nullptr || samplerRate <= 0.0)
                continue;

            const auto v = getValue (so->getGroupMask());
            // File samples read per output sample: the ratio of the two rates times the
            // transposition from the root note. At equal rates, one octave above the root gives 2,
            // so a target of 20000 is reached after 10000 output samples.
            const double ratio = (sampleRateOf (so) / samplerRate) * std::pow (2.0, (note - so->getRootNote()) / 12.0);
            const double e = juce::jlimit (-limit, limit, std::round ((double) target / ratio) - (double) phase);

            if (v == ignoreValue)
            {
                // The sign of e decides between kinds 0 and 1, so at most one of them is above
                // zero. A target of 20000 at ratio 1 with a phase of 50 gives 19950 for kind 0 and
                // 0 for kind 1. A negative e goes to kind 1 with its sign reversed.
                s.updateStartData (0, index, v, juce::jmax (e, 0.0));
                s.updateStartData (1, index, v, juce::jmax (-e, 0.0));
                s.updateStartData (2, index, v, fadeTime);
            }
            else
            {
                s.updateStartData (0, index, v, 0.0);
                // The interval sample starts as far past a crossing as the leaving voice is, which
                // keeps the two in phase while they overlap.
                s.updateStartData (1, index, v, (double) phase);
                s.updateStartData (2, index, v, fadeTime);
                s.updateStartData (3, index, v, (double) phase + juce::jmin ((double) target, limit));
            }
        }
    }

private:
    struct SoundData
    {
        std::vector<int> crossings;
        double sampleRate = 0.0;
    };

    // Returns null both for a sound that was not read and for one without crossings. Callers can
    // therefore use the first or last element after a null check alone.
    const std::vector<int>* getCrossings (const SynthSoundWithBitmask* sound) const noexcept
    {
        const auto it = soundData.find (sound);
        return it != soundData.end() && !it->second.crossings.empty() ? &it->second.crossings : nullptr;
    }

    double sampleRateOf (const SynthSoundWithBitmask* sound) const noexcept
    {
        const auto it = soundData.find (sound);
        return it != soundData.end() && it->second.sampleRate > 0.0 ? it->second.sampleRate : 44100.0;
    }

    const std::bitset<128> keys;
    std::array<juce::uint8, 128> keyTable{};
    juce::WeakReference<ModulatorSampler> sampler;
    // Filled in the constructor and only searched afterwards, so the audio thread reads it without
    // a lock. The sound pointers serve as keys and are not dereferenced through the map.
    std::map<const SynthSoundWithBitmask*, SoundData> soundData;
    double fadeTime = 0.05;
    VezuEvent currentNote, previousNote;
};

// State ---------------------------------------------------------------------------------------

void ComplexGroupManager::State::setLayerValue (int layerIndex, juce::uint8 value) noexcept
{
    // An index outside the layers gives null, and the call does nothing.
    auto* l = layers.getObjectPointer (layerIndex);

    if (l == nullptr)
        return;

    const juce::uint64 bits =
        value == ignoreValue ? l->ignoreBit : (((juce::uint64) value << l->bitOffset) & l->valueMask);

    // An ignorable layer gets a condition of its own, because a sound may either carry the value
    // or ignore the layer. The existing condition of the layer is reused, so repeated changes do
    // not fill the list.
    if (l->hasFlag (Ignorable))
    {
        int slotIndex = 0;

        while (slotIndex < numConditions && conditions[(size_t) slotIndex].layerIndex != layerIndex)
            ++slotIndex;

        if (slotIndex == numConditions && numConditions < (int) conditions.size())
            ++numConditions;

        slotIndex = juce::jmin (slotIndex, (int) conditions.size() - 1);
        conditions[(size_t) slotIndex] = { layerIndex, { l->valueMask, l->ignoreBit, bits } };
    }
    else
    {
        // The layers that cannot be ignored share one comparison. A two-bit layer at offset 0 with
        // value 1 and a three-bit layer at offset 2 with value 3 give the value 13 under the mask
        // 31.
        mainFilter.value = (mainFilter.value & ~l->valueMask) | bits;
        mainFilter.mask |= l->valueMask;
        mainFilter.ignoreMask = 0;
    }

    // Kept apart from the main filter because collectSounds uses it to choose the note table
    // before any sound is tested.
    if (l->hasFlag (Cached))
        cachedValue = (cachedValue & ~l->valueMask) | bits;

    l->currentValue.store (value, std::memory_order_relaxed);
    l->valueBroadcaster.sendMessage (l->valuesAreSent ? juce::sendNotificationAsync : juce::dontSendNotification,
                                     value);
}

// The sound has to pass the shared filter, the condition of each ignorable layer that has been
// given a value, and finally its own velocity range.
bool ComplexGroupManager::State::filterSound (const VezuEvent& e, SynthSoundWithBitmask* s) const noexcept
{
    const auto m = s->getGroupMask();

    if (!mainFilter.matches (m))
        return false;

    for (int i = 0; i < numConditions; ++i)
        if (!conditions[(size_t) i].filter.matches (m))
            return false;

    return s->appliesToVelocity (e.getVelocity());
}

// Start data is kept per pair of layer and group value, with up to four kinds of number in each
// entry. Writing 0 clears one kind, and an entry with nothing special left is removed. The last
// entry moves into the gap, so the order of the entries carries no meaning.
void ComplexGroupManager::State::updateStartData (int kind, int layerIndex, juce::uint8 groupValue, double x) noexcept
{
    if (!juce::isPositiveAndBelow (layerIndex, layers.size()) || !juce::isPositiveAndBelow (kind, 4))
        return;

    for (int i = 0; i < numStartData; ++i)
    {
        auto& entry = startData[(size_t) i];

        if (entry.layerIndex == layerIndex && entry.groupValue == groupValue)
        {
            entry.data.values[(size_t) kind] = x;

            if (!entry.data.isSpecial())
                entry = startData[(size_t) --numStartData];

            return;
        }
    }

    // Zero is what a sound without an entry gets anyway, so no entry is made for it.
    if (x == 0.0)
        return;

    StartEntry entry{ layerIndex, groupValue, {} };
    entry.data.values[(size_t) kind] = x;

    if (numStartData < (int) startData.size() - 1)
        startData[(size_t) numStartData++] = entry;
    else
        startData.back() = entry;
}

// The first entry whose layer holds the matching value in the sound's mask wins. A sound that fits
// none gets default start data.
ComplexGroupManager::StartData ComplexGroupManager::State::getStartData (juce::uint64 soundMask) const noexcept
{
    for (int i = 0; i < numStartData; ++i)
    {
        const auto& entry = startData[(size_t) i];

        if (auto* l = layers.getObjectPointer (entry.layerIndex);
            l != nullptr && l->getValue (soundMask) == entry.groupValue)
            return entry.data;
    }

    return {};
}

// Expects both states to share one bit layout, because filters and conditions are copied as raw
// masks and layer indices. getActiveState ensures this by comparing the generations.
void ComplexGroupManager::State::takeOverRuntimeValuesFrom (const State& previous) noexcept
{
    mainFilter = previous.mainFilter;
    conditions = previous.conditions;
    numConditions = previous.numConditions;
    cachedValue = previous.cachedValue;
    startData = previous.startData;
    numStartData = previous.numStartData;

    for (int i = 0; i < layers.size(); ++i)
    {
        auto* l = layers.getObjectPointer (i);
        auto* old = previous.layers.getObjectPointer (i);

        // Layers that both states share already hold their values. Only a replaced layer of the
        // same type and id needs them copied.
        if (l != old && old != nullptr && l->type == old->type && l->id == old->id)
            l->takeOverRuntimeValues (*old);
    }
}

// Manager -------------------------------------------------------------------------------------

ComplexGroupManager::ComplexGroupManager (const juce::ReferenceCountedArray<juce::SynthesiserSound>& sounds)
    : soundList (&sounds)
{
    // An empty state stands in until the first build is taken up, so the audio thread can use
    // current without testing for null.
    current = new State();
    stateTree.addListener (this);
}

ComplexGroupManager::ComplexGroupManager (ModulatorSampler& s) : sampler (&s)
{
    current = new State();
    stateTree.addListener (this);

    if (auto* map = s.getSampleMap())
        map->addListener (this);

    const PrepareSpec samplerSpec{ s.getSampleRate(), s.getLargestBlockSize(), 1 };

    // Without a valid rate and block size nothing is built here, and a later call to prepare makes
    // the first build.
    if (samplerSpec.isValid())
        prepare (samplerSpec);
}

ComplexGroupManager::~ComplexGroupManager()
{
    if (auto* s = sampler.get())
        if (auto* map = s->getSampleMap())
            map->removeListener (this);

    cancelPendingUpdate();
    stopTimer();
    stateTree.removeListener (this);
    // These three pointers own the states. The member latest only points at the newest of them and
    // must not be deleted as well.
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete current;
}

const juce::StringArray& ComplexGroupManager::getLayerTypeNames()
{
    static const juce::StringArray names{ "Ignore", "Custom", "RR",      "Keyswitch", "TableFade",
                                          "XFade",  "Legato", "Release", "Choke" };
    return names;
}

ComplexGroupManager::LayerType ComplexGroupManager::getLayerType (const juce::ValueTree& layerTree)
{
    // The position of the name is used directly as the enum value, so the list above has to follow
    // the order of LayerType. A name that is not listed gives -1.
    return (LayerType) getLayerTypeNames().indexOf (layerTree[typeId].toString());
}

juce::Identifier ComplexGroupManager::getLayerId (const juce::ValueTree& layerTree)
{
    auto id = layerTree[idId].toString();

    // A layer without an id goes by its type name. Two such layers of one type therefore share an
    // id, and buildState refuses the second as a duplicate.
    if (id.isEmpty())
        id = layerTree[typeId].toString();

    return juce::Identifier::isValidIdentifier (id) ? juce::Identifier (id) : juce::Identifier();
}

// The number of tokens is the number of groups, so they are tidied before anything counts them:
// "a, b,,a" gives a and b. Trimming comes first, so that blanks do not make equal names differ.
// Upper and lower case stay distinct.
juce::StringArray ComplexGroupManager::getLayerTokens (const juce::ValueTree& layerTree)
{
    auto tokens = juce::StringArray::fromTokens (layerTree[tokensId].toString(), ",", "");
    tokens.trim();
    tokens.removeEmptyStrings();
    tokens.removeDuplicates (false);
    return tokens;
}

// Finds one key per token, upwards from the lowest key, skipping black keys unless the layer is
// chromatic. Three tokens from key 24 give 24, 26 and 28, or 24, 25 and 26 when chromatic. A key
// outside 0 to 127 uses up its token without being set, so the loop ends at the edge of the range
// too.
std::bitset<128> ComplexGroupManager::getLayerKeys (const juce::ValueTree& layerTree)
{
    std::bitset<128> keys;

    if (getLayerType (layerTree) != LayerType::Keyswitch)
        return keys;

    const int n = getLayerTokens (layerTree).size();
    const bool chromatic = layerTree[chromaticId];
    int key = (int) layerTree[complexGroupManagerLoKeyId];

    for (int given = 0; given < n; ++key)
    {
        if (!chromatic && juce::MidiMessage::isMidiNoteBlack (juce::jmax (0, key)))
            continue;

        if (juce::isPositiveAndBelow (key, 128))
            keys.set ((size_t) key);

        ++given;
    }

    return keys;
}

// Groups count from 1 and the value 0 means no group, so the field has to hold the number of
// groups itself. Three groups need two bits, but four need three.
int ComplexGroupManager::getNumBitsForValue (juce::uint8 numGroups) noexcept
{
    int bits = 0;

    for (unsigned v = numGroups; v != 0; v >>= 1)
        ++bits;

    return bits;
}

// Makes the layer object for a type and adds the role flags by which addToRoles later sorts it.
// Index and bit field are left to the caller, because a full build computes them and the other
// paths copy them from an existing layer. Without a sampler there is no host, so a crossfade layer
// finds no source and values are not sent to the interface.
std::unique_ptr<ComplexGroupManager::Layer>
ComplexGroupManager::createLayer (const juce::ValueTree& child, LayerType type, const juce::Identifier& id,
                                  const juce::StringArray& tokens, int flags, const std::bitset<128>& legatoKeys,
                                  const juce::Array<SynthSoundWithBitmask*>& sounds) const
{
    auto* owner = sampler.get();
    auto* host = owner != nullptr ? owner->getModuleHost() : nullptr;
    std::unique_ptr<Layer> layer;

    switch (type)
    {
    case LayerType::RR:
        layer = std::make_unique<RRLayer> (child, type, id, tokens, flags | ProcessesEvents | ProcessesCollectedSounds);
        break;
    case LayerType::Keyswitch:
        layer = std::make_unique<KeyswitchLayer> (child, type, id, tokens, flags | ProcessesEvents);
        break;
    case LayerType::XFade:
        layer = std::make_unique<XFadeLayer> (child, type, id, tokens, flags | ProcessesEvents | ProcessesGain, host);
        break;
    case LayerType::Legato:
        layer = std::make_unique<LegatoLayer> (
            child, type, id, tokens, flags | ProcessesEvents | ProcessesCollectedSounds, legatoKeys, owner, sounds);
        break;
    case LayerType::TableFade:
        layer = std::make_unique<TableFadeLayer> (child, type, id, tokens, flags);
        break;
    case LayerType::Ignore:
    case LayerType::Custom:
    case LayerType::Release:
    case LayerType::Choke:
    case LayerType::Unknown:
    case LayerType::numLayerTypes:
    default:
        layer = std::make_unique<Layer> (child, type, id, tokens, flags);
        break;
    }

    // Sent from the audio thread: only through the lock-free updater.
    if (auto* updater = host != nullptr ? host->getGlobalUIUpdater() : nullptr)
    {
        layer->valueBroadcaster.setLockFreeUpdater (updater);
        layer->valuesAreSent = true;
    }

    return layer;
}

// Turns the layer tree into a State by giving each layer the next free bits in tree order. The
// order of the children therefore decides the bit layout. Refused layers take up no bits.
std::unique_ptr<ComplexGroupManager::State>
ComplexGroupManager::buildState (juce::StringArray& errors, juce::Array<juce::ValueTree>& skipped) const
{
    auto s = std::make_unique<State>();
    int offset = 0;
    const auto sounds = getSounds();

    for (const auto& child : stateTree)
    {
        const auto type = getLayerType (child);
        const auto id = getLayerId (child);
        auto tokens = getLayerTokens (child);
        std::bitset<128> legatoKeys;

        if (type == LayerType::Legato)
        {
            // One group per key from the lowest to the highest key that some sound covers, named
            // by its note: the legato layer's own description gives the whole span and the note
            // names; the manager's description lists only the covered keys as numbers, and a
            // width counted from those would not hold every group value of the span.
            int lo = 128, hi = -1;

            for (auto* bs : sounds)
            {
                const auto r = bs->getNoteRange();

                // If no sound covers a key, lo stays above hi, the loop that names the groups does
                // not run, and the empty token list leads to the refusal below.
                for (int k = juce::jmax (0, r.getStart()); k < juce::jmin (127, r.getEnd()); ++k)
                {
                    lo = juce::jmin (lo, k);
                    hi = juce::jmax (hi, k);
                }
            }

            tokens.clear();

            for (int k = lo; k <= hi; ++k)
            {
                legatoKeys.set ((size_t) k);
                tokens.add (juce::MidiMessage::getMidiNoteName (k, true, true, 3));
            }
        }
        const bool cached = child[cachedId];
        const bool ignorable = child[ignorableId];
        const bool purgable = child[purgableId];
        // Five groups need three bits, and an ignorable layer needs one more, which makes four.
        const int width = getNumBitsForValue ((juce::uint8) (tokens.size() & 0xff)) + (ignorable ? 1 : 0);
        bool duplicate = false;

        for (auto* l : s->layers)
            duplicate = duplicate || l->id == id;

        juce::String refusal;

        if (ignorable && cached)
            refusal = "Can't ignore & cache groups";
        else if (duplicate)
            refusal = "Group ID already exists";
        else if (type == LayerType::Legato && purgable)
            refusal = "Legato intervals should not be purgable";
        else if (type == LayerType::Legato && tokens.isEmpty())
            refusal = "You need to add samples before creating a legato layer";
        else if (offset + width > 64)
            refusal = "The layers need more than the 64 bits of a group mask";

        if (refusal.isNotEmpty())
        {
            // The id says which layer when several are refused in one build.
            errors.add ("Layer \"" + id.toString() + "\": " + refusal);

            // A layer refused when it was added is left out alone: the ones added after it
            // are built. A re-creation of all layers (a restore, a changed layout property)
            // ends at its first refusal, keeping the layers before it.
            if (child == addedLayer || refusedLayers.contains (child))
            {
                skipped.addIfNotAlreadyThere (child);
                continue;
            }

            break;
        }

        const int flags = (cached ? Cached : 0) | (ignorable ? Ignorable : 0) | (purgable ? Purgable : 0);
        auto layer = createLayer (child, type, id, tokens, flags, legatoKeys, sounds);
        auto* l = layer.get();
        l->index = s->layers.size();

        l->bitOffset = (juce::uint8) offset;
        const int valueBits = width - (ignorable ? 1 : 0);
        // A field of two bits at offset 3 gets the mask 24, binary 11000. The ignore bit, if there
        // is one, lies directly above at bit 5. A layer without groups has an empty mask.
        l->valueMask = valueBits > 0 ? (((juce::uint64) 1 << valueBits) - 1) << offset : 0;
        offset += valueBits;

        if (ignorable)
            l->ignoreBit = (juce::uint64) 1 << offset++;

        addToRoles (*s, l);
        s->layers.add (layer.release());
    }

    // A sound cannot both carry a value and ignore a layer.
    for (auto* bs : sounds)
    {
        for (auto* l : s->layers)
        {
            const auto m = bs->getGroupMask();

            // Both parts are cleared, because nothing tells which of the two was meant. The sound
            // then belongs to no group of this layer.
            if (l->ignoreBit != 0 && (m & l->ignoreBit) != 0 && (m & l->valueMask) != 0)
                bs->setGroupMask (m & ~(l->ignoreBit | l->valueMask), true);
        }
    }

    fillPartitions (*s, sounds);
    return s;
}

// Completes a state whose layers already have their bit fields: it builds the note tables,
// allocates the gain buffer and puts the layers into their starting condition. Both the full build
// and rebuildPartitions end here.
void ComplexGroupManager::fillPartitions (State& state, const juce::Array<SynthSoundWithBitmask*>& sounds) const
{
    auto* s = &state;

    for (auto* bs : sounds)
        s->soundRefs.add (bs);

    std::vector<Filter> filters;
    int numCached = 0;

    for (auto* l : s->layers)
    {
        if (!l->hasFlag (Cached))
            continue;

        ++numCached;

        // With exactly one cached layer each of its groups gets its own note table, so a note only
        // looks at the sounds of the selected group.
        for (int g = 1; g <= l->numGroups; ++g)
            filters.push_back ({ l->valueMask, l->ignoreBit, ((juce::uint64) g << l->bitOffset) & l->valueMask });
    }

    // With several cached layers the main filter still tests every layer, so one table of all
    // sounds is enough.
    if (numCached != 1)
        filters.assign (1, Filter{});

    for (const auto& f : filters)
    {
        State::Partition p;
        p.filter = f;

        for (auto* bs : s->soundRefs)
        {
            // Purged sounds stay out of the tables and cannot be chosen until the tables are made
            // again.
            if (bs->isPurged() || (filters.size() > 1 && !f.matches (bs->getGroupMask())))
                continue;

            const auto r = bs->getNoteRange();

            // The end of the range is exclusive. A sound is listed under every key it covers, so
            // the audio thread finds its candidates with one index.
            for (int k = juce::jmax (0, r.getStart()); k < juce::jmin (128, r.getEnd()); ++k)
                p.keys[(size_t) k].push_back (bs);
        }

        s->partitions.push_back (std::move (p));
    }

    // Allocated here for a whole block, so calculateGroupGain does not allocate on the audio
    // thread.
    if (s->numGainLayers > 0)
        s->gainBuffer.assign ((size_t) juce::jmax (1, spec.blockSize), 0.0f);

    for (auto* l : s->layers)
        l->prepare ({ spec.sampleRate, spec.blockSize, 1 });

    // Resetting lets layers write their first values into the filters, so it has to come before
    // builtValues is recorded. updateLayer starts from that record.
    for (auto* l : s->layers)
        l->resetState (*s);

    s->builtValues = { s->mainFilter, s->conditions, s->numConditions, s->cachedValue };
}

void ComplexGroupManager::rebuildPartitions()
{
    // Before the first build there is no layout to keep; a restore rebuilds once at its end.
    if (latest == nullptr)
    {
        rebuildLayers();
        return;
    }

    if (updatesDelayed)
        return;

    // Fresh layers of the same kinds, tokens and bit fields: those the audio thread uses stay
    // untouched until it takes the new state up, and every layer starts afresh. Nothing is
    // refused and the sampler's crossfade attributes stay as they are.
    const auto sounds = getSounds();
    auto next = std::make_unique<State>();

    for (auto* old : latest->layers)
    {
        const auto* legato = dynamic_cast<const LegatoLayer*> (old);
        // Tokens, flags and bit fields are copied, so the masks already stored in the sounds keep
        // their meaning. A legato layer likewise keeps the key span it was made with, even if the
        // sounds now cover other keys.
        auto fresh = createLayer (old->data, old->type, old->id, old->tokens, old->flags,
                                  legato != nullptr ? legato->getKeys() : std::bitset<128>(), sounds);
        auto* l = fresh.get();
        l->index = old->index;
        l->bitOffset = old->bitOffset;
        l->valueMask = old->valueMask;
        l->ignoreBit = old->ignoreBit;
        addToRoles (*next, l);
        next->layers.add (fresh.release());
    }

    fillPartitions (*next, sounds);
    next->generation = ++numGenerations;
    publish (std::move (next));
}

// A map event rebuilds the note tables, except while a legato layer of the tree is not built:
// refused for want of sounds (its layers restored before its map), it would stay out until the
// layers were made again, so then every layer is built again.
void ComplexGroupManager::soundsChanged()
{
    const auto isBuilt = [this] (const juce::ValueTree& child)
    {
        for (auto* l : latest->layers)
            if (l->data == child)
                return true;

        return false;
    };

    if (latest != nullptr)
    {
        for (const auto& child : stateTree)
        {
            if (getLayerType (child) == LayerType::Legato && !isBuilt (child))
            {
                rebuildLayers();
                return;
            }
        }
    }

    rebuildPartitions();
}

// Sorts a layer into the lists the audio thread walks, which spares it from asking every layer at
// every event or block. The index must be set before, because the table-fade layer is remembered
// by it. Of several table-fade layers the last one counts.
void ComplexGroupManager::addToRoles (State& s, Layer* l)
{
    if (l->type == LayerType::TableFade)
        s.tableFadeIndex = l->index;

    const auto addTo = [l] (std::array<Layer*, maxLayersPerRole>& list, int& num)
    {
        // Past the limit the last slot is overwritten, so the list never grows.
        list[(size_t) num] = l;
        num = juce::jmin (num + 1, maxLayersPerRole - 1);
    };

    if (l->hasFlag (ProcessesEvents))
        addTo (s.eventLayers, s.numEventLayers);

    if (l->hasFlag (ProcessesCollectedSounds))
        addTo (s.postLayers, s.numPostLayers);

    if (l->hasFlag (ProcessesGain))
        addTo (s.gainLayers, s.numGainLayers);
}

juce::Array<SynthSoundWithBitmask*> ComplexGroupManager::getSounds() const
{
    juce::Array<SynthSoundWithBitmask*> result;

    if (soundList != nullptr)
    {
        for (auto* so : *soundList)
            if (auto* bs = dynamic_cast<SynthSoundWithBitmask*> (so))
                result.add (bs);
    }
    else if (auto* s = sampler.get())
    {
        // While another thread rewrites the list nothing is read; its change notice rebuilds.
        auto it = s->getSoundsForIteration();

        if (it.canIterate())
            for (auto* so : it)
                result.add (so);
    }

    return result;
}

void ComplexGroupManager::samplePropertyWasChanged (const juce::var&, const juce::Identifier& id, const juce::var&)
{
    // Only the group mask affects the note tables. The asynchronous update merges a change to many
    // sounds into one pending callback.
    if (id == SampleIds::RRGroup)
        triggerAsyncUpdate();
}

// Builds all layers from the tree and publishes the result, even if some were refused; the
// returned result carries the reasons. Filter values, round robin positions and held notes start
// afresh. While updates are delayed it does nothing and returns the previous result.
juce::Result ComplexGroupManager::rebuildLayers()
{
    if (updatesDelayed)
        return lastResult;

    {
        // Crossfade layers show their settings in the tree; written without a rebuild per write.
        const juce::ScopedValueSetter<bool> delay (updatesDelayed, true);

        for (auto child : stateTree)
        {
            if (getLayerType (child) != LayerType::XFade)
                continue;

            if (!child.hasProperty (faderId))
                child.setProperty (faderId, "Linear", nullptr);

            if (!child.hasProperty (sourceTypeId))
                child.setProperty (sourceTypeId, "Midi CC", nullptr);

            if (!child.hasProperty (complexGroupManagerSlotIndexId))
                child.setProperty (complexGroupManagerSlotIndexId, 1, nullptr);
        }
    }

    juce::StringArray errors;
    juce::Array<juce::ValueTree> skipped;
    auto next = buildState (errors, skipped);
    refusedLayers = skipped;
    // A new number marks a new layout, so a state derived from an older layout cannot hand its
    // filter values to this one.
    next->generation = ++numGenerations;

    // The sampler's crossfade tables follow the table-fade layer's groups.
    if (auto* s = sampler.get(); s != nullptr && next->tableFadeIndex >= 0)
    {
        s->setAttribute (ModulatorSampler::CrossfadeGroups, 1.0f, juce::sendNotificationAsync);
        s->setAttribute (ModulatorSampler::RRGroupAmount, (float) next->layers[next->tableFadeIndex]->numGroups,
                         juce::sendNotificationAsync);
    }

    publish (std::move (next));
    lastResult = errors.isEmpty() ? juce::Result::ok() : juce::Result::fail (errors.joinIntoString ("\n"));
    return lastResult;
}

// The children are copied because a tree node can have only one parent, and the saved tree stays
// as it was. The rebuild has to wait until the inner scope has reset updatesDelayed, as it would
// otherwise return at once.
juce::Result ComplexGroupManager::restoreFromValueTree (const juce::ValueTree& savedLayers)
{
    {
        const juce::ScopedValueSetter<bool> delay (updatesDelayed, true);
        refusedLayers.clear();
        stateTree.removeAllChildren (nullptr);

        for (const auto& child : savedLayers)
            stateTree.appendChild (child.createCopy(), nullptr);
    }

    return rebuildLayers();
}

// The gain buffer depends on the block size and the controller glide on the sample rate. A new
// state is published for them, so the buffer in use is not resized under the audio thread.
void ComplexGroupManager::prepare (const PrepareSpec& newSpec)
{
    spec = newSpec;
    rebuildLayers();
}

void ComplexGroupManager::publish (std::unique_ptr<State> s)
{
    freeRetired();
    latest = s.get();
    // A state still waiting here was never seen by the audio thread, so it can be deleted at once.
    // The newest state replaces it.
    delete pending.exchange (s.release(), std::memory_order_acq_rel);
    startTimer (100);
}

void ComplexGroupManager::freeRetired()
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void ComplexGroupManager::timerCallback()
{
    freeRetired();

    // The timer runs only while a state waits to be taken up. One retired after the last tick is
    // freed by the next publish or by the destructor.
    if (pending.load() == nullptr)
        stopTimer();
}

// Audio thread: the single place where a new state comes into use. If the previous one has not
// been freed yet, the pending state waits for a later call, and the old state keeps playing.
ComplexGroupManager::State& ComplexGroupManager::getActiveState() noexcept
{
    // Only take up a new state once the previous old one was freed, so none is ever dropped.
    if (retired.load (std::memory_order_acquire) == nullptr)
    {
        if (auto* s = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            // The state that updateLayer derived may have replaced a pending full build. The
            // playing state then still has the older layout, its generation differs, and its
            // values are not copied.
            if (s->keepsRuntimeValues && s->generation == current->generation)
                s->takeOverRuntimeValuesFrom (*current);

            // From this store on the message thread may delete the old state, so its values have
            // to be taken over before. Nothing reads it afterwards.
            retired.store (current, std::memory_order_release);
            current = s;
        }
    }

    return *current;
}

void ComplexGroupManager::handleVezuEvent (const VezuEvent& e) noexcept
{
    auto& s = getActiveState();

    // All layers are reset, including those without the event role, before the event itself is
    // passed on.
    if (e.isAllNotesOff())
        for (auto* l : s.layers)
            l->resetState (s);

    for (int i = 0; i < s.numEventLayers; ++i)
        s.eventLayers[(size_t) i]->handleVezuEvent (s, e);
}

// Expects the note's event to have passed through handleVezuEvent, since the filters hold the
// values set there. A transposed key outside 0 to 127 returns early, so no layer callback runs and
// the round robin does not advance.
void ComplexGroupManager::collectSounds (const VezuEvent& e, SoundStack& stack) noexcept
{
    auto& s = getActiveState();
    const int key = e.getNoteNumber() + e.getTransposeAmount();

    if (!juce::isPositiveAndBelow (key, 128))
        return;

    for (const auto& p : s.partitions)
    {
        // The value of the cached layer picks the table. A single table is used without a test,
        // because filterSound checks every sound anyway.
        if (s.partitions.size() > 1 && !p.filter.matches (s.cachedValue))
            continue;

        for (auto* so : p.keys[(size_t) key])
            if (s.filterSound (e, so))
                stack.insert (so);
    }

    if (callbacksSuspended.load())
        return;

    // These callbacks need the complete stack: the round robin looks for grouped sounds in it, and
    // the legato layer searches it for interval samples.
    for (int i = 0; i < s.numPostLayers; ++i)
        s.postLayers[(size_t) i]->onSoundsCollected (s, stack);
}

// Returns what onSoundsCollected stored for the sound's group, so it gives the current note's data
// only after collectSounds has run for that note.
ComplexGroupManager::StartData ComplexGroupManager::getVoiceStartData (SynthSoundWithBitmask* sound) noexcept
{
    return sound != nullptr ? getActiveState().getStartData (sound->getGroupMask()) : StartData{};
}

ComplexGroupManager::StartData ComplexGroupManager::getVoiceStartData (const VezuEvent&,
                                                                       const juce::SynthesiserSound* sound) noexcept
{
    auto* bs = dynamic_cast<const SynthSoundWithBitmask*> (sound);
    return bs != nullptr ? getActiveState().getStartData (bs->getGroupMask()) : StartData{};
}

int ComplexGroupManager::collectSounds (const VezuEvent& e, juce::SynthesiserSound** list, int capacity) noexcept
{
    // The stack is a member that is reused for each note. Sounds beyond the capacity of the
    // caller's list are left out, and the return value counts only those written.
    collected.clear();
    collectSounds (e, collected);

    const int n = juce::jmin (capacity, collected.size());

    for (int i = 0; i < n; ++i)
        list[i] = collected[i];

    return n;
}

// Can take up a pending state like any other use of getActiveState, so it belongs on the audio
// thread.
void ComplexGroupManager::setLayerValue (int layerIndex, juce::uint8 value) noexcept
{
    getActiveState().setLayerValue (layerIndex, value);
}

juce::uint8 ComplexGroupManager::getTableFadeValue (juce::uint64 soundMask) noexcept
{
    auto& s = getActiveState();
    auto* l = s.layers.getObjectPointer (s.tableFadeIndex);
    // Without a table-fade layer the index finds no layer, and the result is 0, the value for no
    // group.
    return l != nullptr ? l->getValue (soundMask) : 0;
}

// Gives the combined gain of the crossfade layers in one of two forms. A null result means that
// constantGain holds for the whole block. Otherwise the returned buffer is valid from start for
// count samples, and constantGain is 1. The buffer is shared by all voices, so its content has to
// be used before the next call.
const float* ComplexGroupManager::calculateGroupGain (const VezuEvent& e, int voiceIndex, int start, int count,
                                                      juce::uint64 soundMask) noexcept
{
    auto& s = getActiveState();

    if (s.numGainLayers == 0 || count <= 0 || start < 0 || start + count > (int) s.gainBuffer.size())
    {
        constantGain = 1.0f;
        return nullptr;
    }

    auto* buffer = s.gainBuffer.data();
    juce::FloatVectorOperations::fill (buffer + start, 1.0f, count);
    bool written = false;

    for (int i = 0; i < s.numGainLayers; ++i)
        written = s.gainLayers[(size_t) i]->calculateGain (e, voiceIndex, buffer, start, count, soundMask) || written;

    if (!written)
    {
        constantGain = 1.0f;
        return nullptr;
    }

    const auto range = juce::FloatVectorOperations::findMinAndMax (buffer + start, count);
    auto& last = lastVoiceGains[(size_t) (voiceIndex & 0xff)];
    // A block is constant only if it also continues from the voice's last gain, so a jump is still
    // delivered as samples. A range excludes its end and contains nothing when all gains are
    // equal, which is why the end is compared separately. After a last gain of 0.2, a block at 0.5
    // returns the buffer and the next block at 0.5 is constant.
    const bool flat = range.getLength() < 0.001f && (range.contains (last) || last == range.getEnd());

    if (!flat)
    {
        // The block's end is the voice's last gain here too: kept from before a ramp, it would lie
        // outside every later flat block, and the voice would never take a constant gain again.
        last = buffer[start + count - 1];
        constantGain = 1.0f;
        return buffer;
    }

    constantGain = buffer[start];
    last = constantGain;
    return nullptr;
}

// Tree listeners ------------------------------------------------------------------------------

void ComplexGroupManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Nodes nested deeper inside a layer also report here, but they are not layers.
    if (parent == stateTree)
        addOrRemoveLayer (child, true);
}

void ComplexGroupManager::addOrRemoveLayer (const juce::ValueTree& child, bool added)
{
    if (!added)
    {
        rebuildLayers();
        return;
    }

    // While updates wait (a restore) the one rebuild at the end reports.
    if (updatesDelayed)
        return;

    // buildState compares each child with addedLayer to leave out just the new layer if it is
    // refused, so this has to be set before the rebuild.
    const juce::ScopedValueSetter<juce::ValueTree> addedSetter (addedLayer, child);
    const auto r = rebuildLayers();

    // Only this layer's refusal is news; one refused before is not told again.
    if (refusedLayers.contains (child))
        reportFailure (r);
}

// A refused layer reaches whoever changed the tree through the console; an exception thrown
// out of a tree listener would unwind through the tree's and the caller's code and could end
// the host.
void ComplexGroupManager::reportFailure (const juce::Result& r) const
{
    if (r.wasOk())
        return;

    if (auto* s = sampler.get())
        if (auto* host = s->getModuleHost())
            host->writeToConsole (s->getId() + ": " + r.getErrorMessage(), 1, nullptr);
}

void ComplexGroupManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == stateTree)
        addOrRemoveLayer (child, false);
}

void ComplexGroupManager::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // The order of the children decides the bit offsets, so moving one can shift the fields of the
    // others.
    if (parent == stateTree)
        rebuildLayers();
}

// Chooses the smallest rebuild that a property needs. Properties in none of the lists, such as the
// id or the type, leave the built layers as they are.
void ComplexGroupManager::valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property)
{
    if (child.getParent() != stateTree)
        return;

    // These change the bit layout or the note tables: every layer is made again.
    static const juce::Array<juce::Identifier> allLayers{ tokensId, cachedId, ignorableId, purgableId };

    // These belong to one layer: the others keep their state.
    static const juce::Array<juce::Identifier> crossfade{ faderId, sourceTypeId, complexGroupManagerSlotIndexId };
    static const juce::Array<juce::Identifier> keyswitch{ complexGroupManagerLoKeyId, chromaticId };

    if (allLayers.contains (property))
        recreateAllLayers();
    else if ((getLayerType (child) == LayerType::XFade && crossfade.contains (property)) ||
             (getLayerType (child) == LayerType::Keyswitch && keyswitch.contains (property)))
        updateLayer (child);
}

void ComplexGroupManager::recreateAllLayers()
{
    // Forgetting the earlier refusals gives every layer another try, and the build then stops at
    // the first refusal again.
    refusedLayers.clear();

    if (!updatesDelayed)
        reportFailure (rebuildLayers());
}

// Replaces a single layer while the others, shared between the old and the new state, keep playing
// undisturbed. It serves crossfade and keyswitch layers, so it needs neither sounds nor legato
// keys.
void ComplexGroupManager::updateLayer (const juce::ValueTree& layerTree)
{
    if (updatesDelayed)
        return;

    const State* base = latest;
    int index = -1;

    for (int i = 0; base != nullptr && i < base->layers.size() && index < 0; ++i)
        if (base->layers.getObjectPointer (i)->data == layerTree)
            index = i;

    // A layer the last build refused stays out until the next full build.
    if (index < 0)
        return;

    auto* old = base->layers.getObjectPointer (index);
    auto next = std::make_unique<State>();
    // Copies the list but not the layers. Setting the new layer below changes only this copy, so
    // the state in use keeps the old one.
    next->layers = base->layers;

    auto fresh = createLayer (layerTree, old->type, old->id, old->tokens, old->flags, {}, {});
    auto* l = fresh.get();
    // With the same index and bit field, the sounds' masks and the copied note tables still fit
    // the new layer.
    l->index = old->index;
    l->bitOffset = old->bitOffset;
    l->valueMask = old->valueMask;
    l->ignoreBit = old->ignoreBit;
    next->layers.set (index, fresh.release());

    const auto replace = [old, l] (std::array<Layer*, maxLayersPerRole>& list)
    {
        // The role lists hold plain pointers, so each has to be switched to the new layer. An
        // entry left behind would point at a layer that goes away with the old state.
        for (auto& p : list)
            if (p == old)
                p = l;
    };

    next->eventLayers = base->eventLayers;
    next->postLayers = base->postLayers;
    next->gainLayers = base->gainLayers;
    replace (next->eventLayers);
    replace (next->postLayers);
    replace (next->gainLayers);
    next->numEventLayers = base->numEventLayers;
    next->numPostLayers = base->numPostLayers;
    next->numGainLayers = base->numGainLayers;
    next->tableFadeIndex = base->tableFadeIndex;
    next->partitions = base->partitions;
    next->soundRefs = base->soundRefs;
    // The new state gets its own buffer, because the audio thread may be writing to the old one at
    // this moment.
    next->gainBuffer.assign (base->gainBuffer.size(), 0.0f);

    // What a full build gave; replaced by the values in use when the audio thread takes it up.
    next->builtValues = base->builtValues;
    // The current filters belong to the audio thread and may change at any time, so the values
    // recorded at build time are read instead.
    next->mainFilter = base->builtValues.mainFilter;
    next->conditions = base->builtValues.conditions;
    next->numConditions = base->builtValues.numConditions;
    next->cachedValue = base->builtValues.cachedValue;
    // Keeping the number states that the bit layout is unchanged, which is what allows
    // getActiveState to carry the running values over.
    next->generation = base->generation;
    next->keepsRuntimeValues = true;

    l->prepare ({ spec.sampleRate, spec.blockSize, 1 });
    // Only the fresh layer is reset, and it writes into the unpublished state. Resetting the
    // shared layers would disturb the notes that are playing.
    l->resetState (*next);
    publish (std::move (next));
}

} // namespace vezu
