/*
 * Lets dialog scripts read and change a dialog through native objects that wrap the description
 * objects its page elements show. A script's change goes into that shared description or the
 * global state, then callForEachMatchingElement() finds the page elements of the description and
 * has them follow, directly on the message thread or posted from another one. Attribute, id and
 * text changes just mark the wrapper dirty; the page follows on updateElement() or when the
 * wrapper is released. Wrong arguments and unreadable markup throw a juce::String, which the JUCE
 * engine turns into the script's error result.
 */
#include "dialogs/multipage/ScriptObjects.h"

#include "dialogs/multipage/Containers.h"
#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/HtmlConversion.h"
#include "dialogs/multipage/State.h"

namespace vezu::multipage
{

using namespace DialogPropertyIds;

namespace
{
namespace ElementProperties
{
const juce::Identifier id ("id");
const juce::Identifier style ("style");
const juce::Identifier innerText ("innerText");
const juce::Identifier innerHTML ("innerHTML");
const juce::Identifier value ("value");
} // namespace ElementProperties

// Also false while no message manager exists; such a caller takes the posting path and leaves the
// components alone.
bool isScriptObjectMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

// Built on first use and shared from then on; the initialisation of a local static is thread-safe,
// so scripts on several threads may come here at once.
const HtmlMapping& getScriptHtmlMapping()
{
    static const HtmlMapping mapping = createHtmlMapping();
    return mapping;
}

// Tells the dialog's refresh listeners which page has changed. The message is asynchronous, so
// that listeners run after the rebuild that caused it and not in its middle. A dialog without a
// state sends nothing.
void announcePageOfDialog (PageBase& element)
{
    auto& dialog = element.getRootDialog();

    if (auto* s = dialog.getState())
        dialog.refreshBroadcaster.sendMessage (juce::sendNotificationAsync, s->currentPageIndex);
}

// Splits inline CSS at ";" outside double quotes.
juce::StringArray splitStyleDeclarations (const juce::String& text)
{
    // The quotes stay in the token and just switch the splitting off: content:"a;b";color:red
    // gives content:"a;b" and color:red, where a plain split would cut the first value in two.
    juce::StringArray tokens;
    juce::String current;
    auto inQuotes = false;

    for (auto c : text)
    {
        if (c == '"')
            inQuotes = !inQuotes;

        if (c == ';' && !inQuotes)
        {
            tokens.add (current);
            current.clear();
        }
        else
            current += juce::String::charToString (c);
    }

    // The rest after the last ";" counts as a token too, so "color:red;" ends with an empty one.
    // StyleObject drops it for want of a name.
    tokens.add (current);
    return tokens;
}
} // namespace

// ApiObject ---------------------------------------------------------------------------------

void ApiObject::setMethodWithHelp (const juce::Identifier& name, juce::var::NativeFunction f, const juce::String& help)
{
    // The functions given here capture a raw "this". The weak reference is tested before they are
    // entered, since a script can store the method in a variable and call it after its object has
    // been deleted.
    const juce::WeakReference<ApiObject> self (this);

    setMethod (name,
               [self, f = std::move (f)] (const juce::var::NativeFunctionArgs& args)
               {
                   if (self == nullptr)
                       return juce::var();

                   return f (args);
               });
    helpTexts.set (name, help);
}

void ApiObject::expectArguments (const juce::var::NativeFunctionArgs& args, int numExpected,
                                 const juce::String& message)
{
    // Both branches give a juce::String, the type the JUCE engine catches; an exception of another
    // type would pass through it.
    if (args.numArguments != numExpected)
        throw message.isNotEmpty() ? message : "Argument amount mismatch: Expected " + juce::String (numExpected);
}

// With a null id the match is by object identity: two descriptions of equal content are different
// elements, and a copy of a description matches nothing. The walk holds its own copies of the
// arguments because it may run after this call has returned.
void ApiObject::callForEachMatchingElement (const juce::var& description, const juce::Identifier& id,
                                            std::function<void (PageBase&)> f)
{
    auto walk = [description, id, f] (State& s)
    {
        // Collected first: the function may rebuild the tree it was found in.
        juce::Array<juce::WeakReference<PageBase>> matches;

        for (const auto& client : s.getDialogs())
        {
            if (auto* dialog = dynamic_cast<Dialog*> (client.get()))
            {
                Dialog::visitPageElements (dialog,
                                           [&] (PageBase* element)
                                           {
                                               // The null test comes first because a description
                                               // without an object would otherwise equal every page
                                               // element that has none either.
                                               const auto matchesElement =
                                                   id.isNull() ? (description.getObject() != nullptr &&
                                                                  element->getInfoObject().getObject() ==
                                                                      description.getObject())
                                                               : element->getId() == id;

                                               if (matchesElement)
                                                   matches.add (element);

                                               return false;
                                           });
            }
        }

        // An earlier call of f may have deleted an element further down the list; its weak
        // reference is then null and it is passed over.
        for (auto& m : matches)
            if (auto* element = m.get())
                f (*element);
    };

    if (isScriptObjectMessageThread())
    {
        walk (state);
        return;
    }

    // Off the message thread the caller goes on before f has run, so f must own what it captures.
    // The state may be gone by the time the message arrives, hence the weak reference.
    juce::WeakReference<State> weakState (&state);
    juce::MessageManager::callAsync (
        [weakState, walk]
        {
            if (auto* s = weakState.get())
                walk (*s);
        });
}

// LogFunction -------------------------------------------------------------------------------

LogFunction::LogFunction (State& s) : ApiObject (s)
{
    setMethodWithHelp (
        "print",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            // Works from any thread: logMessage() queues the text when it is not called on the
            // message thread.
            state.logMessage (MessageType::Script, args.arguments[0].toString());
            return juce::var();
        },
        "Prints a value to the console.");

