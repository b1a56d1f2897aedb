// Dialog scripts against a dialog in process: the console, the element objects with their
// attributes, children, listeners and style write-back, and the document object.

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/Containers.h"
#include "dialogs/multipage/Dom.h"
#include "dialogs/multipage/ScriptObjects.h"
#include "dialogs/multipage/State.h"

#include <thread>

namespace
{
using vezu::multipage::MessageType;
using vezu::multipage::PageBase;

const std::vector<juce::String> scriptObjectPages = {
    R"({ "Type": "Button", "ID": "btn", "Text": "Press", "Class": "big", "Style": "color: red; font-size: 12px" },
       { "Type": "TextInput", "ID": "name", "Text": "Name" },
       { "Type": "Column", "ID": "col", "Children": [ { "Type": "SimpleText", "ID": "inner", "Text": "nested" } ] },
       { "Type": "JavascriptFunction", "ID": "manual", "EventTrigger": "OnCall", "Code": "state.ran = 1;" },
       { "Type": "JavascriptFunction", "ID": "onload", "EventTrigger": "OnPageLoad", "Code": "" })",
    R"({ "Type": "SimpleText", "ID": "second", "Text": "two" })",
    R"({ "Type": "SimpleText", "ID": "third", "Text": "three" })",
};

struct ScriptObjectDialog : public vezu::test::ActionDialog
{
    ScriptObjectDialog() : ActionDialog (scriptObjectPages, R"({ "name": "Ann" })")
    {
        state->getJavascriptEngine();
        clearLog();
    }

    /** With a result, the statements up to the last ";" run first and what follows it is the
        expression whose value is the result. */
    juce::Result run (const juce::String& script, juce::var* result = nullptr)
    {
        auto& engine = state->getJavascriptEngine();

        if (result == nullptr)
            return engine.execute (script);

        if (script.containsChar (';'))
            if (auto r = engine.execute (script.upToLastOccurrenceOf (";", true, false)); r.failed())
                return r;

        auto r = juce::Result::ok();
        *result = engine.evaluate (script.fromLastOccurrenceOf (";", false, false), &r);
        return r;
    }

    juce::var info (const juce::String& id) const { return findById (id)->getInfoObject(); }
};

TEST (MultipageScriptObjects, ScriptsGiveTheirResultOrTheExactErrorText)
{
    const struct
    {
        const char* script;
        const char* error; // empty: the script succeeds with the result
        const char* resultJson;
    } cases[] = {
        { "Console.print()", "Argument amount mismatch: Expected 1", "" },
        { "Console.print(1, 2)", "Argument amount mismatch: Expected 1", "" },
        { "Console.setError('btn')", "Argument amount mismatch: Expected 2", "" },
        { "document.getElementById('btn').getAttribute('Class')", "Unknown attribute Class", "" },
        { "document.getElementById('btn').getAttribute('class')", "", "\"big\"" },
        { "document.getElementById('btn').getAttribute('nonsense')", "Unknown attribute nonsense", "" },
        { "document.getElementById('btn').getAttribute('')", "", "" },
        { "document.getElementById('btn').setAttribute('onchange', 'x = 1')", "", "0" },
        { "document.getElementById('btn').removeEventListener('click')", "Argument amount mismatch: Expected 2", "" },
        { "document.getElementById('btn').addEventListener('click')",
          "addEventListener needs 2 arguments (event type and function)", "" },
        { "document.getElementById('btn').appendChild(document.createElement('span'))",
          "Can't append to non-container type", "" },
        { "document.getElementById('btn').replaceChildren([])", "Can't replace children of non-container type", "" },
        { "document.getElementById('col').appendChild(42)", "", "true" },
        { "document.getElementById('btn').updateElement(1)", "Argument amount mismatch: Expected 0", "" },
        { "document.getElementById('inner').innerText", "", "\"nested\"" },
        { "document.getElementById('name').value", "", "\"Ann\"" },
        { "document.getElementById('missing')", "", "" },
        { "var f = document.createElement('span').getAttribute; f('class')", "", "" }, // its element is gone
        { "document.getElementById()", "Argument amount mismatch: Expected 1", "" },
        { "document.getStyleData(1)", "Argument amount mismatch: Expected 0", "" },
        { "document.getElementByTagName('SimpleText').length", "", "1" },
        { "document.getElementByTagName('Table').length", "", "0" },
        { "document.bindCallback('f')", "Argument amount mismatch: Expected 2", "" },
        { "document.callAction()", "Argument amount mismatch: Expected 1", "" },
        { "document.callAction('onload')", "Only manual actions can be called", "" },
        { "document.callAction('btn')", "", "" }, // not an action: skipped
        { "document.navigate()", "", "false" },
        { "document.navigate(3)", "", "false" },
        { "document.navigate(-1)", "", "false" },
        { "document.navigate({})", "", "false" },
        { "document.readFile('relative.txt')", "", "\"\"" },
        { "document.writeFile('relative.txt', 'x')", "", "false" },
        { "document.writeFile('/x')", "", "false" },
    };

    for (const auto& c : cases)
    {
        ScriptObjectDialog d;
        juce::var result;
        const auto r = d.run (c.script, &result);

        if (juce::String (c.error).isNotEmpty())
        {
            EXPECT_EQ (r.getErrorMessage(), c.error) << c.script;
            continue;
        }

        EXPECT_TRUE (r.wasOk()) << c.script << ": " << r.getErrorMessage();
        EXPECT_EQ (juce::JSON::toString (result, true), juce::String (c.resultJson).isEmpty() ? "null" : c.resultJson)
            << c.script;
        EXPECT_TRUE (d.lines (MessageType::FileOperation).isEmpty()) << c.script;
    }
}

