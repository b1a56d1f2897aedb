// The action base on dialog pages: when actions run (each trigger and the older keys), the
// switch by id and "SkipIfTrue" with their log lines, results that keep the dialog on its page,
// the immediate actions Skip, JavascriptFunction, Launch and ClipboardLoader, and the placeholders
// invisible elements paint when given room.

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/Constants.h"
#include "dialogs/multipage/FileActions.h"

#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

namespace
{
using namespace vezu::multipage;
using factory::Action;
using vezu::test::ActionDialog;

// Each case loads one action and checks two things: the trigger it acts on, and the key left in
// its info object once the older keys are gone.
TEST (MultipageActions, TriggerIsReadFromEventTriggerOrConvertedFromTheOlderKeys)
{
    struct Case
    {
        const char* keys;
        Action::TriggerType trigger;
        const char* eventTrigger;
    };

    // Where an older key is present it decides, even against EventTrigger: the fifth row asks for
    // "OnSubmit" but ManualAction makes it OnCall. ManualAction also wins over CallOnNext. An
    // unknown or differently cased trigger acts as OnPageLoad, yet its text stays as written, as
    // with "onSubmit".
    const Case cases[] = {
        { "", Action::OnPageLoad, "OnPageLoad" },
        { R"("CallOnNext": true, "ManualAction": false)", Action::OnSubmit, "OnSubmit" },
        { R"("CallOnNext": true, "ManualAction": true)", Action::OnCall, "OnCall" },
        { R"("CallOnNext": false)", Action::OnPageLoad, "OnPageLoad" },
        { R"("CallOnNext": false, "ManualAction": true, "EventTrigger": "OnSubmit")", Action::OnCall, "OnCall" },
        { R"("EventTrigger": "OnPageLoadAsync")", Action::OnPageLoadAsync, "OnPageLoadAsync" },
        { R"("EventTrigger": "OnCall")", Action::OnCall, "OnCall" },
        { R"("EventTrigger": "onSubmit")", Action::OnPageLoad, "onSubmit" },
        { R"("EventTrigger": "Later")", Action::OnPageLoad, "Later" },
    };

    for (const auto& c : cases)
    {
        const juce::String keys (c.keys);
        // The comma is added only when keys follow, so that the row without keys still gives
        // well-formed JSON.
        ActionDialog d ({ R"({ "Type": "JavascriptFunction", "ID": "a", "Code": "")" +
                          (keys.isEmpty() ? juce::String() : ", " + keys) + " }" });

        auto* a = d.find<Action> ("a");
        ASSERT_NE (a, nullptr) << c.keys;
        EXPECT_EQ (a->getTriggerType(), c.trigger) << c.keys;

        const auto& info = a->getInfoObject();
        EXPECT_EQ (info["EventTrigger"].toString(), c.eventTrigger) << c.keys;
        EXPECT_FALSE (info.hasProperty ("CallOnNext")) << c.keys;
        EXPECT_FALSE (info.hasProperty ("ManualAction")) << c.keys;
    }
}

TEST (MultipageActions, AFunctionWithoutCodeGetsThePlaceholderInTheDialogsDescription)
{
    // A missing key and an empty text are different cases: only the missing one is filled with the
    // placeholder, while "" stays empty.
    const std::pair<const char*, const char*> cases[] = {
        { "", "// Enter the code here..." },
        { R"(, "Code": "")", "" },
        { R"(, "Code": "state.x = 1;")", "state.x = 1;" },
    };

    for (const auto& [code, expected] : cases)
    {
        // The OnCall trigger keeps the code from running when the page loads; only the description
        // matters here.
        ActionDialog d (
            { R"({ "Type": "JavascriptFunction", "ID": "f", "EventTrigger": "OnCall")" + juce::String (code) + " }" });
        ASSERT_NE (d.find<Action> ("f"), nullptr) << code;
        // The first "Children" entry is the page, the second the action on it. The check reads the
        // tree the dialog was built from, so the placeholder has to be written into that tree and
        // not just held by the element.
        EXPECT_EQ (d.description["Children"][0]["Children"][0]["Code"].toString(), expected) << code;
    }
}

TEST (MultipageActions, TheStateValueAtTheIdSwitchesAnActionAndSkipIfTrueInvertsIt)
{
    // A check of a missing file with its result under "found": the log and that key tell
    // whether it ran.
    struct Case
    {
        const char* stateValue; // JSON, or null for a missing key
        bool skipIfTrue;
        const char* type;
        const char* expectedLine;
        // Tells whether the key "found" exists afterwards. Its presence counts, not its value,
        // which may well be false.
        bool ran;
    };

    // A missing value deactivates a FileAction with or without SkipIfTrue, though the log line
    // differs: "Skip because value is false" without it, "Skip deactivated action" with it. A
    // JavascriptFunction runs whatever the state holds under its id, which is why the tests can
    // give such functions ids freely.
    const Case cases[] = {
        { "true", false, "FileAction", "Perform FileAction", true },
        { "false", false, "FileAction", "Skip deactivated action: FileAction", false },
        { nullptr, false, "FileAction", "Skip because value is false", false },
        { "false", true, "FileAction", "Perform FileAction", true },
        { "true", true, "FileAction", "Skip deactivated action: FileAction", false },
        { nullptr, true, "FileAction", "Skip deactivated action: FileAction", false },
        { "false", false, "JavascriptFunction", "Perform function() {...}", true },
        { nullptr, false, "JavascriptFunction", "Perform function() {...}", true },
    };

    for (const auto& c : cases)
    {
        const juce::String global = c.stateValue != nullptr ? R"({ "sw": )" + juce::String (c.stateValue) + " }" : "{}";
        const juce::String skip = c.skipIfTrue ? "true" : "false";
        const auto what = juce::String (c.type) + " " + global + " SkipIfTrue " + skip;

        // One description serves both types: the file check uses ActionType, Source and Target,
        // the function uses Code, and both write "found". Without a trigger key the action runs on
        // page load, so the outcome stands as soon as the dialog is built.
        ActionDialog d ({ R"({ "Type": ")" + juce::String (c.type) + R"(", "ID": "sw", "SkipIfTrue": )" + skip +
                          R"(, "ActionType": "CheckIfExists", "Source": "$dir/none", "Target": "found",
                              "Code": "state.found = false;" })" },
                        global);

        const auto lines = d.lines (MessageType::Action);
        EXPECT_TRUE (lines.contains (c.expectedLine)) << what << "\n" << lines.joinIntoString ("\n");
        EXPECT_EQ (d.hasValue ("found"), c.ran) << what;
        // A skipped action is not a failed one: its result stays empty, just as after a successful
        // run.
        EXPECT_TRUE (d.find<Action> ("sw")->getActionResult().isEmpty()) << what;
    }
}

