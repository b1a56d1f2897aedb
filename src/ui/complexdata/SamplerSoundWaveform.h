// The sampler editor's waveform of one sound: the audio with its play range, start-modulation
// range, loop and loop crossfade as draggable areas, the release-start offset and where the last
// voice started, and a hover line that tells what a click would set.
#pragma once

#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/complexdata/AudioDisplayComponent.h"
#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

/** Message thread only. */
class SamplerSoundWaveform : public AudioDisplayComponent, public juce::Timer, public Processor::DeleteListener
{
public:
    enum AreaIndex
    {
        PlayArea = 0,
        SampleStartArea,
        LoopArea,
        LoopCrossfadeArea,
        numAreas
    };

    enum TimeMode
    {
        Samples = 0,
        Milliseconds,
        Seconds
    };

    struct TimeFormat
    {
        double numSamples = 0.0;
        double sampleRate = 0.0;
        int mode = Seconds;
    };

    /** What the display follows of the sampler's playback at each tick. */
    struct PlaybackState
    {
        bool hasStartedVoice = false;                      // a voice was started since the sampler was reset
        const ModulatorSamplerSound* voiceSound = nullptr; // the sound the last started voice plays, if it plays
        double sampleStartPosition = 0.0;                  // normalised, in the file's order
        double playbackPosition = 0.0;                     // normalised
        int releaseFadeLength = 0;                         // samples of the release-start fade
        float releaseFadeGamma = 1.0f;
    };

    explicit SamplerSoundWaveform (ModulatorSampler* sampler);
    ~SamplerSoundWaveform() override;

    /** Shows the sound (none clears the display). A sound with a missing file or a purged one is
        not shown. */
    void setSoundToDisplay (ModulatorSamplerSound* s);
    ModulatorSamplerSound* getCurrentSound() const noexcept { return currentSound.get(); }

    /** Where the display reads the playback state; without one it only follows previews. */
    std::function<PlaybackState()> playbackStateFunction;

    static juce::String getTimeText (const TimeFormat& format, double normalisedX);
    juce::String getTimeText (double normalisedX) const { return getTimeText (timeFormat, normalisedX); }
    void setTimeMode (int newMode) { timeFormat.mode = newMode; }
    const TimeFormat& getTimeFormat() const noexcept { return timeFormat; }

    /** The property a click with the event's buttons sets in the area, or none. */
    juce::Identifier getSampleIdForArea (int areaIndex, const juce::MouseEvent& e) const;
    juce::Identifier getSampleIdForArea (int areaIndex, bool rightButton) const;

    /** Set when the display is a component of a script interface. */
    void setIsOnInterface (bool shouldBeOnInterface) noexcept { onInterface = shouldBeOnInterface; }
    bool isOnInterface() const noexcept { return onInterface; }

    void setCurrentAreaIndex (int index) { currentAreaIndex = index; }
    int getCurrentAreaIndex() const noexcept { return currentAreaIndex; }
    void setReleaseStartMode (bool shouldBeOn) { releaseStartMode = shouldBeOn; }
    void setZeroCrossingSnap (bool shouldSnap) { zeroCrossingSnap = shouldSnap; }
    int getHoverX() const noexcept { return hoverX; }
    bool isPreviewHover() const noexcept { return previewHover; }
    double getStartPosition() const noexcept { return startPosition; }
    int getNumChannels() const noexcept { return numChannels; }

    void updateRanges (SampleArea* areaToSkip) override;
    void updateRange (int areaIndex, bool reposition);
    double getSampleRate() const override;
    float getNormalisationGain() const;
    float getDisplayGain() const override;
    void updateDisplayGain();
    void setCrossfadeGamma (const juce::Identifier& id, const juce::var& value);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void processorDeleted (Processor*) override { stopTimer(); }
    void updateChildEditorList (bool) override {}

    static juce::MouseCursor createPreviewCursor();

private:
    float soundGainProduct() const;
    juce::Range<int> allowedRange (const juce::Identifier& id) const;

    TimeFormat timeFormat;
    int currentAreaIndex = numAreas;
    bool releaseStartMode = false;
    bool onInterface = false;
    bool zeroCrossingSnap = true;
    valuetree::PropertyListener crossfadeListener;
    bool previewing = false;
    int hoverX = -1;
    bool previewHover = false;
    float extraDisplayGain = 1.0f;
    juce::WeakReference<ModulatorSampler> sampler;
    ModulatorSamplerSound::Ptr currentSound;
    double startPosition = -1.0;
    int numChannels = 0;
    PlaybackState lastState;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplerSoundWaveform)
};

/** A time ruler above a sampler sound waveform; a click chooses the time unit. */
class SampleTimelineComponent : public juce::Component
{
public:
    /** Takes the waveform as its first child (not owned); the overlay, when given, lies over it. */
    SampleTimelineComponent (SamplerSoundWaveform& waveform, juce::Component* overlay = nullptr);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    SamplerSoundWaveform& getWaveform() { return waveform; }
    void setTimeMode (int mode);
    const SamplerSoundWaveform::TimeFormat& getTimeFormat() const noexcept { return format; }

private:
    SamplerSoundWaveform& waveform;
    juce::Component* overlay;
    SamplerSoundWaveform::TimeFormat format;
    PopupLookAndFeel popupLookAndFeel;
};

} // namespace vezu
