/*
 * Holds what the dialog elements share: reading and writing their value, checking it, running
 * their code, applying class and style texts, and showing a help popup. The constructor only
 * stores the initial value; init writes it to the state, so an element needs both steps. Each
 * write goes through writeState, which skips changes without effect and wraps the others in an
 * undoable action on the shared state object. callOnValueChange then calls either a bound host
 * function or the script code and its listeners. Failures end in the same popup as the help text.
 */
#include "dialogs/multipage/PageBase.h"

#include "dialogs/multipage/Containers.h"
#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/ScriptObjects.h"
#include "runtime/gui/OpenGLWindow.h"
#include "ui/css/ComponentSelectors.h"

#include <optional>

namespace vezu::multipage
{

using namespace DialogPropertyIds;

namespace
{
// An element with the id "name" is matched as "#name"; one without an id is styled as a plain div.
simple_css::Selector elementSelector (const juce::var& info)
{
    const auto idText = info[ID].toString();

    if (idText.isNotEmpty())
        return simple_css::Selector ("#" + idText);

    return simple_css::Selector (simple_css::ElementType::Div);
}

// Equal texts give equal hashes; an empty text gives 0.
int hashOfStyleText (const juce::String& text)
{
    // "ab" gives 31 * 97 + 98 = 3105. The sum is unsigned because long texts overflow it, and only
    // unsigned overflow is defined to wrap.
    juce::uint32 h = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = 31u * h + (juce::uint32) p.getAndAdvance();

    return (int) h;
}

juce::String unquoted (const juce::String& s)
{
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one. Both ends must be the same kind of quote, so "a' stays as it is.
    if (s.length() >= 2 &&
        ((s.startsWithChar ('"') && s.endsWithChar ('"')) || (s.startsWithChar ('\'') && s.endsWithChar ('\''))))
        return s.substring (1, s.length() - 1);

    return s;
}

juce::Component* topLevelComponentOf (juce::Component* c)
{
    juce::Component* top = c;

    // The search starts at c itself and stops at the nearest window of this type. Without one the
    // outermost parent is returned, which is c when it has no parent.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
    {
        if (dynamic_cast<TopLevelWindowWithOptionalOpenGL*> (p) != nullptr)
            return p;

        top = p;
    }

    return top;
}

void clearCachedSheetsBelow (simple_css::StyleSheet::Collection& css, juce::Component* c)
{
    // The component's own entry is dropped as well as those of everything below it, since a
    // child's sheet can depend on its parents.
    css.clearCache (c);

    for (auto* child : c->getChildren())
        clearCachedSheetsBelow (css, child);
}

bool isInsideModalPopup (const juce::Component* c)
{
    // The search starts at the parent, so a popup is not counted as being inside itself.
    for (auto* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<const Dialog::ModalPopup*> (p) != nullptr)
            return true;

    return false;
}
} // namespace

// HelpButton ------------------------------------------------------------------------------

PageBase::HelpButton::HelpButton (const juce::String& helpText, const PathFactory& factory)
    : VezuShapeButton ("help", nullptr, factory), help (helpText)
{
    setWantsKeyboardFocus (false);

    onClick = [this]
    {
        // The owning element is looked up at the moment of the click. As setModalHelp closes an
        // open popup, a second click on the button hides the help again.
        if (auto* element = findParentComponentOfClass<PageBase>())
            element->setModalHelp (help);
    };
}

// ModalHelp -------------------------------------------------------------------------------

PageBase::ModalHelp::ModalHelp (const juce::String& markdown, PageBase& owner)
    : FlexboxComponent (simple_css::Selector (".help-popup")), closeButton ("close", nullptr, owner.getRootDialog())
{
    simple_css::setSelectorsOfComponent (&display, { ".help-text" });
    simple_css::setDefaultInlineStyle (&display, "width: 100%;");
    display.resizeToFit = true;
    display.setText (markdown);

    simple_css::setSelectorsOfComponent (&closeButton, { ".help-close" });
    closeButton.setWantsKeyboardFocus (false);

    // The lambda holds a weak reference, so a click that arrives after the element is gone does
    // nothing.
    juce::WeakReference<PageBase> weakOwner (&owner);
    closeButton.onClick = [weakOwner]
    {
        // Deletes this popup: nothing of it may be touched afterwards.
        if (auto* o = weakOwner.get())
            o->setModalHelp ({});
    };

    addFlexItem (display);
    addFlexItem (closeButton);

    // The popup hangs below the top-level component and not below the element, so it is given the
    // element's style sheets explicitly.
    if (auto* root = simple_css::CSSRootComponent::findRootComponent (&owner))
        setCSS (root->css);

    // At least 400 wide here; the help toggle that shows it widens it to at least 500.
    const auto width = juce::jmax (owner.getWidth() + 20, 400);
    // The first call gives the content its width, because the text has to be wrapped before its
    // height can be measured. An owner 300 wide gives max(320, 400) = 400, one 600 wide gives 620.
    setSize (width, 10);
    setSize (width, (int) getAutoHeightForWidth ((float) width));
}

PageBase::ModalHelp::~ModalHelp() = default;

// PageBase --------------------------------------------------------------------------------

PageBase::PageBase (Dialog& dialog, int, const juce::var& info)
    : FlexboxComponent (elementSelector (info)), rootDialog (dialog), infoObject (info)
{
    // The var refers to the same object as the state, so writes through stateObject change the
    // dialog state directly.
    if (auto* s = dialog.getState())
        stateObject = s->globalState;

    updateStyleSheetInfo (false);

    const auto help = info[Help].toString();

    if (help.isNotEmpty())
    {
        helpButton = std::make_unique<HelpButton> (help, dialog);
        addFlexItem (*helpButton);
        simple_css::setSelectorsOfComponent (helpButton.get(), { ".help-button" });
        // The high order value puts the button behind the other flex items, although it is added
        // before them.
        simple_css::setDefaultInlineStyle (helpButton.get(), "order: 1000; height: 24px; width: 32px;");
    }

    // The value is only kept here, as the id it would be written under is not set yet. init writes
    // it.
    if (auto* obj = info.getDynamicObject(); obj != nullptr && obj->hasProperty (Value))
        initValue = info[Value];

    const auto idText = info[ID].toString();

    // Without an ID the identifier stays null; the element then has no value of its own, and
    // writeState does nothing for it.
    if (idText.isNotEmpty())
        id = juce::Identifier (idText);
}

PageBase::~PageBase()
{
    // Weak references must turn null before the popup is destroyed, so that nothing running during
    // its destruction can reach this half-destroyed element through them.
    masterReference.clear();
    modalHelp.reset();
}

void PageBase::init()
{
    // Elements within a modal popup stay off the dialog's repaint broadcaster.
    if (!isInsideModalPopup (this))
        Dialog::addRepaintListener (rootDialog.repaintBroadcaster, *this);

    updateStyleSheetInfo (false);

    if (!initValue.isVoid() && !initValue.isUndefined())
    {
        writeState (initValue);
        // Cleared after use, so a repeated init, as when postInit runs again, does not overwrite
        // what the user has entered since.
        initValue = juce::var();
    }
}

void PageBase::setCustomCheckFunction (CustomCheck f)
{
    // The first function set is kept, and later calls have no effect.
    if (!checkFunction)
        checkFunction = std::move (f);
}

juce::var PageBase::getValueFromGlobalState (const juce::var& defaultValue) const
{
    // The default is returned when there is no state object, no id or no property yet. A property
    // that exists is returned even when its value is empty.
    if (auto* obj = stateObject.getDynamicObject(); obj != nullptr && !id.isNull() && obj->hasProperty (id))
        return obj->getProperty (id);

    return defaultValue;
}

juce::String PageBase::getValueAsText() const
{
    const auto text = getValueFromGlobalState ("").toString();

    // A text that starts with "${" refers to content held elsewhere, so it is resolved through the
    // state. Without a state the reference itself is returned.
    if (text.startsWith ("${"))
        if (auto* s = rootDialog.getState())
            return s->loadText (text, true);

    return text;
}

juce::String PageBase::getPropertyString (const juce::Identifier& property) const
{
    const auto text = infoObject[property].toString();

    if (auto* s = rootDialog.getState())
        return expandStateVariables (text, *s);

    return text;
}

juce::StringArray PageBase::getItems() const
{
    juce::StringArray items;
    const auto v = infoObject[Items];

    // An array gives one item per element, a text one per line. Quotes around an item are removed
    // in both cases.
    if (auto* a = v.getArray())
    {
        for (const auto& item : *a)
            items.add (unquoted (item.toString()).trim());
    }
    else
    {
        for (const auto& line : juce::StringArray::fromLines (v.toString()))
            items.add (unquoted (line.trim()));
    }

    // Entries of spaces alone are removed too, so blank lines in the text make no items.
    items.removeEmptyStrings (true);
    return items;
}

PageBase::VisibilityFlags PageBase::getVisibility() const
{
    const auto v = infoObject[Visibility].toString();

    if (v == "Default")
        return { false, false, false };

    if (v == "Hidden")
        return { false, true, false };

    if (v == "Placeholder")
        return { false, true, true };

    // An empty or unknown text ends up here, so an element without the property is treated the
    // same as one with a misspelt value.
    return { true, false, false };
}

juce::File PageBase::getFileFromValue (const juce::var& v) const
{
    if (v.isString())
    {
        auto path = v.toString();

        if (auto* s = rootDialog.getState())
            path = expandStateVariables (path, *s);

        // A relative path is no file: juce::File asserts on one and takes it from the host's
        // working folder, which is nothing the dialog's author chose.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // Only whole numbers count as a list position; a double such as 3.0 falls through to the empty
    // file.
    if (v.isInt() || v.isInt64())
    {
        using L = juce::File::SpecialLocationType;

        // The list's positions; the Windows system folder has no counterpart here.
        static const std::optional<L> locations[] = {
            L::userHomeDirectory,
            L::userDocumentsDirectory,
            L::userDesktopDirectory,
            L::userMusicDirectory,
            L::userMoviesDirectory,
            L::userPicturesDirectory,
            L::userApplicationDataDirectory,
            L::commonApplicationDataDirectory,
            L::commonDocumentsDirectory,
            L::tempDirectory,
            L::currentExecutableFile,
            L::currentApplicationFile,
            L::invokedExecutableFile,
            L::hostApplicationPath,
            std::nullopt,
            L::globalApplicationsDirectory,
        };

        const auto index = (juce::int64) v;

        // The range is tested before the array is read. Position 14 holds no location and gives an
        // empty file; it is kept so that 15 still means the global applications folder.
        if (index >= 0 && index < (juce::int64) std::size (locations) && locations[(size_t) index].has_value())
            return juce::File::getSpecialLocation (*locations[(size_t) index]);
    }

    return {};
}

void PageBase::writeState (const juce::var& newValue)
{
    auto* obj = stateObject.getDynamicObject();

    if (id.isNull() || obj == nullptr)
        return;

    // An unchanged value returns early, so it adds neither a log line nor an undo step.
    if (obj->hasProperty (id) && obj->getProperty (id) == newValue)
        return;

    // A void value means removal, and there is nothing to remove when the property does not exist.
    if (!obj->hasProperty (id) && newValue.isVoid())
        return;

    auto* s = rootDialog.getState();

    // Only changes to the global state object are logged; an element bound to some other object
    // writes without a log line.
    if (s != nullptr && s->globalState.getDynamicObject() == obj)
        s->logMessage (MessageType::ValueChange,
                       "state." + id.toString() + " = " + juce::JSON::toString (newValue, true, 15));

    // The undo manager takes over the action and deletes it. The old value is read while the
    // action is constructed, so it has to be created before the property changes.
    rootDialog.getUndoManager().perform (new UndoableVarAction (stateObject, id, newValue));
}

juce::Result PageBase::check (const juce::var& globalState)
{
    if (checkFunction)
    {
        // The custom check runs first. When it fails, the built-in check is not run and this
        // element becomes the error element in any case.
        auto r = checkFunction (this, globalState);

        if (r.failed())
        {
            rootDialog.setCurrentErrorPage (this);
            return r;
        }
    }

    auto r = checkGlobalState (globalState);

    // An error element that is already set is kept, so a more exact one named during
    // checkGlobalState is not replaced by this element.
    if (r.failed() && rootDialog.getCurrentErrorElement() == nullptr)
        rootDialog.setCurrentErrorPage (this);

    return r;
}

void PageBase::showScriptError (const juce::String& message)
{
    rootDialog.setCurrentErrorPage (this);
    setModalHelp (message);
}

void PageBase::callOnValueChange (const juce::String& eventType, juce::DynamicObject* thisObject)
{
    auto* s = rootDialog.getState();

    // An element hosted in a side tab runs its code against the main state of that host, not the
    // state of its own dialog.
    if (auto* host = findParentComponentOfClass<ComponentWithSideTab>())
        s = host->getMainState();

    if (s == nullptr)
        return;

    const auto code = infoObject[Code].toString();

    // A bound host function replaces the whole script path: this branch returns, so neither script
    // code nor the event listeners run after it.
    if (code.startsWith ("{BIND::"))
    {
        auto name = code.fromFirstOccurrenceOf ("{BIND::", false, false);

        if (name.containsChar ('}'))
            name = name.upToFirstOccurrenceOf ("}", false, false);

        juce::var args[2] = { id.toString(), getValueFromGlobalState() };
        // An error left from an earlier call is cleared first, so what shows afterwards belongs to
        // this call.
        rootDialog.clearErrorForElement (*this);

        try
        {
            s->callNativeFunction (name, juce::var::NativeFunctionArgs (s->globalState, args, 2));
        }
        catch (const juce::Result& r)
        {
            setModalHelp (r.getErrorMessage());
            rootDialog.setCurrentErrorPage (this);
        }

        return;
    }

    auto& engine = s->getJavascriptEngine();
    scriptEngine = &engine;

    if (code.isEmpty() && eventListeners.empty())
        return;

    // The counted pointer takes a share in an object passed in, or in the one created below, so it
    // lives at least until the listeners have run.
    juce::DynamicObject::Ptr self (thisObject);

    if (self == nullptr)
        self = new Element (*s, infoObject);

    // The listeners may add or remove listeners (or rebuild this element) while they run.
    const auto listeners = eventListeners;
    // The script may delete this element. The weak reference and the local error text are what can
    // still be used after the block.
    const juce::WeakReference<PageBase> safeThis (this);
    juce::String error;

    {
        const ScopedThisSetter binding (*s, self);

        // The code runs for every event type, while a listener runs only for the type it was
        // registered with.
        if (code.trim().isNotEmpty())
            if (auto r = engine.execute (code); r.failed())
                error = r.getErrorMessage();

        // An error is checked before each entry, as the event dispatch does it: after a failing
        // "Code" no listener acts on a value the code rejected.
        for (const auto& [type, function] : listeners)
        {
            if (error.isNotEmpty())
                break;

            if (type != eventType)
                continue;

            juce::Result r = juce::Result::ok();
            engine.callFunctionObject (self.get(), function,
                                       juce::var::NativeFunctionArgs (juce::var (self.get()), nullptr, 0), &r);

            if (r.failed())
                error = r.getErrorMessage();
        }
    }

    // The element object is released here, which refreshes the page element when it changed.
    self = nullptr;

    if (error.isNotEmpty() && safeThis != nullptr)
        showScriptError (error);
}

void PageBase::updateStyleSheetInfo (bool force)
{
    juce::Component* target = this;

    if (isInvisibleWrapper)
    {
        // A wrapper passes class and style on to its first child. Without a child nothing is
        // applied and the hashes stay untouched, so a later call still sees the texts as new.
        if (getNumChildComponents() == 0)
            return;

        target = getChildComponent (0);
    }

    const auto firstApplication = classHash == 0 && styleHash == 0;
    auto changed = false;

    const auto classText = infoObject[Class].toString();

    // This runs again on each init, and comparing hashes avoids setting the same classes twice.
    // force applies them even when the text has not changed.
    if (const auto h = hashOfStyleText (classText); h != classHash || force)
    {
        classHash = h;

        juce::StringArray parts;
        parts.addTokens (classText, " ", "");
        parts.removeEmptyStrings();

        // Names may be given with or without the dot: "a .b" becomes ".a" and ".b".
        for (auto& p : parts)
            if (!p.startsWithChar ('.'))
                p = "." + p;

        simple_css::setClassesOfComponent (target, parts, false);
        changed = true;
    }

    const auto styleText = infoObject[Style].toString();

    if (const auto h = hashOfStyleText (styleText); h != styleHash || force)
    {
        styleHash = h;
        simple_css::setInlineStyle (target, styleText);
        changed = true;
    }

    if (changed && !firstApplication)
    {
        // Cached sheets were computed with the old class and style, so they must go before the
        // style sheets are applied again.
        if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
            clearCachedSheetsBelow (root->css, this);

        rootDialog.css.setAnimator (&rootDialog.animator);

        // While updates are suspended only the cache is cleared, and applying the sheets again is
        // left for later.
        if (!rootDialog.styleUpdatesSuspended)
            rootDialog.reapplyStyleSheets();
    }
}

void PageBase::setModalHelp (const juce::String& markdown)
{
    // An open popup of this element is only closed, whatever text is passed. This is what makes
    // the help button a toggle.
    if (modalHelp != nullptr)
    {
        modalHelp.reset();
        return;
    }

    // The popup is added to the top-level component so that the bounds of the element do not clip
    // it.
    auto* top = topLevelComponentOf (this);

    // The popups are children of the top-level component: collect first, then close.
    juce::Array<juce::WeakReference<PageBase>> withPopups;

    Dialog::visitPageElements (top,
                               [&withPopups] (PageBase* e)
                               {
                                   if (e->modalHelp != nullptr)
                                       withPopups.add (e);

                                   return false;
                               });

    // Weak references are used because closing one popup could remove another element from the
    // tree. At most one popup per top-level component stays open this way.
    for (auto& e : withPopups)
        if (auto* element = e.get())
            element->modalHelp.reset();

    // An empty text is a plain request to close, so the other popups are already gone at this
    // point.
    if (markdown.isEmpty())
        return;

    modalHelp = std::make_unique<ModalHelp> (markdown, *this);
    auto* popup = modalHelp.get();
    top->addAndMakeVisible (popup);

    // A new popup is shown at once, opaque: the fade only runs for one that was hidden.
    if (!(popup->isVisible() && popup->getAlpha() == 1.0f))
        juce::Desktop::getInstance().getAnimator().animateComponent (popup, popup->getBounds(), 1.0f, 200, false, 1.0,
                                                                     1.0);

    popup->toFront (false);

    // The element base places the popup it shows: the popup's own description sizes it at
    // least 400 wide, the help toggle's gives "at least 500", and the toggle sets the bounds.
    const auto area = top->getLocalArea (this, getLocalBounds());
    // For an element at x 100 that is 300 wide and a popup of 400, the used width is 500 and x is
    // 100 + (300 - 500) / 2 = 0, centred on the element. The popup overlaps the lower edge of the
    // element by 6 pixels.
    const auto usedWidth = juce::jmax (popup->getWidth(), 500);
    const auto x = area.getX() + (area.getWidth() - usedWidth) / 2;
    const auto y = area.getBottom() - 6;

    // The inner jmax keeps the upper limit from falling below 0: in a window 450 wide, 450 - 500
    // would be negative. The popup then starts at 0 and is narrowed to 450.
    popup->setBounds (juce::jlimit (0, juce::jmax (0, top->getWidth() - usedWidth), x),
                      juce::jlimit (0, juce::jmax (0, top->getHeight() - popup->getHeight()), y),
                      juce::jmin (top->getWidth(), usedWidth), juce::jmin (top->getHeight(), popup->getHeight()));
}

void PageBase::forwardInlineStyleToChildren()
{
    const auto style = getProperties()["inline-style"].toString();

    if (style.isEmpty())
        return;

    auto* root = simple_css::CSSRootComponent::findRootComponent (this);

    for (auto* c : getChildren())
    {
        simple_css::setInlineStyle (c, style);

        // Each child's cached sheet was computed without the new inline style and has to be
        // dropped.
        if (root != nullptr)
            root->css.clearCache (c);
    }

    // The style is removed here last; otherwise it would apply both to this element and to its
    // children.
    simple_css::setInlineStyle (this, {});
}

Dialog* PageBase::findParentDialog() const
{
    return findParentComponentOfClass<Dialog>();
}

PageBase* PageBase::findParentPage() const
{
    // The search begins at the parent, so an element never finds itself.
    return findParentComponentOfClass<PageBase>();
}

factory::Container* PageBase::findParentContainer() const
{
    return findParentComponentOfClass<factory::Container>();
}

// UndoableVarAction -----------------------------------------------------------------------

UndoableVarAction::UndoableVarAction (const juce::var& p, const juce::Identifier& k, const juce::var& v)
    : actionType (v.isVoid() ? ActionType::RemoveProperty : ActionType::SetProperty), parent (p), key (k),
      oldValue (p.getProperty (k, juce::var())), newValue (v)
{
}

UndoableVarAction::UndoableVarAction (const juce::var& parentArray, int i, const juce::var& value, ActionType type)
    : actionType (type), parent (parentArray), index (i),
      oldValue (type == ActionType::RemoveChild ? value : juce::var()),
      newValue (type == ActionType::AddChild ? value : juce::var())
{
}

// The parent var refers to the live object or array, so a change made here is visible to everyone
// who holds it, and the action keeps it alive.
bool UndoableVarAction::perform()
{
    switch (actionType)
    {
    case ActionType::SetProperty:
        if (auto* obj = parent.getDynamicObject())
            obj->setProperty (key, newValue);
        return true;
    case ActionType::RemoveProperty:
        if (auto* obj = parent.getDynamicObject())
            obj->removeProperty (key);
        return true;
    case ActionType::AddChild:
        // An index outside the array appends the value at the end.
        if (auto* a = parent.getArray())
            a->insert (index, newValue);
        return true;
    case ActionType::RemoveChild:
        // False tells the undo manager that nothing was removed, and it then does not record the
        // action.
        if (auto* a = parent.getArray())
            return a->removeAllInstancesOf (oldValue) > 0;
        return false;
    default:
        return false;
    }
}

bool UndoableVarAction::undo()
{
    switch (actionType)
    {
    case ActionType::SetProperty:
    case ActionType::RemoveProperty:
        if (auto* obj = parent.getDynamicObject())
            obj->setProperty (key, oldValue);
        return true;
    case ActionType::AddChild:
        if (auto* a = parent.getArray())
            a->removeAllInstancesOf (newValue);
        return true;
    case ActionType::RemoveChild:
        if (auto* a = parent.getArray())
            a->insert (index, oldValue);
        return true;
    default:
        return false;
    }
}

} // namespace vezu::multipage