TEST (MultipageActions, EachTriggerRunsItsActionAtItsTime)
{
    // Each script adds one to the value of the step before it, so the numbers prove the order as
    // well as the runs: load 1, async 2, submit 3. The second page holds only an OnCall function,
    // which must not add a run of its own.
    ActionDialog d ({ R"({ "Type": "JavascriptFunction", "EventTrigger": "OnPageLoad", "Code": "state.load = 1;" },
                         { "Type": "JavascriptFunction", "EventTrigger": "OnPageLoadAsync", "Code": "state.async = state.load + 1;" },
                         { "Type": "JavascriptFunction", "EventTrigger": "OnSubmit", "Code": "state.submit = state.async + 1;" },
                         { "Type": "JavascriptFunction", "ID": "called", "EventTrigger": "OnCall", "Code": "state.call = 1;" })",
                      R"({ "Type": "JavascriptFunction", "EventTrigger": "OnCall", "Code": "" })" });

    // Nothing has been pumped yet, so the run on page load must have happened while the dialog was
    // being built.
    EXPECT_EQ ((int) d.value ("load"), 1);
    EXPECT_FALSE (d.hasValue ("async")) << "the asynchronous run waits for the message loop";

    ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("async"), 2);
    EXPECT_FALSE (d.hasValue ("submit"));
    EXPECT_FALSE (d.hasValue ("call"));

    d.find<Action> ("called")->perform();
    EXPECT_EQ ((int) d.value ("call"), 1);

    // Leaving the page forward is what runs the OnSubmit action; its script reads "async", so the
    // pump above has to come first.
    EXPECT_TRUE (d.dialog->navigate (true));
    EXPECT_EQ ((int) d.value ("submit"), 3);
    EXPECT_EQ (d.currentPageIndex(), 1);

    juce::StringArray performed;

    // Other action lines may be in the log too, so only those that report a run are counted.
    for (const auto& line : d.lines (MessageType::Action))
        if (line.startsWith ("Perform "))
            performed.add (line);

    // One run each for load, async, call and submit. A fifth would mean that an action ran twice
    // or that the second page's function ran uncalled.
    EXPECT_EQ (performed.size(), 4) << performed.joinIntoString ("\n");
    EXPECT_EQ (performed.joinIntoString ("|").replace ("Perform function() {...}", "P"), "P|P|P|P");
}

