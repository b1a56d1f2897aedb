// The draggable band editor over a real equaliser: dragging, Q by Shift-drag and wheel, adding
// on the background, the menu's deletions (also over statistics that cannot remove bands) and
// undo.

#include "modules/effects/CurveEq.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "support/ModuleHostFixtures.h"
#include "ui/floatingtiles/DraggableFilterPanel.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/complexdata/FilterDragOverlay.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
using Stats = ProcessorFilterStatistics;

// Drives the band editor with hand-made mouse events and reads the results mostly from the
// equaliser's attributes, so a change has to pass through the whole path from handle to module.
// Every test starts with a new module chain and two bands, band 0 at 200 Hz with 6 dB and band 1
// at 3000 Hz with -9 dB. The overlay gets the module and statistics created from it, and is sized
// before a test asks for positions. Most tests then press handles, call menu actions or change
// attributes, and compare both sides.
struct FilterDragOverlayTest : public ::testing::Test
{
    FilterDragOverlayTest()
    {
        // As the plug-in does before it builds modules: the spectrum buffer gets its kind.
        radedodade::analyse::Helpers::registerPropertyObjectTypes();
        // The chain takes the module below, so the fixture never deletes this pointer and may use
        // it only while mc lives.
        eq = new CurveEq (mc.host(), "EQ");
        eq->prepareToPlay (44100.0, 512);
        mc.root().getEffectChain()->getHandler()->add (eq, nullptr);
        // addFilterBand takes the gain as a linear factor, whereas the Gain attribute reads in
        // decibels: 6 dB goes in as about 1.995 and -9 dB as about 0.355.
        eq->addFilterBand (200.0, juce::Decibels::decibelsToGain (6.0));
        eq->addFilterBand (3000.0, juce::Decibels::decibelsToGain (-9.0));

        overlay = std::make_unique<FilterDragOverlay> (eq, eq->createFilterStatistics());
        overlay->setSize (424, 224);
    }

    float attribute (int band, int parameter) const
    {
        // The parameters of all bands share one flat index, BandOffset apart. Band 1's Q is
        // therefore BandOffset + Q, and band 0 needs no offset, which is why some tests pass the
        // bare parameter.
        return eq->getAttribute (band * CurveEq::BandOffset + parameter);
    }

    /** Presses the handle at its centre and drags it by (dx, dy). */
    void drag (int band, float dx, float dy, bool shift = false)
    {
        auto* h = overlay->getHandle (band);
        // A failed ASSERT returns from this helper only. The calling test goes on and then fails
        // on the attributes that did not change.
        ASSERT_NE (h, nullptr);
        const juce::Point<float> start (12.0f, 12.0f);
        const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        // The press carries the left button alone, and Shift arrives with the drag event. The
        // handle thus has to look at Shift while dragging and not only when it is pressed.
        h->mouseDown (event (h, start, start, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
        // One event covers the whole distance, measured from the press point in the handle's own
        // coordinates. withFlags keeps Shift and adds the button that a real drag would report.
        h->mouseDrag (event (h, start + juce::Point<float> (dx, dy), start,
                             mods.withFlags (juce::ModifierKeys::leftButtonModifier), true));
        h->mouseUp (event (h, start + juce::Point<float> (dx, dy), start, mods, true));
    }

    // Builds the event that JUCE would deliver, for direct calls to the handlers without a window
    // or message loop. The position is relative to c, which is both the event's component and its
    // originator. The zeros are pressure, orientation, rotation and tilt, and the 1 is the click
    // count.
    static juce::MouseEvent event (juce::Component* c, juce::Point<float> pos, juce::Point<float> downPos,
                                   juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 pos,
                 mods,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 c,
                 c,
                 now,
                 downPos,
                 now,
                 1,
                 dragged };
    }

    test::RootChainHost mc;
    CurveEq* eq = nullptr;
    // Declared last and so destroyed first, while the module it edits still exists in mc.
    std::unique_ptr<FilterDragOverlay> overlay;
};
} // namespace

