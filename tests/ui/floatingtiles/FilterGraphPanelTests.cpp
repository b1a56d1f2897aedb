// The "FilterDisplay" panel and its module-connection base, under a main controller with a
// filter module and equalisers in its module tree.
#include "support/TestPaths.h"
#include "engine/MainController.h"
#include "engine/ProcessorChangeHandler.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/PolyFilterEffect.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessorChain.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "ui/floatingtiles/FilterGraphPanel.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
// These tests connect a filter display panel to real modules in a root chain and check that the
// drawn bands follow the modules' coefficients. Three sources are covered: equalisers with several
// bands, a filter module whose curve the panel polls from a timer, and an effect holding several
// filter data objects, of which the layout's Index picks one. Changes travel through asynchronous
// notifications or that timer, so a test changes a module, calls deliver, and only then reads the
// graph. Connecting and undoing act at once and are checked without waiting. The remaining tests
// cover saved layouts, the module selector and reference pictures.
const juce::File filterGraphPanelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

/** A module that holds three filter data objects, as the product's script effect of three
    equaliser networks does; each object lists one filter whose record the test sets. */
class FilterDataEffect final : public MasterEffectProcessor, public ProcessorWithDynamicExternalData
{
public:
    // Hands out whatever record the test last stored, so a test decides exactly which curve a data
    // object reports.
    struct Filter : public FilterDataObject::Broadcaster
    {
        FilterDataObject::CoefficientRecord getDisplayCoefficients() const override { return record; }
        FilterDataObject::CoefficientRecord record;
    };

    FilterDataEffect (ModuleHost* mc, const juce::String& id)
        : MasterEffectProcessor (mc, id), ProcessorWithDynamicExternalData (mc)
    {
        completeModulationChains();

        for (int i = 0; i < 3; ++i)
        {
            // The updater and the sample rate are set before the object is registered with the
            // module and before its filter is added, so whoever finds the object through
            // getFilterData gets it ready for use.
            auto* data = new FilterDataObject();
            data->setGlobalUIUpdater (mc->getGlobalUIUpdater());
            data->setSampleRate (44100.0);
            setComplexDataObject (diza::ExternalData::DataType::Filter, i, data);
            data->addFilter (&filters[i]);
        }
    }

    ~FilterDataEffect() override
    {
        // The filters are members of this class and are destroyed before the base classes that
        // keep the data objects. Without this step those objects would still list the addresses of
        // destroyed filters.
        for (int i = 0; i < 3; ++i)
            if (auto* d = getFilterData (i))
                d->removeFilter (&filters[i]);
    }

    /** Sets filter i's curve and posts it, as a filter node does when its parameters change. */
    void setCurve (int i, const juce::IIRCoefficients& c)
    {
        filters[i].record.coefficients = c;
        filters[i].record.numStages = 1;
        // The record is filled in before the post, because a listener answers the post by reading
        // the record back.
        getFilterData (i)->postDisplayUpdate (&filters[i]);
    }

    juce::Identifier getType() const override { return "ScriptFX"; }
    juce::String getDescription() const override { return "filter data effect"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    // Leaves the audio untouched; the tests need only the curves.
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

protected:
    void applyAttribute (int, float) override {}

private:
    Filter filters[3];
};

struct FilterGraphPanelTest : public ::testing::Test
{
    FilterGraphPanelTest()
    {
        // First in the tree: the selector still lists the equalisers before it.
        filter = new PolyFilterEffect (mc.host(), "Filter1", 16);
        filter->setAttribute (PolyFilterEffect::Mode, 0.0f, juce::dontSendNotification);
        filter->setAttribute (PolyFilterEffect::Frequency, 500.0f, juce::dontSendNotification);
        filter->setAttribute (PolyFilterEffect::Q, 2.0f, juce::dontSendNotification);
        // The module is given its sample rate and block size before it joins the chain, so it is
        // ready when renderFilter first uses it.
        filter->prepareToPlay (44100.0, 512);
        mc.root().getEffectChain()->getHandler()->add (filter, nullptr);

        eq1 = add ("Parametriq EQ1");
        eq2 = add ("Second EQ");
        // Gives its three data objects clearly different curves: a raised low shelf, a cut at 800
        // Hz and a raised high shelf. Mixing up the indexes therefore shows in both the numbers
        // and the pictures.
        ultra = new FilterDataEffect (mc.host(), "UltraEqs");
        mc.root().getEffectChain()->getHandler()->add (ultra, nullptr);
        ultra->setCurve (0, juce::IIRCoefficients::makeLowShelf (44100.0, 150.0, 0.7, 2.0f));
        ultra->setCurve (1, juce::IIRCoefficients::makePeakFilter (44100.0, 800.0, 1.5, 0.4f));
        ultra->setCurve (2, juce::IIRCoefficients::makeHighShelf (44100.0, 6000.0, 0.7, 1.8f));
        // Delivers the notifications of the set-up here, so a test that follows sees only the
        // changes it makes itself.
        deliver();
    }

