// A script's multipage dialog on the interface: the backdrop that shows the dialog built from the
// script's description, closes it by a click or by cancel(), and the state behind it.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/ScriptedInterface.h"
#include "support/TestPaths.h"

#include "dialogs/multipage/ScriptDialogSupport.h"
#include "dialogs/multipage/State.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace vezu::test
{
namespace
{
using ScriptDialog = ScriptingApi::Content::ScriptMultipageDialog;

// Each test appends its own code to this script and uses its names d, page and nameField. The
// painted square covers x 40 to 240 and y 40 to 160, so part of it sticks out to the left of the
// dialog. The dialog stays hidden until the script calls show().
const char* const scriptDialogPrelude = R"(
Content.makeFrontInterface(640, 520);
const bg = Content.addPanel("Background", 0, 0);
bg.set("width", 640); bg.set("height", 520);
bg.setPaintRoutine(function(g) { g.fillAll(0xFF2C6E49); g.setColour(0xFFF2C14E); g.fillRect([40, 40, 200, 120]); });
const d = Content.addMultipageDialog("D", 0, 0);
d.set("width", 640); d.set("height", 520);
d.set("DialogWidth", 480); d.set("DialogHeight", 440);
d.set("text", "Amp setup");
const page = d.addPage();
d.add(page, "MarkdownText", {"Text": "Choose a name for the rig."});
const nameField = d.add(page, "TextInput", {"ID": "rigName", "Text": "Name"});
)";

// The members depend on each other in the order they stand: the module needs the host's
// controller, and the interface points to the module. A test first calls compile(), then drives
// the dialog through run() and looks at the result through component() and backdrop().
struct ScriptDialogOnInterface : ::testing::Test
{
    ScriptDialogOnInterface() { multipage::installScriptDialogSupport(); }

    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    // The new interface is created only after the script has compiled, and it replaces the
    // previous one at that point. A test that compiles twice has to drop the old interface itself
    // first.
    void compile (const juce::String& extra = {})
    {
        compileScript (module, scriptDialogPrelude + extra);
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (640, 520);
        settle();
    }

    // The interface goes here, while the module it shows is still whole.
    void TearDown() override { ui = nullptr; }

    void run (const juce::String& code)
    {
        executeLocked (module, code);
        settle();
    }

    // Effects of a script call may arrive later, through the shared timer or a posted message.
    // Three ticks and then 50 ms of the message loop let them land, so a test can check right
    // after run().
    void settle()
    {
        pumpSharedTicks (3);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // The cast is not checked, so this may be called only after compile() has created "D".
    ScriptDialog& component() { return *dynamic_cast<ScriptDialog*> (module.getContent()->getComponent ("D")); }

    // Null when "D" has no wrapper or the wrapper holds another component. It reads the interface,
    // so compile() has to come first.
    ScriptDialog::Backdrop* backdrop()
    {
        auto* w = ui->getWrapperFor ("D");
        return w != nullptr ? dynamic_cast<ScriptDialog::Backdrop*> (w->getComponent()) : nullptr;
    }
};

} // namespace

TEST_F (ScriptDialogOnInterface, TheShownDialogSitsCentredOverTheDimmedInterface)
{
    compile ("d.show(true);");

    auto* b = backdrop();
    ASSERT_NE (b, nullptr);
    ASSERT_NE (b->getDialog(), nullptr);
    // Centred in 640 by 520: (640 - 480) / 2 = 80 and (520 - 440) / 2 = 40.
    EXPECT_EQ (b->getDialog()->getBounds(), juce::Rectangle<int> (80, 40, 480, 440));

    // Over the interface's yellow square, outside the dialog: 0xE6 black over it.
    const auto image = ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f);
    // The point lies inside the square, which starts at (40, 40), and left of the dialog, which
    // starts at x = 80.
    const auto dimmed = image.getPixelAt (50, 60);
    // 0xE6 is 230 of 255, so about a tenth of the colour is left: a red of 242 comes out near 24.
    // The margin of 2 below allows for rounding in the blend.
    const auto expected = juce::Colour (0xFFF2C14E).overlaidWith (juce::Colour (0xE6000000));
    EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (dimmed.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 2);

    expectMatchesReference (image, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage"),
                            "script-dialog-over-interface", 0.01, 24, 1);
}