TEST_F (FilterDragOverlayTest, HandlesSitOnTheirBandsAndDragsStayInsideTheAudibleRange)
{
    ASSERT_EQ (overlay->getNumHandles(), 2);

    // The handle of a band sits where the graph draws its frequency and gain.
    auto& g = overlay->getGraph();
    // Graph coordinates become overlay coordinates by adding the offset around the graph. The
    // second argument of gainToY is the decibel range of the graph, 24 here.
    EXPECT_EQ (overlay->getDragPosition (0).x, juce::roundToInt (g.freqToX (200.0f)) + overlay->offset);
    EXPECT_EQ (overlay->getDragPosition (0).y, juce::roundToInt (g.gainToY (6.0f, 24.0f)) + overlay->offset);
    // A band that does not exist gives the point (0, 0), which a caller cannot tell from a
    // position in the corner.
    EXPECT_EQ (overlay->getDragPosition (5), juce::Point<int>());

    struct Case
    {
        const char* what;
        float dx, dy;
        float frequency;
        bool gainUp;
    };

    // 5000 pixels is far beyond the 424 × 224 overlay, so both drags have to stop at a limit: 20
    // Hz on the left and 20000 Hz on the right. For the gain only the sign is checked.
    const Case cases[] = {
        { "far left and up", -5000.0f, -5000.0f, 20.0f, true },
        { "far right and down", 5000.0f, 5000.0f, 20000.0f, false },
    };

    for (const auto& c : cases)
    {
        // Both cases drag the same band, so the second starts at the limit where the first one
        // left it and crosses the whole range.
        drag (0, c.dx, c.dy);
        EXPECT_FLOAT_EQ (attribute (0, CurveEq::Freq), c.frequency) << c.what;
        EXPECT_EQ (attribute (0, CurveEq::Gain) > 0.0f, c.gainUp) << c.what;
        EXPECT_EQ (overlay->getSelectedIndex(), -1) << c.what; // released
    }
}

TEST_F (FilterDragOverlayTest, AddedHandlesAndGraphBandsTakeTheirBandsStateWhateverTheKind)
{
    auto& g = overlay->getGraph();
    ASSERT_EQ (g.getNumBands(), 2);
    // Taken before the band is switched off below, so it holds the coefficients' response of the
    // enabled band for the later comparison.
    const auto expected = g.getBand (1)->getResponse (3000.0);

    eq->setAttribute (1 * CurveEq::BandOffset + CurveEq::Enabled, 0.0f, juce::sendNotificationSync);

    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE (kind);
        // The kind runs from 0 to 4 and must make no difference: the new graph band follows the
        // module's band 1, which is off and keeps its own coefficients.
        overlay->addFilterToGraph (1, kind);
        const auto* band = g.getBand (g.getNumBands() - 1);
        ASSERT_NE (band, nullptr);
        EXPECT_FALSE (band->enabled) << "the band's own switch";
        EXPECT_DOUBLE_EQ (band->getResponse (3000.0).first, expected.first) << "the band's own coefficients";
    }
    // Two bands from the start plus one for each of the five kinds. These exist in the graph only;
    // the module still has two.
    EXPECT_EQ (g.getNumBands(), 7);

    overlay->addDragComponent (1);
    ASSERT_EQ (overlay->getNumHandles(), 3);
    EXPECT_TRUE (overlay->getHandle (2)->isVisible());
    // The argument names the band and not the new handle's index. Handle 2 therefore lies exactly
    // on handle 1, as both stand for band 1.
    EXPECT_EQ (overlay->getHandle (2)->getBounds(), overlay->getHandle (1)->getBounds()) << "placed on band 1";
}