TEST (MultipageActions, AnAsynchronousRunOfAPageThatWasLeftDoesNothing)
{
    ActionDialog d (
        { R"({ "Type": "JavascriptFunction", "EventTrigger": "OnPageLoadAsync", "Code": "state.async = 1;" })",
          R"({ "Type": "JavascriptFunction", "Code": "" })" });

    // Navigating before the pump leaves the asynchronous run pending while its page goes away.
    // Pumping first would run the action on its own page and miss the case.
    ASSERT_TRUE (d.dialog->navigate (true));
    ActionDialog::pump();
    EXPECT_FALSE (d.hasValue ("async"));
}

TEST (MultipageActions, AFailedRunKeepsTheDialogOnItsPageWithTheMessage)
{
    // On submit the check runs the action; on page load it returns the stored result.
    for (const auto* trigger : { "OnSubmit", "OnPageLoad" })
    {
        // The state value "copy": true is needed because a FileAction with an id is switched by
        // the value under it. Without that value the copy would be skipped, and nothing would hold
        // the dialog back. The source file is never created, so the copy has to fail.
        ActionDialog d (
            { R"({ "Type": "FileAction", "ID": "copy", "EventTrigger": ")" + juce::String (trigger) +
                  R"(", "ActionType": "CopyFile", "Source": "$dir/missing.txt", "Target": "$dir/copy.txt" })",
              R"({ "Type": "JavascriptFunction", "Code": "" })" },
            R"({ "copy": true })");

        EXPECT_FALSE (d.dialog->navigate (true)) << trigger;
        EXPECT_EQ (d.currentPageIndex(), 0) << trigger;
        EXPECT_EQ (d.find<Action> ("copy")->getActionResult(), "Couldn't copy file") << trigger;
        // The dialog must name this very element as the one in error, since the message is
        // attached to it.
        EXPECT_EQ (d.dialog->getCurrentErrorElement(), d.findById ("copy")) << trigger;
        EXPECT_NE (d.findById ("copy")->getModalHelp(), nullptr) << trigger << ": the message shows";
    }
}

// Skip ------------------------------------------------------------------------------------

