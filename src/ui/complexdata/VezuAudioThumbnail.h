// The waveform view: one or two channels reduced to filled shapes (or a decimated curve or
// bars) and painted through an exchangeable look-and-feel. Long content is reduced on the
// "Thumbnail Generator" thread, short content on the calling thread.
#pragma once

#include "runtime/containers/VariantBuffer.h"
#include "runtime/fft/Spectrum2D.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

/** Threads: setters, paint and layout on the message thread; content may be set and a
    synchronous pass asked for on any thread. The reduction works on private copies and only
    takes dataLock to read its inputs and to publish its shapes. */
class VezuAudioThumbnail : public juce::Component, public juce::AsyncUpdater, public Spectrum2D::Holder
{
public:
    enum class DisplayMode
    {
        FilledOutline = 0,
        DecimatedCurve = 1
    };

    enum ColourIds
    {
        backgroundColour = 0,
        outlineColour = 1,
        fillColour = 2
    };

    struct RenderOptions
    {
        bool operator== (const RenderOptions& o) const noexcept
        {
            return displayMode == o.displayMode && manualDownSampleFactor == o.manualDownSampleFactor &&
                   multithreadThreshold == o.multithreadThreshold && drawHorizontalLines == o.drawHorizontalLines &&
                   scaleVertically == o.scaleVertically && displayGain == o.displayGain &&
                   useRectList == o.useRectList && forceSymmetry == o.forceSymmetry &&
                   dynamicOptions == o.dynamicOptions;
        }
        bool operator!= (const RenderOptions& o) const noexcept { return !(*this == o); }

        int displayMode = 0;
        float manualDownSampleFactor = -1.0f;
        int multithreadThreshold = 44100;
        bool drawHorizontalLines = false;
        bool scaleVertically = false;
        float displayGain = 1.0f;
        bool useRectList = false;
        int forceSymmetry = 0;
        bool dynamicOptions = false;
    };

    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;

        virtual void drawThumbnailBackground (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                              juce::Rectangle<int> area);
        virtual void drawThumbnailPath (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                        const juce::Path& path);
        // The thumbnail's own description names it drawThumbnailBars; the scripted look's
        // description calls it drawThumbnailRectList. The thumbnail owns the interface.
        virtual void drawThumbnailBars (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                        const juce::RectangleList<int>& bars);
        virtual void drawThumbnailText (juce::Graphics& g, VezuAudioThumbnail& th, const juce::String& text,
                                        juce::Rectangle<float> area);
        virtual void drawThumbnailRange (juce::Graphics& g, VezuAudioThumbnail& th, juce::Rectangle<float> area,
                                         int areaIndex, juce::Colour areaColour, bool areaEnabled);
        virtual void drawThumbnailRuler (juce::Graphics& g, VezuAudioThumbnail& th, int xPosition);
        virtual RenderOptions getThumbnailRenderOptions (VezuAudioThumbnail& th, const RenderOptions& defaultOptions);
    };

    class DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    VezuAudioThumbnail();
    ~VezuAudioThumbnail() override;

    /** Either value may be void; a void right channel means mono. Nothing changes when neither
        the current nor the new left value holds samples. */
    void setChannelBuffers (const juce::var& left, const juce::var& right);
    void setChannelBuffersWithRate (double newSampleRate, const juce::var& left, const juce::var& right);

    /** The generator reads the whole file; actualNumSamples -1 takes the reader's length. */
    void loadFromReader (juce::AudioFormatReader* reader, juce::int64 actualNumSamples = -1);

    void clearContent();

    double getLengthInSeconds() const;

    /** A gain other than 1 turns vertical scaling off. Neither repaints nor recalculates. The
        thumbnail's own description names it setWaveformGain; the display summaries call it
        setDisplayGain. */
    void setWaveformGain (float gain);
    bool isVerticallyScaled() const;
    void setShowQuarterLines (bool shouldShow);

    /** Pixels outside left ... right are drawn as inactive. */
    void setActivePixelRange (int left, int right);

    // The thumbnail's own description names it snapToZeroCrossing; the display summary calls it
    // findNearestZeroCrossing.
    int snapToZeroCrossing (int sampleIndex) const;

    /** A short content (or a forced synchronous pass) is reduced on this thread, else on the
        generator thread. */
    void requestRecalculation (bool synchronously);
    void requestRepaint();

    float applyGain (float sample) const;

    void setRebuildOnResize (bool shouldRebuild) { rebuildOnResize = shouldRebuild; }

    RenderOptions getRenderOptions() const;
    void setRenderOptions (const RenderOptions& newOptions);

    /** The published shapes and bars (copies), for drawing elsewhere. */
    juce::Path getShape (bool left) const;
    juce::RectangleList<int> getBars (bool left) const;

    juce::var getChannel (bool left) const;

    /** The content as a picture: width x 150 pixels, quarter lines on. */
    static juce::Image renderPreviewImage (const juce::AudioBuffer<float>& buffer, int width);

    Spectrum2D::Parameters::Ptr getParameters() const override { return spectrumParameters; }

    /** (left, right) after a file was read. */
    LambdaBroadcaster<juce::var, juce::var> sampleDataBroadcaster;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void handleAsyncUpdate() override;

private:
    class LoadingThread : public juce::Thread
    {
    public:
        explicit LoadingThread (VezuAudioThumbnail& p) : juce::Thread ("Thumbnail Generator"), parent (p) {}
        void run() override { parent.runPass (this); }

    private:
        // The thumbnail joins this thread before any of its members go, so a plain reference
        // holds for the whole run.
        VezuAudioThumbnail& parent;
    };

    LookAndFeelMethods* getDrawingInterface();

    /** thread is null for a pass on the calling thread (it has no exit check then). */
    void runPass (juce::Thread* thread);

    void computeChannelShape (juce::Path& shape, juce::AudioBuffer<float>& decimated, RenderOptions& o,
                              float pixelWidth, const float* data, int numSamples, bool isLeft, bool stereo,
                              juce::Thread* thread) const;

    static void fitShapeToLane (juce::Path& shape, juce::Rectangle<float> lane, const float* data, int numSamples);

    void drawChannels (juce::Graphics& g, bool enabled);
    void buildVisibleShape (bool isLeft, juce::Rectangle<int> lane);
    void updateTransformScale();

    DefaultLookAndFeel defaultLookAndFeel;

    float waveformOpacity = 1.0f;
    float spectrogramOpacity = 0.0f;

    RenderOptions options;
    bool optionsFetched = false;

    juce::AudioBuffer<float> decimatedBuffer;
    double sampleRate = 44100.0;
    bool rebuildOnResize = true;
    bool repaintPending = false;
    bool recalculationPending = false;

    juce::CriticalSection dataLock;

    // Taken on the message thread, so that a pass elsewhere never walks the component tree.
    int passWidth = 0, passHeight = 0;
    float transformScale = 1.0f;

    Spectrum2D::Parameters::Ptr spectrumParameters;
    bool spectrogramDirty = true;
    std::unique_ptr<juce::AudioFormatReader> pendingReader;
    juce::int64 pendingReaderLength = -1;
    juce::var leftChannel, rightChannel;
    bool hidden = true;
    juce::Path leftShape, rightShape;
    juce::RectangleList<int> leftBars, rightBars;
    int leftInactiveWidth = -1, rightInactiveWidth = -1;
    double lengthInSeconds = 0.0;
    juce::Image spectrogramImage;

    LoadingThread generator;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VezuAudioThumbnail)
    JUCE_DECLARE_NON_COPYABLE (VezuAudioThumbnail)
};

} // namespace vezu