TEST_F (FilterDragOverlayTest, ShiftDragAndTheWheelChangeOnlyQInTheGainsDirection)
{
    struct Case
    {
        const char* what;
        int band;
        float dy;
        bool qUp;
    };

    // What counts is the direction relative to the 0 dB line. Moving towards it raises Q, which is
    // down for a boost and up for a cut, and moving away lowers it.
    const Case cases[] = {
        { "boost dragged down", 0, 60.0f, true },
        { "boost dragged up", 0, -60.0f, false },
        { "cut dragged down", 1, 60.0f, false },
        { "cut dragged up", 1, -60.0f, true },
    };

    for (const auto& c : cases)
    {
        // Q goes back to 1 before each case, so being above or below 1 afterwards shows the
        // direction of this drag alone.
        eq->setAttribute (c.band * CurveEq::BandOffset + CurveEq::Q, 1.0f, juce::dontSendNotification);
        const float freq = attribute (c.band, CurveEq::Freq);
        const float gain = attribute (c.band, CurveEq::Gain);

        drag (c.band, 0.0f, c.dy, true);
        EXPECT_EQ (attribute (c.band, CurveEq::Q) > 1.0f, c.qUp) << c.what;
        EXPECT_NE (attribute (c.band, CurveEq::Q), 1.0f) << c.what;
        // Compared exactly, because a Shift-drag must not write frequency and gain at all. Writing
        // them back from the rounded handle position would already change them.
        EXPECT_EQ (attribute (c.band, CurveEq::Freq), freq) << c.what;
        EXPECT_EQ (attribute (c.band, CurveEq::Gain), gain) << c.what;
    }

    // A drag over the whole height moves Q to the end of its range (as far as the eq takes it).
    eq->setAttribute (CurveEq::Q, 9.0f, juce::dontSendNotification);
    // Reading the attribute back gives what the module makes of 9, so the expected limit comes
    // from the module and is not fixed in the test.
    const float highest = attribute (0, CurveEq::Q);
    eq->setAttribute (CurveEq::Q, 1.0f, juce::dontSendNotification);
    drag (0, 0.0f, 10000.0f, true);
    EXPECT_NEAR (attribute (0, CurveEq::Q), highest, 1e-3);

    auto* h = overlay->getHandle (1);
    eq->setAttribute (CurveEq::BandOffset + CurveEq::Q, 2.0f, juce::dontSendNotification);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.05f;
    // Only deltaY is set, the rest of the details being zero. A movement of 0.05 takes Q from 2.0
    // to 2.4.
    h->mouseWheelMove (event (h, {}, {}, {}, false), wheel);
    EXPECT_NEAR (attribute (1, CurveEq::Q), 2.0f * 1.2f, 1e-4);
}

TEST_F (FilterDragOverlayTest, ALookThatDrawsGraphsOrDisplaysBecomesTheirsUntilAnotherComes)
{
    // The overlay has to find out what a look can draw from the interfaces it implements. This one
    // draws both graph and displays, the next one only graphs, and the plain one neither.
    struct GraphAndDisplayLook : public juce::LookAndFeel_V4,
                                 public FilterGraph::LookAndFeelMethods,
                                 public RingBufferComponentBase::LookAndFeelMethods
    {
    } both;

    struct GraphLook : public juce::LookAndFeel_V4, public FilterGraph::LookAndFeelMethods
    {
    } graphOnly;

    juce::LookAndFeel_V4 plain;

    // A look that does not draw displays gives the spectrum its own default back: without one
    // it would draw nothing (the overlay's own popup look draws none).
    auto* ownDisplayLook = overlay->getSpectrumDisplay().getOwnedLookAndFeel();
    ASSERT_NE (dynamic_cast<RingBufferComponentBase::LookAndFeelMethods*> (ownDisplayLook), nullptr);
    EXPECT_EQ (overlay->getSpectrumDisplay().getSpecialLookAndFeel(), ownDisplayLook);

    // Each row holds the look to set, then the one expected at the graph and at the spectrum. The
    // graph ends up with null for a look that cannot draw it, while the spectrum falls back to its
    // own default.
    const std::tuple<juce::LookAndFeel*, juce::LookAndFeel*, juce::LookAndFeel*> cases[] = {
        { &both, &both, &both }, { &graphOnly, &graphOnly, ownDisplayLook }, { &plain, nullptr, ownDisplayLook }
    };

    // The order matters: the look that serves both comes first, so the later rows also show that
    // its pointer is dropped again.
    for (const auto& [look, graphLook, displayLook] : cases)
    {
        overlay->setLookAndFeel (look);
        EXPECT_EQ (overlay->getGraph().getSpecialLookAndFeel(), graphLook);
        EXPECT_EQ (overlay->getSpectrumDisplay().getSpecialLookAndFeel(), displayLook);
    }

    // The looks are locals and die at the end of this test, but the overlay belongs to the fixture
    // and lives longer, so it has to let go of them here.
    overlay->setLookAndFeel (nullptr);
}