    // Adds an equaliser with a boost at 120 Hz and a cut at 3000 Hz. The band gains are factors
    // and not decibels: 6 dB becomes about 2.0 and -9 dB about 0.35. The later tests address these
    // bands as 0 and 1.
    CurveEq* add (const juce::String& id)
    {
        auto* eq = new CurveEq (mc.host(), id);
        eq->prepareToPlay (44100.0, 512);
        mc.root().getEffectChain()->getHandler()->add (eq, nullptr);
        eq->addFilterBand (120.0, juce::Decibels::decibelsToGain (6.0));
        eq->addFilterBand (3000.0, juce::Decibels::decibelsToGain (-9.0));
        return eq;
    }

    std::unique_ptr<FloatingTile> tileFor (const juce::String& json)
    {
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        t->setSize (300, 150);
        return t;
    }

    static FilterGraph::Panel& panelOf (FloatingTile& t)
    {
        auto* p = dynamic_cast<FilterGraph::Panel*> (t.getCurrentFloatingPanel());
        EXPECT_NE (p, nullptr);
        return *p;
    }

    // The wait has to cover asynchronous notifications as well as some ticks of the timer with
    // which the panel polls a filter module.
    static void deliver() { juce::MessageManager::getInstance()->runDispatchLoopUntil (120); }

    /** One block of the summed signal through the filter, which posts its curve to its data
        object as the audio thread does. */
    void renderFilter()
    {
        juce::AudioSampleBuffer block (2, 512);
        // Silence is enough, because the curve depends on the filter's parameters and not on the
        // signal.
        block.clear();
        filter->preRenderRange (0, 512);
        filter->renderBufferRange (block, 0, 512);
    }

    static double gainDbAt (const FilterGraph& g, double frequency)
    {
        return juce::Decibels::gainToDecibels (g.getMagnitudeAt (frequency));
    }

    // Compares the five coefficients of a band exactly, with no tolerance: the graph has to take
    // over the module's values, not work out similar ones of its own. The band count is asserted
    // first, since the loop would otherwise ask for bands the graph does not have.
    static void expectBandsFollow (const FilterGraph& g, const CurveEq& eq)
    {
        ASSERT_EQ (g.getNumBands(), eq.getNumFilterBands());

        for (int i = 0; i < eq.getNumFilterBands(); ++i)
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ (g.getBand (i)->record.coefficients.coefficients[c],
                           eq.getBandCoefficients (i).coefficients.coefficients[c])
                    << "band " << i;
    }

    test::RootChainHost mc;
    // Plain pointers to modules that live in the root chain; the fixture does not delete them. A
    // test that removes a module must also clear its pointer.
    PolyFilterEffect* filter = nullptr;
    CurveEq* eq1 = nullptr;
    CurveEq* eq2 = nullptr;
    FilterDataEffect* ultra = nullptr;
};

// An Index of -1 connects to the module as a whole, while an index from 0 up picks one of its
// filter data objects.
constexpr auto eq1Layout = R"({"Type": "FilterDisplay", "ProcessorId": "Parametriq EQ1", "Index": -1,
                                "FollowWorkspace": false})";
} // namespace

TEST_F (FilterGraphPanelTest, ShowsOneBandPerEqualiserBandAndRebuildsThemWhenABandIsAdded)
{
    auto tile = tileFor (eq1Layout);
    auto& panel = panelOf (*tile);
    ASSERT_EQ (panel.getConnectedProcessor(), eq1);
    ASSERT_NE (panel.getGraph(), nullptr);
    expectBandsFollow (*panel.getGraph(), *eq1);
    EXPECT_EQ (panel.getDynamicTitle(), "FilterDisplay: Parametriq EQ1");

    // Adding a band changes the number of bands and not just a value, so the graph has to be
    // rebuilt from two bands to three.
    eq1->addFilterBand (9000.0, juce::Decibels::decibelsToGain (4.0));
    deliver();
    expectBandsFollow (*panel.getGraph(), *eq1);

    // A changed band: new coefficients; a switched-off band: a disabled graph band.
    eq1->setAttribute (0 * CurveEq::BandOffset + CurveEq::Gain, -12.0f, juce::sendNotificationAsync);
    // An attribute's index is the band number times BandOffset plus the parameter, so this
    // switches off the second band and leaves the first one alone.
    eq1->setAttribute (1 * CurveEq::BandOffset + CurveEq::Enabled, 0.0f, juce::sendNotificationAsync);
    deliver();
    expectBandsFollow (*panel.getGraph(), *eq1);
    EXPECT_FALSE (panel.getGraph()->getBand (1)->isActive());
    EXPECT_TRUE (panel.getGraph()->getBand (0)->isActive());
}