TEST_F (ScriptDialogOnInterface, CancelClosesHidesAndKeepsTheValues)
{
    compile ("d.show(true); d.setElementValue(nameField, \"Clean\");");

    auto* b = backdrop();
    ASSERT_NE (b, nullptr);
    ASSERT_NE (b->getDialog(), nullptr);
    EXPECT_EQ (evaluateLocked (module, "d.getState().rigName").toString(), "Clean");

    // The state calls what is bound to it once more when the module goes, after this body has
    // returned: the count lives in the function, not on this frame.
    auto finished = std::make_shared<int> (0);
    component().getOrCreateState()->setNativeFunction ("onFinish",
                                                       [finished] (const juce::var::NativeFunctionArgs&)
                                                       {
                                                           ++*finished;
                                                           return juce::var();
                                                       });

    // Closing removes the dialog from the backdrop but not the backdrop itself, so b stays usable
    // for the rest of the test. The second cancel() below finds nothing open and must change
    // nothing.
    run ("d.cancel();");
    EXPECT_EQ (b->getDialog(), nullptr);
    EXPECT_FALSE ((bool) evaluateLocked (module, "d.get(\"visible\")"));
    EXPECT_EQ (*finished, 0) << "a close only stops the jobs: the state keeps what is bound to it";
    EXPECT_EQ (evaluateLocked (module, "d.getState().rigName").toString(), "Clean");

    run ("d.cancel();");
    EXPECT_EQ (*finished, 0);

    // Shown again, twice in a row: one dialog.
    run ("d.show(false); d.show(false);");
    int dialogs = 0;

    for (auto* c : b->getChildren())
        dialogs += dynamic_cast<multipage::Dialog*> (c) != nullptr ? 1 : 0;

    EXPECT_EQ (dialogs, 1);
}