TEST_F (FilterDragOverlayTest, TheBackgroundAddsBandsAndUndoTakesThemBack)
{
    juce::UndoManager um;
    overlay->setUndoManager (&um);

    const juce::Point<float> at (200.0f, 60.0f);
    // Frequency and gain are read before the click, and the new band must match them. The
    // tolerance for the frequency is relative, a thousandth of its value.
    const double f = overlay->getFrequencyAt (at);
    const double gain = overlay->getGainAt (at);
    overlay->mouseDown (
        event (overlay.get(), at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));

    ASSERT_EQ (eq->getNumFilterBands(), 3);
    EXPECT_NEAR (attribute (2, CurveEq::Freq), f, f * 1e-3);
    EXPECT_NEAR (attribute (2, CurveEq::Gain), gain, 0.05);

    um.beginNewTransaction();
    um.undo();
    EXPECT_EQ (eq->getNumFilterBands(), 2);

    // A removed band comes back with its settings.
    eq->setAttribute (CurveEq::BandOffset + CurveEq::Type, 2.0f, juce::dontSendNotification);
    // One undo takes back a whole transaction, so the removal gets its own and nothing from before
    // is undone with it.
    um.beginNewTransaction();
    overlay->removeBand (1);
    EXPECT_EQ (eq->getNumFilterBands(), 1);
    um.undo();
    ASSERT_EQ (eq->getNumFilterBands(), 2);
    EXPECT_NEAR (attribute (1, CurveEq::Freq), 3000.0f, 1.0f);
    EXPECT_NEAR (attribute (1, CurveEq::Gain), -9.0f, 0.05f);
    // The type was changed from its initial value before the removal. Getting 2 back shows that
    // undo restores the band's settings and does not merely add a band at the old place.
    EXPECT_EQ (attribute (1, CurveEq::Type), 2.0f);
}

TEST_F (FilterDragOverlayTest, DeletingAllBandsEndsAlsoWhereBandsCannotBeRemoved)
{
    overlay->popupMenuAction (FilterDragOverlay::DeleteAllBands, -1);
    EXPECT_EQ (eq->getNumFilterBands(), 0);

    // Statistics of a description add and remove nothing: the menu stops instead of looping.
    auto* custom = new ProcessorWithCustomFilterStatistics::CustomFilterStats (eq);
    // The statistics are reference counted. This pointer keeps them alive for the check at the
    // end, whatever the overlay does with its own reference.
    Stats::Ptr keep (custom);
    custom->applyDescription (juce::JSON::parse (R"({"NumFilterBands": 3, "ParameterOrder": ["Gain"]})"));
    FilterDragOverlay described (eq, keep);
    described.popupMenuAction (FilterDragOverlay::DeleteAllBands, -1);
    // The description still reports three bands after the delete action. A loop that ran until the
    // count reached zero would never end here.
    EXPECT_EQ (custom->getNumFilterBands(), 3);

    juce::PopupMenu m;
    described.fillPopupMenu (m, 0);
    EXPECT_GT (m.getNumItems(), 0);
}

TEST_F (FilterDragOverlayTest, ThePanelConfiguresTheEditorAndWritesItsSettingsBack)
{
    // "EQ" is the id that the fixture gave the module, and the panel looks it up through the
    // controller. The options differ from each other so that the checks below can tell which of
    // them arrived.
    FloatingTile tile (mc.controller(), nullptr,
                       juce::JSON::parse (R"({"Type": "DraggableFilterPanel", "ProcessorId": "EQ",
        "GainRange": 48, "UseUndoManager": true, "AllowFilterResizing": false, "ShowLines": false})"));
    tile.setSize (300, 200);

    auto* panel = dynamic_cast<FilterDragOverlay::Panel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    auto* o = panel->getOverlay();
    ASSERT_NE (o, nullptr);
    EXPECT_EQ (o->getNumHandles(), 2);
    EXPECT_EQ (o->getUndoManager(), mc.host()->getControlUndoManager());
    EXPECT_FALSE (o->isFilterResizingAllowed());
    EXPECT_EQ (o->getSpectrumDisplay().findColour (FilterDragOverlay::FFTDisplay::fillColour),
               panel->getColourHolder().getColour (FloatingTileContent::ColourHolder::itemColour3));

    // The graph draws 48 dB, the editor keeps and writes 36.
    const auto written = panel->toDynamicObject();
    EXPECT_EQ ((double) written["GainRange"], 36.0);
    EXPECT_EQ ((bool) written["UseUndoManager"], true);
    EXPECT_EQ ((bool) written["ShowLines"], false);
    // The JSON above does not mention this property, so the value written back is the default.
    EXPECT_EQ ((int) written["AllowDynamicSpectrumAnalyser"], 0);

    juce::StringArray ids;
    panel->listSelectableModules (ids);
    EXPECT_TRUE (ids.contains ("EQ"));
}

