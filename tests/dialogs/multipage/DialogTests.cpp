// The dialog on screen, driven in process: navigation over small descriptions, the finish
// callback, cancelling with and without confirmation, the layout containers, the element base
// (selectors, values, visibility, items, undo, bound callbacks, help popups) and the export.

#include "dialogs/multipage/Containers.h"
#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/DisplayElements.h"
#include "dialogs/multipage/InputElements.h"

#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/css/ComponentSelectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vezu::multipage;

// Text that does not parse to an object is reported with the text itself, but the value is still
// returned, so the test goes on with it.
juce::var dialogJson (const juce::String& json)
{
    auto v = juce::JSON::parse (json);
    EXPECT_TRUE (v.isObject()) << json;
    return v;
}

/** A leaf element for the tests: "Fail" makes its check fail with that text, otherwise the
    check stores "Submit" (when given) as its value. It shows its "Text". */
struct ProbeElement : PageBase
{
    // The inline style gives the layout a size to work with. setSize() gives the probe its bounds
    // at once, for tests that build one outside any page.
    ProbeElement (Dialog& d, int width, const juce::var& info) : PageBase (d, width, info)
    {
        setDefaultInlineStyle ("width: 100%; height: 40px;");
        setSize (width, 40);
    }

    void postInit() override
    {
        init();
        ++postInits;
        // Read during postInit() because a popup may put another global state in place only while
        // its content starts. Reading it afterwards would show the dialog's own state.
        globalStateAtInit = Dialog::getGlobalStateValue (*this, {});
    }

    juce::Result checkGlobalState (juce::var globalState) override
    {
        // Counted before any return, so a failing check is counted too.
        ++checks;
        checkedState = globalState;

        // "Fail" wins over "Submit": a failing probe writes nothing to the state.
        if (const auto fail = infoObject["Fail"].toString(); fail.isNotEmpty())
            return juce::Result::fail (fail);

        // Asking for the key, not for its value, lets a test submit 0, false or an empty text.
        if (infoObject.hasProperty ("Submit"))
            writeState (infoObject["Submit"]);

        return juce::Result::ok();
    }

    void paint (juce::Graphics& g) override
    {
        FlexboxComponent::paint (g);
        const auto [font, colour] = Dialog::getDefaultFont (*this);
        g.setFont (font);
        g.setColour (colour);
        // The text starts 8 pixels in. With a visible help button whose right edge is at 32, the
        // loop moves the start to 36; jmax keeps it from moving further left than it was.
        auto area = getLocalBounds().reduced (8, 0);

        // Beside the help icon, as an input's label is.
        for (auto* c : getChildren())
            if (dynamic_cast<PageBase::HelpButton*> (c) != nullptr && c->isVisible())
                area.setLeft (juce::jmax (area.getX(), c->getRight() + 4));

        g.drawText (infoObject["Text"].toString(), area, juce::Justification::centredLeft);
    }

    // Keeps the bools in the order they arrive, so a test can check both their number and their
    // sequence.
    void repaintElement (bool b) override { repaints.add (b); }

    // Counters and snapshots that the tests read; nothing in the probe acts on them.
    int postInits = 0;
    int checks = 0;
    juce::Array<bool> repaints;
    juce::var globalStateAtInit;
    juce::var checkedState;
};

/** Makes the probe for a page info made in code. */
PageInfo::CreateFunction probeCreator()
{
    // The element is returned as a raw new pointer, and the code that calls the creator takes it
    // over.
    return [] (Dialog& d, int w, const juce::var& info) -> PageBase* { return new ProbeElement (d, w, info); };
}

/** A dialog over its own state, set up the way a host does it. */
struct DialogHarness
{
    // The order of the steps matters: "onFinish" is registered before the dialog exists, the style
    // is loaded before the first page is built, and the callback is in place before any test can
    // finish the dialog.
    explicit DialogHarness (const juce::String& json) : description (dialogJson (json))
    {
        state = new State (description);
        state->setNativeFunction ("onFinish",
                                  [this] (const juce::var::NativeFunctionArgs& a)
                                  {
                                      // A call without arguments is stored as void. It still
                                      // counts as a call, and it reads as false.
                                      finishArgs.add (a.numArguments > 0 ? a.arguments[0] : juce::var());
                                      return juce::var();
                                  });
        dialog = std::make_unique<Dialog> (description, *state);
        // This is the host's delayed callback, counted apart from the state's "onFinish", which
        // arrives first. The time is kept so that a test can measure the delay.
        dialog->setFinishCallback (
            [this]
            {
                ++finishCalls;
                finishTime = juce::Time::getMillisecondCounterHiRes();
            });
        dialog->loadStyleFromPositionInfo();
        // With its timer stopped, the animator cannot change anything between a test's own steps.
        dialog->animator.stopTimer();
        shown = dialog->refreshCurrentPage();
    }

    // The state reports "onFinish" as it goes, into finishArgs: it must go first.
    ~DialogHarness()
    {
        // The dialog works on a reference to the state, so it goes before it. Left to the
        // compiler, members go in reverse order of declaration: finishArgs would be gone while the
        // state could still report into it.
        dialog.reset();
        state = nullptr;
    }

    // Gives null both for an unknown id and for an element of another class than T. Tests that use
    // the result directly rely on the id being in their JSON.
    template <class T = PageBase> T* findById (const juce::String& id)
    {
        return dynamic_cast<T*> (Dialog::findPageBaseById (dialog.get(), id));
    }

    juce::var description;
    State::Ptr state;
    std::unique_ptr<Dialog> dialog;
    // One entry for each "onFinish" report: true when the dialog was completed, false when it was
    // cancelled.
    juce::Array<juce::var> finishArgs;
    int finishCalls = 0;
    double finishTime = 0.0;
    bool shown = false;
};

// The name is compared with the selector's text, so it needs its leading dot, as in ".error".
bool hasClass (juce::Component* c, const char* cls)
{
    for (const auto& s : vezu::simple_css::getClassSelectorsOfComponent (c))
        if (s.toString() == cls)
            return true;

    return false;
}

// Two pages with one optional input each, so a forward step cannot be held back by a check.
const char* const twoPages = R"({"Children": [
    {"Type": "List", "Children": [{"Type": "TextInput", "ID": "name", "Text": "Name"}]},
    {"Type": "List", "Children": [{"Type": "TextInput", "ID": "mail", "Text": "Mail"}]}]})";

// Navigation ------------------------------------------------------------------------------

TEST (MultipageDialog, AnEmptyDescriptionBuildsOneEmptyListPageWithTheDefaults)
{
    DialogHarness h ("{}");
    auto& d = *h.dialog;

    EXPECT_TRUE (h.shown);
    EXPECT_EQ (d.getNumPages(), 1);
    // The description has no layout object, so this is the default size of 800 by 600.
    EXPECT_EQ (d.getWidth(), 800);
    EXPECT_EQ (d.getHeight(), 600);
    EXPECT_EQ (d.getPositionInfo().styleSheet, "Dark");
    EXPECT_FALSE (d.css.isEmpty());

    auto* list = dynamic_cast<factory::List*> (d.getCurrentPage());
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumChildElements(), 0);

    // The lambda is called on the spot. It picks the text displays out of the header's children in
    // child order, so the joined result also checks that the title comes before the subtitle.
    const auto texts = [&]
    {
        juce::StringArray t;

        for (auto* c : d.getHeader().getChildren())
            if (auto* text = dynamic_cast<vezu::simple_css::FlexboxComponent::SimpleTextDisplay*> (c))
                t.add (text->getText());

        return t;
    }();

    EXPECT_EQ (texts.joinIntoString ("|"), "Header|Subtitle");
    EXPECT_EQ (d.getNextButton().getButtonText(), "Finish");
    // With a single page the button is hidden. With two pages it is shown but disabled on the
    // first, as the two-page test below expects.
    EXPECT_FALSE (d.getPrevButton().isVisible());
    EXPECT_EQ (d.getStepText(), "Step 1 / 1");
    // The second of two pages reads 1.0, so progress grows with the steps between pages. One page
    // has no such step, and the result must still be a plain 0; a division of zero by zero would
    // fail this comparison.
    EXPECT_EQ (d.getTotalProgress(), 0.0);
}