    setMethodWithHelp (
        "setError",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 2);

            // Copied out of the arguments, which are valid during this call alone, while the
            // function below may run later from a posted message.
            const auto id = args.arguments[0].toString();
            const auto message = args.arguments[1].toString();

            auto show = [id, message] (State& st)
            {
                for (const auto& client : st.getDialogs())
                {
                    auto* dialog = dynamic_cast<Dialog*> (client.get());

                    if (dialog == nullptr)
                        continue;

                    // Searched anew in each dialog of the state. A dialog without an element of
                    // this id keeps its current error page and help text.
                    PageBase* found = nullptr;
                    Dialog::visitPageElements (dialog,
                                               [&] (PageBase* element)
                                               {
                                                   if (element->getId().toString() == id)
                                                       found = element;

                                                   return found != nullptr;
                                               });

                    if (found != nullptr)
                    {
                        found->setModalHelp (message);
                        dialog->setCurrentErrorPage (found);
                    }
                }
            };

            if (isScriptObjectMessageThread())
                show (state);
            else
            {
                juce::WeakReference<State> weakState (&state);
                juce::MessageManager::callAsync (
                    [weakState, show]
                    {
                        if (auto* st = weakState.get())
                            show (*st);
                    });
            }

            return juce::var();
        },
        "Throws an error and displays a popup with the message");
}

// Element -----------------------------------------------------------------------------------