TEST (MultipageScriptObjects, AttributesUseTheirHtmlNamesAndDisabledIsTheNegatedEnabled)
{
    ScriptObjectDialog d;
    juce::var result;

    ASSERT_TRUE (d.run ("var e = document.getElementById('name'); e.setAttribute('disabled', true); "
                        "e.setAttribute('placeholder', 'Your name'); e.getAttribute('disabled')",
                        &result)
                     .wasOk());

    EXPECT_TRUE (result.isBool());
    EXPECT_TRUE ((bool) result);
    EXPECT_TRUE (d.info ("name")["Enabled"].isBool());
    EXPECT_FALSE ((bool) d.info ("name")["Enabled"]);
    EXPECT_EQ (d.info ("name")["EmptyText"].toString(), "Your name");

    // Written as JSON, an element object is its description.
    ASSERT_TRUE (d.run ("JSON.stringify(document.getElementById('inner'))", &result).wasOk());
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (result.toString()), true),
               juce::JSON::toString (d.info ("inner"), true));

    // A failed call changes nothing.
    EXPECT_TRUE (d.run ("document.getElementById('name').setAttribute('EmptyText', 'x')").failed());
    EXPECT_EQ (d.info ("name")["EmptyText"].toString(), "Your name");
}

TEST (MultipageScriptObjects, ConsolePrintsTextAndSetErrorShowsThePopupOfTheElement)
{
    ScriptObjectDialog d;
    d.clearLog();

    ASSERT_TRUE (d.run ("Console.print(42); Console.print('hello'); Console.setError('nobody', 'x');").wasOk());
    EXPECT_EQ (d.lines (MessageType::Script), juce::StringArray ({ "42", "hello" }));
    EXPECT_EQ (d.dialog->getCurrentErrorElement(), nullptr);

    ASSERT_TRUE (d.run ("Console.setError('name', 'Wrong **name**');").wasOk());
    auto* element = d.findById ("name");
    EXPECT_EQ (d.dialog->getCurrentErrorElement(), element);
    EXPECT_NE (element->getModalHelp(), nullptr);
}

TEST (MultipageScriptObjects, TheStyleObjectWritesItsDeclarationsBackWhenTheElementIsReleased)
{
    ScriptObjectDialog d;
    auto* button = d.findById ("btn");

    // Read only: "Style" stays exactly as it was.
    button->getInfoObject().getDynamicObject()->setProperty ("Code", "Console.print(this.style.color);");
    button->callOnValueChange ("click");
    EXPECT_EQ (d.info ("btn")["Style"].toString(), "color: red; font-size: 12px");
    EXPECT_EQ (d.lines (MessageType::Script), juce::StringArray ({ "red" }));

    button->getInfoObject().getDynamicObject()->setProperty ("Code", "this.style.color = 'blue';");
    button->callOnValueChange ("click");
    EXPECT_EQ (d.info ("btn")["Style"].toString(), "color:blue;font-size:12px;");

    // Numbers come back as their decimal text; new declarations are appended.
    button->getInfoObject().getDynamicObject()->setProperty ("Code", "this.style['margin-top'] = 4;");
    button->callOnValueChange ("click");
    EXPECT_EQ (d.info ("btn")["Style"].toString(), "color:blue;font-size:12px;margin-top:4;");
}