TEST (MultipageDialog, NavigationTable)
{
    // forward and results run in parallel, one entry per step. The row "forward, back, forward"
    // visits the pages 1, 0 and 1, so its last step just reaches the final page and finishes
    // nothing. A failing check returns false on each try and leaves the index at 0.
    const struct
    {
        const char* name;
        const char* json;
        std::vector<bool> forward; // the steps, true forward
        std::vector<bool> results;
        int finalIndex;
        int finishCalls; // onFinish with true
    } cases[] = {
        { "no page", R"({"Children": []})", { true }, { true }, 0, 1 },
        { "one page", R"({"Children": [{"Type": "List"}]})", { true }, { true }, 0, 1 },
        { "two pages", twoPages, { true, true }, { true, true }, 1, 1 },
        { "back on the first page", twoPages, { false }, { true }, 0, 0 },
        { "forward, back, forward", twoPages, { true, false, true }, { true, true, true }, 1, 0 },
        { "a failing check",
          R"({"Children": [{"Type": "List", "Children": [{"Type": "TextInput", "Required": true}]},
            {"Type": "List"}]})",
          { true, true },
          { false, false },
          0,
          0 },
        { "an unknown type counts as a page",
          R"({"Children": [{"Type": "list"}, {"Type": "List"}]})",
          { true },
          { true },
          1,
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets a fresh dialog and state, so a finished row cannot affect the next.
        DialogHarness h (c.json);

        for (size_t i = 0; i < c.forward.size(); ++i)
            EXPECT_EQ (h.dialog->navigate (c.forward[i]), c.results[i]) << "step " << i;

        // Finishing leaves the index on the last page: two pages end at 1, not 2.
        EXPECT_EQ (h.state->currentPageIndex, c.finalIndex);
        // Counted while the harness is alive, because the state can report "onFinish" once more as
        // it goes.
        EXPECT_EQ (h.finishArgs.size(), c.finishCalls);

        for (const auto& a : h.finishArgs)
            EXPECT_TRUE ((bool) a);

        EXPECT_EQ (h.dialog->isFinished(), c.finishCalls > 0);
    }
}

TEST (MultipageDialog, TwoPagesFinishOnceAboutSixHundredMillisecondsAfterTheLastNext)
{
    DialogHarness h (twoPages);
    auto& d = *h.dialog;

    EXPECT_FALSE (d.getPrevButton().isEnabled());
    EXPECT_TRUE (d.getPrevButton().isVisible());
    EXPECT_EQ (d.getNextButton().getButtonText(), "Next");
    EXPECT_EQ (d.getStepText(), "Step 1 / 2");

    ASSERT_TRUE (d.navigate (true));
    EXPECT_EQ (d.getNextButton().getButtonText(), "Finish");
    EXPECT_TRUE (d.getPrevButton().isEnabled());
    EXPECT_EQ (d.getTotalProgress(), 1.0);
    EXPECT_NE (h.findById ("mail"), nullptr);

    // The clock starts before the navigation, so the measured time covers the whole delay.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (d.navigate (true));
    ASSERT_EQ (h.finishArgs.size(), 1);
    EXPECT_TRUE ((bool) h.finishArgs[0]);
    // The state has already been told, but the host's callback must not run inside navigate().
    EXPECT_EQ (h.finishCalls, 0) << "the callback waits";

    // "Next" does nothing once finished.
    d.getNextButton().triggerClick();
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return h.finishCalls > 0; }));
    // The lower limit leaves 50 milliseconds of slack below the nominal 600 for timer accuracy,
    // and the upper one is wide so that a busy machine passes.
    EXPECT_GE (h.finishTime - start, 550.0);
    EXPECT_LT (h.finishTime - start, 3000.0);

    // Another 800 milliseconds is longer than the delay itself, so a second callback started by
    // the extra click would have arrived by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
    EXPECT_EQ (h.finishCalls, 1);
    EXPECT_EQ (h.finishArgs.size(), 1);
}

// The counter lives outside the inner scope, so a callback that came late would still have
// something valid to count in.
TEST (MultipageDialog, TheDelayedFinishCallbackRunsNothingOnceTheDialogIsGone)
{
    int calls = 0;

    {
        DialogHarness h ("{}");
        // Replaces the harness's own callback, whose captured harness is gone when the loop runs
        // below.
        h.dialog->setFinishCallback ([&calls] { ++calls; });
        ASSERT_TRUE (h.dialog->navigate (true));
    }

    // Waits past the delay of about 600 milliseconds; a shorter wait would pass whether or not the
    // callback was dropped.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (900);
    EXPECT_EQ (calls, 0);
}

// The three inputs are checked in order: the first passes, the second is required and empty, and
// the third is not reached. Their texts in the global state show how far the check went.
TEST (MultipageDialog, AFailingCheckMarksTheElementAndTogglesItsPopup)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [
        {"Type": "TextInput", "ID": "ok"}, {"Type": "TextInput", "ID": "bad", "Text": "Name", "Required": true},
        {"Type": "TextInput", "ID": "later"}]}]})");

    auto* ok = h.findById<factory::TextInput> ("ok");
    auto* bad = h.findById<factory::TextInput> ("bad");
    auto* later = h.findById<factory::TextInput> ("later");
    ASSERT_TRUE (ok != nullptr && bad != nullptr && later != nullptr);

    // Typed without telling the elements: only a check stores the texts.
    ok->getTextEditor()->setText ("submitted", false);
    later->getTextEditor()->setText ("not checked", false);

    EXPECT_FALSE (h.dialog->navigate (true));
    EXPECT_EQ (h.state->currentPageIndex, 0);
    // The dialog remembers the failing element itself, not the page around it.
    EXPECT_EQ (h.dialog->getCurrentErrorElement(), bad);
    EXPECT_TRUE (hasClass (bad, ".error"));
    ASSERT_NE (bad->getModalHelp(), nullptr);
    EXPECT_FALSE (h.state->globalState.hasProperty ("later")) << "the first failure ends the check";
    EXPECT_EQ (h.state->globalState["ok"].toString(), "submitted") << "children before it were submitted";

    // Next again closes the popup; the mark stays until the navigation clears it.
    EXPECT_FALSE (h.dialog->navigate (true));
    // The element still fails, but its popup was open, so this press closes it. The same press
    // with the popup closed opens it.
    EXPECT_EQ (bad->getModalHelp(), nullptr);
    EXPECT_TRUE (hasClass (bad, ".error"));

    // Passing null clears the remembered error element, and with it the ".error" class.
    h.dialog->setCurrentErrorPage (nullptr);
    EXPECT_FALSE (hasClass (bad, ".error"));
}

