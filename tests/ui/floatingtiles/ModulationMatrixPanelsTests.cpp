// The modulation matrix panels: the editor and slider style they restore and save, the modules
// they offer, and the target a connected matrix modulator gives them.

#include "../matrix/MatrixTestFixture.h"

namespace vezu::test
{
namespace
{

// Gives the tests in this file two steps over the matrix fixture: building a tile from a JSON
// description and reaching the panel inside it. The controller, the matrix data and connect() come
// from the base fixture.
struct MatrixPanelFixture : public MatrixEditorFixture
{
    // The description goes in through the constructor, so the panel exists before the tile gets
    // its size. The caller owns the tile and must keep it alive while it uses a panel, editor or
    // row taken from it.
    std::unique_ptr<FloatingTile> tileFor (const juce::String& json)
    {
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        t->setSize (700, 300);
        return t;
    }

    // Works for both matrix panel types, since the cast goes to their common base. The check is
    // EXPECT_NE because ASSERT_NE returns without a value and so can't be used in a function that
    // returns a reference.
    static ModulationMatrixBasePanel& panelOf (FloatingTile& t)
    {
        auto* p = dynamic_cast<ModulationMatrixBasePanel*> (t.getCurrentFloatingPanel());
        EXPECT_NE (p, nullptr);
        return *p;
    }
};

TEST_F (MatrixPanelFixture, TheMatrixPanelRestoresAndSavesItsEditorAndSliderStyle)
{
    // Each row pairs a description with the editor and slider style it must produce and the names
    // it must save. A missing MatrixStyle and an empty one both end as "TableMatrix", and a
    // missing SliderStyle ends as "Knob".
    const struct
    {
        const char* json;
        const char* matrixType;
        // Compared as a number with the editor's style. The 3 of the "Vertical" row is
        // juce::Slider::LinearBarVertical, which the slider check after the loop sees on a real
        // row.
        int sliderStyle;
        const char* savedMatrixStyle;
        const char* savedSliderStyle;
    } cases[] = {
        { R"({"Type": "ModulationMatrix", "ProcessorId": "gmc", "MatrixStyle": "SliderMatrix", "SliderStyle": "Vertical"})",
          "SliderMatrix", 3, "SliderMatrix", "Vertical" },
        { R"({"Type": "ModulationMatrix", "ProcessorId": "gmc", "SliderStyle": "Horizontal"})", "TableMatrix", 2,
          "TableMatrix", "Horizontal" },
        // Style names are exact: a lower-case one leaves the knob.
        { R"({"Type": "ModulationMatrix", "ProcessorId": "gmc", "MatrixStyle": "SliderMatrix", "SliderStyle": "knob"})",
          "SliderMatrix", 7, "SliderMatrix", "Knob" },
        { R"({"Type": "ModulationMatrix", "ProcessorId": "gmc", "MatrixStyle": "", "TargetFilter": "Cutoff"})",
          "TableMatrix", 7, "TableMatrix", "Knob" },
    };

    for (const auto& c : cases)
    {
        auto tile = tileFor (c.json);
        auto& panel = panelOf (*tile);
        EXPECT_EQ (panel.getIdentifierForBaseClass().toString(), "ModulationMatrix");

        auto* editor = panel.getContent<MatrixBase>();
        ASSERT_NE (editor, nullptr) << c.json;
        EXPECT_EQ (editor->getMatrixType().toString(), c.matrixType) << c.json;
        EXPECT_EQ (editor->getSliderStyle(), c.sliderStyle) << c.json;

        // The panel saves the styles in effect, not the text it was given: "knob" comes back as
        // "Knob", and a style that was left out is written by name. The target filter isn't
        // written, even for the last case, which sets one.
        const auto saved = panel.toDynamicObject();
        EXPECT_EQ (saved["MatrixStyle"].toString(), c.savedMatrixStyle) << c.json;
        EXPECT_EQ (saved["SliderStyle"].toString(), c.savedSliderStyle) << c.json;
        EXPECT_FALSE (saved.hasProperty ("TargetFilter")) << c.json;

        // The saved form builds the same panel again.
        auto again = tileFor (juce::JSON::toString (saved));
        // The saved object has been through JSON text, so this also shows that its values survive
        // being written and parsed.
        auto* restored = panelOf (*again).getContent<MatrixBase>();
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getMatrixType().toString(), c.matrixType);
        EXPECT_EQ (restored->getSliderStyle(), c.sliderStyle);
    }

    // A vertical slider matrix shows vertical bars.
    auto tile = tileFor (R"({"Type": "ModulationMatrix", "ProcessorId": "gmc", "MatrixStyle": "SliderMatrix", )"
                         R"("SliderStyle": "Vertical", "TargetFilter": "Cutoff"})");
    auto* sliders = panelOf (*tile).getContent<SliderMatrix>();
    ASSERT_NE (sliders, nullptr);
    // Stops the test here if there are no rows, because the next line reads row 0.
    ASSERT_GT (sliders->getNumRows(), 0);
    EXPECT_EQ (sliders->getRow (0)->getSlider (0)->getSliderStyle(), juce::Slider::LinearBarVertical);

