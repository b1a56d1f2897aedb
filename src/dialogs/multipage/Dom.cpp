/*
 * Builds the object through which dialog scripts reach the dialog around them. The constructor
 * registers one function per script method; short ones do their work in place, longer ones forward
 * to the private methods below. Nearly everything goes through the state: its list of dialogs, its
 * log, its listeners and its script engine. Lookups by id wrap a description in an Element and
 * keep it, so a script that asks twice gets the same object. Navigation, called actions and bound
 * callbacks can run after the call that set them up, so they hold the state by weak reference and
 * test it before use.
 */
#include "dialogs/multipage/Dom.h"

#include "dialogs/multipage/Actions.h"
#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/HtmlConversion.h"
#include "dialogs/multipage/State.h"
#include "runtime/text/BoundedFileRead.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::multipage
{

using namespace DialogPropertyIds;

namespace
{
// Without a message manager the answer is false, and none is created just to ask; callers then
// behave as on a background thread.
bool isDomMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

// Walks depth first, a node before its children, so the first result is the outermost, earliest
// match. A matching node's children are searched as well, so nested duplicates of an id are all
// collected.
void collectDescriptionsWithId (State& s, const juce::var& node, const juce::String& id,
                                juce::Array<juce::var>& results)
{
    if (auto* list = node.getArray())
    {
        for (const auto& item : *list)
            collectDescriptionsWithId (s, item, id, results);

        return;
    }

    // Void, text and number nodes end the recursion here.
    if (!node.isObject())
        return;

    // A missing ID reads as an empty text, so without hasProperty a search for "" would match each
    // node that has no ID.
    if (node.hasProperty (ID) && node[ID].toString() == id)
        results.add (juce::var (new Element (s, node)));

    if (const auto& children = node[Children]; children.isArray())
        collectDescriptionsWithId (s, children, id, results);
}

// Only an integer names a page; any other kind of value (a double included) goes to page 0.
int getNavigationTarget (const juce::var& v)
{
    // For example 3 gives 3, while 3.0, "3" and true all give 0.
    return v.isInt() || v.isInt64() ? (int) v : 0;
}

// Shared by both ways callAction reports the error: thrown to the script or written to the log.
const char* const onlyManualActionsError = "Only manual actions can be called";
} // namespace

// The functions capture this, so they must not be called once this object is gone. Where
// expectArguments is used it comes first, because the arguments are a bare pointer with a count
// and the next lines read them by index.
Dom::Dom (State& s) : ApiObject (s)
{
    setMethodWithHelp (
        "getElementById",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            return getElementById (args.arguments[0].toString());
        },
        "Returns the first element that matches the given ID");

    setMethodWithHelp (
        "getElementByTagName",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            juce::Array<juce::var> result;

            if (auto* dialog = getFirstDialog())
            {
                const auto type = args.arguments[0].toString();
                // The visitor returns false after a match too, because the search is for all
                // matches and not just the first. With no dialog the script gets an empty array,
                // not a void value.
                Dialog::visitPageElements (dialog,
                                           [&] (PageBase* element)
                                           {
                                               const auto& info = element->getInfoObject();
                                               const auto elementType =
                                                   info.isObject() ? info[Type].toString() : juce::String();

                                               // The array holds the descriptions themselves,
                                               // whereas getElementById hands out Element objects.
                                               if (elementType == type)
                                                   result.add (info);

                                               return false;
                                           });
            }

            return juce::var (result);
        },
        "Returns an array with all elements that match the given Type.");

    setMethodWithHelp (
        "getStyleData",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 0);

            // Reads the first dialog's style; setStyleData writes to every dialog, so after a set
            // the first one stands for all.
            if (auto* dialog = getFirstDialog())
                return dialog->getStyleData().toDynamicObject (true);

            return juce::var();
        },
        "Returns the global markdown style data.");

    setMethodWithHelp (
        "setStyleData",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);

            MarkdownStyleData style;
            // Font names in the script's object are resolved through the state's loadFont.
            style.fromDynamicObject (args.arguments[0],
                                     [this] (const juce::String& name) { return state.loadFont (name); });

            for (const auto& client : state.getDialogs())
            {
                // The cast gives null both for a client that is gone and for one that is not a
                // Dialog, so both are passed over.
                if (auto* dialog = dynamic_cast<Dialog*> (client.get()))
                {
                    dialog->setStyleData (style);
                    dialog->repaint();
                }
            }

            return juce::var();
        },
        "Sets the global markdown style data");

    setMethodWithHelp (
        "getClipboardContent",
        [] (const juce::var::NativeFunctionArgs&) { return juce::var (juce::SystemClipboard::getTextFromClipboard()); },
        "Returns the current clipboard content");

    setMethodWithHelp (
        "copyToClipboard",
        [] (const juce::var::NativeFunctionArgs& args)
        {
            // Any other number of arguments leaves the clipboard as it is and raises no error.
            if (args.numArguments == 1)
                juce::SystemClipboard::copyTextToClipboard (args.arguments[0].toString());

            return juce::var();
        },
        "Copies the string to the system clipboard");

    setMethodWithHelp (
        "writeFile",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            // A wrong argument count is answered with false, like the other failures here, so the
            // script has one result to test.
            if (args.numArguments != 2)
                return juce::var (false);

            // Variables are filled in before the path is tested, so a path may begin with one: if
            // folder is "/tmp", "$folder/a.txt" becomes "/tmp/a.txt" and passes, while the raw
            // text would be refused as relative.
            const auto path = expandStateVariables (args.arguments[0].toString(), state);

            // The platform's own test: one for backslashes and drive letters refuses every path here.
            if (!juce::File::isAbsolutePath (path))
                return juce::var (false);

            // Logged before the write, so an attempt that fails shows up too.
            state.logMessage (MessageType::FileOperation, "write " + path + " from JS");

            const juce::File f (path);

            // Makes missing parent folders as well; a folder that exists already counts as
            // success.
            if (!f.getParentDirectory().createDirectory())
                return juce::var (false);

            // The order matters: "a\r\nb\rc" becomes "a\nb\nc", but replacing the single "\r"
            // first would turn "\r\n" into two line breaks.
            const auto content = args.arguments[1].toString().replace ("\r\n", "\n").replace ("\r", "\n");
            // The two false values ask for UTF-8 without a byte order mark.
            return juce::var (f.replaceWithText (content, false, false, "\n"));
        },
        "Writes the string content to the file");

    setMethodWithHelp (
        "readFile",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            if (args.numArguments != 1)
                return juce::var (juce::String());

            const auto path = expandStateVariables (args.arguments[0].toString(), state);

            // The platform's own test: one for backslashes and drive letters refuses every path here.
            if (!juce::File::isAbsolutePath (path))
                return juce::var (juce::String());

            state.logMessage (MessageType::FileOperation, "load " + path + " into JS");

            // A device or a huge file must not fill the memory.
            juce::String text;

            // Too large is the one outcome reported, and just in the log; the script gets a string
            // in every case.
            if (BoundedFileRead::readText (juce::File (path), text) == BoundedFileRead::Outcome::tooLarge)
                state.logMessage (MessageType::FileOperation,
                                  "Can't load " + BoundedFileRead::describeTooLarge (juce::File (path),
                                                                                     BoundedFileRead::defaultMaxBytes));

            return juce::var (text);
        },
        "Loads string content of the file");

    setMethodWithHelp (
        "navigate", [this] (const juce::var::NativeFunctionArgs& args) { return navigate (args); },
        "Navigates to the page with the given index");

    setMethodWithHelp (
        "createElement",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);

            const auto tag = args.arguments[0].toString();
            juce::var description;

            // An XML element needs a name; an empty tag names no element type anyway.
            if (tag.isNotEmpty())
            {
                // The tag becomes an XML element with no attributes or children and goes through
                // the HTML conversion. The head is a local, so whatever the conversion gathers
                // there is dropped.
                const auto mapping = createHtmlMapping();
                HtmlHead head;
                const juce::XmlElement xml (tag);
                description = convertHtmlElement (mapping, nullptr, head, xml);
            }

            // The element is neither placed on a page nor cached here. For an empty tag it wraps a
            // void description.
            return juce::var (new Element (state, description));
        },
        "Creates an element");

    setMethodWithHelp (
        "callAction",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            callAction (args);
            return juce::var();
        },
        "Calls the action for the given ID");

    setMethodWithHelp (
        "bindCallback", [this] (const juce::var::NativeFunctionArgs& args) { return bindCallback (args); },
        "Registers an external function");

    setMethodWithHelp (
        "addEventListener",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 2);
            state.addEventListener (args.arguments[0].toString(), args.arguments[1]);
            return juce::var();
        },
        "Adds a event listener to a global event");

    setMethodWithHelp (
        "removeEventListener",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 2);
            state.removeEventListener (args.arguments[0].toString(), args.arguments[1]);
            return juce::var();
        },
        "Removes the event listener.");

    setMethodWithHelp (
        "clearEventListeners",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            // Just names the group as the state's current one; what becomes of the listeners is
            // decided there.
            state.setCurrentEventGroup (args.arguments[0].toString());
            return juce::var();
        },
        "Clears all listeners with the given group ID");
}

