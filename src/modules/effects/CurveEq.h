// The parametric equaliser: a list of biquad bands run one after another over the selected
// channels, with a spectrum buffer and band statistics for its editor.
#pragma once

#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/StaticBiquadSubType.h"
#include "modules/effects/CurveEqFilterStats.h"
#include "modules/effects/CurveEqSpectrumBuffer.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vezu
{

/** Attributes are addressed band * 5 + parameter (see Parameters).

    Threads: the band list is guarded by a read-write lock. The audio thread try-reads it and
    skips the equaliser for a block whose list is being replaced; attribute reads and writes
    (any thread) read-lock it; adding, removing, restoring and preparing take the main
    controller's audio lock, so they never overlap a block, and change the list under the
    write lock. */
class CurveEq : public MasterEffectProcessor,
                public ProcessorWithStaticExternalData,
                public ProcessorFilterStatistics::Holder,
                public AttributeRangeSource
{
public:
    using Filter = MultiChannelFilter<StaticBiquadSubType>;

    struct Band
    {
        Filter filter;
        std::atomic<bool> enabled{ true };
        std::atomic<bool> resetPending{ false }; // a new type clears the state on the audio thread
    };

    enum Parameters
    {
        Gain = 0,
        Freq,
        Q,
        Enabled,
        Type,
        BandOffset
    };

    static constexpr double smoothingTime = 0.28;
    static constexpr int pieceSize = 64;

    CurveEq (ModuleHost* mc, const juce::String& id);
    ~CurveEq() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("CurveEq");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Parametriq EQ"; }
    juce::String getDescription() const override { return "A parametric EQ with a variable amount of filter bands."; }

    /** The identifiers with their description texts. */
    ProcessorDocumentation* getDocumentation() const override;

    float getAttribute (int index) const override;
    float getDefaultValue (int) const override { return 1.0f; }
    int getNumParameters() const override;

    /** What a band's filter takes: Gain -18 ... 18 dB, Freq 20 ... 20000 Hz, Q 0.3 ... 9.999,
        Enabled 0 ... 1, Type one of the filter modes; none past the last band. */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }
    bool isSuspendableOnSilence() const override { return true; }

    /** Audio thread. Bands that another thread holds are cleared by the first block that gets
        them. */
    void clearAudioState() noexcept override;
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** Message or loading thread. Inserts a peak band; an index of -1 or past the end appends. */
    void addFilterBand (double frequency, double linearGain, int index = -1);

    /** Message or loading thread. An invalid index removes nothing and announces nothing. */
    void removeFilterBand (int index);

    /** Any non-audio thread. */
    void setFFTEnabled (bool shouldBeEnabled);
    bool isFFTEnabled() const noexcept { return spectrum->isActive(); }

    int getNumFilterBands() const;

    /** The band's target curve for drawing; an empty record for a bad index. */
    FilterDisplayCoefficients getBandCoefficients (int bandIndex) const;

    /** The band's type name, empty for a bad index. */
    juce::String getTypeName (int bandIndex) const;

    SimpleReadWriteLock& getBandLock() const noexcept { return bandLock; }
    /** The display buffer of the external-data base (index 0), set up for the spectrum. */
    SimpleRingBuffer& getSpectrumBuffer() noexcept { return *spectrum; }

    /** Made on first use and kept; any non-audio thread. */
    ProcessorFilterStatistics::Ptr createFilterStatistics() override;

    /** Blocks that left the bands out because a writer held the band lock. Any thread. */
    int getNumSkippedBlocks() const noexcept { return skippedBlocks.load (std::memory_order_relaxed); }

    /** Tries of the band lock's read side per block before the block skips the bands. */
    static constexpr int maxBandReadAttempts = 16;

protected:
    void applyAttribute (int index, float value) override;

private:
    std::unique_ptr<Band> makeBand() const;
    bool enterBandReadForAudio() const noexcept;

    /** Audio thread, holding the band lock (or prepare). */
    void resetBands() noexcept;
    void sendBandEvent (const juce::String& name, int index);
    void afterBandListChange();

    mutable SimpleReadWriteLock bandLock;
    mutable std::atomic<int> skippedBlocks{ 0 };
    std::vector<std::unique_ptr<Band>> bands;
    double bandSampleRate = 44100.0;

    // Shared with displays that hold it; it lives as long as the last of them.
    SimpleRingBuffer::Ptr spectrum;

    juce::CriticalSection statsLock;
    CurveEqFilterStats::Ptr stats;
};

/** Registers "CurveEq" in the module catalogue. */

} // namespace vezu