TEST (MultipageDialog, CancelWithAndWithoutConfirmation)
{
    {
        // Without confirmation, cancel() reports false to the state at once, with no popup in
        // between. The host's callback still comes later through the message loop.
        DialogHarness h (R"({"LayoutData": {"ConfirmClose": false}})");
        h.dialog->cancel();
        ASSERT_EQ (h.finishArgs.size(), 1);
        EXPECT_FALSE ((bool) h.finishArgs[0]);
        EXPECT_EQ (h.dialog->getPopup(), nullptr);
        EXPECT_TRUE (vezu::test::pumpUntil ([&] { return h.finishCalls == 1; }));
    }

    DialogHarness h (R"({"LayoutData": {"CloseMessage": "Leave?"}})");
    auto& d = *h.dialog;
    d.cancel();
    auto* popup = d.getPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isVisible());
    // Asking for confirmation must not report anything yet; a report here would end the dialog
    // before the user has answered.
    EXPECT_TRUE (h.finishArgs.isEmpty());

    // The message is wrapped: the popup's content is a List, and its single child is the text.
    auto* list = dynamic_cast<factory::List*> (popup->getContent());
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getNumChildElements(), 1);
    auto* text = dynamic_cast<factory::MarkdownText*> (list->getChildElement (0));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getInfoObject()["Text"].toString(), "Leave?");

    // Escape and "Cancel" close it without a check.
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Closing from the keyboard takes effect within keyPressed(), so no message loop is needed
    // before this line, unlike the button click below.
    EXPECT_FALSE (popup->isVisible());
    d.cancel();
    // The popup is fetched again after each cancel(), since a pointer from an earlier one need not
    // be the popup now shown.
    popup = d.getPopup();
    popup->getCancelButton().triggerClick();
    // triggerClick() only posts the click, so the loop has to run before it takes effect. The
    // wait's result is ignored because the next line checks the same condition.
    vezu::test::pumpUntil ([&] { return !popup->isVisible(); });
    EXPECT_FALSE (popup->isVisible());
    EXPECT_TRUE (h.finishArgs.isEmpty());
    EXPECT_EQ (h.finishCalls, 0);

    // Return in the dialog is the popup's "OK".
    d.cancel();
    popup = d.getPopup();
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return h.finishCalls == 1; }));
    // Exactly one report in spite of three calls to cancel(): the two dismissed popups left
    // nothing behind.
    ASSERT_EQ (h.finishArgs.size(), 1);
    EXPECT_FALSE ((bool) h.finishArgs[0]);
    EXPECT_FALSE (popup->isVisible());
    EXPECT_EQ (h.state->currentPageIndex, 0);
}

// Covers which global state the popup's content sees, both while it starts and when "OK" checks
// it, with and without a state object of its own.
TEST (MultipageDialog, ModalPopupPressesAndStateObjects)
{
    DialogHarness h (R"({"GlobalState": {"real": 1}})");
    auto& d = *h.dialog;
    d.setSize (600, 400);

    // Without a state object the content starts on a void global state and "OK" checks
    // against the real one.
    auto info = PageInfo::makeShared ("TextInput", { { DialogPropertyIds::ID, "field" } });
    // The info asks for a "TextInput", but the probe takes its place so that the test can see the
    // states it was given.
    info->setCreateFunction (probeCreator());
    d.showModalPopup (info);
    auto* popup = d.getPopup();
    ASSERT_NE (popup, nullptr);
    auto* probe = dynamic_cast<ProbeElement*> (popup->getContent());
    ASSERT_NE (probe, nullptr);
    EXPECT_TRUE (probe->globalStateAtInit.isVoid());
    // The void state was in place only while the content started; leaving it there would lose the
    // dialog's values.
    EXPECT_EQ ((int) h.state->globalState["real"], 1) << "the global state is back";

    popup->getOkButton().triggerClick();
    // Waits for both effects, because the check and the closing follow from one posted click.
    vezu::test::pumpUntil ([&] { return probe->checks >= 1 && !popup->isVisible(); });
    EXPECT_EQ (probe->checks, 1);
    // The pointers are compared, so the check must have been given the real state object and not
    // an equal copy.
    EXPECT_EQ (probe->checkedState.getDynamicObject(), h.state->globalState.getDynamicObject());
    EXPECT_FALSE (popup->isVisible());

    // With one, the check sees it; a failing check keeps the popup open.
    auto own = dialogJson (R"({"own": 2})");
    // "Fail" is a property that the probe reads, so "OK" runs into a failing check.
    auto failing = PageInfo::makeShared ("TextInput", { { "Fail", "no" } });
    failing->setCreateFunction (probeCreator());
    failing->setStateObject (own);
    d.showModalPopup (failing);
    popup = d.getPopup();
    probe = dynamic_cast<ProbeElement*> (popup->getContent());
    ASSERT_NE (probe, nullptr);
    EXPECT_EQ ((int) probe->globalStateAtInit["own"], 2);
    // Called directly, without a posted click, so its effect can be tested on the next line.
    popup->onOk();
    EXPECT_TRUE (popup->isVisible());
    // The check was given the very object passed to setStateObject(), so what it writes there
    // would be seen by the owner of that object.
    EXPECT_EQ (probe->checkedState.getDynamicObject(), own.getDynamicObject());

    // A press on the content keeps it, on the backdrop closes it.
    const auto press = [] (juce::Component& target, juce::Component& event)
    {
        // target becomes the event's component and event its original one. The position is zero in
        // both presses below, so they differ in the component pressed and not in the place.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &target, &event, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(),
                                  1, false);
        return e;
    };

    popup->mouseDown (press (*probe, *probe));
    EXPECT_TRUE (popup->isVisible());
    popup->mouseDown (press (*popup, *popup));
    EXPECT_FALSE (popup->isVisible());

    // A new page deletes the popup.
    d.refreshCurrentPage();
    // The old popup pointer is invalid from here on, so only the dialog is asked.
    EXPECT_EQ (d.getPopup(), nullptr);
}

// Return posts a click on "Next", so the test has to wait for the page to change.
TEST (MultipageDialog, ReturnClicksNextOnlyWhileItIsEnabled)
{
    DialogHarness h (twoPages);
    EXPECT_TRUE (h.dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return h.state->currentPageIndex == 1; }));

    h.dialog->getNextButton().setEnabled (false);
    // False means that the key was not used, so it can pass on to a parent component.
    EXPECT_FALSE (h.dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Reset shows the first page again.
    h.dialog->reset();
    EXPECT_EQ (h.state->currentPageIndex, 0);
    EXPECT_NE (h.findById ("name"), nullptr);
    EXPECT_EQ (h.dialog->getNextButton().getButtonText(), "Next");
}

TEST (MultipageDialog, ClearingTheStateRunsTheFinishCallbackOnce)
{
    DialogHarness h (twoPages);
    h.state->cancelAndClear();
    // No message loop runs before this line: clearing the state calls the host back at once,
    // without the delay that follows a normal finish.
    EXPECT_EQ (h.finishCalls, 1);
    h.dialog->callFinishCallback();
    EXPECT_EQ (h.finishCalls, 1) << "the callback was moved out";
}

TEST (MultipageDialog, WithoutABodyRuleTheDialogPaintsRed)
{
    // No look is called "Nothing", and a name without a sheet gives an empty style sheet instead
    // of a default one.
    DialogHarness h (R"({"LayoutData": {"StyleSheet": "Nothing"}})");
    ASSERT_TRUE (h.dialog->css.isEmpty());
    // Four pixels square is enough for one plain colour, and turning off clipping to bounds keeps
    // the area exactly as asked.
    const auto img = h.dialog->createComponentSnapshot ({ 0, 0, 4, 4 }, false);
    EXPECT_EQ (img.getPixelAt (1, 1).getARGB(), 0xFFFF0000u);
}

TEST (MultipageDialog, TabMovesForwardOverEnabledFocusableComponentsOnly)
{
    DialogHarness h ("{}");
    auto& d = *h.dialog;
    // The page gets a, b and c as children, and inner sits inside a. They are local objects, so
    // the page must not keep them when the test ends.
    juce::Component a, b, c, inner;
    auto* page = d.getCurrentPage();

    for (auto* comp : { &a, &b, &c })
    {
        comp->setWantsKeyboardFocus (true);
        page->addAndMakeVisible (comp);
    }

    // A disabled component is left out of the tab order, which is why the step after inner goes to
    // c and not to b.
    b.setEnabled (false);
    c.setVisible (false); // hidden ones still count
    a.addAndMakeVisible (inner);
    inner.setWantsKeyboardFocus (true);

    auto traverser = d.createKeyboardFocusTraverser();
    // The dialog is the default whichever component is asked about.
    EXPECT_EQ (traverser->getDefaultComponent (&a), &d);
    // The order goes into a component before moving to its next sibling: a, inner, then c.
    EXPECT_EQ (traverser->getNextComponent (&a), &inner);
    EXPECT_EQ (traverser->getNextComponent (&inner), &c);
    // There is no way back through this traverser; null means that no component takes the focus.
    EXPECT_EQ (traverser->getPreviousComponent (&c), nullptr);

    const auto all = traverser->getAllComponents (page);
    EXPECT_EQ (std::count (all.begin(), all.end(), &b), 0);
    EXPECT_EQ (std::count (all.begin(), all.end(), &inner), 1);

    // Takes the local components off the page while both sides still exist.
    for (auto* comp : { &a, &b, &c })
        page->removeChildComponent (comp);
}

