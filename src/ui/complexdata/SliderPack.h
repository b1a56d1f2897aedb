// The editor of a SliderPackData: a row of vertical bar sliders, one per value, edited by
// clicking, dragging across the row (sliders skipped between two events are interpolated),
// drawing a straight line with the right button, or double-clicking to reset. It never owns the
// values: it writes them into the data and follows the data's events. A look-and-feel draws
// the pack's background, the flash of a played step, the right-drag line and the value text.
//
// Threads: message thread. Data events from other threads are moved onto it.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/look/BiPolarSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class SliderPack : public juce::Component,
                   public dummy::DummyProfiledComponent,
                   public juce::Slider::Listener,
                   public SliderPackData::Listener,
                   public juce::Timer,
                   public juce::SettableTooltipClient,
                   public ComplexDataUIBase::EditorBase
{
public:
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods();

        /** A vertical gradient of the pack's background colour, outlined in its text-box outline
            colour. */
        virtual void drawSliderPackBackground (juce::Graphics& g, SliderPack& pack);

        /** White over the slider's bar, as opaque as the intensity (0 … 1). */
        virtual void drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                                 juce::Rectangle<int> sliderBounds, float intensity);

        /** The line with a small square at each end. */
        virtual void drawSliderPackRightClickLine (juce::Graphics& g, SliderPack& pack, juce::Line<float> line);

        /** The text in a light box at the top right. */
        virtual void drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack, const juce::String& text);
    };

    /** The sliders' look: the bipolar bars, no track background and a small label font. */
    class SliderLookAndFeel : public BiPolarSliderLookAndFeel, public LookAndFeelMethods
    {
    public:
        juce::Font getLabelFont (juce::Label&) override;
        void drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider&) override
        {
        }
    };

    /** Style-sheet pseudo states a slider reports. */
    enum PseudoState
    {
        hoverState = 8,
        downState = 16
    };

    /** Edits the data; without data (or with a dead one) an own pack of 128 sliders. */
    explicit SliderPack (SliderPackData* data = nullptr);
    ~SliderPack() override;

    /** A different pack: listens to it and rebuilds the sliders on the next timer tick. */
    void setSliderPackData (SliderPackData* newData);

    /** The same for a slider pack; other kinds of data are ignored. */
    void setComplexDataUIBase (ComplexDataUIBase* newData) override;

    /** Uses the look-and-feel and makes the sliders anew. */
    void setSpecialLookAndFeel (juce::LookAndFeel* laf, bool takeOwnership) override;

    /** An array of normalised slider boundaries (one more than the sliders); any other size
        lays out equal widths. */
    void setSliderWidths (const juce::var& widths);

    /** A click toggles a slider between its minimum and maximum (or middle, with a modifier). */
    void setStepSequencerMode (bool shouldBeActive) noexcept { stepSequencerMode = shouldBeActive; }

    /** Drags change the sliders silently; the data takes every value, undoably, at mouse up. */
    void setCallbackOnMouseUp (bool shouldCallOnMouseUp) noexcept { callbackOnMouseUp = shouldCallOnMouseUp; }

    void setFlashActive (bool shouldBeActive);
    void setShowValueOverlay (bool shouldBeShown);

    /** Sets the pack's colour and copies it to the sliders. */
    void setColourAndUpdateSliders (int colourId, juce::Colour c);

    /** Registers the listener with the edited data. */
    void addListener (SliderPackData::Listener* l);

    SliderPackData* getData() const noexcept { return data.get(); }
    int getNumSliders() const noexcept { return sliders.size(); }
    juce::Slider* getSlider (int index) const { return sliders[index]; }

    /** The slider's value, or 0 for an index without one. */
    double getValue (int index) const;

    int getCurrentlyDraggedSliderIndex() const noexcept { return currentlyDraggedSlider; }
    double getCurrentlyDraggedSliderValue() const noexcept { return currentlyDraggedSliderValue; }
    int getCurrentlyHoveredSliderIndex() const noexcept { return currentlyHoveredSlider; }

    /** Every slider to the data's value, without notification. */
    void updateSliders();

    /** The same, then a new layout when the pack has a width. */
    void update();

    /** Every slider takes the data's range and step, and its value again. */
    void updateRange();

    /** 8 + 16 for the slider being dragged, 8 for the hovered one while nothing is dragged, else 0. */
    int getSliderPseudoState (juce::Slider* s) const;

    /** The slider under the event, by the width table when one is set. */
    int getSliderIndexForMouseEvent (const juce::MouseEvent& e) const;

    /** The drawing methods: the special look-and-feel's, else the component's; null when neither
        has them. */
    LookAndFeelMethods* getDrawingMethods();

    float getFlashIntensity (int index) const { return displayAlphas[index]; }
    juce::Line<float> getRightClickLine() const noexcept { return rightClickLine; }
    juce::Rectangle<int> getValueDisplayArea() const noexcept { return valueDisplayArea; }

    /** A style sheet sizes the value text's box; the next layout sets it back. */
    void setValueDisplayArea (juce::Rectangle<int> area) noexcept { valueDisplayArea = area; }

    /** " #3: 0.250 " for slider 3 at 0.25 with a step of 0.001. */
    juce::String getValueText() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* s) override;

    void sliderPackChanged (SliderPackData* d, int index) override;
    void sliderAmountChanged (SliderPackData* d) override;
    void displayedIndexChanged (SliderPackData* d, int index) override;

    void timerCallback() override;

private:
    void rebuildSliders();
    void updateSliderColours();
    void applyRightClickLine();
    juce::NotificationType getNotification() const noexcept;
    double getValueForPosition (juce::Slider& s, float y) const;

    /** Runs f now on the message thread, else posts it there for as long as the pack lives. */
    template <typename F> void onMessageThread (F&& f);

    bool stepSequencerMode = false;
    juce::Rectangle<int> valueDisplayArea;
    int lastDragIndex = -1;
    float lastDragValue = -1.0f;
    bool slidersNeedRebuild = false;
    double stepSequencerValue = 0.0;
    int lastDisplayedIndex = -1;
    SliderPackData::Ptr ownedData;
    juce::Array<float> displayAlphas;
    juce::var sliderWidths;
    juce::Line<float> rightClickLine;
    bool currentlyDragged = false;
    bool shiftHoverActive = false;
    bool callbackOnMouseUp = false;
    int currentlyDraggedSlider = -1;
    int currentlyHoveredSlider = -1;
    double currentlyDraggedSliderValue = 0.0;
    juce::WeakReference<SliderPackData> data;
    juce::OwnedArray<juce::Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderPack)
};

} // namespace vezu