// The analyser behind the response is a spectrum display of the module's buffer on the graph's
// frequency axis, at the module's rate (the buffer carries none), drawn only while it runs.
TEST_F (FilterDragOverlayTest, TheSpectrumIsTheBuffersOwnOnTheGraphsAxisAndShowsOnlyWhileActive)
{
    auto& buffer = eq->getSpectrumBuffer();
    buffer.setProperty ("Decay", 0.0);
    FFTDisplayBase& display = overlay->getSpectrumDisplay();
    EXPECT_EQ (display.getRingBuffer(), &buffer);
    EXPECT_EQ (overlay->getSpectrumDisplay().getBounds(), overlay->getGraph().getBounds());

    // The display reads the graph's axis as it is now, also after a resize.
    overlay->setSize (600, 300);
    // The resize is the point of this check: a function that had stored the graph's width when it
    // was installed would now give the old positions. The results are compared exactly because
    // both sides should come from the same freqToX.
    ASSERT_TRUE (display.getFrequencyToXFunction());
    for (float f : { 20.0f, 440.0f, 20000.0f })
        EXPECT_EQ (display.getFrequencyToXFunction() (f), overlay->getGraph().freqToX (f)) << f;

    const auto painted = [&]
    {
        // Counts the pixels with any opacity. This relies on the rendered image staying
        // transparent where the component draws nothing, so 0 means that nothing at all was
        // painted.
        auto img = vezu::test::renderComponent (overlay->getSpectrumDisplay());
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += img.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };

    // The loudest point of the curve.
    const auto top = [&]
    {
        // The highest point on screen has the smallest y, so the search starts with a y far below
        // the display and keeps the end point of any line or curve segment above it.
        juce::Point<float> t (0.0f, 1.0e6f);
        const auto spectrum = display.createSpectrumPath();
        for (juce::Path::Iterator it (spectrum); it.next();)
        {
            const bool line = it.elementType == juce::Path::Iterator::lineTo;
            const bool cubic = it.elementType == juce::Path::Iterator::cubicTo;
            const auto end = cubic ? juce::Point<float> (it.x3, it.y3) : juce::Point<float> (it.x1, it.y1);

            if ((line || cubic) && end.y < t.y)
                t = end;
        }
        return t;
    };

    // A display that assumed 44100 Hz would pass the first round but fail the second: at 96000 Hz
    // it would show the 1000 Hz sine at 1000 * 44100 / 96000, about 459 Hz.
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        eq->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> sine (2, buffer.getNumSamples());

        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));

        buffer.setActive (false);
        CurveEqSpectrumBuffer::write (buffer, sine, 0, sine.getNumSamples());
        buffer.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
        EXPECT_EQ (painted(), 0) << "an inactive analyser draws nothing";

        buffer.setActive (true);
        // The sine is written again after switching on, so the result does not depend on whether
        // the inactive buffer took the first write.
        CurveEqSpectrumBuffer::write (buffer, sine, 0, sine.getNumSamples());
        buffer.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
        EXPECT_GT (painted(), 0) << "under the overlay's own popup look too";
        EXPECT_NEAR (top().x, overlay->getGraph().freqToX (1000.0f), 3.0f);
    }

    // The curve is the buffer's own: its decibel range sets the height (a peak at d dB sits at
    // -d / range of the height).
    buffer.setProperty ("DecibelRange", juce::Array<juce::var>{ -100.0, 0.0 });
    // Halving the range doubles the distance from the top. A peak at -6 dB, for example, lies at 6
    // / 100 of the height in the wide range and at 6 / 50 in the narrow one.
    const auto wide = top();
    buffer.setProperty ("DecibelRange", juce::Array<juce::var>{ -50.0, 0.0 });
    const auto narrow = top();
    // Guards the next check: with a peak at the very top both values would be near 0, and the
    // doubling would hold without proving anything.
    ASSERT_GT (wide.y, 5.0f);
    EXPECT_NEAR (narrow.y, 2.0f * wide.y, 2.0f);

    // The buffer is still active and still holds its spectrum here, so the bypass alone has to
    // keep the display from drawing.
    eq->setBypassed (true);
    EXPECT_EQ (painted(), 0) << "a bypassed module shows no spectrum";
    eq->setBypassed (false);

    overlay->setSpectrumAnalyserMode (2);
    EXPECT_FALSE (overlay->getSpectrumDisplay().isVisible());
}

