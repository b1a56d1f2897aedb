// The look of the data editors inside node boxes: every table, slider pack, thumbnail, filter
// graph, ring-buffer display and envelope graph in one dark style, tinted with the colour of the
// node box that contains it. Each editor owns its own instance.
//
// Message thread only.

#pragma once

#include "ui/complexdata/AhdsrGraph.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/complexdata/FlexAhdsrGraph.h"
#include "ui/complexdata/RingBufferComponentBase.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/complexdata/VezuAudioThumbnail.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"

namespace radedodade::data::ui::pimpl
{

struct complex_ui_laf : public vezu::RadedodadeComboBoxLookAndFeel,
                        public vezu::TableEditor::LookAndFeelMethods,
                        public vezu::SliderPack::LookAndFeelMethods,
                        public vezu::VezuAudioThumbnail::LookAndFeelMethods,
                        public vezu::FilterGraph::LookAndFeelMethods,
                        public vezu::RingBufferComponentBase::LookAndFeelMethods,
                        public vezu::AhdsrGraph::LookAndFeelMethods,
                        public vezu::flex_ahdsr_base::FlexAhdsrGraph::LookAndFeelMethods
{
    static constexpr juce::uint32 backgroundColour = 0xff262626;
    static constexpr juce::uint32 frameColour = 0xff060609;
    static constexpr juce::uint32 defaultNodeColour = 0xffdadada;

    /** The look's one state, an ARGB colour, transparent (0) after construction: while it is
        not, it is the node colour of every drawing. The drawing itself never changes it. The
        node editors' own description gives it this name and use; the network core's says only
        that the look holds one int. */
    juce::uint32 nodeColourOverride = 0;

    /** White at alpha 13: grid and guide lines. */
    static juce::Colour getGridColour() { return juce::Colours::white.withAlpha ((juce::uint8) 13); }

    /** nodeColourOverride when it is not transparent; else the colour of the first node box
        above c (transparent black and no node box: defaultNodeColour). */
    juce::Colour getNodeColour (const juce::Component* c) const;

    /** Hue and saturation of the node colour at brightness 1, with its alpha. */
    juce::Colour getFullBrightnessColour (const juce::Component* c) const;

    // Buttons and sliders
    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    /** The bars of a slider pack; other styles draw nothing. */
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle style, juce::Slider& s) override;

    /** The handle's top for a value proportion p (limited to 0 ... 1, NaN as 0). */
    static float getSliderHandleTop (float height, float handleHeight, double proportion);

    // Table editor
    bool shouldClosePath() override { return false; }
    void drawTableBackground (juce::Graphics& g, vezu::TableEditor& te, juce::Rectangle<float> area,
                              double rulerPosition) override;
    void drawTablePath (juce::Graphics& g, vezu::TableEditor& te, juce::Path& p, juce::Rectangle<float> area,
                        float lineThickness) override;
    void drawTablePoint (juce::Graphics& g, vezu::TableEditor& te, juce::Rectangle<float> tablePoint, bool isEdge,
                         bool isHover, bool isDragged) override;
    void drawTableRuler (juce::Graphics& g, vezu::TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                         double rulerPosition) override;
    void drawTableValueLabel (juce::Graphics& g, vezu::TableEditor& te, juce::Font f, const juce::String& text,
                              juce::Rectangle<int> textBox) override;

    // Slider pack
    void drawSliderPackBackground (juce::Graphics& g, vezu::SliderPack& pack) override;
    void drawSliderPackFlashOverlay (juce::Graphics& g, vezu::SliderPack& pack, int sliderIndex,
                                     juce::Rectangle<int> sliderBounds, float intensity) override;

    // Audio thumbnail
    void drawThumbnailBackground (juce::Graphics& g, vezu::VezuAudioThumbnail& th, bool areaIsEnabled,
                                  juce::Rectangle<int> area) override;
    void drawThumbnailPath (juce::Graphics& g, vezu::VezuAudioThumbnail& th, bool areaIsEnabled,
                            const juce::Path& path) override;
    void drawThumbnailText (juce::Graphics& g, vezu::VezuAudioThumbnail& th, const juce::String& text,
                            juce::Rectangle<float> area) override;

    // Filter graph
    void drawFilterBackground (juce::Graphics& g, vezu::FilterGraph& graph) override;
    void drawFilterPath (juce::Graphics& g, vezu::FilterGraph& graph, const juce::Path& p) override;
    void drawFilterGridLines (juce::Graphics& g, vezu::FilterGraph& graph, const juce::Path& grid) override;

    // Ring-buffer displays
    void drawOscilloscopeBackground (juce::Graphics& g, vezu::RingBufferComponentBase& rb,
                                     juce::Rectangle<float> area) override;
    void drawOscilloscopePath (juce::Graphics& g, vezu::RingBufferComponentBase& rb, const juce::Path& p) override;
    void drawGonioMeterDots (juce::Graphics& g, vezu::RingBufferComponentBase& rb,
                             const juce::RectangleList<float>& dots, int index) override;
    void drawAnalyserGrid (juce::Graphics& g, vezu::RingBufferComponentBase& rb, const juce::Path& grid) override;

    /** The alpha of the goniometer dot generation (0 ... 5; later ones as faint as 5). */
    static float getDotAlpha (int index) noexcept;

    // Envelope graphs
    void drawAhdsrBackground (juce::Graphics& g, vezu::AhdsrGraph& graph) override;
    void drawAhdsrPath (juce::Graphics& g, vezu::AhdsrGraph& graph, const juce::Path& p, bool isActive) override;
    void drawAhdsrBall (juce::Graphics& g, vezu::AhdsrGraph& graph, juce::Point<float> p) override;

    void drawFlexAhdsrBackground (juce::Graphics& g, vezu::FlexAhdsrGraph& graph) override;
    void drawFlexAhdsrSegment (juce::Graphics& g, vezu::FlexAhdsrGraph& graph, int segmentIndex, const juce::Path& path,
                               bool isHover, bool isActive) override;
    void drawFlexAhdsrFullPath (juce::Graphics& g, vezu::FlexAhdsrGraph& graph) override;
    void drawFlexAhdsrCurvePoint (juce::Graphics& g, vezu::FlexAhdsrGraph& graph, int segmentIndex,
                                  juce::Point<float> point, bool isHover, bool isDown) override;
    void drawFlexAhdsrPosition (juce::Graphics& g, vezu::FlexAhdsrGraph& graph, int segmentIndex,
                                juce::Point<float> point) override;
    void drawFlexAhdsrText (juce::Graphics&, vezu::FlexAhdsrGraph&, const juce::String&) override {}

private:
    /** The path filled faintly and stroked in the node colour, inside a 2 px border. */
    void drawTintedPath (juce::Graphics& g, const juce::Component& c, const juce::Path& p, float alpha,
                         float strokeWidth, bool opaqueStroke);

    /** The bounds filled with the background colour, with a 1 px frame. */
    static void drawDisplayBackground (juce::Graphics& g, juce::Rectangle<float> area);
};

} // namespace radedodade::data::ui::pimpl