TEST (MultipageActions, SkipMovesToItsTargetWhenCalledAndPassesOverItsPageOtherwise)
{
    struct Case
    {
        const char* trigger;
        // Counts pages from one, while startPage and expectedPage count from zero: Target 3 leads
        // to index 2 and Target 5 to index 4. Outside 1 to 5 the Skip goes on by one page instead,
        // so Target 0 or 6 on index 1 leads to index 2.
        int target;
        bool checkSubmit;
        int startPage;
        // Gives the direction a Skip on page load continues in, whatever its target: reached
        // forward, index 2 leads to 3; reached backward, it leads to 1 even with Target 5.
        bool forward; // how the start page was reached
        int expectedPage;
    };

    // Five pages; the Skip sits on the start page, which is reached by navigating.
    const Case cases[] = {
        { "OnCall", 3, false, 1, true, 2 },     { "OnCall", 3, true, 1, true, 2 },
        { "OnCall", 1, false, 1, true, 0 },     { "OnCall", 5, false, 1, true, 4 },
        { "OnCall", 0, false, 1, true, 2 },     { "OnCall", 6, false, 1, true, 2 },
        { "OnPageLoad", 0, false, 2, true, 3 }, { "OnPageLoad", 5, false, 2, false, 1 },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.trigger) + " Target " + juce::String (c.target) +
                          (c.checkSubmit ? " checked" : "") + " on page " + juce::String (c.startPage) +
                          (c.forward ? " forward" : " back");

        std::vector<juce::String> pages;

        for (int i = 0; i < 5; ++i)
        {
            // Only a called Skip gets an id: with one, a Skip on page load would need a state
            // value to run.
            const auto called = juce::String (c.trigger) == "OnCall";
            pages.push_back (i == c.startPage
                                 ? R"({ "Type": "Skip", )" + juce::String (called ? R"("ID": "skip", )" : "") +
                                       R"("EventTrigger": ")" + c.trigger + R"(", "Target": )" +
                                       juce::String (c.target) + R"(, "CheckSubmit": )" +
                                       (c.checkSubmit ? "true" : "false") + " }"
                                 : R"({ "Type": "JavascriptFunction", "Code": "" })");
        }

        ActionDialog d (pages);

        // Reach the start page from the side the case names.
        if (!c.forward)
        {
            // The index is set directly to put the dialog on the neighbour page without passing
            // the Skip. For start page 2 that is index 3, from which navigating back arrives at 2.
            d.state->currentPageIndex = c.startPage + 1;
            d.dialog->refreshCurrentPage();
        }
        else
        {
            d.state->currentPageIndex = c.startPage - 1;
            d.dialog->refreshCurrentPage();
        }

        // This step arrives at the start page. A Skip on page load acts on this arrival, while a
        // called one must leave the dialog there until perform() below.
        d.dialog->navigate (c.forward);
        ActionDialog::pump();

        if (juce::String (c.trigger) == "OnCall")
        {
            ASSERT_EQ (d.currentPageIndex(), c.startPage) << what;
            auto* skip = d.find<Action> ("skip");
            ASSERT_NE (skip, nullptr) << what;
            skip->perform();
            ActionDialog::pump();
        }

        EXPECT_EQ (d.currentPageIndex(), c.expectedPage) << what;
        // The step text counts from one, so index 2 reads "Step 3 / 5".
        EXPECT_EQ (d.dialog->getStepText(), "Step " + juce::String (c.expectedPage + 1) + " / 5") << what;
    }
}

// JavascriptFunction ----------------------------------------------------------------------

TEST (MultipageActions, JavascriptFunctionRunsItsCodeOrCallsTheBoundFunction)
{
    // All five wait for a call, so the native functions can be registered after the dialog is
    // built and each result can be read on its own. The text "{BIND::failing" without its closing
    // brace still reaches the function of that name.
    ActionDialog d (
        { R"({ "Type": "JavascriptFunction", "ID": "script", "EventTrigger": "OnCall", "Code": "state.sum = 2 + 3;" },
                         { "Type": "JavascriptFunction", "ID": "broken", "EventTrigger": "OnCall", "Code": "state.x = ;" },
                         { "Type": "JavascriptFunction", "ID": "bound", "EventTrigger": "OnCall", "Code": "{BIND::hostFunction}" },
                         { "Type": "JavascriptFunction", "ID": "failing", "EventTrigger": "OnCall", "Code": "{BIND::failing" },
                         { "Type": "JavascriptFunction", "ID": "unbound", "EventTrigger": "OnCall", "Code": "{BIND::nobody}" })" },
        R"({ "given": 7 })");

    juce::Array<juce::var> received;
    // Copies the arguments out, so they can be checked after the call has returned.
    d.state->setNativeFunction ("hostFunction",
                                [&received] (const juce::var::NativeFunctionArgs& a)
                                {
                                    for (int i = 0; i < a.numArguments; ++i)
                                        received.add (a.arguments[i]);

                                    return juce::var();
                                });
    // The function reports its failure by throwing a juce::Result; the message in it is expected
    // to become the action's result.
    d.state->setNativeFunction ("failing",
                                [] (const juce::var::NativeFunctionArgs&) -> juce::var
                                { throw juce::Result::fail ("host says no"); });

    // Runs the action and returns its result at once; an empty text means success.
    const auto run = [&d] (const char* id)
    {
        auto* a = d.find<Action> (id);
        a->perform();
        return a->getActionResult();
    };

    EXPECT_EQ (run ("script"), "");
    EXPECT_EQ ((int) d.value ("sum"), 5);

    // Code that does not parse gives a non-empty result and leaves the state untouched. The
    // wording is left open, as only the presence of a message matters.
    EXPECT_NE (run ("broken"), "");
    EXPECT_FALSE (d.hasValue ("x"));

    EXPECT_EQ (run ("bound"), "");
    // A bound function gets two arguments: the id of the calling element and the global state,
    // here recognised by "given" with the value 7.
    ASSERT_EQ (received.size(), 2);
    EXPECT_EQ (received[0].toString(), "bound");
    EXPECT_EQ ((int) received[1]["given"], 7);

    EXPECT_EQ (run ("failing"), "host says no");

    // Cleared so that the line looked for can only come from the next run.
    d.clearLog();
    // A name without a registered function is not an error: the run succeeds and the call is only
    // logged.
    EXPECT_EQ (run ("unbound"), "");
    EXPECT_TRUE (d.lines (MessageType::Action).joinIntoString ("\n").contains ("Firing custom callback: nobody"));
}