// A dialog hidden through "visible" and then cancelled stops the jobs it started.
TEST_F (ScriptDialogOnInterface, ACloseStopsTheJobsAlsoOfADialogHiddenBefore)
{
    // Ends only when its thread is told to stop, so a thread found stopped later was stopped by
    // the close and did not simply run out of work.
    struct WaitingJob final : multipage::State::Job
    {
        explicit WaitingJob (multipage::State& s) : Job (s, juce::var()) {}

        juce::Result run() override
        {
            while (!juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (5);

            return juce::Result::ok();
        }
    };

    compile ("d.show(true);");
    auto* b = backdrop();
    ASSERT_NE (b, nullptr);
    ASSERT_NE (b->getDialog(), nullptr);
    auto* state = b->getDialog()->getState();
    ASSERT_NE (state, nullptr);

    // The first job never finishes by itself, so the second shows that the close also clears what
    // is still queued.
    state->addJob (new WaitingJob (*state));
    state->addJob (new WaitingJob (*state));
    // Without this wait, the check for a stopped thread could pass simply because it had not
    // started yet.
    ASSERT_TRUE (pumpUntil ([&] { return state->isThreadRunning(); }));

    run ("d.set(\"visible\", false);");
    EXPECT_TRUE (state->isThreadRunning()) << "hiding through the property sends nothing";
    // The dialog is already hidden at this point, yet cancel() still has to reach the state. The
    // state pointer is used after the close, so the state has to outlive the dialog it was read
    // from.
    run ("d.cancel();");
    EXPECT_TRUE (pumpUntil ([&] { return !state->isThreadRunning(); }));
    EXPECT_EQ (state->getNumPendingJobs(), 0);
}

TEST_F (ScriptDialogOnInterface, AClickOnTheBackdropClosesOnlyWithoutConfirmation)
{
    for (const bool confirm : { true, false })
    {
        compile (juce::String ("d.set(\"ConfirmClose\", ") + (confirm ? "true" : "false") + "); d.show(true);");

        auto* b = backdrop();
        ASSERT_NE (b, nullptr);
        ASSERT_NE (b->getDialog(), nullptr);
        EXPECT_EQ (b->closesOnClick(), !confirm);

        // (10, 10) is on the backdrop, as the dialog starts at (80, 40).
        b->mouseDown (mouseEventAt (*b, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false));
        settle();

        EXPECT_EQ (b->getDialog() == nullptr, !confirm) << confirm;
        EXPECT_EQ ((bool) evaluateLocked (module, "d.get(\"visible\")"), confirm) << confirm;
        // Drops the interface before the next round compiles the module again, since compile()
        // would keep the old one alive until the new script is in place.
        ui = nullptr;
    }
}

TEST_F (ScriptDialogOnInterface, TypesAndIdsConstantsAndRepaintWhileHidden)
{
    compile();

    EXPECT_EQ (evaluateLocked (module, "d.types.Column").toString(), "Column");
    EXPECT_EQ (evaluateLocked (module, "d.ids.ConfirmClose").toString(), "ConfirmClose");

    // Collects the entries whose value equals their own name, in the order they are stored; others
    // are left out. A constant that is no object gives an empty list, which the counts below would
    // catch.
    const auto namesOf = [this] (const char* constant)
    {
        juce::StringArray names;
        auto& object = static_cast<juce::DynamicObject&> (component());

        if (auto* o = object.getProperty (constant).getDynamicObject())
            for (const auto& p : o->getProperties())
                if (p.value.toString() == p.name.toString())
                    names.add (p.name.toString());

        return names;
    };

    const auto types = namesOf ("types");
    // The total and the positions at both ends pin the list, so a type that is added, removed or
    // moved fails here.
    ASSERT_EQ (types.size(), 41);
    EXPECT_EQ (types[0], "Branch");
    EXPECT_EQ (types[4], "Column");
    EXPECT_EQ (types[40], "CoallascatedTask");
    EXPECT_EQ (namesOf ("ids").size(), 89);

    // One call with two mistakes: the unknown type must not keep the unknown property from being
    // reported too.
    run ("d.add(page, \"Knob\", {\"ID\": \"k\", \"colour\": 1});");
    const auto errors = component().getReportedErrors().joinIntoString ("|");
    EXPECT_TRUE (errors.contains ("Illegal type Knob")) << errors;
    EXPECT_TRUE (errors.contains ("unknown ID colour")) << errors;

    // On a hidden dialog the repaint request ends as a close message and must not open anything.
    run ("d.sendRepaintMessage();");
    EXPECT_EQ (component().getCurrentMessage(), ScriptDialog::MessageType::CloseDialog);
    EXPECT_EQ (backdrop()->getDialog(), nullptr);

    // Setting the style sheet while hidden sends nothing; while shown it rebuilds the dialog.
    run ("d.set(\"StyleSheet\", \"Bright\");");
    EXPECT_EQ (backdrop()->getDialog(), nullptr);
    run ("d.show(false);");
    auto* first = backdrop()->getDialog();
    ASSERT_NE (first, nullptr);
    run ("d.set(\"StyleSheet\", \"Dark\");");
    ASSERT_NE (backdrop()->getDialog(), nullptr);
    // The rebuilt dialog is known by its style sheet. Its address would prove nothing, as a new
    // object can be placed where the deleted one was.
    EXPECT_EQ (backdrop()->getDialog()->getPositionInfo().styleSheet, "Dark");
}

TEST_F (ScriptDialogOnInterface, ADeepOrEndlessDataFileIsReported)
{
    juce::TemporaryFile deep (".json");
    // 100000 opening brackets and no closing one: a parser that recursed without a limit would run
    // out of stack here.
    ASSERT_TRUE (deep.getFile().replaceWithText (juce::String::repeatedString ("[", 100000)));

    // The second file never ends, so its limit has to apply while reading; waiting for the end of
    // the file would hang the test.
    const struct
    {
        juce::File file;
        const char* reason;
    } cases[] = {
        { deep.getFile(), "nests deeper than" },
        { juce::File ("/dev/zero"), "/dev/zero is larger than 16 MB" },
    };

    compile();

    for (const auto& c : cases)
    {
        // Errors add up over the cases, so the old count is also the index of the new one. Loading
        // the file and creating the data may together report exactly one.
        const auto before = component().getReportedErrors().size();
        run ("d.loadFromDataFile(FileSystem.fromAbsolutePath(\"" + c.file.getFullPathName() + "\"));");
        component().createDialogData();
        ASSERT_EQ (component().getReportedErrors().size(), before + 1) << c.reason;
        EXPECT_TRUE (component().getReportedErrors()[before].contains (c.reason))
            << component().getReportedErrors()[before];
    }
}

TEST_F (ScriptDialogOnInterface, ExportAsMonolithReplacesAnExistingFile)
{
    juce::TemporaryFile target (".dat");
    // 12 characters written 5000 times make 60000 bytes, the bound for the size at the end:
    // writing over the start or appending would leave the file at least that long.
    ASSERT_TRUE (target.getFile().replaceWithText (juce::String::repeatedString ("old content ", 5000)));

    compile ("d.show(true);");
    // With 0 in place of a file the monolith comes back as text: a decimal number, a dot, then the
    // data.
    const auto text = evaluateLocked (module, "d.exportAsMonolith(0)").toString();
    EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << text.substring (0, 20);
    EXPECT_TRUE (text.contains ("."));

    run ("d.exportAsMonolith(FileSystem.fromAbsolutePath(\"" + target.getFile().getFullPathName() + "\"));");
    auto input = target.getFile().createInputStream();
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->readInt(), 9133) << "the monolith starts the file";

    // With the integer read above, five integers are consumed, which puts the stream where the
    // description is read from. The order of these reads is part of the check.
    for (int i = 0; i < 4; ++i)
        input->readInt();

    const auto description = multipage::State::readDescriptionFromMonolith (*input);
    ASSERT_TRUE (description.isObject()) << "the file holds the monolith alone";
    EXPECT_EQ (description["Properties"]["Header"].toString(), "Amp setup");
    EXPECT_LT (target.getFile().getSize(), (juce::int64) 60000);
}

} // namespace vezu::test

