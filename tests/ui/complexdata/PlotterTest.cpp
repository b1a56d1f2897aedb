// The modulator plotter: its length menu, labels and hover read-out, a reference image, and a
// plotter destroyed while its modulator writes.

#include "support/TestPaths.h"
#include "processors/modulators/Modulation.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/Plotter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vezu
{
namespace
{

const juce::File plotterReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

/** The items of a menu: id, text and tick. */
std::vector<std::tuple<int, juce::String, bool>> itemsOf (const juce::PopupMenu& m)
{
    std::vector<std::tuple<int, juce::String, bool>> items;

    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isTicked);

    return items;
}

juce::MouseEvent moveTo (Plotter& p, juce::Point<float> at)
{
    // The press position equals the current one and no button is held, so this is a plain move and
    // not a drag.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &p, &p, now, at, now, 1, false);
}

struct StandInModulation : public Modulation
{
    // Just enough of a modulation to push values to a plotter; it has no processor behind it.
    StandInModulation() : Modulation (GainMode) {}
    Processor* getModulatorProcessor() override { return nullptr; }
};

TEST (Plotter, TheMenuTicksTheLengthAndResizesAndClearsTheBuffer)
{
    Plotter p (nullptr);
    auto* rb = p.getRingBuffer();
    ASSERT_NE (rb, nullptr);
    // A new plotter holds one second at 44100 values; the two and four second items give 88200 and
    // 176400.
    EXPECT_EQ (rb->getNumSamples(), 44100);
    EXPECT_EQ (rb->getNumChannels(), 1);

    p.handleMenuResult (Plotter::twoSeconds);
    ASSERT_EQ (rb->getNumSamples(), 88200);

    using Item = std::tuple<int, juce::String, bool>;
    // The id of a length item is its number of seconds, and only the current length is ticked.
    EXPECT_EQ (itemsOf (p.createMenu()), (std::vector<Item>{ { 1024, "Freeze", false },
                                                             { 1, "1 Second", false },
                                                             { 2, "2 Seconds", true },
                                                             { 4, "4 Seconds", false } }));

    std::vector<float> values (512, 0.5f);
    p.addValues (values.data(), 0, 512);
    EXPECT_EQ (rb->getNumAvailable(), 512);

    p.handleMenuResult (Plotter::fourSeconds);
    // A new length also empties the buffer: the 512 values written before are no longer available
    // and sample 10 reads 0 instead of 0.5.
    EXPECT_EQ (rb->getNumSamples(), 176400);
    EXPECT_EQ (rb->getNumAvailable(), 0);
    EXPECT_EQ (rb->getWriteBuffer().getSample (0, 10), 0.0f);

    p.handleMenuResult (Plotter::freezeId);
    EXPECT_FALSE (p.isRunning());
    EXPECT_TRUE (std::get<2> (itemsOf (p.createMenu())[0]));

    // JUCE reports 0 for a menu closed without a choice. It must change neither the frozen state
    // nor the length.
    p.handleMenuResult (0); // dismissed
    EXPECT_FALSE (p.isRunning());
    EXPECT_EQ (rb->getNumSamples(), 176400);
}

TEST (Plotter, BipolarModesReadFromMinusOneAndTheHoverBoxStaysInside)
{
    Plotter p (nullptr);
    p.setSize (380, 200);

    // Half way down the 200 px is 0.5 in the unipolar mode. Mode 1 stretches 0 to 1 over -1 to 1,
    // so the same point reads 0 while the top stays at 1.
    EXPECT_FLOAT_EQ (p.getValueAt ({ 10, 100 }), 0.5f);
    p.setMode (1);
    EXPECT_FLOAT_EQ (p.getValueAt ({ 10, 100 }), 0.0f);
    EXPECT_FLOAT_EQ (p.getValueAt ({ 10, 0 }), 1.0f);

    struct Case
    {
        juce::Point<int> mouse;
        // For x, -1 stands for a box centred on the mouse, -2 for one pushed against the right
        // side at 380, and 0 for one at the left side; y is the expected top.
        int x, y;
    };

    // Centred above the mouse, pushed inside at the edges.
    const Case cases[] = { { { 190, 100 }, -1, 72 }, { { 375, 100 }, -2, 72 }, { { 3, 5 }, 0, 0 } };

    for (const auto& c : cases)
    {
        // The box is placed from the last mouse position, so the move has to come before it is
        // asked for.
        p.mouseMove (moveTo (p, c.mouse.toFloat()));

        const auto box = p.getHoverBox ("-100%");
        EXPECT_EQ (box.getY(), c.y) << c.mouse.toString();

        if (c.x == -1)
            EXPECT_EQ (box.getCentreX(), c.mouse.x);
        else if (c.x == -2)
            EXPECT_EQ (box.getRight(), 380);
        else
            EXPECT_EQ (box.getX(), 0);
    }
}

TEST (Plotter, DrawsItsLabelsCentreLineAndHoverBox)
{
    Plotter p (nullptr);
    p.setSize (380, 200);
    p.setMode (1);

    // Exactly the default length, so the curve fills the whole plot; the values run from 0.05 to
    // 0.95.
    std::vector<float> values (44100);

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.5f + 0.45f * (float) std::sin ((double) i * 0.0005);

    p.addValues (values.data(), 0, (int) values.size());
    // This event refreshes the read copy from the written values. Sent by hand after the write and
    // before the refresh, it keeps the picture independent of a timer.
    p.getRingBuffer()->onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
    p.refresh();

    p.mouseMove (moveTo (p, { 120.0f, 90.0f }));

    auto img = vezu::test::renderComponent (p, juce::Colour (0xff202020u));

    test::expectMatchesReference (img, plotterReferenceFolder, "plotter-hover", 0.01, 24, 1);
}

TEST (Plotter, APlotterDestroyedWhileItsModulatorWritesIsNeverWrittenAfterwards)
{
    StandInModulation m;
    std::atomic<bool> done{ false };
    std::vector<float> values (64, 0.25f);

    std::thread audio (
        [&]
        {
            // Writes without a pause, so that blocks can fall before, during and after the life of
            // each plotter.
            while (!done)
                m.pushPlotterValues (values.data(), 0, 64);
        });

    for (int i = 0; i < 200; ++i)
    {
        auto p = std::make_unique<Plotter> (nullptr);
        p->connectTo (m);
        EXPECT_EQ (m.getPlotter(), p.get());
        // Gives the writing thread a chance to run while the plotter is connected. The reset then
        // has to disconnect it, as the null check shows.
        std::this_thread::yield();
        p.reset();
        EXPECT_EQ (m.getPlotter(), nullptr);
    }

    // The thread uses locals of this test by reference and ends only when the flag is set, so the
    // flag comes before the join and the join before the end of the test.
    done = true;
    audio.join();
}

} // namespace
} // namespace vezu