Dom::~Dom()
{
    elementCache.clear();
}

// Null in three cases: an empty list, a first entry whose dialog is gone, or a first entry that is
// not a Dialog.
Dialog* Dom::getFirstDialog() const
{
    const auto& dialogs = state.getDialogs();
    return dialogs.isEmpty() ? nullptr : dynamic_cast<Dialog*> (dialogs.getFirst().get());
}

// Prefers the page's descriptions, so it can find items without looking at components. The live
// elements are searched when the index names no page in the list.
void Dom::searchCurrentPage (const juce::String& id, juce::Array<juce::var>& results)
{
    auto* dialog = getFirstDialog();

    if (dialog == nullptr)
        return;

    const auto& pages = dialog->getPageListData();
    // The cast folds two range checks into one: -1 becomes 4294967295 and fails the upper bound.
    // The index does hold -1 for a moment when navigate submits to page 0.
    const auto index = (unsigned int) state.currentPageIndex;

    if (pages.isArray() && index < (unsigned int) pages.size())
    {
        // Returns even when nothing was found; the live elements are not a second try for a valid
        // page.
        collectDescriptionsWithId (state, pages[(int) index], id, results);
        return;
    }

    Dialog::visitPageElements (dialog,
                               [&] (PageBase* element)
                               {
                                   const auto& info = element->getInfoObject();

                                   if (info.hasProperty (ID) && info[ID].toString() == id)
                                       results.add (juce::var (new Element (state, info)));

                                   return false;
                               });
}