TEST (MultipageDialog, VisitingJsonPassesArrayElementsByReferenceAndPropertyValuesAsCopies)
{
    auto value = juce::JSON::parse (R"({ "n": 1, "list": [ 1, 2 ], "inner": { "m": 1 } })");

    // The callback changes its argument in two ways: by assigning to it, which stays only if it is
    // a reference into the tree, and by changing an object it points to, which stays even through
    // a copy.
    Dialog::visitJSON (value,
                       [] (juce::var& v)
                       {
                           if (v.isInt())
                               v = 99;

                           // A copied var still points to the same object, so "seen" reaches
                           // "inner" although it was passed as a copy.
                           if (auto* o = v.getDynamicObject())
                               o->setProperty ("seen", true);

                           // Returning false lets the visit go on, which this test needs in order
                           // to reach the nested values.
                           return false;
                       });

    // By value, "n" stays 1 while both list entries become 99. Comparing the JSON texts also fixes
    // the order of the keys, with "seen" added last.
    EXPECT_EQ (
        juce::JSON::toString (value, true),
        juce::JSON::toString (juce::JSON::parse (R"({ "n": 1, "list": [ 99, 99 ], "inner": { "m": 1, "seen": true },
                                                            "seen": true })"),
                              true))
        << "a number held by a property stays; array elements change; shared objects are reached";
}

TEST (MultipageDialog, ARepaintBroadcastReachesEachElementWithItsBool)
{
    DialogHarness h (twoPages);
    // The probe is built on the dialog but not added to its page. It hears the broadcast through
    // the dialog it was given, not through the component tree.
    ProbeElement name (*h.dialog, 200, dialogJson (R"({"Type": "TextInput", "ID": "name"})"));
    name.postInit();

    // Sent synchronously, so both bools are recorded before the checks below.
    h.dialog->repaintBroadcaster.sendMessage (juce::sendNotificationSync, true);
    h.dialog->repaintBroadcaster.sendMessage (juce::sendNotificationSync, false);

    ASSERT_EQ (name.repaints.size(), 2);
    EXPECT_TRUE (name.repaints[0]);
    EXPECT_FALSE (name.repaints[1]);
}

TEST (MultipageDialog, IconsForTheSixNames)
{
    DialogHarness h ("{}");

    for (const auto* name : { "stop", "retry", "close", "help", "add", "edit" })
        EXPECT_FALSE (h.dialog->createPath (name).isEmpty()) << name;

    // An unknown name gives an empty path, which draws nothing.
    EXPECT_TRUE (h.dialog->createPath ("other").isEmpty());
}

// Containers ------------------------------------------------------------------------------

TEST (MultipageContainers, ChildStateAndStoredValues)
{
    // One container has no stored state, one has a value that its child's description contradicts,
    // and one has neither state nor children.
    DialogHarness h (R"({"GlobalState": {"kept": {"b": 1}},
        "Children": [{"Type": "List", "Children": [
            {"Type": "Column", "ID": "fresh", "UseChildState": true, "Children": [{"Type": "TextInput", "ID": "a", "Value": 5}]},
            {"Type": "List", "ID": "kept", "UseChildState": true, "Children": [{"Type": "TextInput", "ID": "b", "Value": 9}]},
            {"Type": "List", "ID": "empty"}]}]})");

    const auto& g = h.state->globalState;
    ASSERT_TRUE (g["fresh"].isObject());
    // The child's value lies one level down, under its container's id. The next check makes sure
    // that it was not stored at the top level as well.
    EXPECT_EQ ((int) g["fresh"]["a"], 5);
    EXPECT_FALSE (g.hasProperty ("a"));
    // The state holds 1 and the description says 9. A value already stored must survive, or
    // reopening a dialog would reset what the user had entered.
    EXPECT_EQ ((int) g["kept"]["b"], 1) << "a stored value wins over the description's";

    auto* empty = h.findById<factory::List> ("empty");
    ASSERT_NE (empty, nullptr);
    // The container adds an empty array where the description has no "Children", so code that
    // inserts into it finds one.
    EXPECT_TRUE (empty->getInfoObject()["Children"].isArray());
    EXPECT_EQ (empty->getInfoObject()["Children"].size(), 0);
}

TEST (MultipageContainers, BranchShowsTheChildItsValueNames)
{
    // The value is an index from zero: 1 picks the second child, no value counts as 0, and the
    // text "2x" is read as 2. Values outside the three children show nothing. A child of unknown
    // type still takes up its index, so 1 stays the second, but picking it shows nothing.
    const struct
    {
        const char* value; // JSON, empty for none
        const char* firstType;
        const char* shown; // "Text" of the shown child, empty for none
    } cases[] = {
        { "1", "TextInput", "second" }, { "3", "TextInput", "" },           { "-1", "TextInput", "" },
        { "", "TextInput", "first" },   { "\"2x\"", "TextInput", "third" }, { "1", "Unknown", "second" },
        { "0", "Unknown", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " " + c.firstType);
        // The value is pasted in as JSON, which is why the text case carries its own quotes. With
        // no value the key is left out altogether.
        const auto state = juce::String (c.value).isEmpty() ? "{}" : "{\"branch\": " + juce::String (c.value) + "}";
        DialogHarness h (R"({"GlobalState": )" + state +
                         R"(, "Children": [{"Type": "Branch", "ID": "branch", "Children": [
            {"Type": ")" +
                         c.firstType + R"(", "Text": "first"}, {"Type": "TextInput", "Text": "second"},
            {"Type": "TextInput", "Text": "third"}]}]})");

        auto* branch = dynamic_cast<factory::Branch*> (h.dialog->getCurrentPage());
        ASSERT_NE (branch, nullptr);

        const juce::String shown (c.shown);
        // The branch builds just the chosen child; the others do not exist as hidden elements.
        ASSERT_EQ (branch->getNumChildElements(), shown.isEmpty() ? 0 : 1);

        // With nothing to show, the check must fail, since passing it would let the user go on
        // without a valid branch.
        const auto r = branch->checkGlobalState (h.state->globalState);

        if (shown.isEmpty())
        {
            EXPECT_EQ (r.getErrorMessage(), "No branch selected");
        }
        else
        {
            EXPECT_TRUE (r.wasOk());
            EXPECT_EQ (branch->getChildElement (0)->getInfoObject()["Text"].toString(), shown);
        }
    }
}

TEST (MultipageContainers, ColumnsLayOutInARowListsInAColumn)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [
        {"Type": "Column", "ID": "row", "Children": [{"Type": "TextInput", "ID": "r1"}, {"Type": "TextInput", "ID": "r2"}]},
        {"Type": "List", "ID": "col", "Children": [{"Type": "TextInput", "ID": "c1"}, {"Type": "TextInput", "ID": "c2"}]}]}]})");

    // Positions are relative to each element's parent, so only siblings may be compared: r1 with
    // r2, and c1 with c2.
    const auto pos = [&] (const char* id) { return h.findById (id)->getBoundsInParent(); };
    EXPECT_GT (pos ("r2").getX(), pos ("r1").getX());
    EXPECT_EQ (pos ("r2").getY(), pos ("r1").getY());
    EXPECT_GT (pos ("c2").getY(), pos ("c1").getY());
    EXPECT_EQ (pos ("c2").getX(), pos ("c1").getX());
}

