// The sampler's layered sound selection: every sound packs one small group value per layer into
// its 64-bit group mask, and at note-on only the sounds whose values match the current value of
// every layer are collected. The layers (round robin, keyswitch, crossfades, plain layers set
// from outside) are described by a "Layers" value tree.
//
// Threads: the tree listeners and rebuilds run on the message thread and build a complete new
// State aside (layers, bit layout, per-key note tables); the audio thread picks it up whole at
// its next call, so it never sees a half-built layout. A change of one layer's own settings
// builds a State that shares the other layers and takes over the runtime values (current
// values, round-robin position, held notes, glide) when the audio thread picks it up. Old
// states are freed on the message thread. Event handling, collection and the gain pass run on
// the audio thread.
#pragma once

#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/sampler/SampleMap.h"
#include "processors/synth/ModulatorSynth.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <bitset>
#include <atomic>
#include <memory>
#include <vector>

namespace vezu
{

class ComplexGroupManager : public ModulatorSynth::SoundCollectorBase,
                            public SampleMap::Listener,
                            private juce::ValueTree::Listener,
                            private juce::Timer,
                            private juce::AsyncUpdater
{
public:
    enum LayerFlags
    {
        Ignorable = 1,
        Cached = 2,
        Fader = 4,
        Purgable = 8,
        ProcessesEvents = 16,
        ProcessesCollectedSounds = 32,
        ProcessesGain = 64
    };

    enum class LayerType
    {
        Unknown = -1,
        Ignore = 0,
        Custom,
        RR,
        Keyswitch,
        TableFade,
        XFade,
        Legato,
        Release,
        Choke,
        numLayerTypes
    };

    static constexpr juce::uint8 ignoreValue = 255;
    static constexpr int maxSounds = 255;
    static constexpr int maxLayersPerRole = 8;

    /** {mask, ignore mask, value}: a sound mask matches when (m & mask) == value, or when the
        ignore mask is set and the sound carries it. The empty filter matches every sound. */
    struct Filter
    {
        juce::uint64 mask = 0;
        juce::uint64 ignoreMask = 0;
        juce::uint64 value = 0;

        bool matches (juce::uint64 m) const noexcept
        {
            return (m & mask) == value || (ignoreMask != 0 && (m & ignoreMask) != 0);
        }
    };

    struct PrepareSpec
    {
        double sampleRate = 0.0;
        int blockSize = 0;
        int numChannels = 0;

        bool isValid() const noexcept { return sampleRate > 0.0 && blockSize > 0 && numChannels > 0; }
    };

    /** The sounds a note starts: at most maxSounds, each once. */
    struct SoundStack
    {
        void clear() noexcept { num = 0; }
        int size() const noexcept { return num; }
        SynthSoundWithBitmask* operator[] (int i) const noexcept { return sounds[(size_t) i]; }
        bool contains (const SynthSoundWithBitmask* s) const noexcept;

        /** Past the limit the last slot is overwritten. */
        void insert (SynthSoundWithBitmask* s) noexcept;

    private:
        std::array<SynthSoundWithBitmask*, maxSounds> sounds{};
        int num = 0;
    };

    /** The four start values of a voice: delay in samples, extra start offset, fade-in time in
        seconds, and a hand-over position (used with the fade-in when above 0). */
    using StartData = ModulatorSynth::SoundCollectorBase::StartData;

    class State;

    class Layer : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Layer>;

        Layer (const juce::ValueTree& data, LayerType type, const juce::Identifier& id, const juce::StringArray& tokens,
               int flags);
        virtual ~Layer() = default;

        /** Multiplies the layer's gain into buffer[start .. start + count); false when it does
            not apply (the buffer is then untouched). */
        virtual bool calculateGain (const VezuEvent&, int /*voiceIndex*/, float* /*buffer*/, int /*start*/,
                                    int /*count*/, juce::uint64 /*soundMask*/)
        {
            return false;
        }

        virtual void handleVezuEvent (State&, const VezuEvent&) {}
        virtual void onSoundsCollected (State&, const SoundStack&) {}
        virtual void resetState (State&) {}
        virtual void prepare (const PrepareSpec&) {}

        /** Audio thread: carries on where the layer it replaces (of the same type) left off. */
        virtual void takeOverRuntimeValues (const Layer& previous) noexcept;

        /** The layer's value in a sound mask: ignoreValue for a sound with the ignore bit. */
        juce::uint8 getValue (juce::uint64 soundMask) const noexcept
        {
            if (ignoreBit != 0 && (soundMask & ignoreBit) != 0)
                return ignoreValue;

            return (juce::uint8) ((soundMask & valueMask) >> bitOffset);
        }

        /** The mask with this layer's value replaced (ignoreValue sets the ignore bit). */
        juce::uint64 withValue (juce::uint64 soundMask, juce::uint8 v) const noexcept;

        bool hasFlag (int f) const noexcept { return (flags & f) != 0; }
        int getNumGroups() const noexcept { return numGroups; }
        juce::uint8 getCurrentValue() const noexcept { return currentValue.load (std::memory_order_relaxed); }

        const juce::StringArray tokens;
        const juce::Identifier id;
        const LayerType type;
        const juce::uint8 numGroups;
        juce::uint8 bitOffset = 0;
        const int flags;
        juce::uint64 ignoreBit = 0;
        juce::uint64 valueMask = 0;
        int index = 0;
        std::atomic<juce::uint8> currentValue{ 0 };
        const juce::ValueTree data;

        /** Every new current value, for editors; delivered at the ticks of the host's UI
            updater (without one the value is only stored). */
        LambdaBroadcaster<juce::uint8> valueBroadcaster;
        bool valuesAreSent = false;

        JUCE_DECLARE_NON_COPYABLE (Layer)
    };