TEST (MultipageScriptObjects, TheStyleTextIsSplitIntoDeclarations)
{
    const struct
    {
        const char* style;
        const char* json;
    } cases[] = {
        { "color: red; font-size: 12px", R"({"color": "red", "font-size": "12px"})" },
        { "color: ; width: 10px; : 3px; bare", R"({"width": "10px"})" },
        { R"(content: "a;b"; color: red)", R"({"content": "\"a;b\"", "color": "red"})" },
        { "color: red; color: blue; width: 1px", R"({"color": "blue", "width": "1px"})" },
    };

    ScriptObjectDialog d;

    for (const auto& c : cases)
    {
        auto description = juce::JSON::parse (R"({ "Type": "SimpleText" })");
        description.getDynamicObject()->setProperty ("Style", c.style);

        vezu::multipage::Element::Ptr element = new vezu::multipage::Element (*d.state, description);
        auto* style = element->getProperty ("style").getDynamicObject();
        ASSERT_NE (style, nullptr);

        juce::String json;
        for (const auto& p : style->getProperties())
            json << (json.isEmpty() ? "{" : ", ") << juce::JSON::toString (p.name.toString()) << ": "
                 << juce::JSON::toString (p.value);

        EXPECT_EQ (json + "}", c.json) << c.style;
        element = nullptr;
        EXPECT_EQ (description["Style"].toString(), c.style) << "only read";
    }
}

TEST (MultipageScriptObjects, ElementTextAndChildrenReachThePageElements)
{
    ScriptObjectDialog d;

    // Released with a change: the page element reads its description again.
    ASSERT_TRUE (d.run ("document.getElementById('inner').innerText = 'changed';"
                        "document.getElementById('inner').updateElement();")
                     .wasOk());
    EXPECT_EQ (d.info ("inner")["Text"].toString(), "changed");

    auto* column = d.find<vezu::multipage::factory::Container> ("col");
    ASSERT_NE (column, nullptr);
    EXPECT_EQ (column->getNumChildElements(), 1);

    ASSERT_TRUE (d.run ("var c = document.getElementById('col'); var s = document.createElement('span');"
                        "s.id = 'added'; c.appendChild(s);")
                     .wasOk());
    EXPECT_EQ (column->getNumChildElements(), 2);
    EXPECT_NE (d.findById ("added"), nullptr);

    ASSERT_TRUE (d.run ("var a = document.createElement('span'); a.id = 'a1';"
                        "var b = document.createElement('button'); b.id = 'b1';"
                        "document.getElementById('col').replaceChildren([a, 5, b]);")
                     .wasOk());
    const auto* children = d.info ("col")["Children"].getArray();
    ASSERT_NE (children, nullptr);
    ASSERT_EQ (children->size(), 2);
    EXPECT_EQ ((*children)[0]["ID"].toString(), "a1");
    EXPECT_EQ ((*children)[1]["Type"].toString(), "Button");
    EXPECT_EQ (column->getNumChildElements(), 2);

    // Markup that does not parse changes nothing.
    EXPECT_TRUE (d.run ("document.getElementById('col').innerHTML = '<span>open';").failed());
    EXPECT_EQ (d.info ("col")["Children"].size(), 2);

    ASSERT_TRUE (d.run ("document.getElementById('col').innerHTML = '<span id=\"h\">x</span>';").wasOk());
    EXPECT_EQ (d.info ("col")["Children"].size(), 1);
    EXPECT_NE (d.findById ("h"), nullptr);

    // Without "Children" the markup becomes the text.
    ASSERT_TRUE (d.run ("document.getElementById('btn').innerHTML = '<b>x</b>';").wasOk());
    EXPECT_EQ (d.info ("btn")["Text"].toString(), "<b>x</b>");
}

TEST (MultipageScriptObjects, ListenersRunInOrderWithTheElementAsThis)
{
    ScriptObjectDialog d;
    d.clearLog();

    ASSERT_TRUE (d.run ("var b = document.getElementById('btn');"
                        "var first = function() { Console.print('first ' + this.id); };"
                        "b.addEventListener('click', first);"
                        "b.addEventListener('click', function() { Console.print('second ' + this.innerText); });"
                        "b.addEventListener('change', function() { Console.print('never'); });"
                        "b.removeEventListener('click', function() { Console.print('first ' + this.id); });")
                     .wasOk());

    auto* button = d.findById ("btn");
    button->callOnValueChange ("click");
    EXPECT_EQ (d.lines (MessageType::Script), juce::StringArray ({ "first btn", "second Press" }));

    juce::var thisAfter;
    ASSERT_TRUE (d.run ("this", &thisAfter).wasOk());
    EXPECT_EQ (thisAfter.getObject(), nullptr);

    d.clearLog();
    ASSERT_TRUE (d.run ("document.getElementById('btn').removeEventListener('click', first);").wasOk());
    button->callOnValueChange ("click");
    EXPECT_EQ (d.lines (MessageType::Script), juce::StringArray ({ "second Press" }));

    // A change through "this" is written back when the dispatch releases its element.
    button->getInfoObject().getDynamicObject()->setProperty ("Code", "this.innerText = 'Pressed';");
    button->callOnValueChange ("change");
    EXPECT_EQ (d.info ("btn")["Text"].toString(), "Pressed");
}