TEST (MultipageContainers, AFoldedListShowsOnlyItsTitleBarUntilClicked)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [
        {"Type": "List", "ID": "fold", "Text": "More", "Foldable": true, "Folded": true,
         "Children": [{"Type": "TextInput", "ID": "x"}, {"Type": "TextInput", "ID": "y"}]}]}]})");

    auto* list = h.findById<factory::List> ("fold");
    ASSERT_NE (list, nullptr);
    // The fold button comes with "Foldable" and takes its caption from the list's "Text".
    auto* bar = list->getFoldButton();
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getButtonText(), "More");
    EXPECT_TRUE (hasClass (bar, ".fold-bar"));
    EXPECT_TRUE (bar->isVisible());
    EXPECT_FALSE (h.findById ("x")->isVisible());
    EXPECT_FALSE (h.findById ("y")->isVisible());

    // Taken while folded; after the click the children are laid out and this height can no longer
    // be measured.
    const auto foldedHeight = list->getHeight();
    const auto pageHeight = h.dialog->getCurrentPage()->getHeight();
    bar->triggerClick();
    vezu::test::pumpUntil ([&] { return h.findById ("x")->isVisible() && h.findById ("y")->isVisible(); });

    EXPECT_TRUE (h.findById ("x")->isVisible());
    EXPECT_TRUE (h.findById ("y")->isVisible());
    EXPECT_GT (list->getHeight(), foldedHeight);
    // The page may already be tall enough for the unfolded list, so an unchanged height passes.
    // Only shrinking would be wrong.
    EXPECT_GE (h.dialog->getCurrentPage()->getHeight(), pageHeight);
}

TEST (MultipageContainers, InsertedChildrenTakeTheirPlaceInChildren)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "ID": "host", "Children": [
        {"Type": "TextInput", "ID": "a"}, {"Type": "TextInput", "ID": "b"}, {"Type": "TextInput", "ID": "c"}]}]})");

    auto* list = h.findById<factory::List> ("host");
    // Copying the var does not copy the array, so the insert below changes the list's own
    // "Children".
    auto children = list->getInfoObject()["Children"];
    auto middle = dialogJson (R"({"Type": "TextInput", "ID": "m"})");
    // The description goes into the array before addChild() is called, because its position there
    // decides where the new element goes: index 1, between "a" and "b".
    children.getArray()->insert (1, middle);

    list->addChild (middle, true);
    ASSERT_EQ (list->getNumChildElements(), 4);
    EXPECT_EQ (list->getChildElement (1)->getId().toString(), "m");

    // Laid out in that place too: the items and the list stand in one order, top to bottom.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (list->getFlexItem (i), list->getChildElement (i)) << i;

    // The condition is never met, so this simply runs the message loop for its time limit and lets
    // the layout settle.
    vezu::test::pumpUntil ([] { return false; }, 50);
    EXPECT_LT (h.findById ("a")->getY(), h.findById ("m")->getY());
    EXPECT_LT (h.findById ("m")->getY(), h.findById ("b")->getY());

    // This description was not put into "Children", so there is no position to take over and the
    // element goes to the end, at index 4.
    list->addChild (dialogJson (R"({"Type": "TextInput", "ID": "outside"})"), false);
    EXPECT_EQ (list->getChildElement (4)->getId().toString(), "outside");

    list->addChild (dialogJson (R"({"Type": "Nothing"})"), false);
    // A type that cannot be made adds nothing and leaves the count at five.
    EXPECT_EQ (list->getNumChildElements(), 5);

    EXPECT_EQ (factory::List::getStaticId().toString(), "List");
    EXPECT_EQ (list->getDefaultProperties().size(), 3u);
}

// Element base ----------------------------------------------------------------------------

TEST (MultipageElement, SelectorsFromIdAndClass)
{
    // The class text mixes a double space with a name that already has its dot. Both must come out
    // as plain class selectors, without an empty or doubly dotted one.
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [
        {"Type": "TextInput", "ID": "named", "Class": "one  .two three"}, {"Type": "TextInput", "Style": "width: 10px;"}]}]})");

    auto* named = h.findById ("named");
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->getSelector().toString(), "#named");

    juce::StringArray classes;

    for (const auto& s : vezu::simple_css::getClassSelectorsOfComponent (named))
        classes.add (s.toString());

    EXPECT_EQ (classes.joinIntoString (","), ".one,.two,.three");

    auto* list = dynamic_cast<factory::List*> (h.dialog->getCurrentPage());
    auto* plain = list->getChildElement (1);
    // Without an id the element is selected by its type, and that is "div" whatever the dialog
    // type is called.
    EXPECT_EQ (plain->getSelector().toString(), "div");
    const auto inlineStyle = [plain] { return plain->getProperties()["inline-style"].toString(); };
    EXPECT_EQ (inlineStyle(), "width: 10px;");

    // The same style again is not applied again; force applies it.
    vezu::simple_css::setInlineStyle (plain, "changed");
    // The "Style" text has not changed since it was last applied, so the value put in by hand
    // stays. This shows that the call was skipped and did not merely write the same text again.
    plain->updateStyleSheetInfo (false);
    EXPECT_EQ (inlineStyle(), "changed");
    plain->updateStyleSheetInfo (true);
    EXPECT_EQ (inlineStyle(), "width: 10px;");
}

TEST (MultipageElement, ValueIsWrittenOnceThroughTheUndoManager)
{
    DialogHarness h (R"({"Children": [{"Type": "List"}]})");
    // Zero is chosen because it is a valid value that reads as false; a test for truth instead of
    // presence would fail to store it.
    ProbeElement zero (*h.dialog, 200, dialogJson (R"({"Type": "TextInput", "ID": "zero", "Value": 0})"));
    zero.postInit();

    juce::StringArray log;
    // The listener is tied to an owner that can be referenced weakly, so this small local type
    // exists just to be one.
    struct LogOwner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (LogOwner)
    } owner;
    h.state->eventLogger.addListener (
        &owner,
        [&log] (LogOwner&, MessageType t, juce::String text)
        {
            // Other kinds of message may pass through the logger, and counting them would upset
            // the size check below.
            if (t == MessageType::ValueChange)
                log.add (text);
        },
        false);

    auto* e = &zero;
    EXPECT_TRUE (h.state->globalState.hasProperty ("zero"));
    EXPECT_EQ ((int) h.state->globalState["zero"], 0);
    EXPECT_TRUE (e->getInitValue().isVoid());

    auto& undo = h.dialog->getUndoManager();
    // Emptying the history turns canUndo() into a test of whether anything was written after this
    // point.
    undo.clearUndoHistory();
    e->postInit(); // a second init writes nothing
    EXPECT_FALSE (undo.canUndo());

    e->writeState (0); // the stored value
    EXPECT_FALSE (undo.canUndo());

    e->writeState (7);
    EXPECT_EQ ((int) h.state->globalState["zero"], 7);
    // One entry, although two writes came after the listener was added: writing the stored 0 again
    // was neither logged nor made undoable.
    ASSERT_EQ (log.size(), 1);
    EXPECT_EQ (log[0], "state.zero = 7");

    // Starts a second transaction, so the removal and the change to 7 are undone one at a time.
    undo.beginNewTransaction();
    // Writing void removes the key instead of storing an empty value. The first undo brings back
    // 7, the second 0.
    e->writeState (juce::var());
    EXPECT_FALSE (h.state->globalState.hasProperty ("zero"));
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ ((int) h.state->globalState["zero"], 7);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ ((int) h.state->globalState["zero"], 0);

    // Array edits undo to the array as it was.
    juce::var values (juce::Array<juce::var>{ 1, 2 });
    // Inserts 5 before the element at index 1, so [1, 2] becomes [1, 5, 2].
    UndoableVarAction add (values, 1, 5, UndoableVarAction::ActionType::AddChild);
    ASSERT_TRUE (add.perform());
    EXPECT_EQ (juce::JSON::toString (values, true), "[1, 5, 2]");
    ASSERT_TRUE (add.undo());
    EXPECT_EQ (juce::JSON::toString (values, true), "[1, 2]");

    UndoableVarAction remove (values, 0, 1, UndoableVarAction::ActionType::RemoveChild);
    ASSERT_TRUE (remove.perform());
    EXPECT_EQ (juce::JSON::toString (values, true), "[2]");
    // The repeated perform() fails without touching the array, so the single undo() after it still
    // puts 1 back at index 0.
    EXPECT_FALSE (remove.perform()) << "nothing left to remove";
    ASSERT_TRUE (remove.undo());
    EXPECT_EQ (juce::JSON::toString (values, true), "[1, 2]");

    // Without an id, or with a state that is no object, nothing is written.
    undo.clearUndoHistory();
    auto* list = dynamic_cast<factory::List*> (h.dialog->getCurrentPage());
    // The page's list has no "ID", so there is no key to write to.
    list->writeState (1);
    // A number has no properties, so the element has nowhere to store its value. The dialog's own
    // state must keep its 0.
    e->setStateObject (juce::var (3));
    e->writeState (1);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ ((int) h.state->globalState["zero"], 0);
    // The listener writes to a local log, so it is removed before that log goes away.
    h.state->eventLogger.removeListener (&owner);
}