Element::Element (State& s, const juce::var& description) : ApiObject (s), infoObject (description)
{
    // The base class's setProperty is called on purpose: the override would write the values back
    // into the description and mark the new wrapper dirty, so that merely looking at an element
    // would refresh it on release.
    DynamicObject::setProperty (ElementProperties::innerText, infoObject[Text]);
    DynamicObject::setProperty (ElementProperties::id, infoObject[ID]);

    const auto idText = infoObject[ID].toString();
    // The value lives in the global state under the element's id and not in the description.
    // Without an id there is nothing to look up and the property is void.
    DynamicObject::setProperty (ElementProperties::value,
                                idText.isNotEmpty() ? state.globalState[juce::Identifier (idText)] : juce::var());

    // Takes the override's last branch, which stores the property without setting the dirty flag.
    // The style object refers back to this element weakly; a counted reference would keep both
    // alive for ever.
    setProperty (ElementProperties::style, juce::var (new StyleObject (s, *this)));

    setMethodWithHelp (
        "addEventListener",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 2, "addEventListener needs 2 arguments (event type and function)");
            const auto type = args.arguments[0].toString();
            const auto function = args.arguments[1];

            // Listeners are stored in the page elements and not in the description, so an element
            // that is not on a page when this runs gets none. The same pair added twice is stored
            // twice.
            callForEachMatchingElement (infoObject, {},
                                        [type, function] (PageBase& element)
                                        { element.eventListeners.emplace_back (type, function); });
            return juce::var();
        },
        "Adds an event listener to the element");

    setMethodWithHelp (
        "removeEventListener",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 2);
            const auto type = args.arguments[0].toString();
            const auto function = args.arguments[1];

            callForEachMatchingElement (infoObject, {},
                                        [type, function] (PageBase& element)
                                        {
                                            auto& list = element.eventListeners;

                                            // Runs from the back so that an erase does not shift
                                            // entries still to be tested. Every copy of the pair
                                            // goes, however often it was added.
                                            for (int i = (int) list.size(); --i >= 0;)
                                                if (list[(size_t) i].first == type &&
                                                    list[(size_t) i].second == function)
                                                    list.erase (list.begin() + i);

                                            list.shrink_to_fit();
                                        });
            return juce::var();
        },
        "Removes an event listener to the element");

    setMethodWithHelp (
        "appendChild",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            auto* children = infoObject[Children].getArray();

            if (children == nullptr)
                throw juce::String ("Can't append to non-container type");

            if (auto* child = fromVar (args.arguments[0]))
            {
                const auto childDescription = child->getInfoObject();
                // The child's description itself is added, not a copy, so the script's wrapper of
                // the child still matches the page element made from it. An argument that is no
                // element is ignored, and the method returns true all the same.
                children->add (childDescription);

                callForEachMatchingElement (infoObject, {},
                                            [childDescription] (PageBase& element)
                                            {
                                                if (auto* c = dynamic_cast<factory::Container*> (&element))
                                                {
                                                    c->addChild (childDescription, true);
                                                    announcePageOfDialog (element);
                                                }
                                            });
            }

            return juce::var (true);
        },
        "Appends a child to the element");

    setMethodWithHelp (
        "replaceChildren",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            auto* children = infoObject[Children].getArray();

            if (children == nullptr)
                throw juce::String ("Can't replace children of non-container type");

            // Emptied before the argument is looked at: items that are not elements are skipped,
            // so an argument without a single element leaves the container empty.
            children->clear();
            const auto& newChildren = args.arguments[0];

            if (auto* list = newChildren.getArray())
            {
                for (const auto& item : *list)
                    if (auto* child = fromVar (item))
                        children->add (child->getInfoObject());
            }
            else if (auto* child = fromVar (newChildren))
                children->add (child->getInfoObject());

            refreshContainers();
            return juce::var (true);
        },
        "Replaces all children with an array of new elements");

    setMethodWithHelp (
        "updateElement",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 0);
            updateElement();
            return juce::var();
        },
        "Refreshes the element (call this after you change any property).");

    setMethodWithHelp (
        "setAttribute",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 2);
            const auto key = getAttributeId (args.arguments[0]);

            // The HTML attribute mapped to Enabled has the opposite sense, so its value is
            // inverted here and again in getAttribute: setting it to true stores Enabled as false,
            // and reading it gives true.
            if (auto* obj = infoObject.getDynamicObject(); obj != nullptr && !key.isNull())
                obj->setProperty (key, key == Enabled ? juce::var (!(bool) args.arguments[1]) : args.arguments[1]);

            // The page does not follow yet. Several attributes can be set in a row and then
            // applied together by updateElement() or by the destructor.
            dirty = true;
            return juce::var (0);
        },
        "Sets an attribute (using HTML ids)");

    setMethodWithHelp (
        "getAttribute",
        [this] (const juce::var::NativeFunctionArgs& args)
        {
            expectArguments (args, 1);
            const auto key = getAttributeId (args.arguments[0]);

            if (key.isNull())
                return juce::var();

            const auto v = infoObject[key];
            return key == Enabled ? juce::var (!(bool) v) : v;
        },
        "Returns an attribute (using HTML ids)");
}