namespace vezu::test
{

TEST_F (ScriptDialogOnInterface, ModalPagesOpenOverTheShownDialogAndOrdinaryPagesAreRefused)
{
    compile ("const modal = d.addModalPage();\n"
             "d.add(modal, \"TextInput\", {\"ID\": \"preset\", \"Text\": \"Preset\"});\n"
             "d.show(true);");

    // An ordinary page is refused with an error that names its index, 0 for the first page, and
    // the shown dialog stays open without a popup.
    run ("d.showModalPage(page, {}, function(index, data) {});");
    EXPECT_TRUE (component().getReportedErrors().contains ("0 is not a modal page"));
    ASSERT_NE (backdrop()->getDialog(), nullptr);
    EXPECT_EQ (backdrop()->getDialog()->getPopup(), nullptr);

    run ("d.showModalPage(modal, {\"preset\": \"Lead\"}, function(index, data) {});");
    ASSERT_NE (backdrop()->getDialog()->getPopup(), nullptr);
    EXPECT_NE (backdrop()->getDialog()->getPopup()->getContent(), nullptr);

    // Navigating without submission shows the page it names.
    run ("d.navigate(0, false);");
    EXPECT_EQ (multipage::Dialog::findPageBaseById (backdrop()->getDialog(), "rigName") != nullptr, true);
}

} // namespace vezu::test