    class RRLayer;
    class KeyswitchLayer;
    class XFadeLayer;
    class TableFadeLayer;
    class LegatoLayer;

    /** Everything the audio thread reads, built complete on the message thread. */
    class State
    {
    public:
        struct Partition
        {
            Filter filter;
            std::array<std::vector<SynthSoundWithBitmask*>, 128> keys;
        };

        /** Sets the current value of a layer (out-of-range indexes are ignored). */
        void setLayerValue (int layerIndex, juce::uint8 value) noexcept;

        bool filterSound (const VezuEvent& e, SynthSoundWithBitmask* s) const noexcept;
        void updateStartData (int kind, int layerIndex, juce::uint8 groupValue, double x) noexcept;
        StartData getStartData (juce::uint64 soundMask) const noexcept;

        int getNumLayers() const noexcept { return layers.size(); }
        Layer* getLayer (int i) const noexcept { return layers.getObjectPointer (i); }

    private:
        friend class ComplexGroupManager;

        struct Condition
        {
            int layerIndex = -1;
            Filter filter;
        };

        struct StartEntry
        {
            int layerIndex = 0;
            juce::uint8 groupValue = 0;
            StartData data;
        };

        /** Audio thread, when it picks this state up: the filters, start data and the values of
            every replaced layer come from the state in use. */
        void takeOverRuntimeValuesFrom (const State& previous) noexcept;

        // Shared with the state this one was made from when only one layer changed.
        juce::ReferenceCountedArray<Layer> layers;

        // A full build starts a generation; a state made for one layer belongs to the one it
        // was made from and takes over the runtime values of a state in use of the same one.
        int generation = 0;
        bool keepsRuntimeValues = false;
        std::array<Layer*, maxLayersPerRole> eventLayers{}, postLayers{}, gainLayers{};
        int numEventLayers = 0, numPostLayers = 0, numGainLayers = 0;
        int tableFadeIndex = -1;

        Filter mainFilter;
        std::array<Condition, 4> conditions{};
        int numConditions = 0;
        juce::uint64 cachedValue = 0;