TEST (MultipageElement, VisibilityAndItems)
{
    // The three known names are compared exactly. In the last two rows neither the lower-case
    // "hidden" nor the empty text matches, and the element is then forced visible, not hidden.
    const struct
    {
        const char* visibility;
        bool force, hidden, placeholder;
    } visibilities[] = {
        { "Default", false, false, false }, { "Hidden", false, true, false }, { "Placeholder", false, true, true },
        { "hidden", true, false, false },   { "", true, false, false },
    };

    DialogHarness h (R"({"Children": [{"Type": "List", "ID": "list", "Children": [
        {"Type": "TextInput", "ID": "lines", "Items": "word\n 'word' \n\n  \n\"quoted\""},
        {"Type": "TextInput", "ID": "array", "Items": ["\"a\"", " b ", "", "'c'", " 'd' "]},
        {"Type": "TextInput", "ID": "shown"}, {"Type": "TextInput", "ID": "gone", "Visibility": "Hidden"}]}]})");

    // One item per line: each is trimmed and loses its quotes, and blank lines are dropped.
    EXPECT_EQ (h.findById ("lines")->getItems().joinIntoString ("|"), "word|word|quoted");
    // The item " 'd' " begins with a space, so no quote is found to remove; trimming then leaves
    // 'd' with its quotes.
    EXPECT_EQ (h.findById ("array")->getItems().joinIntoString ("|"), "a|b|c|'d'") << "unquoted before trimmed";

    auto* shown = h.findById ("shown");

    for (const auto& v : visibilities)
    {
        // The property is set directly on the element's description, and getVisibility() must read
        // it afresh each time.
        shown->getInfoObject().getDynamicObject()->setProperty ("Visibility", v.visibility);
        const auto flags = shown->getVisibility();
        EXPECT_EQ (flags.forceVisible, v.force) << v.visibility;
        EXPECT_EQ (flags.hidden, v.hidden) << v.visibility;
        EXPECT_EQ (flags.placeholder, v.placeholder) << v.visibility;
    }

    EXPECT_FALSE (h.findById ("gone")->isVisible());
    EXPECT_TRUE (h.findById ("lines")->isVisible());

    // A changed "Visibility" reaches the layout through the container.
    h.findById ("gone")->getInfoObject().getDynamicObject()->setProperty ("Visibility", "Default");
    // Setting the property does not lay anything out by itself; this call passes the change on,
    // and the element becomes visible.
    Dialog::updateForProperty (*h.findById ("gone"), DialogPropertyIds::Visibility);
    EXPECT_TRUE (h.findById ("gone")->isVisible());
}

TEST (MultipageElement, FilesFromValues)
{
    DialogHarness h (R"({"GlobalState": {"folder": "/tmp/dialog"}, "Children": [{"Type": "TextInput", "ID": "f"}]})");
    auto* e = h.dialog->getCurrentPage();
    ASSERT_NE (e, nullptr);

    // "$folder" stands for the global state's value of that name, and the rest of the path is
    // added to it.
    EXPECT_EQ (e->getFileFromValue ("$folder/a.txt").getFullPathName(), "/tmp/dialog/a.txt");
    // A relative path has no base folder here, so it gives an empty File instead of one in the
    // working directory.
    EXPECT_EQ (e->getFileFromValue ("relative/a.txt"), juce::File());
    // An integer picks one of JUCE's special locations by its enum position: 9 is the temp
    // directory and 0 the home directory. Numbers out of range and fractions give an empty File.
    EXPECT_EQ (e->getFileFromValue (9), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (e->getFileFromValue ((juce::int64) 0), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_EQ (e->getFileFromValue (16), juce::File());
    EXPECT_EQ (e->getFileFromValue (-1), juce::File());
    EXPECT_EQ (e->getFileFromValue (2.5), juce::File());
}

// The second input's "Code" lacks its closing brace and must still bind to the same function.
TEST (MultipageElement, BoundCodeCallsTheHostFunction)
{
    DialogHarness h (R"({"GlobalState": {"closed": 3, "open": 4}, "Children": [{"Type": "List", "Children": [
        {"Type": "TextInput", "ID": "closed", "Code": "{BIND::onChange}"},
        {"Type": "TextInput", "ID": "open", "Code": "{BIND::onChange"},
        {"Type": "TextInput", "ID": "failing", "Code": "{BIND::fails}"}]}]})");

    juce::StringArray calls;
    h.state->setNativeFunction ("onChange",
                                [&calls] (const juce::var::NativeFunctionArgs& a)
                                {
                                    // The host function receives the element's id first and its
                                    // current value second.
                                    calls.add (a.arguments[0].toString() + "=" + a.arguments[1].toString());
                                    return juce::var();
                                });
    // A host function reports an error by throwing a juce::Result. The element catches it and
    // shows it the way it shows a failed check.
    h.state->setNativeFunction (
        "fails", [] (const juce::var::NativeFunctionArgs&) -> juce::var { throw juce::Result::fail ("not allowed"); });

    h.findById ("closed")->callOnValueChange ("change");
    h.findById ("open")->callOnValueChange ("change");
    EXPECT_EQ (calls.joinIntoString (","), "closed=3,open=4");

    auto* failing = h.findById ("failing");
    failing->callOnValueChange ("change");
    EXPECT_EQ (h.dialog->getCurrentErrorElement(), failing);
    ASSERT_NE (failing->getModalHelp(), nullptr);

    // The next call clears the error first.
    h.state->setNativeFunction ("fails", [] (const juce::var::NativeFunctionArgs&) { return juce::var(); });
    // The function now succeeds, so the error and popup from the call before must be gone
    // afterwards.
    failing->callOnValueChange ("change");
    EXPECT_EQ (h.dialog->getCurrentErrorElement(), nullptr);
    EXPECT_EQ (failing->getModalHelp(), nullptr);
}