TEST_F (FilterDragOverlayTest, TheTypeMenuShowsAnIconForEachKnownType)
{
    const FilterDragOverlay::Factory icons;

    // The last name differs from the one before only in case, so the lookup must not depend on
    // capitals.
    for (const auto* name : { "Low Pass", "High Pass", "Low Shelf", "High Shelf", "Peak", "peak" })
        EXPECT_FALSE (icons.createPath (name).isEmpty()) << name;

    // A name without an icon gives an empty path. The last one ends in a known name after a slash
    // and must not be matched by that part.
    for (const auto* name : { "Band Pass", "Comb", "", "https://example.com/peak" })
        EXPECT_TRUE (icons.createPath (name).isEmpty()) << name;

    juce::PopupMenu m;
    overlay->fillPopupMenu (m, 0);
    int withIcon = 0;

    // The iterator visits the top level of the menu only. Type entries are recognised by their
    // ids, from SetTypeOffset up to but not including DeleteBand.
    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        if (const auto& item = it.getItem();
            item.itemID >= FilterDragOverlay::SetTypeOffset && item.itemID < FilterDragOverlay::DeleteBand)
            withIcon += item.image != nullptr ? 1 : 0;

    // One for each of the five distinct type names above that have an icon.
    EXPECT_EQ (withIcon, 5);
}

TEST_F (FilterDragOverlayTest, SelectionsAndTheAnalyserSwitchReachTheBroadcasterAtOnce)
{
    // Heard without a message loop pass: the overlay sends them synchronously.
    struct Owner
    {
        // Keeps the events in the order they arrive, so back() is the latest. The weak reference
        // lets the broadcaster, which outlives this local, notice that the listener is gone.
        std::vector<std::pair<juce::String, juce::var>> events;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;

    overlay->getStatistics().eventBroadcaster.addListener (
        &owner,
        [] (Owner& o, juce::String id, juce::var value) {
            o.events.push_back ({ id, value });
        },
        false);

    auto* h = overlay->getHandle (1);
    ASSERT_NE (h, nullptr);
    const juce::Point<float> centre (12.0f, 12.0f);
    h->mouseDown (event (h, centre, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
    // Checked before the mouse is released, so the press alone has to report the selection. The
    // value is the index of the band, 1 here.
    ASSERT_FALSE (owner.events.empty());
    EXPECT_EQ (owner.events.back().first, "BandSelected");
    EXPECT_EQ ((int) owner.events.back().second, 1);
    h->mouseUp (event (h, centre, centre, {}, false));

    // The switch is tested only where the statistics offer a spectrum buffer, as there is nothing
    // to enable without one.
    if (overlay->getStatistics().getFFTBuffer() != nullptr)
    {
        // Removes the selection events, so the checks below can only see what the menu action
        // sends.
        owner.events.clear();
        overlay->popupMenuAction (FilterDragOverlay::EnableSpectrumAnalyser, -1);
        ASSERT_FALSE (owner.events.empty());
        EXPECT_EQ (owner.events.back().first, "FFTEnabled");
    }
}

} // namespace vezu
