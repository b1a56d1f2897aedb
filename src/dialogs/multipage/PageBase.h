// The base of every element of a multipage dialog: a style-sheet flex box built from its JSON
// description that binds its value by "ID" to a state object (every write an undoable step),
// styles itself from "Class" and "Style", shows its "Help" and its errors in a popup and hands
// value changes to dialog scripts or to a bound host function.
//
// Threads: message thread, except writeState and getValueFromGlobalState, which background
// tasks also call from the state's job thread.
#pragma once

#include "dialogs/multipage/DialogFormat.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace vezu::multipage
{

class Dialog;

namespace factory
{
class Container;
}

class PageBase : public simple_css::FlexboxComponent
{
public:
    using CustomCheck = PageInfo::CustomCheck;
    using DefaultProperties = std::vector<std::pair<juce::Identifier, juce::var>>;

    /** The per-child record a flex container keeps: shown whatever the sheet says, hidden, or
        hidden while keeping its place. */
    struct VisibilityFlags
    {
        bool forceVisible = true;
        bool hidden = false;
        bool placeholder = false;
    };

    /** The "help" icon button; clicking it toggles the help popup of the element it sits in. */
    class HelpButton : public VezuShapeButton
    {
    public:
        HelpButton (const juce::String& helpText, const PathFactory& factory);

        const juce::String& getHelpText() const noexcept { return help; }

    private:
        juce::String help;
    };

    /** The help or error popup: the markdown text and a close button, as wide as the element
        plus 20 (at least 400) and as high as the text needs. */
    class ModalHelp : public simple_css::FlexboxComponent
    {
    public:
        ModalHelp (const juce::String& markdown, PageBase& owner);
        ~ModalHelp() override;

        SimpleMarkdownDisplay& getDisplay() noexcept { return display; }

    private:
        SimpleMarkdownDisplay display;
        VezuShapeButton closeButton;
    };

    PageBase (Dialog& rootDialog, int width, const juce::var& info);
    ~PageBase() override;

    // Element operations --------------------------------------------------------------------

    /** Every element overrides it and calls init() as part of it. */
    virtual void postInit() {}

    /** The properties a newly made element of the type starts with. */
    virtual DefaultProperties getDefaultProperties() const { return {}; }

    virtual void setStateObject (const juce::var& newStateObject) { stateObject = newStateObject; }
    virtual void clearInitValue() { initValue = juce::var(); }

    /** True for a task that must still run before its page may be left. */
    virtual bool isPendingOnSubmit() const { return false; }

    /** Validates and stores the element's value. */
    virtual juce::Result checkGlobalState (juce::var globalState) = 0;

    /** Called with the bool of each repaint broadcast; repaints the whole element. */
    virtual void repaintElement (bool /*unused*/) { repaint(); }

    /** Containers take the children that were added to their page info in code. */
    virtual void appendChildItems (const PageInfo::List&) {}

    // Values --------------------------------------------------------------------------------

    juce::var getValueFromGlobalState (const juce::var& defaultValue = {}) const;

    /** A value "${id}" gives the text of that asset. */
    juce::String getValueAsText() const;

    /** The property with every "$name" replaced from the global state. */
    juce::String getPropertyString (const juce::Identifier& property) const;

    /** "Items" as trimmed, unquoted texts without empty entries, from an array or from lines. */
    juce::StringArray getItems() const;

    juce::String getType() const { return infoObject[DialogPropertyIds::Type].toString(); }

    /** "Default", "Hidden" and "Placeholder" compare exactly; anything else is always shown. */
    VisibilityFlags getVisibility() const;
    static juce::StringArray getVisibilityNames() { return { "Default", "Hidden", "Placeholder" }; }

    /** A text is a path (with "$name" expanded; a relative one gives no file), an integer the
        index of one of the system's sixteen special locations; anything else no file. */
    juce::File getFileFromValue (const juce::var& v) const;

    /** Writes the value under the element's id through the dialog's undo manager (void removes
        it); an equal value, an empty id or a state that is no object does nothing. */
    void writeState (const juce::var& newValue);

    /** The custom check, then checkGlobalState; a failing element becomes the dialog's error
        element. */
    juce::Result check (const juce::var& globalState);

    /** Runs the element's "Code" and the script listeners of the event, or calls the host
        function a "{BIND::name}" code names; errors show in the element's popup. The element's
        own description names it so; the dialog services' summary calls it dispatchEvent. */
    void callOnValueChange (const juce::String& eventType, juce::DynamicObject* thisObject = nullptr);

    // Styling and help ----------------------------------------------------------------------

    /** Applies "Class" and "Style" when they changed since the last call, or always with
        force. */
    void updateStyleSheetInfo (bool force = false);

    /** Toggles the popup: an open one closes; otherwise every other popup under the top-level
        component closes and a non-empty text opens a new one below the element. The dialog's
        own description names it so; the dialog services' summary calls it showModalHelp. */
    void setModalHelp (const juce::String& markdown);

    ModalHelp* getModalHelp() const noexcept { return modalHelp.get(); }
    HelpButton* getHelpButton() const noexcept { return helpButton.get(); }

    /** Hands the element's inline style to its children. */
    void forwardInlineStyleToChildren();

    // Access --------------------------------------------------------------------------------

    /** Only when none is set yet. */
    void setCustomCheckFunction (CustomCheck f);
    bool hasCustomCheck() const noexcept { return (bool) checkFunction; }

    const juce::var& getStateObject() const noexcept { return stateObject; }
    const juce::var& getInfoObject() const noexcept { return infoObject; }
    const juce::Identifier& getId() const noexcept { return id; }
    Dialog& getRootDialog() const noexcept { return rootDialog; }
    const juce::var& getInitValue() const noexcept { return initValue; }

    /** The nearest parent of the kind, never the element itself; null at the top. */
    Dialog* findParentDialog() const;
    PageBase* findParentPage() const;
    factory::Container* findParentContainer() const;

    /** Event name and script function, in the order the scripts added them: an ordered list of
        records, as the page base's services give it (the element base's summary says a
        NamedValueSet, which keeps one function per event name and so loses listeners). */
    std::vector<std::pair<juce::String, juce::var>> eventListeners;

protected:
    /** The shared part of every postInit: repaint registration (outside modal popups), the
        style and the pending initial value. */
    void init();

    juce::Identifier id;
    Dialog& rootDialog;
    juce::var initValue;
    std::unique_ptr<HelpButton> helpButton;
    // checkFunction, as the page base's services name the member; the element base's summary
    // calls it customCheck, the name the page info keeps for the check it hands over.
    CustomCheck checkFunction;
    juce::var stateObject;
    juce::var infoObject;
    juce::JavascriptEngine* scriptEngine = nullptr;
    std::unique_ptr<ModalHelp> modalHelp;
    int styleHash = 0;
    int classHash = 0;

    /** Weak references read null from here on (for the destructors of derived elements). */
    void clearWeakReferences() { masterReference.clear(); }

private:
    void showScriptError (const juce::String& message);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PageBase)
    JUCE_DECLARE_NON_COPYABLE (PageBase)
};

/** One undoable edit of a state object or array. */
class UndoableVarAction : public juce::UndoableAction
{
public:
    enum class ActionType
    {
        SetProperty = 0,
        RemoveProperty,
        AddChild,
        RemoveChild
    };

    /** A property edit: void removes the property. */
    UndoableVarAction (const juce::var& parent, const juce::Identifier& key, const juce::var& newValue);

    /** An array edit at the index. */
    UndoableVarAction (const juce::var& parentArray, int index, const juce::var& value, ActionType type);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 10; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

    const ActionType actionType;
    const juce::var parent;
    const juce::Identifier key;
    const int index = -1;
    const juce::var oldValue;
    const juce::var newValue;
};

} // namespace vezu::multipage