// Looks in the cache, then on the current page, then through the matching elements of the dialogs,
// and stops at the first stage that finds something. The cache is not tied to a page, so an
// earlier hit wins after navigation too.
juce::var Dom::getElementById (const juce::String& id)
{
    // The ID is compared afresh at each lookup, so an element whose ID has changed is no longer
    // returned under its old one.
    for (const auto& cached : elementCache)
        if (auto* e = Element::fromVar (cached))
            if (e->getInfoObject().hasProperty (ID) && e->getInfoObject()[ID].toString() == id)
                return cached;

    juce::Array<juce::var> results;
    // An empty id must not get as far as the next search, since a juce::Identifier can't be made
    // from an empty text.
    searchCurrentPage (id, results);

    // Off the message thread the walk over the dialogs could not hand its finding back in time.
    if (results.isEmpty() && id.isNotEmpty() && isDomMessageThread())
        callForEachMatchingElement (juce::var(), juce::Identifier (id),
                                    [this, &results] (PageBase& element)
                                    { results.add (juce::var (new Element (state, element.getInfoObject()))); });

    // A miss is not cached, so an element added later can still be found.
    if (results.isEmpty())
        return {};

    elementCache.add (results.getFirst());
    return results.getFirst();
}

// Checks the request now and moves later on the message thread. True therefore means that the move
// was accepted, not that the page has changed.
juce::var Dom::navigate (const juce::var::NativeFunctionArgs& args)
{
    if (args.numArguments == 0)
        return false;

    const auto submit = args.numArguments > 1 ? (bool) args.arguments[1] : true;
    const auto& indexValue = args.arguments[0];
    auto* dialog = getFirstDialog();

    // These kinds would convert to 0 below and be taken for page 0.
    if (dialog == nullptr || indexValue.isUndefined() || indexValue.isObject() || indexValue.isArray() ||
        indexValue.isMethod())
        return false;

    const auto number = (double) indexValue;

    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(number >= 0.0 && number < (double) dialog->getNumPages()))
        return false;

    // The range test uses the converted number, the target the kind of value: with three pages
    // both 2 and "2" pass, but 2 leads to page 2 and "2" to page 0.
    const auto target = getNavigationTarget (indexValue);
    const juce::WeakReference<State> weakState (&state);

    juce::MessageManager::callAsync (
        [weakState, target, submit]
        {
            auto* s = weakState.get();

            if (s == nullptr)
                return;

            s->currentPageIndex = target;
            // A copy, so a dialog that opens or closes during the loop doesn't disturb the
            // iteration.
            const auto dialogs = s->getDialogs();

            for (const auto& client : dialogs)
            {
                if (auto* d = dynamic_cast<Dialog*> (client.get()))
                {
                    if (submit)
                    {
                        // Navigating forward lands one page further, so the index steps back
                        // first: for target 2 it goes to 1 and navigate moves on to 2. Without
                        // submit the index is already the target and the page is just refreshed.
                        s->currentPageIndex--;
                        d->navigate (true);
                    }
                    else
                        d->refreshCurrentPage();
                }
            }
        });

    return true;
}