TEST_F (FilterGraphPanelTest, AnIdNoModuleHasGivesAnEmptyPanelThatWritesBackTheDefaults)
{
    auto tile = tileFor (R"({"Type": "FilterDisplay", "ProcessorId": "Nowhere", "Index": 3})");
    auto& panel = panelOf (*tile);
    EXPECT_EQ (panel.getConnectedProcessor(), nullptr);
    EXPECT_EQ (panel.getContent(), nullptr);

    const auto saved = panel.toDynamicObject();
    EXPECT_EQ (saved["ProcessorId"], juce::var (""));
    // The layout asked for index 3, but without a module that index means nothing, so the default
    // is written and not the requested value.
    EXPECT_EQ (saved["Index"], juce::var (-1));
    EXPECT_EQ (saved["FollowWorkspace"], juce::var (false));
    EXPECT_FALSE (saved.hasProperty ("GainRange")) << "display keys are written only with a graph";
}

TEST_F (FilterGraphPanelTest, TheGainRangeAndPathTypeComeFromTheLayoutAndAreWrittenBack)
{
    auto tile = tileFor (R"({"Type": "FilterDisplay", "ProcessorId": "Parametriq EQ1", "Index": -1,
                            "GainRange": 24.0, "ShowLines": true, "PathType": "FillMinimal", "PathMargin": 2.0})");
    auto* g = panelOf (*tile).getGraph();
    ASSERT_NE (g, nullptr);
    // The layout's 24.0 is shown as a range of 18 dB, yet the saved description below holds 24.0
    // again. The number in the layout and the range drawn are therefore two different values, and
    // saving the drawn one would change the layout on a round trip.
    EXPECT_EQ (g->getGainRange(), 18.0f);
    EXPECT_EQ (g->getNumGridLines(), 7);
    EXPECT_EQ (g->getTopLabel(), "18.0dB");
    EXPECT_EQ (g->getBottomLabel(), "-18.0dB");
    EXPECT_TRUE (g->isShowingLines());

    const auto saved = panelOf (*tile).toDynamicObject();
    EXPECT_EQ (saved["GainRange"], juce::var (24.0));
    EXPECT_EQ (saved["ShowLines"], juce::var (true));
    EXPECT_EQ (saved["PathType"], juce::var ("FillMinimal"));
    EXPECT_EQ (saved["PathMargin"], juce::var (2.0f));
    EXPECT_EQ (saved["ProcessorId"], juce::var ("Parametriq EQ1"));
}

TEST_F (FilterGraphPanelTest, ConnectionsAreUndoableAndADeletedModuleDropsTheConnection)
{
    auto tile = tileFor (eq1Layout);
    auto& panel = panelOf (*tile);
    auto* um = mc.controller()->getModuleUndoManager();

    // Starts a transaction of its own, so that the undo below takes back this connection and
    // nothing that was done before it.
    um->beginNewTransaction();
    panel.connectWithUndo (eq2, -1);
    EXPECT_EQ (panel.getConnectedProcessor(), eq2);
    // There is no deliver between connecting and this check, so the bands have to be rebuilt
    // within the call. The same holds for the undo.
    expectBandsFollow (*panel.getGraph(), *eq2);

    ASSERT_TRUE (um->undo());
    EXPECT_EQ (panel.getConnectedProcessor(), eq1);
    expectBandsFollow (*panel.getGraph(), *eq1);
    EXPECT_EQ (panel.toDynamicObject()["ProcessorId"], juce::var ("Parametriq EQ1"));

    // Removed as the module tree removes modules: out of the chain, then announced and deleted.
    mc.root().getEffectChain()->getHandler()->remove (eq1, false);
    // The false in the removal above keeps the module alive outside the chain, so its pointer is
    // still valid when the change is announced.
    mc.getProcessorChangeNotifier().sendChange (eq1, ProcessorChangeNotifier::Removed);
    // The module is deleted as part of the removal, so the pointer is cleared before the messages
    // run and cannot be used by mistake.
    eq1 = nullptr;
    deliver();
    EXPECT_EQ (panel.getConnectedProcessor(), nullptr);
    EXPECT_EQ (panel.getContent(), nullptr);
}