TEST (MultipageScriptObjects, GetElementByIdCachesAndWalksNestedDescriptions)
{
    ScriptObjectDialog d;
    juce::var same;

    ASSERT_TRUE (
        d.run ("var x = document.getElementById('inner'); x === document.getElementById('inner')", &same).wasOk());
    EXPECT_TRUE ((bool) same);

    ASSERT_TRUE (d.run ("document.navigate(2, false)").wasOk());
    vezu::test::ActionDialog::pump();
    ASSERT_EQ (d.currentPageIndex(), 2);

    // Found from the cache although its page is gone.
    ASSERT_TRUE (d.run ("x === document.getElementById('inner')", &same).wasOk());
    EXPECT_TRUE ((bool) same);
}

TEST (MultipageScriptObjects, UpdatingANestedElementLaysOutTheWholePageAgain)
{
    vezu::test::ActionDialog d ({ R"({ "Type": "Column", "ID": "col", "Children": [
                                         { "Type": "MarkdownText", "ID": "inner", "Text": "one" } ] },
                                     { "Type": "SimpleText", "ID": "after", "Text": "after" })" });
    d.dialog->setSize (600, 500);
    d.dialog->resized();

    auto* after = d.findById ("after");
    ASSERT_NE (after, nullptr);
    const auto afterTop = after->getY();

    ASSERT_TRUE (d.state->getJavascriptEngine()
                     .execute ("var e = document.getElementById('inner');"
                               "e.innerText = 'one\\n\\ntwo\\n\\nthree\\n\\nfour\\n\\nfive'; e.updateElement();")
                     .wasOk());

    EXPECT_GT (after->getY(), afterTop) << "the column grew and pushed the next item down";
}

TEST (MultipageScriptObjects, NavigateMovesLaterAndOnlyAnIntegerNamesThePage)
{
    const struct
    {
        const char* script;
        int expectedPage;
    } cases[] = {
        { "document.navigate(2)", 2 },   { "document.navigate(2, false)", 2 },
        { "document.navigate(1)", 1 },   { "document.navigate(1.0)", 0 },
        { "document.navigate(1.5)", 0 }, { "document.navigate(true)", 1 }, // the script's true is the integer 1
    };

    for (const auto& c : cases)
    {
        ScriptObjectDialog d;
        juce::var result;
        ASSERT_TRUE (d.run (c.script, &result).wasOk()) << c.script;
        EXPECT_TRUE ((bool) result) << c.script;
        EXPECT_EQ (d.currentPageIndex(), 0) << c.script << ": moves only later";

        vezu::test::ActionDialog::pump();
        EXPECT_EQ (d.currentPageIndex(), c.expectedPage) << c.script;
    }
}

TEST (MultipageScriptObjects, CallActionRunsManualActionsOnly)
{
    ScriptObjectDialog d;
    EXPECT_FALSE (d.hasValue ("ran"));

    ASSERT_TRUE (d.run ("document.callAction('manual')").wasOk());
    EXPECT_EQ ((int) d.value ("ran"), 1);

    // Off the message thread the walk runs later and its error goes to the log.
    d.clearLog();
    std::thread ([&d] { EXPECT_TRUE (d.run ("document.callAction('onload')").wasOk()); }).join();
    vezu::test::ActionDialog::pump();
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("Only manual actions can be called"));
}

TEST (MultipageScriptObjects, FilesAreReadAndWrittenAtAbsolutePathsOnly)
{
    ScriptObjectDialog d;
    d.state->globalState.getDynamicObject()->setProperty ("base", d.folder.getFullPathName());
    d.clearLog();

    juce::var result;
    ASSERT_TRUE (d.run ("document.writeFile('$base/sub/f.txt', 'a\\r\\nb')", &result).wasOk());
    EXPECT_TRUE ((bool) result);

    const auto file = d.folder.getChildFile ("sub/f.txt");
    EXPECT_EQ (file.loadFileAsString(), "a\nb");
    EXPECT_EQ (d.lines (MessageType::FileOperation),
               juce::StringArray ("write " + file.getFullPathName() + " from JS"));

    ASSERT_TRUE (d.run ("document.readFile('$base/sub/f.txt')", &result).wasOk());
    EXPECT_EQ (result.toString(), "a\nb");

    d.clearLog();
    const auto missing = d.folder.getChildFile ("missing.txt").getFullPathName();
    ASSERT_TRUE (d.run ("document.readFile('" + missing + "')", &result).wasOk());
    EXPECT_EQ (result.toString(), "");
    EXPECT_EQ (d.lines (MessageType::FileOperation), juce::StringArray ("load " + missing + " into JS"));
}