// Launch ----------------------------------------------------------------------------------

struct RecordedStarts
{
    RecordedStarts()
    {
        // The starter belongs to the Launch class, not to one element, so while this object lives
        // a launch starts no process but only lands in the list. The lambda holds this object's
        // address, which therefore must not change.
        factory::Launch::setProcessStarter (
            [this] (const juce::StringArray& a)
            {
                // Joined with "|" so that the borders between arguments stay visible:
                // "$dir/program|value of arg" is a program with one argument.
                starts.add (a.joinIntoString ("|"));
                return true;
            });
    }

    // An empty starter takes the place of the one that refers to this object, which would
    // otherwise be called after its list is gone.
    ~RecordedStarts() { factory::Launch::setProcessStarter ({}); }

    juce::StringArray starts;
};

TEST (MultipageActions, LaunchHandsArgumentListsToTheProcessStarter)
{
    struct Case
    {
        const char* text;
        const char* args;
        const char* expectedStart; // "" for none
        const char* expectedResult;
    };

    const Case cases[] = {
        { "https://example.com/page?q=1", "", "xdg-open|https://example.com/page?q=1", "" },
        { "example.com", "", "xdg-open|https://example.com", "" },
        { "https://example.com/`id`\";id;\"", "", "xdg-open|https://example.com/`id`\";id;\"", "" },
        { "https://example.com/a b", "", "",
          "Refused to open \"https://example.com/a b\": the address holds a space or a control character" },
        { "$dir/folder", "", "xdg-open|$dir", "" },
        { "$dir/missing.txt", "", "", "The file does not exist" },
        { "$dir/readme.txt", "", "xdg-open|$dir/readme.txt", "" },
        { "$dir/readme.txt", "   ", "xdg-open|$dir/readme.txt", "" },
        { "$dir/program", "", "$dir/program", "" },
        { "$dir/program", " --name \"`touch x`\"; rm -rf $dir ", "$dir/program|--name \"`touch x`\"; rm -rf $dir", "" },
        { "$dir/program", "$arg", "$dir/program|value of arg", "" },
        { "relative/readme.txt", "", "", "" },
        { "", "", "", "" },
    };

    for (const auto& c : cases)
    {
        const juce::String text (c.text), args (c.args);
        const auto what = text + " [" + args + "]";
        // The texts are set into JSON strings, where a bare quote would end the string early.
        const auto escape = [] (const juce::String& s) { return s.replace ("\"", "\\\""); };

        ActionDialog d ({ R"({ "Type": "Launch", "ID": "go", "EventTrigger": "OnCall", "Text": ")" + escape (text) +
                          R"(", "Args": ")" + escape (args) + R"(" })" },
                        R"({ "arg": " value of arg" })");

        // Making the files after the dialog works because the action waits for its call and looks
        // at the disk only then.
        d.folder.getChildFile ("folder").createDirectory();
        d.folder.getChildFile ("readme.txt").replaceWithText ("hello");
        d.folder.getChildFile ("program").replaceWithText ("#!/bin/sh\n");
        d.folder.getChildFile ("program").setExecutePermission (true);

        // Lives for one case: it is declared after the dialog, so the starter is removed before
        // that dialog goes and the next case begins with an empty list.
        RecordedStarts recorded;
        auto* launch = d.find<factory::Launch> ("go");
        ASSERT_NE (launch, nullptr) << what;
        launch->perform();

        const auto dir = d.folder.getFullPathName();
        // "$dir" in the JSON was replaced when the dialog was built; the expected text has to get
        // the same folder here.
        const juce::String expected = juce::String (c.expectedStart).replace ("$dir", dir);
        EXPECT_EQ (recorded.starts.joinIntoString ("\n"), expected.isEmpty() ? juce::String() : expected) << what;
        EXPECT_EQ (launch->getActionResult(), c.expectedResult) << what;
    }
}