    // A target filter limits the table to that target.
    connect ("Cutoff", 0, 0.5);
    // The second target is what makes the filter visible. With only "Cutoff" connected, a table
    // without a filter would have one row as well.
    connect ("Gain", 1, 0.5);
    auto filtered = tileFor (cases[3].json);
    auto* table = panelOf (*filtered).getContent<MatrixContent>();
    ASSERT_NE (table, nullptr);
    // The row count is waited for while the message loop runs, not read straight after the tile is
    // built.
    ASSERT_TRUE (pumpUntil ([table] { return table->getNumRows() == 1; }));
    // The condition never holds, so the loop runs for the whole time given. A row for "Gain" that
    // arrived late would then be caught by the count below.
    pumpUntil ([] { return false; }, 30);
    EXPECT_EQ (table->getNumRows(), 1);
    EXPECT_EQ (table->getRow (0)->getTargetId(), "Cutoff");
}

TEST_F (MatrixPanelFixture, TheControlPanelShowsAControllerOnTheContainersData)
{
    auto tile = tileFor (R"({"Type": "ModulationMatrixController", "ProcessorId": "gmc"})");
    auto& panel = panelOf (*tile);
    EXPECT_EQ (panel.getIdentifierForBaseClass().toString(), "ModulationMatrixController");
    EXPECT_EQ (panel.getAcceptedModuleType().toString(), "MatrixProcessors");

    juce::StringArray modules;
    panel.listSelectableModules (modules);
    EXPECT_EQ (modules, juce::StringArray ("gmc"));

    auto* content = panel.getContent();
    ASSERT_NE (content, nullptr);
    // The content is a MatrixContent::Parent, which carries the style sheet, and the controller is
    // its first child, filling it completely. Asking the panel for the controller as its content
    // is the script interface case of the next test.
    auto* controller = dynamic_cast<MatrixContent::Controller*> (content->getChildComponent (0));
    ASSERT_NE (controller, nullptr);
    EXPECT_EQ (controller->getData(), matrix);
    // Connected to the container itself, the controller is tied to no target. The last test shows
    // the other case, where a matrix modulator supplies its own id.
    EXPECT_EQ (controller->getTargetId(), "");
    EXPECT_TRUE (controller->getAddButton().isEnabled());
    EXPECT_EQ (controller->getBounds(), content->getLocalBounds());
    EXPECT_TRUE (dynamic_cast<MatrixContent::Parent*> (content)->css.toString().contains ("#targetid"));
}

TEST_F (MatrixPanelFixture, InAScriptInterfaceTheControllerIsTheContentItself)
{
    // Built without a description, unlike tileFor, so that the script flag can be set before any
    // matrix panel exists. The panel makes its content inside setContent, and a flag set after
    // that would come too late to shape it.
    FloatingTile tile (mc.controller(), nullptr);
    tile.setSize (700, 300);
    tile.setCreatedByScript (true);
    tile.setContent (juce::JSON::parse (R"({"Type": "ModulationMatrixController", "ProcessorId": "gmc"})"));

    auto* controller = panelOf (tile).getContent<MatrixContent::Controller>();
    ASSERT_NE (controller, nullptr) << "no style-sheet root of its own";
    EXPECT_EQ (controller->getData(), matrix);
    EXPECT_TRUE (controller->getAddButton().isEnabled());
}

TEST_F (MatrixPanelFixture, AMatrixModulatorTargetShowsItsDisplayBuffersAndFiltersItsPanels)
{
    auto* mm = new MatrixModulator (mc.host(), "mm", 8, Modulation::GainMode);
    // This id is the target name that links the modulator to connections: those made to "Cutoff"
    // below become its items, while the one to "Gain" does not.
    mm->setCustomId ("Cutoff");
    mc.root().getGainChain()->getHandler()->add (mm, nullptr);
    connect ("Gain", 1, 0.5);
    connect ("Cutoff", 0, 0.5);
    connect ("Cutoff", 2, 0.25);
    // Three connections exist, two of them to "Cutoff". The row checks below index display buffers
    // 0 and 1, so the count has to hold first.
    ASSERT_EQ (mm->getNumItems(), 2);

    // The connection box lists the containers first, then the matrix modulators.
    auto tile = tileFor (R"({"Type": "ModulationMatrix", "ProcessorId": "mm"})");
    auto& panel = panelOf (*tile);
    juce::StringArray modules;
    panel.listSelectableModules (modules);
    EXPECT_EQ (modules, juce::StringArray ({ "gmc", "mm" }));

    // Connected to the modulator: only its target's connections, each with its display buffer.
    auto* table = panel.getContent<MatrixContent>();
    ASSERT_NE (table, nullptr);
    ASSERT_TRUE (pumpUntil ([table] { return table->getNumRows() == 2; }));
    pumpUntil ([] { return false; }, 30);
    EXPECT_EQ (table->getNumRows(), 2);

    // Indexes count within the target, not over all connections. "Gain" was connected first, so
    // the "Cutoff" connections are second and third overall, yet rows 0 and 1 must report 0 and 1
    // and show the display buffers with those numbers.
    for (int i = 0; i < 2; ++i)
    {
        auto& row = *table->getRow (i);
        EXPECT_EQ (row.getTargetId(), "Cutoff");
        EXPECT_EQ (row.getTargetBox().getText(), "Cutoff");
        // The target is fixed by the connected modulator, so the box names it but can't be used to
        // change it.
        EXPECT_FALSE (row.getTargetBox().isEnabled());
        EXPECT_EQ (row.getConnectionIndexForTarget(), i);
        EXPECT_EQ (row.getPlotter().getRingBuffer(), mm->getDisplayBuffer (i)) << i;
        EXPECT_EQ (row.getNumTextConverters(), 1);
    }

    auto controlTile = tileFor (R"({"Type": "ModulationMatrixController", "ProcessorId": "mm"})");
    auto* controller =
        dynamic_cast<MatrixContent::Controller*> (panelOf (*controlTile).getContent()->getChildComponent (0));
    ASSERT_NE (controller, nullptr);
    EXPECT_EQ (controller->getTargetId(), "Cutoff");
}

} // namespace
} // namespace vezu::test