TEST (MultipageElement, AHostWithASideTabSuppliesTheStateAndIsRefreshedByF5)
{
    DialogHarness h (R"({"Children": [{"Type": "TextInput", "ID": "t", "Code": "{BIND::onChange}"}]})");

    // A host that offers its own state and counts refreshes. The dialog finds it by being placed
    // inside it, not by being told.
    struct Host : juce::Component, ComponentWithSideTab
    {
        State* getMainState() override { return hostState.get(); }
        void refreshDialog() override { ++refreshes; }

        State::Ptr hostState = new State (juce::var());
        int refreshes = 0;
    } host;

    juce::StringArray calls;
    // who is captured by value, because the returned function outlives this call.
    const auto recordAs = [&calls] (juce::String who)
    {
        return [&calls, who] (const juce::var::NativeFunctionArgs&)
        {
            calls.add (who);
            return juce::var();
        };
    };
    h.state->setNativeFunction ("onChange", recordAs ("dialog"));
    host.hostState->setNativeFunction ("onChange", recordAs ("host"));

    // The same element is called before and after the dialog joins the host. The first call
    // reaches the dialog's own state, the second the host's, so the state is looked up at each
    // call.
    h.findById ("t")->callOnValueChange ("change");
    host.addAndMakeVisible (*h.dialog);
    h.findById ("t")->callOnValueChange ("change");
    EXPECT_EQ (calls.joinIntoString (","), "dialog,host");

    EXPECT_TRUE (h.dialog->keyPressed (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_EQ (host.refreshes, 1);
    // Takes the dialog out before the host, which was declared later, is destroyed first.
    host.removeChildComponent (h.dialog.get());
}

TEST (MultipageElement, ScriptCodeRunsAndItsErrorsShowInThePopup)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [
        {"Type": "TextInput", "ID": "good", "Code": "state.ran = 1;"},
        {"Type": "TextInput", "ID": "bad", "Code": "undefinedFunction();"}]}]})");

    h.findById ("good")->callOnValueChange ("change");
    // Without the bind marker the text runs as a script, in which "state" is the dialog's global
    // state.
    EXPECT_EQ ((int) h.state->globalState["ran"], 1);
    EXPECT_EQ (h.dialog->getCurrentErrorElement(), nullptr);

    auto* bad = h.findById ("bad");
    bad->callOnValueChange ("change");
    EXPECT_EQ (h.dialog->getCurrentErrorElement(), bad);
    EXPECT_NE (bad->getModalHelp(), nullptr);
}

TEST (MultipageElement, HelpButtonsToggleOnePopupAtATime)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [
        {"Type": "TextInput", "ID": "a", "Help": "About **a**"}, {"Type": "TextInput", "ID": "b", "Help": "About b"},
        {"Type": "TextInput", "ID": "none", "Help": ""}]}]})");

    auto* a = h.findById ("a");
    auto* b = h.findById ("b");
    // An empty "Help" counts as none, so no button is made.
    EXPECT_EQ (h.findById ("none")->getHelpButton(), nullptr);
    ASSERT_NE (a->getHelpButton(), nullptr);
    EXPECT_TRUE (hasClass (a->getHelpButton(), ".help-button"));

    a->getHelpButton()->triggerClick();
    vezu::test::pumpUntil ([&] { return a->getModalHelp() != nullptr; });
    ASSERT_NE (a->getModalHelp(), nullptr);
    // The popup belongs to the dialog and not to the element, so it is not confined to the
    // element's 40 or so pixels of height.
    EXPECT_EQ (a->getModalHelp()->getParentComponent(), h.dialog.get());

    b->getHelpButton()->triggerClick();
    // Waits for both halves of the switch, because opening one popup also has to close the other.
    vezu::test::pumpUntil ([&] { return a->getModalHelp() == nullptr && b->getModalHelp() != nullptr; });
    EXPECT_EQ (a->getModalHelp(), nullptr);
    ASSERT_NE (b->getModalHelp(), nullptr);

    b->getHelpButton()->triggerClick();
    vezu::test::pumpUntil ([&] { return b->getModalHelp() == nullptr; });
    EXPECT_EQ (b->getModalHelp(), nullptr);

    // The popup is the element's width plus 20, at least 400.
    for (const auto& [elementWidth, popupWidth] : { std::pair<int, int>{ 300, 400 }, { 500, 520 } })
    {
        // At 300 wide, 300 plus 20 gives 320, which is raised to 400. At 500 the sum of 520
        // stands.
        a->setSize (elementWidth, 40);
        PageBase::ModalHelp popup ("text", *a);
        EXPECT_EQ (popup.getWidth(), popupWidth);
        EXPECT_GT (popup.getHeight(), 0);
    }
}

// Export ----------------------------------------------------------------------------------

TEST (MultipageExport, RoundTripWithoutOnValue)
{
    // "onValue" appears at two depths, with a number and with a text, so the export has to strip
    // it from nested children too and whatever its value.
    const auto json = R"({"Properties": {"Header": "Setup", "Subtitle": "Two steps"},
        "LayoutData": {"DialogWidth": 640, "StyleSheet": "Bright"},
        "GlobalState": {"name": "x"},
        "Children": [{"Type": "List", "onValue": 1, "Children": [{"Type": "TextInput", "ID": "name", "onValue": "f"}]},
                     {"Type": "Column", "Children": []}]})";

    DialogHarness h (json);
    const auto exported = h.dialog->exportAsJSON();

    juce::StringArray keys;

    for (const auto& p : exported.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    // The text comparison further down relies on a fixed order of keys, so the order is checked
    // here first.
    EXPECT_EQ (keys.joinIntoString (","), "StyleData,Properties,LayoutData,GlobalState,Children,Assets");

    juce::StringArray layoutKeys;

    for (const auto& p : exported["LayoutData"].getDynamicObject()->getProperties())
        layoutKeys.add (p.name.toString());

    EXPECT_EQ (layoutKeys.joinIntoString (","),
               "StyleSheet,Style,UseViewport,ConfirmClose,CloseMessage,DialogWidth,DialogHeight");
    EXPECT_EQ ((int) exported["LayoutData"]["DialogWidth"], 640);
    // The height was not given; the export writes out the whole layout with the defaults filled
    // in.
    EXPECT_EQ ((int) exported["LayoutData"]["DialogHeight"], 600);
    EXPECT_EQ (exported["Properties"]["Header"].toString(), "Setup");

    const auto text = juce::JSON::toString (exported);
    EXPECT_FALSE (text.contains ("onValue"));
    // The export removes the keys in place, so the host's own description loses them as well. Code
    // that still needs "onValue" has to keep a copy before exporting.
    EXPECT_FALSE (juce::JSON::toString (h.description).contains ("onValue")) << "the page descriptions are shared";

    // A dialog made from the export exports the same description.
    DialogHarness again (text);
    // Comparing whole texts makes the second export match in values, key order and number format
    // alike.
    EXPECT_EQ (juce::JSON::toString (again.dialog->exportAsJSON()), text);
    EXPECT_EQ (again.dialog->getWidth(), 640);
    EXPECT_EQ (again.dialog->getPositionInfo().styleSheet, "Bright");
}

TEST (MultipageExport, AFontOfAFontAssetIsWrittenAsItsReference)
{
    const juce::File fontFile ("/usr/share/fonts/truetype/lato/Lato-Bold.ttf");

    // The test needs a real font file, so it is skipped on a machine that lacks one instead of
    // failing.
    if (!fontFile.existsAsFile())
        GTEST_SKIP() << "no font file";

    DialogHarness h ("{}");
    auto* asset = new Asset (fontFile.getFullPathName(), Asset::Font);
    asset->id = "bold";
    h.state->assets.add (asset);

    auto style = h.dialog->getStyleData();
    // style is a local copy, so the font reaches the dialog only through setStyleData() below.
    style.font = asset->toFont();
    h.dialog->setStyleData (style);

    const auto exported = h.dialog->exportAsJSON();
    // A font that matches an asset is written as a reference to the asset's id, so it can be found
    // again without being installed.
    EXPECT_EQ (exported["StyleData"]["Font"].toString(), "${bold}");
    // Only the field that uses the asset's font gets the reference; the other keeps its own.
    EXPECT_NE (exported["StyleData"]["BoldFont"].toString(), "${bold}");
}