// Applies what the script has changed but not yet shown. The order matters: the style goes into
// the description before updateElement() has the page elements read it.
Element::~Element()
{
    // Releases the style object first, whose write-back still finds this element.
    setProperty (ElementProperties::style, juce::var());

    if (dirty)
        updateElement();

    // Ends the weak references while the object is still an Element. Left to the base class, they
    // would for a moment reach an object whose Element part is already destroyed.
    clearWeakReferences();
}

// Redirects the properties that stand for something in the dialog and stores each under its own
// name as well, so that a script reads back what it wrote. Text and id wait for a refresh; value
// and innerHTML are passed on to the page straight away.
void Element::setProperty (const juce::Identifier& name, const juce::var& newValue)
{
    auto* obj = infoObject.getDynamicObject();

    if (name == ElementProperties::innerText)
    {
        if (obj != nullptr)
            obj->setProperty (Text, newValue);

        dirty = true;
    }
    else if (name == ElementProperties::id)
    {
        if (obj != nullptr)
            obj->setProperty (ID, newValue);

        dirty = true;
    }
    else if (name == ElementProperties::value)
    {
        const auto idText = infoObject[ID].toString();

        if (idText.isNotEmpty())
        {
            if (auto* values = state.globalState.getDynamicObject())
                values->setProperty (juce::Identifier (idText), newValue);

            // The value is already in the global state, so the page elements just have to read it
            // from there. The dirty flag stays as it is, because the description has not changed.
            callForEachMatchingElement (infoObject, {},
                                        [] (PageBase& element)
                                        {
                                            if (auto* s = element.getRootDialog().getState())
                                                element.check (s->globalState);
                                        });
        }
    }
    else if (name == ElementProperties::innerHTML)
    {
        setInnerHtml (newValue);
    }

    DynamicObject::setProperty (name, newValue);
}

// Replaces the children by those parsed from the markup. An element without a child list takes the
// markup as plain text instead.
void Element::setInnerHtml (const juce::var& newValue)
{
    auto* children = infoObject[Children].getArray();

    if (children == nullptr)
    {
        setProperty (ElementProperties::innerText, newValue);
        return;
    }

    // XML allows a single root, so the wrapping "div" is what lets several siblings through:
    // "<p>a</p><p>b</p>" alone would not parse as one document. The "div" becomes the converted
    // root, of which just the children are used.
    juce::XmlDocument doc ("<div>" + newValue.toString() + "</div>");
    const auto xml = doc.getDocumentElement();

    // Thrown before the child list is touched, so markup that cannot be parsed leaves the old
    // children in place.
    if (xml == nullptr)
        throw doc.getLastParseError();

    HtmlHead head;
    const auto converted = convertHtmlElement (getScriptHtmlMapping(), nullptr, head, *xml);

    // Swaps the contents and keeps the array object, which the description shares with whoever
    // else holds it.
    if (auto* newChildren = converted[Children].getArray())
        children->swapWith (*newChildren);
    else
        children->clear();

    refreshContainers();
}

void Element::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces)
{
    ObjectWithJSONConverter::writeJSON (out, infoObject, indentLevel, allOnOneLine, maximumDecimalPlaces);
}

void Element::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) const
{
    ObjectWithJSONConverter::writeJSON (out, infoObject, indentLevel, allOnOneLine, maximumDecimalPlaces);
}

