// The harmonic filters of a synth's effect chain: peak filters tuned to a note's root and its
// harmonics, per voice ("HarmonicFilter") or for the last note ("HarmonicFilterMono").
#pragma once

#include "dsp/filters/HarmonicFilterBank.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"

#include <atomic>
#include <vector>

namespace vezu
{

/** What both modules share: the attributes, the three slider packs (0 left, 1 right, 2 the mix
    that sounds, for display; -24 ... 24 dB in steps of 0.1, one slider per band) and the banks.
    The band gains are left x (1 - c) + right x c for the crossfade c, which the "X-Fade
    Modulation" chain modulates.

    Threads: attributes and the left and right packs change on the message thread; note
    starts and renders run on the audio thread, which reads the packs and writes the mix pack
    without waiting (a pack that another thread holds keeps its gains for that piece). */
class BaseHarmonicFilter : public SliderPackProcessor
{
public:
    enum Parameters
    {
        NumFilterBands = 0,
        QFactor,
        Crossfade,
        SemiToneTranspose,
        numParameters
    };

    enum SliderPacks
    {
        LeftPack = 0,
        RightPack,
        MixPack,
        numSliderPacks
    };

    enum InternalChains
    {
        CrossfadeChain = 0,
        numInternalChains
    };

    /** One band, two, four, eight or sixteen for the indexes 0 ... 4, none for any other. */
    static int getNumBandsForIndex (int index) noexcept;

    /** The root of a note: 440 x 2 ^ ((note + t - 69) / 12), where t is the event's transpose
        plus the module's, added as 8-bit numbers; then the event's coarse and fine detune. */
    static double getRootFrequency (const VezuEvent& e, int semitoneTranspose) noexcept;

    /** Stores the crossfade and writes the blend of the packs into the mix pack; from a
        render (or any audio thread) without waiting. */
    void setCrossfadeValue (double c, bool fromAudioThread);

    int getNumBankObjects() const noexcept { return (int) banks.size(); }
    const HarmonicFilterBank& getBank (int index) const noexcept { return banks[(size_t) index]; }

protected:
    /** numBanks filter banks, every one with one band at Q 12. */
    BaseHarmonicFilter (ModuleHost* mc, int numBanks);

    float getHarmonicAttribute (int index) const;
    /** What a missing property restores: one band, Q 12, crossfade 0.5, no transpose; 1
        outside the table. The default answer is the base one, 1 for every index. Not 0: a preset stored before an
        attribute existed keeps its bands (a band count of 0 filters nothing). */
    float getHarmonicDefault (int index) const;
    void applyHarmonicAttribute (int index, float value);

    /** The processor's state, then the attributes and the left and right packs. */
    void exportHarmonicState (juce::ValueTree& v) const;
    void restoreHarmonicState (const juce::ValueTree& v);

    /** Audio thread: a note starts on the bank. */
    void startNote (HarmonicFilterBank& bank, const VezuEvent& e) noexcept;

    /** Audio thread: the crossfade of the piece, the band gains and the filters. */
    void renderPiece (HarmonicFilterBank& bank, double crossfadeValue, bool writeMix, juce::AudioSampleBuffer& b,
                      int startSample, int numSamples);

    /** The X-Fade chain's value at the sample, or the attribute while it is bypassed or empty. */
    double readCrossfade (const ModulatorChain::BufferedChain& chain, int sample) const noexcept;

    std::vector<HarmonicFilterBank> banks;

private:
    void setNumFilterBands (int index);
    void setQFactor (double newQ);
    void setSemitoneTranspose (float value) noexcept;

    /** Fills mix with the blend; false when a pack was busy. */
    bool blend (double c, float* mix, bool fromAudioThread) const;

    SliderPackData::Ptr left, right, mix;
    std::atomic<int> bandIndex{ 0 };
    std::atomic<double> q{ 12.0 };
    std::atomic<float> crossfade{ 0.5f };
    std::atomic<int> semitoneTranspose{ 0 };
};

/** One bank per voice (and a spare for any other voice index). */
class HarmonicFilter final : public VoiceEffectProcessor, public BaseHarmonicFilter
{
public:
    HarmonicFilter (ModuleHost* mc, const juce::String& id, int numVoices);

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("HarmonicFilter");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Harmonic Filter"; }
    juce::String getDescription() const override
    {
        return "A set of tuned hi-resonant peak filters that are set to the root frequency and harmonics of each note";
    }

    /** "NumFilterBands" reads 1 ... 5; 1 outside the table. */
    float getAttribute (int index) const override { return getHarmonicAttribute (index); }

    /** The X-Fade chain, whatever the index: it is the only child. */
    Processor* getChildProcessor (int) override { return getModulationChain (CrossfadeChain); }
    const Processor* getChildProcessor (int) const override { return getModulationChain (CrossfadeChain); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    bool hasTail() const override { return true; }

    /** Audio thread. Voices are filtered one by one; the summed signal is left alone. */
    void renderBufferRange (juce::AudioSampleBuffer&, int, int) override {}
    void applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;
    void startVoice (int voiceIndex, const VezuEvent& e) override;

    /** The module tree, then "NumFilterBands", "QFactor", "SemitoneTranspose",
        "LeftSliderPackData", "RightSliderPackData" and "CrossfadeValue". A missing or broken
        number restores the attribute's default; a missing pack keeps the pack. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    HarmonicFilterBank& getBankForVoice (int voiceIndex) noexcept;

protected:
    void applyAttribute (int index, float value) override { applyHarmonicAttribute (index, value); }

private:
    const int numVoiceBanks;
};

/** One bank, tuned to each note that starts. */
class HarmonicMonophonicFilter final : public MonophonicEffectProcessor, public BaseHarmonicFilter
{
public:
    HarmonicMonophonicFilter (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("HarmonicFilterMono");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Harmonic Filter Monophonic"; }
    juce::String getDescription() const override
    {
        return "A set of tuned hi-resonant peak filters that are set to the root frequency and harmonics of the last "
               "played note";
    }

    float getAttribute (int index) const override { return getHarmonicAttribute (index); }

    /** The X-Fade chain, whatever the index. */
    Processor* getChildProcessor (int) override { return getModulationChain (CrossfadeChain); }
    const Processor* getChildProcessor (int) const override { return getModulationChain (CrossfadeChain); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    bool hasTail() const override { return true; }

    /** Audio thread. */
    void startMonophonicVoice (const VezuEvent& e) override;
    void applyEffect (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override { applyHarmonicAttribute (index, value); }
};

} // namespace vezu