TEST (MultipageScriptObjects, BoundCallbacksPreferTheHostFunction)
{
    ScriptObjectDialog d;
    juce::var result;

    ASSERT_TRUE (d.run ("var f = document.bindCallback('host', function(a) { return a + 1; }); f(1)", &result).wasOk());
    EXPECT_EQ ((int) result, 2);
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("Firing custom callback: host - args: 1"));

    d.state->setNativeFunction ("host", [] (const juce::var::NativeFunctionArgs&) { return juce::var (99); });
    ASSERT_TRUE (d.run ("f(1)", &result).wasOk());
    EXPECT_EQ ((int) result, 99);

    ASSERT_TRUE (
        d.run ("var g = document.bindCallback('other', function() { return missingFunction(); }); g()", &result)
            .wasOk());
    EXPECT_TRUE (result.isUndefined());
}

TEST (MultipageScriptObjects, GlobalListenersAreKeptByGroup)
{
    ScriptObjectDialog d;

    ASSERT_TRUE (d.run ("var g = function() {}; document.addEventListener('e', g); document.addEventListener('e', g);"
                        "document.clearEventListeners('mine');"
                        "document.addEventListener('a', g); document.addEventListener('b', g);")
                     .wasOk());
    EXPECT_EQ (d.state->getNumEventListeners (""), 1);
    EXPECT_EQ (d.state->getNumEventListeners ("mine"), 2);

    ASSERT_TRUE (d.run ("document.removeEventListener('e', g); document.removeEventListener('a', g);").wasOk());
    EXPECT_EQ (d.state->getNumEventListeners (""), 0);
    EXPECT_EQ (d.state->getNumEventListeners ("mine"), 1);
}
} // namespace

namespace
{
TEST (MultipageScriptObjects, ValueWritesGoToTheGlobalState)
{
    ScriptObjectDialog d;

    ASSERT_TRUE (d.run ("document.getElementById('inner').value = 'Bob';").wasOk());
    EXPECT_EQ (d.value ("inner").toString(), "Bob");

    // Without an id nothing is stored.
    ASSERT_TRUE (d.run ("var e = document.createElement('span'); e.value = 3;").wasOk());
    EXPECT_FALSE (d.hasValue (""));
}

TEST (MultipageScriptObjects, StyleDataIsReadAndReplacedOnEveryDialog)
{
    ScriptObjectDialog d;
    juce::var result;

    ASSERT_TRUE (d.run ("var s = document.getStyleData(); s.FontSize = 31; document.setStyleData(s);").wasOk());
    EXPECT_FLOAT_EQ (d.dialog->getStyleData().fontSize, 31.0f);

    ASSERT_TRUE (d.run ("document.getStyleData().FontSize", &result).wasOk());
    EXPECT_EQ ((int) result, 31);
}

TEST (MultipageScriptObjects, SetErrorMarksTheElementInEveryDialogOfTheState)
{
    ScriptObjectDialog d;
    auto second = std::make_unique<vezu::multipage::Dialog> (d.description, *d.state);
    second->refreshCurrentPage();

    ASSERT_TRUE (d.run ("Console.setError('name', 'Wrong');").wasOk());

    for (auto* dialog : { d.dialog.get(), second.get() })
    {
        auto* element = vezu::multipage::Dialog::findPageBaseById (dialog, "name");
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (dialog->getCurrentErrorElement(), element);
        EXPECT_NE (element->getModalHelp(), nullptr);
    }
}

TEST (MultipageScriptObjects, RegisteringAMethodAgainReplacesFunctionAndHelp)
{
    ScriptObjectDialog d;
    juce::ReferenceCountedObjectPtr<vezu::multipage::LogFunction> console = new vezu::multipage::LogFunction (*d.state);
    EXPECT_EQ (console->getHelpText ("print"), "Prints a value to the console.");

    console->setMethodWithHelp (
        "print", [] (const juce::var::NativeFunctionArgs&) { return juce::var (7); }, "Other");
    EXPECT_EQ (console->getHelpText ("print"), "Other");

    juce::var args[1] = { 1 };
    EXPECT_EQ ((int) console->invokeMethod ("print", juce::var::NativeFunctionArgs ({}, args, 1)), 7);
}
} // namespace