        // The filter values as built, never changed afterwards (read by the message thread).
        struct BuiltValues
        {
            Filter mainFilter;
            std::array<Condition, 4> conditions{};
            int numConditions = 0;
            juce::uint64 cachedValue = 0;
        } builtValues;

        std::vector<Partition> partitions;
        juce::ReferenceCountedArray<SynthSoundWithBitmask> soundRefs;

        std::array<StartEntry, 256> startData{};
        int numStartData = 0;

        std::vector<float> gainBuffer;
    };

    /** sounds: the sampler's sound list; only sounds with a group mask take part. */
    explicit ComplexGroupManager (const juce::ReferenceCountedArray<juce::SynthesiserSound>& sounds);

    /** Takes the sampler's sounds, follows its sample map and prepares with its settings. */
    explicit ComplexGroupManager (ModulatorSampler& sampler);
    ~ComplexGroupManager() override;

    /** The "Layers" tree; adding, removing and changing children rebuilds (message thread). */
    juce::ValueTree getStateTree() const { return stateTree; }

    /** Appends deep copies of the children of a saved "Layers" tree with one rebuild. The
        build ends at the first layer that fails, which is reported; the layers before it are
        kept. */
    juce::Result restoreFromValueTree (const juce::ValueTree& savedLayers);

    /** The result of the last rebuild: which layers were refused and why. */
    juce::Result getLastResult() const { return lastResult; }

    /** Rebuilds the layers and note tables from the tree and the current sounds (message
        thread). */
    juce::Result rebuildLayers();

    /** Keeps the layers and their bit layout and rebuilds the note tables from the current
        sounds (message thread): the layers start afresh (current values, start data, held
        notes), a legato layer reads its sounds' crossings again. The reaction to a changed
        sample map or a changed group mask. */
    void rebuildPartitions();

    void prepare (const PrepareSpec& spec);

    // SampleMap::Listener: a new map, sound count or a cleared map rebuilds the note tables at
    // once, a changed group mask later.
    void sampleMapWasChanged (const juce::String&) override { soundsChanged(); }
    void sampleAmountChanged() override { soundsChanged(); }
    void sampleMapCleared() override { soundsChanged(); }
    void samplePropertyWasChanged (const juce::var& sound, const juce::Identifier& id, const juce::var& v) override;

    /** For editors: (layer index, flag); the manager itself sends nothing on it. */
    LambdaBroadcaster<juce::uint8, bool>& getBroadcaster() noexcept { return broadcaster; }

    // Audio thread ----------------------------------------------------------------------------

    void handleVezuEvent (const VezuEvent& e) noexcept override;
    void collectSounds (const VezuEvent& e, SoundStack& stack) noexcept;
    int collectSounds (const VezuEvent& e, juce::SynthesiserSound** list, int capacity) noexcept override;
    StartData getVoiceStartData (SynthSoundWithBitmask* sound) noexcept;
    StartData getVoiceStartData (const VezuEvent&, const juce::SynthesiserSound* sound) noexcept override;
    void setLayerValue (int layerIndex, juce::uint8 value) noexcept;

    // The start data of the sounds of one group of a layer: delay, offset, fade-in time and
    // hand-over position (kinds 0 to 3).
    void setStartDelay (int layerIndex, juce::uint8 groupValue, double x) noexcept
    {
        getActiveState().updateStartData (0, layerIndex, groupValue, x);
    }
    void setStartOffset (int layerIndex, juce::uint8 groupValue, double x) noexcept
    {
        getActiveState().updateStartData (1, layerIndex, groupValue, x);
    }
    void setFadeInTime (int layerIndex, juce::uint8 groupValue, double x) noexcept
    {
        getActiveState().updateStartData (2, layerIndex, groupValue, x);
    }
    void setHandOverPosition (int layerIndex, juce::uint8 groupValue, double x) noexcept
    {
        getActiveState().updateStartData (3, layerIndex, groupValue, x);
    }

    void setLayerCallbacksSuspended (bool shouldBeSuspended) noexcept { callbacksSuspended.store (shouldBeSuspended); }