TEST_F (FilterGraphPanelTest, TheModuleSelectorListsTheEqualisersInTreeOrder)
{
    auto tile = tileFor (eq1Layout);
    auto& panel = panelOf (*tile);
    panel.refreshModuleSelector();

    // The filter module stands first in the tree but after the equalisers in the list.
    const auto& s = panel.getModuleSelector();
    // One entry to disconnect, two equalisers and the filter module make four. The effect with the
    // data objects is not offered here, although a layout can connect to it by its id.
    ASSERT_EQ (s.getNumItems(), 4);
    EXPECT_EQ (s.getItemText (0), "Disconnect");
    EXPECT_EQ (s.getItemText (1), "Parametriq EQ1");
    EXPECT_EQ (s.getItemText (2), "Second EQ");
    EXPECT_EQ (s.getItemText (3), "Filter1");
    EXPECT_FALSE (s.isVisible()) << "the connection bar is never shown";
}

TEST_F (FilterGraphPanelTest, AnIndexShowsOnlyThatFilterDataObjectAndFollowsItsChanges)
{
    auto tile = tileFor (R"({"Type": "FilterDisplay", "ProcessorId": "UltraEqs", "Index": 1})");
    auto& panel = panelOf (*tile);
    auto* g = panel.getGraph();
    ASSERT_NE (g, nullptr);
    EXPECT_EQ (g->getFilterData(), ultra->getFilterData (1));
    ASSERT_EQ (g->getNumBands(), 1);
    // At its centre frequency a peak filter has exactly the gain factor it was made with, so 800
    // Hz must show 0.4, which is about -7.96 dB.
    EXPECT_NEAR (20.0 * std::log10 (g->getMagnitudeAt (800.0)), juce::Decibels::gainToDecibels (0.4), 0.05);

    ultra->setCurve (1, juce::IIRCoefficients::makePeakFilter (44100.0, 800.0, 1.5, 3.0f));
    // Object 0 gets a deep cut at the same 800 Hz. Were it mixed into the graph, the reading would
    // lie far from the 3.0, about 9.5 dB, expected of object 1.
    ultra->setCurve (0, juce::IIRCoefficients::makePeakFilter (44100.0, 800.0, 1.5, 0.1f));
    deliver();
    EXPECT_NEAR (20.0 * std::log10 (g->getMagnitudeAt (800.0)), juce::Decibels::gainToDecibels (3.0), 0.05)
        << "the graph follows its own object and no other";

    // The effect exists but has only the objects 0 to 2. The panel still makes a graph, just
    // without bands, whereas an unknown module id gives no content at all.
    auto none = tileFor (R"({"Type": "FilterDisplay", "ProcessorId": "UltraEqs", "Index": 7})");
    ASSERT_NE (panelOf (*none).getGraph(), nullptr);
    EXPECT_EQ (panelOf (*none).getGraph()->getNumBands(), 0) << "no such object: an empty graph";
}

