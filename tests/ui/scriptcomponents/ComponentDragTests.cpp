// Drags that scripts start of their components inside the interface: the drawn image, the
// target under the mouse (the topmost shown component), the "isValid" checks, the drag callback
// at the end, and starts that cannot work.

#include "support/MessageLoop.h"

#include "processors/modulators/ModulationQueries.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ComponentDragInfo.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/SliderHoverPopup.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
/** The interface with the framework's drag replaced: the test moves the mouse. */
struct DragInterface : ScriptContentComponent
{
    using ScriptContentComponent::ScriptContentComponent;

    bool isScriptDragRunning() const override { return running; }
    juce::Point<float> getDragMousePosition() const override { return mouse; }

    void startScriptDrag (const juce::var&, juce::Component* source, const juce::ScaledImage& image,
                          const juce::Point<int>*) override
    {
        running = true;
        ++starts;
        startSource = source;
        startImage = image.getImage();
    }

    void setScriptDragImage (const juce::ScaledImage&) override { ++imageUpdates; }

    /** Moves the mouse and asks as the framework does when it passes over the interface. */
    bool moveTo (float x, float y)
    {
        mouse = { x, y };
        return isInterestedInDragSource ({ {}, nullptr, {} });
    }

    bool running = false;
    int starts = 0, imageUpdates = 0;
    juce::Point<float> mouse;
    juce::Component* startSource = nullptr;
    juce::Image startImage;
};

const char* interfaceScript = R"(
const s = Content.addPanel("Source", 10, 10); s.set("width", 40); s.set("height", 30);
const a = Content.addPanel("A", 100, 10); a.set("width", 60); a.set("height", 60);
const b = Content.addPanel("B", 130, 40); b.set("width", 60); b.set("height", 60);
const u = Content.addPanel("Under", 100, 120); u.set("width", 60); u.set("height", 60);
const h = Content.addPanel("Hidden", 100, 120); h.set("width", 60); h.set("height", 60);
h.set("visible", false);
var checks = [];
var ends = [];
var paints = 0;
const dragData = {
  "area": [0, 0, 0, 0],
  "paintRoutine": function(g, obj) { paints = paints + 1; g.setColour(0xFFFF0000); g.fillRect(obj.area); },
  "dragCallback": function(valid, id) { ends.push((valid ? "valid:" : "invalid:") + id); },
  "isValid": function(id) { checks.push(id); return id == "A"; }
};
const noCallback = { "paintRoutine": dragData.paintRoutine };
)";

struct ComponentDrags : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<DragInterface> ui;

    void SetUp() override
    {
        compileScript (module, interfaceScript);
        ui = std::make_unique<DragInterface> (&module);
        ui->setSize (300, 200);
    }

    void TearDown() override { ui = nullptr; }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    juce::String list (const char* name) { return eval (juce::String (name) + ".join(\",\")").toString(); }

    /** Starts the drag from the source panel and waits for its first image. */
    void startDrag()
    {
        ASSERT_TRUE ((bool) eval ("Content.getComponent(\"Source\").startInternalDrag(dragData)"));
        ASSERT_TRUE (pumpUntil ([this] { return ui->starts == 1; }));
    }
};
} // namespace

TEST_F (ComponentDrags, TheFirstDrawingStartsTheDragFromTheWholeSource)
{
    startDrag();

    // "area" [0, 0, 0, 0]: the widget itself is the source and the image covers all of it.
    auto* source = ui->getWrapperFor ("Source");
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (ui->startSource, source->getComponent());
    ASSERT_TRUE (ui->startImage.isValid());
    EXPECT_EQ (ui->startImage.getWidth(), 40);
    EXPECT_EQ (ui->startImage.getHeight(), 30);
    EXPECT_EQ (ui->startImage.getPixelAt (20, 15), juce::Colour (0xFFFF0000));

    // A second start keeps the first drag (the call says true all the same); a refresh draws
    // again into the running drag.
    EXPECT_TRUE ((bool) eval ("Content.getComponent(\"A\").startInternalDrag(dragData)"));
    EXPECT_TRUE ((bool) eval ("Content.refreshDragImage()"));
    ASSERT_TRUE (pumpUntil ([this] { return ui->imageUpdates == 1; }));
    EXPECT_EQ ((int) eval ("paints"), 2);
    EXPECT_EQ (ui->starts, 1);
}