TEST (MultipageExport, EditorDescriptionAppliesTheEditedProperties)
{
    DialogHarness h ("{}");
    PageInfo::Ptr editor = PageInfo::makeShared (factory::List::getStaticId());
    // Fills the info with three foldable lists, one for each part of the description that can be
    // edited. Each keeps its fields in a child state of its own, so the result has the
    // description's shape.
    h.dialog->createEditorInfo (editor.get());

    ASSERT_EQ (editor->childItems.size(), 3);
    juce::StringArray ids;

    for (auto* list : editor->childItems)
    {
        ids.add (list->data["ID"].toString());
        EXPECT_TRUE ((bool) list->data["UseChildState"]);
        EXPECT_TRUE ((bool) list->data["Foldable"]);
        EXPECT_TRUE ((bool) list->data["Folded"]);
    }

    EXPECT_EQ (ids.joinIntoString (","), "Properties,LayoutData,StyleData");

    const auto& props = editor->childItems[0]->childItems;
    // One field for each of the nine default properties, in their order.
    ASSERT_EQ (props.size(), 9);
    EXPECT_EQ (props[0]->data["Type"].toString(), "TextInput");
    EXPECT_EQ (props[0]->data["Value"].toString(), "Header");
    EXPECT_TRUE ((bool) props[0]->data["Required"]);
    EXPECT_EQ (props[2]->data["Type"].toString(), "Choice");

    const auto& layout = editor->childItems[1]->childItems;
    ASSERT_EQ (layout.size(), 7);
    EXPECT_EQ (layout[0]->data["ID"].toString(), "StyleSheet");
    EXPECT_EQ (layout[0]->data["Type"].toString(), "Choice");
    // Only the end is compared, so the choice may hold further entries before these names.
    EXPECT_TRUE (
        layout[0]->data["Items"].toString().endsWith ("None\nProperty Editor\nRawHTML\nDark\nBright\nModalPopup"));
    EXPECT_EQ (layout[1]->data["Type"].toString(), "CodeEditor");
    EXPECT_EQ (layout[2]->data["ID"].toString(), "UseViewport");
    EXPECT_EQ (layout[2]->data["Type"].toString(), "Button");

    for (auto* item : editor->childItems[2]->childItems)
    {
        const auto key = item->data["ID"].toString();
        // The code colour is left out of the editor, although the other colours get a field.
        EXPECT_NE (key, "codeColour");
        // The kind of field follows from the key's name: one containing "Colour" gets a colour
        // picker, any other a text field.
        EXPECT_EQ (item->data["Type"].toString(), key.contains ("Colour") ? "ColourChooser" : "TextInput") << key;
    }

    // Submitting applies the edited object.
    auto edited =
        dialogJson (R"({"Properties": {"Header": "Edited"}, "LayoutData": {"DialogWidth": 500, "StyleSheet": "Bright"},
        "StyleData": {}})");
    // The check is what applies the edits, so it is called directly with the edited object. It
    // takes no element here, and null must do.
    ASSERT_TRUE (editor->customCheck (nullptr, edited).wasOk());
    EXPECT_EQ (h.dialog->getProperties()["Header"].toString(), "Edited");
    EXPECT_EQ (h.dialog->getPositionInfo().dialogWidth, 500);
    EXPECT_EQ (h.dialog->getPositionInfo().styleSheet, "Bright");
}

// Pictures --------------------------------------------------------------------------------

const juce::File dialogReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage");

// %SHEET% is replaced by a look's name before parsing, so both looks are drawn from the same
// content.
const char* const pictureDialog = R"({"Properties": {"Header": "Amp setup", "Subtitle": "Two short steps"},
    "LayoutData": {"StyleSheet": "%SHEET%", "DialogWidth": 600, "DialogHeight": 400},
    "Children": [{"Type": "List", "Children": [
        {"Type": "TextInput", "ID": "name", "Text": "Your name", "Help": "Shown in the title"},
        {"Type": "List", "Text": "Options", "Foldable": true, "Children": [{"Type": "TextInput", "Text": "Inside the fold"}]}]},
        {"Type": "List", "Children": [{"Type": "TextInput", "Text": "Done"}]}]})";

juce::Image snapshot (Dialog& d)
{
    // Lays the dialog out directly, so the picture does not depend on the message loop having run.
    d.resized();
    return d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
}

// As a user sees the dialog: shown on the desktop, after the message loop has laid it out.
juce::Image shownSnapshot (Dialog& d)
{
    // The order counts: the dialog needs a window and must be visible before its posted layout
    // work is run, and the picture is taken while it is still on the desktop.
    d.addToDesktop (0);
    d.setVisible (true);
    EXPECT_TRUE (vezu::test::pumpPosted());
    // Leaves time for timed work that is not yet in the queue when the posted messages are done.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    auto image = d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
    d.removeFromDesktop();
    return image;
}

// The harness is not used because it stops the animator's timer, and a host does not do that.
TEST (MultipageDialogPictures, TwoPagesInDarkAndBright)
{
    // Built as a host builds it: what a user sees.
    for (const auto* sheet : { "Dark", "Bright" })
    {
        auto description = dialogJson (juce::String (pictureDialog).replace ("%SHEET%", sheet));
        State::Ptr state = new State (description);
        auto dialog = std::make_unique<Dialog> (description, *state);
        dialog->loadStyleFromPositionInfo();
        // A page that cannot be built would give an empty picture, so the test stops before
        // comparing.
        ASSERT_TRUE (dialog->refreshCurrentPage());
        vezu::test::expectMatchesReference (shownSnapshot (*dialog), dialogReferenceFolder,
                                            "two-pages-" + juce::String (sheet).toLowerCase(), 0.01, 24, 1);
        // The dialog refers to the state, so it is deleted while the state is still held.
        dialog.reset();
    }
}

TEST (MultipageDialogPictures, ConfirmationPopup)
{
    DialogHarness h (juce::String (pictureDialog).replace ("%SHEET%", "Dark"));
    h.dialog->cancel();
    // Without this check a missing popup would show up only as a picture that differs.
    ASSERT_NE (h.dialog->getPopup(), nullptr);
    vezu::test::expectMatchesReference (snapshot (*h.dialog), dialogReferenceFolder, "modal-popup", 0.01, 24, 1);
}

} // namespace

namespace vezu::multipage
{
TEST (MultipageHelpPopup, TheHeightIsTheLayoutsOwnEvenWhenItIsEmpty)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [{"Type": "TextInput", "ID": "x"}]}]})");
    auto* x = h.findById ("x");
    ASSERT_NE (x, nullptr);

    const PageBase::ModalHelp styled ("some *help*", *x);
    EXPECT_GT (styled.getHeight(), 1);
    EXPECT_EQ (styled.getWidth(), juce::jmax (400, x->getWidth() + 20));

    // Outside the dialog no style sheet lays the popup out: nothing to show, no height.
    auto* parent = x->getParentComponent();
    // Off the page, the element can no longer reach the dialog through its parents, and so finds
    // no style sheet.
    parent->removeChildComponent (x);
    const PageBase::ModalHelp unstyled ("some *help*", *x);
    // Puts the element back in its page before the harness takes everything down.
    parent->addChildComponent (x);
    EXPECT_EQ (unstyled.getHeight(), 0);
}

// The layout's content height is cut to whole pixels, not rounded: a headline's margins give a
// fraction near one.
TEST (MultipageHelpPopup, TheHeightIsTheContentHeightCutToWholePixels)
{
    DialogHarness h (R"({"Children": [{"Type": "List", "Children": [{"Type": "TextInput", "ID": "x"}]}]})");
    auto* x = h.findById ("x");
    ASSERT_NE (x, nullptr);
    // Counts the texts that can tell cutting from rounding. The comparison in the loop means
    // little if there are none.
    auto fractions = 0;

    for (const auto* text : { "some *help*", "# Head\n\ntext", "## Two\n\nheadlines\n\n### and text" })
    {
        SCOPED_TRACE (text);
        PageBase::ModalHelp popup (text, *x);
        // Asks the layout again at the popup's own width, which gives the height before it was
        // made a whole number.
        const auto content = popup.getAutoHeightForWidth ((float) popup.getWidth());
        // The cast drops the fraction: a content height of 57.7 must give 57, where rounding would
        // give 58.
        EXPECT_EQ (popup.getHeight(), (int) content);

        if (content - std::floor (content) >= 0.5f)
            ++fractions;
    }

    // If a change of font or margins leaves no such fraction, the test fails here instead of
    // passing without having tested anything. New sample texts are needed then.
    EXPECT_GT (fractions, 0) << "a text whose height rounds up";
}
} // namespace vezu::multipage