// Walks the mapping in order and tests the HTML name of a pair before its key, so a name that is
// both is accepted. Empty text gives a null identifier instead of an exception; setAttribute then
// stores nothing and getAttribute returns undefined.
juce::Identifier Element::getAttributeId (const juce::var& name)
{
    const auto text = name.toString();

    if (text.isEmpty())
        return {};

    for (const auto& [html, key] : getScriptHtmlMapping().attributes)
    {
        if (html.toString() == text)
            return key;

        if (key.toString() == text)
            break;
    }

    throw "Unknown attribute " + text;
}

void Element::updateElement()
{
    callForEachMatchingElement (infoObject, {},
                                [] (PageBase& element)
                                {
                                    // postInit() may rebuild the part of the page that holds this
                                    // element and delete it; the steps after it need an element
                                    // that still exists.
                                    const juce::WeakReference<PageBase> safeElement (&element);
                                    element.postInit();

                                    if (safeElement == nullptr)
                                        return;

                                    if (auto* parent =
                                            dynamic_cast<simple_css::FlexboxComponent*> (element.getParentComponent()))
                                        parent->updateVisibility();

                                    // The whole page lays out again: a nested element's new size
                                    // moves the items around its container too.
                                    element.getRootDialog().getBody().updateVisibility();

                                    announcePageOfDialog (element);
                                });
}

void Element::refreshContainers()
{
    callForEachMatchingElement (infoObject, {},
                                [] (PageBase& element)
                                {
                                    if (auto* c = dynamic_cast<factory::Container*> (&element))
                                    {
                                        c->replaceChildren();
                                        announcePageOfDialog (element);
                                    }
                                });
}

// Element::StyleObject ----------------------------------------------------------------------

Element::StyleObject::StyleObject (State& s, Element& e) : ApiObject (s), element (&e)
{
    // Cut at the first ":" alone, so that "background: url(a:b)" gives the name "background" and
    // the value "url(a:b)". Stored through the base class, because reading the style must not mark
    // it dirty and cause a write-back.
    for (const auto& token : splitStyleDeclarations (e.getInfoObject()[Style].toString()))
    {
        const auto name = token.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = token.fromFirstOccurrenceOf (":", false, false).trim();

        if (name.isNotEmpty() && value.isNotEmpty())
            DynamicObject::setProperty (juce::Identifier (name), value);
    }
}

Element::StyleObject::~StyleObject()
{
    if (dirty)
        writeBack();
}

// Just notes the change. A script can set several declarations, and the style sheet is worked out
// again once, on release.
void Element::StyleObject::setProperty (const juce::Identifier& name, const juce::var& newValue)
{
    DynamicObject::setProperty (name, newValue);
    dirty = true;
}

// Rebuilds the whole "Style" text from the properties. A declaration set to an empty value is
// written as "color:;" and dropped when the text is next parsed, which is how a script removes
// one.
void Element::StyleObject::writeBack()
{
    juce::String css;

    for (const auto& p : getProperties())
        css << p.name.toString() << ":" << p.value.toString() << ";";

    // Null when the element has gone before its style object; nothing is written then. The cast
    // also needs a complete Element, the reason why ~Element() releases the style while its own
    // body is still running.
    auto* e = dynamic_cast<Element*> (element.get());

    if (e == nullptr)
        return;

    if (auto* obj = e->getInfoObject().getDynamicObject())
        obj->setProperty (Style, css);

    callForEachMatchingElement (e->getInfoObject(), {},
                                [] (PageBase& pageElement) { pageElement.updateStyleSheetInfo (true); });
}

// ScopedThisSetter --------------------------------------------------------------------------

ScopedThisSetter::ScopedThisSetter (State& s, juce::DynamicObject::Ptr objectToBind)
    : object (std::move (objectToBind)), state (s)
{
    state.getJavascriptEngine().registerNativeObject ("this", object.get());
}

// The engine holds a counted reference to what is registered. Binding null gives it up, so the
// object is not kept alive past this scope, which for an Element would also delay its write-back.
ScopedThisSetter::~ScopedThisSetter()
{
    state.getJavascriptEngine().registerNativeObject ("this", nullptr);
}

} // namespace vezu::multipage