// Performs each action with the id whose trigger is OnCall; extra arguments are ignored.
void Dom::callAction (const juce::var::NativeFunctionArgs& args)
{
    // With no argument this call is there to raise the usual argument error before index 0 is
    // read.
    if (args.numArguments == 0)
        expectArguments (args, 1);

    const auto idText = args.arguments[0].toString();

    if (idText.isEmpty())
        return;

    // Asked here, on the calling thread, because the function below may run later on the message
    // thread, where the answer would say nothing about the caller.
    const auto onMessageThread = isDomMessageThread();
    const juce::WeakReference<State> weakState (&state);

    callForEachMatchingElement (juce::var(), juce::Identifier (idText),
                                [onMessageThread, weakState] (PageBase& element)
                                {
                                    // Other components may carry the same id.
                                    auto* action = dynamic_cast<factory::Action*> (&element);

                                    if (action == nullptr)
                                        return;

                                    // For any other trigger, a caller on the message thread is
                                    // still waiting and gets the error thrown. From another thread
                                    // the script may have moved on, so the error goes to the log,
                                    // if the state still exists.
                                    if (action->getTriggerType() == factory::Action::OnCall)
                                    {
                                        action->setEnabled (true);
                                        action->perform();
                                    }
                                    else if (onMessageThread)
                                        throw juce::String (onlyManualActionsError);
                                    else if (auto* s = weakState.get())
                                        s->logMessage (MessageType::Action, onlyManualActionsError);
                                });
}

// Returns a function that tries the host's native function of that name first and falls back to
// the script function given here. Name, function and weak state are captured by value because the
// result can outlive this call.
juce::var Dom::bindCallback (const juce::var::NativeFunctionArgs& args)
{
    expectArguments (args, 2);

    const auto name = args.arguments[0].toString();
    const auto function = args.arguments[1];
    const juce::WeakReference<State> weakState (&state);

    return juce::var (juce::var::NativeFunction (
        [name, function, weakState] (const juce::var::NativeFunctionArgs& callArgs)
        {
            juce::var result;
            auto* s = weakState.get();

            // Covers two cases: the state is gone and the result is void, or the host handled the
            // call and filled the result.
            if (s == nullptr || s->callNativeFunction (name, callArgs, &result))
                return result;

            // A call without an object as "this" gets a fresh empty scope, which the
            // reference-counted pointer frees afterwards.
            juce::DynamicObject::Ptr scope (callArgs.thisObject.getDynamicObject());

            if (scope == nullptr)
                scope = new juce::DynamicObject();

            // A script error doesn't travel to the caller; it shows as undefined in place of a
            // result.
            auto r = juce::Result::ok();
            result = s->getJavascriptEngine().callFunctionObject (scope.get(), function, callArgs, &r);
            return r.failed() ? juce::var::undefined() : result;
        }));
}

} // namespace vezu::multipage