TEST (MultipageActions, ABrowserThatDoesNotStartLeavesTheLaunchSuccessful)
{
    ActionDialog d ({ R"({ "Type": "Launch", "ID": "go", "EventTrigger": "OnCall", "Text": "https://example.com" })" });
    juce::StringArray starts;
    factory::Launch::setProcessStarter (
        [&starts] (const juce::StringArray& a)
        {
            starts.add (a.joinIntoString ("|"));
            // Reports that the start failed. The result is still expected to be empty, so a
            // browser that does not open cannot keep the dialog on its page.
            return false;
        });

    auto* launch = d.find<factory::Launch> ("go");
    ASSERT_NE (launch, nullptr);
    launch->perform();
    // The starter refers to the local list, so it is taken out again once the launch is done.
    factory::Launch::setProcessStarter ({});

    EXPECT_EQ (starts, juce::StringArray ("xdg-open|https://example.com"));
    EXPECT_EQ (launch->getActionResult(), "");
}

// No starter is set here: a real process runs, to show what the program itself receives. The typed
// text is full of characters a shell would act on.
TEST (MultipageActions, LaunchPassesTypedArgumentsToTheProgramAsTheyStand)
{
    ActionDialog d (
        { R"({ "Type": "Launch", "ID": "go", "EventTrigger": "OnCall", "Text": "$dir/program", "Args": "$typed" })" },
        R"({ "typed": "a b; touch $dir/injected \"`touch $dir/injected2`\" | cat" })");

    const auto program = d.folder.getChildFile ("program");
    // The script writes the number of its arguments and the first of them to its own path plus
    // ".out". The line ending is given as "\n" because JUCE's default of "\r\n" would put a
    // carriage return into the "#!/bin/sh" line, and the interpreter would not be found.
    program.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out\"\n", false, false, "\n");
    program.setExecutePermission (true);

    auto* launch = d.find<factory::Launch> ("go");
    EXPECT_EQ (launch->getDescription(), "launch(\"" + program.getFullPathName() + "\")");
    launch->perform();
    ASSERT_EQ (launch->getActionResult(), "");

    const auto out = d.folder.getChildFile ("program.out");
    // The program runs on its own after perform() returns, and the redirection creates the file
    // before printf fills it. Waiting for the "|" rather than for the file avoids reading it while
    // still empty.
    ASSERT_TRUE (vezu::test::pumpUntil ([&out] { return out.loadFileAsString().contains ("|"); }));

    const auto dir = d.folder.getFullPathName();
    // The leading 1 is the argument count: the whole text arrived as one argument, although it
    // holds spaces.
    EXPECT_EQ (out.loadFileAsString(), "1|a b; touch " + dir + "/injected \"`touch " + dir + "/injected2`\" | cat");
    // Had a shell read the text, its touch commands would have created these two files.
    EXPECT_FALSE (d.folder.getChildFile ("injected").exists());
    EXPECT_FALSE (d.folder.getChildFile ("injected2").exists());
}

// ClipboardLoader -------------------------------------------------------------------------