    /** The per-sample group gain for the voice, or null when the constant gain applies. */
    const float* calculateGroupGain (const VezuEvent& e, int voiceIndex, int start, int count,
                                     juce::uint64 soundMask) noexcept;
    float getConstantGroupGain() const noexcept { return constantGain; }

    /** The sound's value in the table-fade layer, 0 without one. */
    juce::uint8 getTableFadeValue (juce::uint64 soundMask) noexcept;

    /** The state the audio thread works on (taking up a newly built one). Audio thread, or the
        message thread when no audio runs. */
    State& getActiveState() noexcept;

    // Tree helpers ----------------------------------------------------------------------------

    static const juce::StringArray& getLayerTypeNames();
    static LayerType getLayerType (const juce::ValueTree& layerTree);
    static juce::Identifier getLayerId (const juce::ValueTree& layerTree);
    static juce::StringArray getLayerTokens (const juce::ValueTree& layerTree);

    /** The keys a keyswitch layer answers to (others: none). */
    static std::bitset<128> getLayerKeys (const juce::ValueTree& layerTree);
    static int getNumBitsForValue (juce::uint8 numGroups) noexcept;

private:
    std::unique_ptr<State> buildState (juce::StringArray& errors, juce::Array<juce::ValueTree>& skipped) const;

    /** The note tables, gain buffer, preparation and fresh layer states of a state whose layers
        are in place. */
    void fillPartitions (State& s, const juce::Array<SynthSoundWithBitmask*>& sounds) const;

    /** rebuildPartitions, or rebuild while a legato layer of the tree is not built (it may have
        been refused for want of sounds, as when its map loads after the layers are restored). */
    void soundsChanged();

    /** Puts the layer in the role lists its flags name (and marks a table-fade layer). */
    static void addToRoles (State& s, Layer* l);
    void reportFailure (const juce::Result& r) const;

    /** A layer added to or removed from the tree: the layers are made again (an added one that
        is refused is reported). */
    void addOrRemoveLayer (const juce::ValueTree& child, bool added);

    /** A setting that changes the bit layout or the note tables: every layer is made again, the
        ones refused before included. */
    void recreateAllLayers();

    /** One layer's own settings changed ("fader", "sourceType", "slotIndex", "LoKey",
        "isChromatic"): a new state with only that layer made again. */
    void updateLayer (const juce::ValueTree& layerTree);
    std::unique_ptr<Layer> createLayer (const juce::ValueTree& layerTree, LayerType type, const juce::Identifier& id,
                                        const juce::StringArray& tokens, int flags, const std::bitset<128>& legatoKeys,
                                        const juce::Array<SynthSoundWithBitmask*>& sounds) const;
    void publish (std::unique_ptr<State> s);
    void freeRetired();
    void timerCallback() override;
    void handleAsyncUpdate() override { soundsChanged(); }
    juce::Array<SynthSoundWithBitmask*> getSounds() const;

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    const juce::ReferenceCountedArray<juce::SynthesiserSound>* soundList = nullptr;
    juce::WeakReference<ModulatorSampler> sampler;
    juce::ValueTree stateTree{ "Layers" };
    juce::Result lastResult = juce::Result::ok();
    juce::ValueTree addedLayer;                 // the child being added, while its rebuild runs
    juce::Array<juce::ValueTree> refusedLayers; // refused when added: later rebuilds skip them
    bool updatesDelayed = false;
    PrepareSpec spec;
    LambdaBroadcaster<juce::uint8, bool> broadcaster;

    State* current = nullptr;
    const State* latest = nullptr; // the last one published (message thread)
    int numGenerations = 0;
    std::atomic<State*> pending{ nullptr };
    std::atomic<State*> retired{ nullptr };

    std::array<float, 256> lastVoiceGains{};
    SoundStack collected;
    float constantGain = 1.0f;
    std::atomic<bool> callbacksSuspended{ false };

    JUCE_DECLARE_NON_COPYABLE (ComplexGroupManager)
};

} // namespace vezu