TEST_F (FilterGraphPanelTest, AFilterModuleIsDrawnAsOneBandThatFollowsItsCurveWithinAFewTicks)
{
    auto tile = tileFor (R"({"Type": "FilterDisplay", "ProcessorId": "Filter1", "Index": -1})");
    auto& panel = panelOf (*tile);
    ASSERT_EQ (panel.getConnectedProcessor(), filter);
    auto* g = panel.getGraph();
    ASSERT_NE (g, nullptr);
    ASSERT_EQ (g->getNumBands(), 1);

    // Asks the filter for its record at the moment of the check, so the same comparison works
    // after any parameter change. The text tells which step failed.
    const auto expectGraphDrawsTheFilter = [&] (const char* when)
    {
        const auto record = filter->getFilterCoefficients();
        ASSERT_EQ (record.numStages, 1) << when;

        for (int c = 0; c < 5; ++c)
            EXPECT_EQ (g->getBand (0)->record.coefficients.coefficients[c], record.coefficients.coefficients[c])
                << when << ", coefficient " << c;

        EXPECT_TRUE (g->getBand (0)->isActive()) << when;
    };

    // The curve is posted while a block is rendered, so the graph can only be right after a block
    // and a few timer ticks.
    renderFilter();
    deliver();
    expectGraphDrawsTheFilter ("first curve");
    // A single second-order stage falls by about 12 dB per octave, and 4000 Hz is three octaves
    // above 500 Hz. That makes roughly 36 dB, and the limit of 30 leaves room for the exact shape.
    EXPECT_GT (gainDbAt (*g, 100.0) - gainDbAt (*g, 4000.0), 30.0) << "a low-pass at 500 Hz";

    // A frequency move: the graph follows without any notification from the module.
    filter->setAttribute (PolyFilterEffect::Frequency, 4000.0f, juce::dontSendNotification);
    // Setting the attribute alone is not enough: another block has to be rendered before the new
    // curve is posted.
    renderFilter();
    deliver();
    expectGraphDrawsTheFilter ("after the move");
    EXPECT_NEAR (gainDbAt (*g, 1000.0), 0.0, 1.0) << "1 kHz now passes";

    // An unchanged curve is not given to the graph again.
    const auto drawn = g->getBand (0)->record;
    // Empties the band behind the panel's back. If the timer handed over the unchanged curve
    // again, the band would become active and the next check would fail.
    g->setCoefficients (0, 44100.0, {});
    deliver();
    EXPECT_FALSE (g->getBand (0)->isActive()) << "the timer left the graph alone";
    // Puts the saved record back, because the timer will not do so while the curve stays the same
    // and the picture below needs it.
    g->setCoefficients (0, 44100.0, drawn);

    // Bypass is drawn, and undone, from the timer too.
    filter->setBypassed (true);
    deliver();
    EXPECT_TRUE (g->isBypassed());
    // Bypass is taken back before the picture is rendered, so the reference shows the filter as
    // active.
    filter->setBypassed (false);
    deliver();
    EXPECT_FALSE (g->isBypassed());

    auto img = vezu::test::renderComponent (*tile->getContentComponent());
    test::expectMatchesReference (img, filterGraphPanelReferenceFolder, "filter-display-filter-module");

    // An equaliser connected afterwards stops the polling: the filter no longer reaches the graph.
    panel.connectWithUndo (eq1, -1);
    expectBandsFollow (*panel.getGraph(), *eq1);
    // Moves the old filter and renders it once more, so that it posts a new curve. The graph must
    // keep the equaliser's bands in spite of that.
    filter->setAttribute (PolyFilterEffect::Frequency, 300.0f, juce::dontSendNotification);
    renderFilter();
    deliver();
    expectBandsFollow (*panel.getGraph(), *eq1);
}

TEST_F (FilterGraphPanelTest, ReferenceImagesOfTheFourDisplays)
{
    // The position in this list becomes the number in the picture's file name, so the order must
    // not change without renaming the references. The fourth entry is the equaliser, whose picture
    // the next test uses as well.
    const char* layouts[] = { R"({"Type": "FilterDisplay", "ProcessorId": "UltraEqs", "Index": 0})",
                              R"({"Type": "FilterDisplay", "ProcessorId": "UltraEqs", "Index": 1})",
                              R"({"Type": "FilterDisplay", "ProcessorId": "UltraEqs", "Index": 2})", eq1Layout };

    for (int i = 0; i < 4; ++i)
    {
        auto tile = tileFor (layouts[i]);
        auto* content = tile->getContentComponent();
        ASSERT_NE (content, nullptr);
        auto img = vezu::test::renderComponent (*content);
        test::expectMatchesReference (img, filterGraphPanelReferenceFolder, "filter-display-" + juce::String (i));
    }
}

TEST_F (FilterGraphPanelTest, ReferenceImageOfTheEqualiserDisplay)
{
    auto tile = tileFor (eq1Layout);
    auto* content = tile->getContentComponent();
    ASSERT_NE (content, nullptr);

    // Renders the same component afresh at the time of the call, so the pictures before and after
    // the change differ only by what the panel redrew.
    const auto snap = [content]
    {
        auto img = vezu::test::renderComponent (*content);
        return img;
    };

    // Settles the starting point first: the unchanged equaliser has to look like the fourth
    // display above.
    test::expectMatchesReference (snap(), filterGraphPanelReferenceFolder, "filter-display-3");

    // A display that did not follow its module would still show the first picture.
    eq1->setAttribute (1 * CurveEq::BandOffset + CurveEq::Type, 1.0f, juce::sendNotificationAsync); // "High Pass"
    // Band 1 began as the cut at 3000 Hz. It now has another type and sits at 400 Hz, which
    // changes the curve enough to tell the two pictures apart.
    eq1->setAttribute (1 * CurveEq::BandOffset + CurveEq::Freq, 400.0f, juce::sendNotificationAsync);
    deliver();
    test::expectMatchesReference (snap(), filterGraphPanelReferenceFolder, "filter-display-eq1-high-pass");
}

} // namespace vezu