TEST (MultipageActions, ClipboardLoaderStoresTheClipboardAndRefreshesTheElementOfItsTarget)
{
    // Filled before the dialog is built, because the loaders without a trigger key read it while
    // the page loads.
    juce::SystemClipboard::copyTextToClipboard ("pasted text");

    ActionDialog d (
        { R"({ "Type": "JavascriptFunction", "ID": "clip", "Code": "state.refreshed = (state.refreshed ? state.refreshed : 0) + 1;" },
                         { "Type": "ClipboardLoader", "ID": "loader", "EventTrigger": "OnCall", "Target": "clip" },
                         { "Type": "ClipboardLoader", "ID": "nowhere", "EventTrigger": "OnCall", "Target": "elsewhere" },
                         { "Type": "ClipboardLoader", "ID": "empty", "EventTrigger": "OnCall" },
                         { "Type": "ClipboardLoader", "ID": "self", "Target": "self" },
                         { "Type": "ClipboardLoader", "ID": "ping", "EventTrigger": "OnCall", "Target": "pong" },
                         { "Type": "ClipboardLoader", "ID": "pong", "Target": "ping" })" });

    EXPECT_EQ (d.value ("self").toString(), "pasted text");
    // The function "clip" counts its own runs, so this number tells how often the element was run:
    // once so far, for the page load.
    EXPECT_EQ ((int) d.value ("refreshed"), 1);

    auto* loader = d.find<Action> ("loader");
    EXPECT_EQ (loader->getDescription(), "loadClipboard(clip)");
    loader->perform();
    EXPECT_EQ (d.value ("clip").toString(), "pasted text");
    // Storing the value under "clip" also refreshed the element of that id, which ran its code
    // again: 1 became 2.
    EXPECT_EQ ((int) d.value ("refreshed"), 2);

    // No element has this id, so there is nothing to refresh, but the value is stored all the
    // same.
    d.find<Action> ("nowhere")->perform();
    EXPECT_EQ (d.value ("elsewhere").toString(), "pasted text");

    // Counting the properties catches a value stored under any new key, an empty one included,
    // when a loader has no target.
    const auto before = d.state->globalState.getDynamicObject()->getProperties().size();
    d.find<Action> ("empty")->perform();
    EXPECT_EQ (d.state->globalState.getDynamicObject()->getProperties().size(), before);

    // Two loaders that name each other refresh once, not without end.
    d.find<Action> ("ping")->perform();
    // Refreshing "pong" makes it load in turn and name "ping" as its target; the chain has to stop
    // there for perform() to return at all.
    EXPECT_EQ (d.value ("pong").toString(), "pasted text");
    EXPECT_EQ (d.value ("ping").toString(), "pasted text");

    // A container around the loader is not rebuilt under it.
    ActionDialog inside ({ R"({ "Type": "List", "ID": "box", "Children": [
                                 { "Type": "ClipboardLoader", "ID": "inner", "Target": "box" } ] })" });
    EXPECT_EQ (inside.value ("box").toString(), "pasted text");
    ASSERT_NE (inside.find<Action> ("inner"), nullptr);
    // The loader's target is the list that holds it. Rebuilding that list during the call would
    // delete the loader while its own method is still running.
    inside.find<Action> ("inner")->perform();
    EXPECT_EQ (inside.find<Action> ("inner")->getActionResult(), "");
}

// Placeholders ----------------------------------------------------------------------------

TEST (MultipagePlaceholders, ActionsAndProvidersShowWhatTheyDoWhenGivenRoom)
{
    ActionDialog d ({ R"({ "Type": "JavascriptFunction", "ID": "go", "EventTrigger": "OnCall", "Code": "" },
                         { "Type": "Skip", "EventTrigger": "OnCall" },
                         { "Type": "ProjectInfo" },
                         { "Type": "AppDataFileWriter", "ID": "folder", "EventTrigger": "OnCall" })" },
                    R"({ "folder": "/music/samples" })");

    const auto rowHeight = 44;
    // The Skip and the ProjectInfo have no id and are found by their type instead; the order here
    // is the order of the rows in the picture.
    juce::Array<juce::Component*> elements{ d.findById ("go"), d.first<factory::Skip>(), d.first<factory::Constants>(),
                                            d.findById ("folder") };

    // One row per element: four rows of 44 pixels make a height of 176.
    juce::Image image (juce::Image::ARGB, 420, rowHeight * elements.size(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF1D1D1D));

    for (int i = 0; i < elements.size(); ++i)
    {
        ASSERT_NE (elements[i], nullptr) << i;
        // The elements take no visible space on a page, so they are given a size by hand before
        // they are painted.
        elements[i]->setSize (image.getWidth(), rowHeight);

        // setOrigin is relative to the current origin, so the state is restored after each row.
        // Without that the offsets would add up, and the third row would start at 44 + 88 = 132
        // instead of 88.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (0, i * rowHeight);
        elements[i]->paintEntireComponent (g, false);
    }

    vezu::test::expectMatchesReference (image, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage"),
                                        "action-placeholders", 0.01, 24, 1);
}

} // namespace