TEST_F (ComponentDrags, TheTopmostShownComponentIsTheTargetAndIsCheckedOncePerEntry)
{
    startDrag();

    const struct
    {
        float x, y;
        bool interested;
        const char* target;
        const char* checks;
    } steps[] = {
        { 110, 20, true, "A", "A" },               // only A
        { 115, 25, true, "A", "A" },               // within A: no new check
        { 140, 50, false, "B", "A,B" },            // A and B overlap: B has the higher index
        { 110, 130, false, "Under", "A,B,Under" }, // Hidden lies above but is not shown
        { 250, 150, false, "", "A,B,Under" },      // over nothing
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ (ui->moveTo (step.x, step.y), step.interested) << step.x << ", " << step.y;
        EXPECT_EQ (eval ("Content.getComponentUnderDrag()").toString(), step.target);
        EXPECT_EQ (list ("checks"), step.checks);
    }

    // Ended away from every component: the callback hears "invalid" with no target.
    ui->dragOperationEnded ({ {}, nullptr, {} });
    EXPECT_EQ (ui->getCurrentDragInfo(), nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return list ("ends").isNotEmpty(); }));
    EXPECT_EQ (list ("ends"), "invalid:");
}

TEST_F (ComponentDrags, ADropOnAValidTargetReportsItsName)
{
    startDrag();
    EXPECT_TRUE (ui->moveTo (110, 20));
    ui->itemDropped ({ {}, nullptr, {} });
    EXPECT_EQ (ui->getCurrentDragInfo(), nullptr);

    // The framework ends the operation after the drop: nothing is reported twice.
    ui->dragOperationEnded ({ {}, nullptr, {} });
    ASSERT_TRUE (pumpUntil ([this] { return list ("ends").isNotEmpty(); }));
    EXPECT_EQ (list ("ends"), "valid:A");
}

TEST_F (ComponentDrags, AStartWithoutACallbackStartsNothingAndLeavesLaterDragsPossible)
{
    // The call says true whether or not a drag started.
    EXPECT_TRUE ((bool) eval ("Content.getComponent(\"Source\").startInternalDrag(noCallback)"));
    EXPECT_TRUE ((bool) eval ("Content.getComponent(\"Source\").startInternalDrag(5)"));
    EXPECT_EQ (ui->getCurrentDragInfo(), nullptr);
    EXPECT_EQ (ui->starts, 0);

    // Without a shown interface nothing answers.
    EXPECT_TRUE (eval ("Content.getComponentUnderDrag()").isVoid());

    startDrag();
    EXPECT_NE (ui->getCurrentDragInfo(), nullptr);
}

TEST_F (ComponentDrags, AModulationDragMarksTheSlidersWhileItRunsAndEndsWithoutTheDragCallback)
{
    struct NoModulation final : public ModulationDisplayValue::QueryFunction
    {
        ModulationDisplayValue getDisplayValue (Processor*, double, juce::NormalisableRange<double>) override
        {
            return {};
        }

    protected:
        ModulatorChain* getChain (Processor*) override { return nullptr; }
    };

    ui = nullptr;
    compileScript (module, juce::String (interfaceScript) +
                               "Content.addKnob(\"Target\", 0, 160);\n"
                               "const modulationDrag = { \"Type\": \"ModulationDrag\", \"SourceIndex\": 1,\n"
                               "  \"paintRoutine\": dragData.paintRoutine, \"dragCallback\": dragData.dragCallback };");
    ui = std::make_unique<DragInterface> (&module);
    ui->setSize (300, 200);

    // A slider that a modulation source can connect to.
    auto* knob = dynamic_cast<DiVivada*> (ui->getWrapperFor ("Target")->getComponent());
    ASSERT_TRUE (knob != nullptr && knob->getModUpdater() != nullptr);
    knob->getModUpdater()->setQuery (new NoModulation());
    const auto state = [knob] { return (int) knob->getProperties()["modulationDragState"]; };

    ASSERT_TRUE ((bool) eval ("Content.getComponent(\"Source\").startInternalDrag(modulationDrag)"));
    EXPECT_EQ (state(), 1);
    ASSERT_TRUE (pumpUntil ([this] { return ui->starts == 1; }));

    EXPECT_TRUE (ui->moveTo (20, 170));
    ui->itemDropped ({ {}, nullptr, {} });
    ui->dragOperationEnded ({ eval ("modulationDrag"), nullptr, {} });
    EXPECT_EQ (state(), 0);
    EXPECT_EQ (ui->getCurrentDragInfo(), nullptr);

    pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (list ("ends"), "") << "a modulation drag never reaches the drag callback";
}

} // namespace vezu::test
