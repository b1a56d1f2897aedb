// The displays the envelope and oscillator writers' buffers create: the oscillator's waveform in
// its centred area (and pictures of two shapes), and none for the simple attack-release buffer.

#include "radedodade/nodes/core/Oscillators.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/OscillatorDisplay.h"
#include "ui/radedodade/displays/ComplexUiLaf.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using OscDisplay = OscillatorDisplayProvider::osc_display;

/** A writer on its own display buffer, with the property object the writer asks for. */
template <typename Writer> struct WrittenBuffer
{
    WrittenBuffer()
    {
        writer.setExternalData (diza::ExternalData (rb.get()), 0);
        rb->refreshPropertyObject();
    }

    /** The read copy as the updater refreshes it (with the property object's transform). */
    void update() { rb->onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0); }

    juce::ScopedJuceInitialiser_GUI gui;
    Writer writer;
    SimpleRingBuffer::Ptr rb{ new SimpleRingBuffer() };
};

TEST (OscillatorDisplay, TheOscillatorsBufferCreatesItsDisplayAndTheSimpleArsNone)
{
    WrittenBuffer<radedodade::core::oscillator<1>> osc;
    ASSERT_EQ (osc.rb->getPropertyObject()->getClassIndex(), 9000);
    std::unique_ptr<juce::Component> c (ComplexDataEditors::createEditorFor (osc.rb.get()));
    auto* display = dynamic_cast<OscDisplay*> (c.get());
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getFixedBounds(), juce::Rectangle<int> (0, 0, 300, 60));
    EXPECT_EQ (display->getRingBuffer(), osc.rb.get());

    WrittenBuffer<radedodade::envelope::simple_ar<1>> ar;
    ASSERT_EQ (ar.rb->getPropertyObject()->getClassIndex(), 2001);
    EXPECT_EQ (ar.rb->getPropertyObject()->createComponent(), nullptr);
    EXPECT_EQ (ComplexDataEditors::createEditorFor (ar.rb.get()), nullptr);
}

TEST (OscillatorDisplay, TheWaveformFillsTheCentredAreaAndFollowsTheBounds)
{
    WrittenBuffer<radedodade::core::oscillator<1>> osc;
    osc.update();

    OscDisplay display;
    display.setComplexDataUIBase (osc.rb.get());

    struct Case
    {
        int width, height;
        juce::Rectangle<float> area;
    };

    // 180 wide in the middle of the bounds less 10 at the sides and 3 at top and bottom.
    const Case cases[] = { { 300, 60, { 60.0f, 3.0f, 180.0f, 54.0f } }, { 400, 100, { 110.0f, 3.0f, 180.0f, 94.0f } } };

    for (const auto& c : cases)
    {
        display.setSize (c.width, c.height);
        EXPECT_EQ (display.getWaveformArea(), c.area) << c.width;

        // A change of bounds rebuilds the waveform: one cycle of the sine from its top to its bottom.
        const auto b = display.getWaveformPath().getBounds();
        EXPECT_NEAR (b.getX(), c.area.getX(), 1.0e-3f) << c.width;
        EXPECT_NEAR (b.getRight(), c.area.getRight(), 1.0e-3f) << c.width;
        EXPECT_NEAR (b.getY(), c.area.getY(), 1.0e-3f) << c.width;
        EXPECT_NEAR (b.getBottom(), c.area.getBottom(), 1.0e-3f) << c.width;
    }

    // Without a buffer there is no waveform to draw.
    display.setComplexDataUIBase (nullptr);
    EXPECT_TRUE (display.getWaveformPath().isEmpty());
}

TEST (OscillatorDisplay, PicturesOfTheSineAndTheSquareAtTwoCycles)
{
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

    struct Case
    {
        int mode;
        double ratio;
        const char* name;
    };

    const Case cases[] = { { OscillatorDisplayProvider::Sine, 1.0, "oscillator-display-sine" },
                           { OscillatorDisplayProvider::Square, 2.0, "oscillator-display-square-2" } };

    for (const auto& c : cases)
    {
        WrittenBuffer<radedodade::core::oscillator<1>> osc;
        osc.writer.setMode (c.mode);
        osc.writer.setPitchMultiplier (c.ratio);
        osc.update();

        OscDisplay display;
        display.setSpecialLookAndFeel (new radedodade::data::ui::pimpl::complex_ui_laf(), true);
        display.setComplexDataUIBase (osc.rb.get());
        display.setBounds (display.getFixedBounds());
        test::expectMatchesReference (test::renderComponent (display, juce::Colour (0xff333333)), folder, c.name);
    }
}

} // namespace
} // namespace vezu
