// The base of waveform displays with editable sample ranges: a thumbnail fills the display and
// sample areas lie over it, each a box with two draggable edges that marks a range of samples.
#pragma once

#include "ui/complexdata/VezuAudioThumbnail.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

/** Message thread, except setPlaybackPosition. */
class AudioDisplayComponent : public juce::Component,
                              public dummy::DummyProfiledComponent,
                              public juce::SettableTooltipClient
{
public:
    class DefaultLookAndFeel : public juce::LookAndFeel_V3, public VezuAudioThumbnail::LookAndFeelMethods
    {
    };

    /** A look-and-feel with these methods draws the edges of sample areas, told which edge it
        draws: JUCE's resizer-bar drawing is not given the component. */
    class EdgeLookAndFeelMethods
    {
    public:
        virtual ~EdgeLookAndFeelMethods() = default;
        virtual void drawAreaEdge (juce::Graphics& g, juce::ResizableEdgeComponent& edge, bool isLeftEdge,
                                   bool isMouseOver, bool isDragging) = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** areaIndex is -1 when the changed area is not in the display's list. */
        virtual void rangeChanged (AudioDisplayComponent* display, int areaIndex) = 0;
    };

    class SampleArea : public juce::Component
    {
    public:
        /** areaType 0 ... 3 chooses the colour; 3 draws a fade. */
        SampleArea (int areaType, AudioDisplayComponent* parentWaveform);
        ~SampleArea() override;

        void setAreaEnabled (bool shouldBeEnabled);
        bool isAreaEnabled() const noexcept { return areaEnabled; }

        /** The bounds follow at the next refreshSampleAreaBounds. */
        void setSampleRange (juce::Range<int> r);
        juce::Range<int> getSampleRange() const noexcept { return sampleRange; }

        /** Clamped to 0.125 ... 16. */
        void setGamma (float newGamma);
        float getGamma() const noexcept { return gamma; }
        void setReversed (bool shouldBeReversed);

        /** Shows or hides one edge (a display whose range only grows at one side). */
        void setEdgeVisible (bool left, bool shouldBeVisible);
        bool isEdgeVisible (bool left) const;

        /** In samples, turned into pixels now; two empty ranges turn the limits off. */
        void setAllowedPixelRanges (juce::Range<int> leftRange, juce::Range<int> rightRange);
        bool isConstrained() const noexcept { return useConstrainer; }

        /** 0 with fewer than two samples. */
        int getXForSample (int sample) const;
        int getSampleForX (int x) const;

        static juce::Colour getColourForAreaType (int areaType);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        friend class AudioDisplayComponent;

        class AreaEdge : public juce::ResizableEdgeComponent, public juce::SettableTooltipClient
        {
        public:
            AreaEdge (juce::Component* c, Edge e) : juce::ResizableEdgeComponent (c, nullptr, e), left (e == leftEdge)
            {
            }

            void paint (juce::Graphics& g) override;

        private:
            const bool left;
        };

        class EdgeLookAndFeel : public juce::LookAndFeel_V3
        {
        public:
            explicit EdgeLookAndFeel (SampleArea& a) : area (a) {}
            void drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar, bool isMouseOver,
                                                  bool isMouseDragging) override;

        private:
            SampleArea& area;
        };

        void checkBounds();

        bool leftEdgeClicked = false;
        std::unique_ptr<AreaEdge> leftEdge, rightEdge;
        float gamma = 1.0f;
        bool reversed = false;
        bool useConstrainer = false;
        bool areaEnabled = false;
        int prevDragWidth = 0;
        std::unique_ptr<EdgeLookAndFeel> edgeLookAndFeel;
        AudioDisplayComponent* parentWaveform;
        int areaType;
        juce::Range<int> sampleRange;
        juce::Range<int> leftEdgeLimits, rightEdgeLimits;
    };

    AudioDisplayComponent();
    ~AudioDisplayComponent() override;

    /** A derived display copies its data's ranges into the areas (skipping areaToSkip). */
    virtual void updateRanges (SampleArea* areaToSkip) = 0;
    virtual double getSampleRate() const = 0;
    virtual float getDisplayGain() const { return 1.0f; }

    SampleArea* getSampleArea (int index) const { return areas[index]; }

    void addAreaListener (Listener* l) { areaListeners.addIfNotAlreadyThere (l); }
    void removeAreaListener (Listener* l) { areaListeners.removeAllInstancesOf (l); }

    void refreshSampleAreaBounds (SampleArea* areaToSkip = nullptr);

    /** Last registered listener first. */
    void sendAreaChangedMessage();
    void setCurrentArea (SampleArea* a) { currentArea = a; }

    /** Any thread: the repaint is posted off the message thread. */
    void setPlaybackPosition (double normalisedPosition);
    double getPlaybackPosition() const noexcept { return playbackPosition; }

    VezuAudioThumbnail* getThumbnail() const noexcept { return thumbnail.get(); }

    /** The sample rate times the thumbnail's length. */
    int getTotalSampleAmount() const;

    void setShowOnlyEnabledAreas (bool shouldShow) { showOnlyEnabledAreas = shouldShow; }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;

protected:
    VezuAudioThumbnail::LookAndFeelMethods* getThumbnailLookAndFeel() const;

    DefaultLookAndFeel defaultLookAndFeel;
    juce::OwnedArray<SampleArea> areas;
    juce::AudioFormatManager afm;
    std::unique_ptr<VezuAudioThumbnail> thumbnail;
    bool showOnlyEnabledAreas = false;
    float hoverSample = 0.0f;
    std::atomic<double> playbackPosition{ 0.0 };
    SampleArea* currentArea = nullptr;
    juce::Array<Listener*> areaListeners;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDisplayComponent)

    // Made on the message thread, so that other threads only copy it (the master's shared
    // pointer is created lazily and without a lock).
    juce::WeakReference<AudioDisplayComponent> selfReference;
};

} // namespace vezu
