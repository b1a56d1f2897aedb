// The invisible elements of a multipage dialog page that do something: the action base decides
// when an action runs (on page load, later on the message thread, when the page is submitted,
// or only when called) and whether the state value under its id switches it on; the immediate
// actions do their work at once on the message thread. The file actions are in FileActions.h.
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"

namespace vezu::multipage::factory
{

class Action : public PageBase
{
public:
    enum TriggerType
    {
        OnPageLoad = 0,
        OnPageLoadAsync,
        OnSubmit,
        OnCall
    };

    using Callback = std::function<juce::Result (PageBase*, juce::var)>;

    Action (Dialog& dialog, int width, const juce::var& description);
    ~Action() override;

    /** The creator of every action type built so far; an empty function for other names. */
    static PageInfo::CreateFunction getBuiltInCreator (const juce::Identifier& type);

    /** "OnPageLoad", "OnPageLoadAsync", "OnSubmit", "OnCall", in trigger order. */
    static juce::StringArray getTriggerNames();

    /** Reads the trigger from the description, converting the older "CallOnNext" and
        "ManualAction" keys into "EventTrigger". */
    void readEventTrigger();

    /** Runs the action now, unless its switch is off; the result's message is kept. */
    void perform();

    void postInit() override;

    /** Runs an "OnSubmit" action first; fails with the kept message of the last run. */
    juce::Result checkGlobalState (juce::var globalState) override;

    void paint (juce::Graphics& g) override;

    /** Names the action in the log and in its placeholder. */
    virtual juce::String getDescription() const = 0;

    /** Told whether the action will run. */
    virtual void setActive (bool) {}

    /** Whether the state value under the element's id switches the action on and off. The
        dialog framework owns the actions: its description names this usesIdAsSwitch and has
        onAction return a juce::Result, where the second dialog description's summary gives
        usesIdAsCondition and a String. */
    virtual bool usesIdAsSwitch() const { return true; }

    TriggerType getTriggerType() const noexcept { return triggerType; }
    const juce::String& getActionResult() const noexcept { return actionResult; }

protected:
    void logAction (const juce::String& text) const;

    /** The global state object of the dialog the action is shown in; void outside one. */
    juce::var getDialogState();

    juce::String actionResult;
    Callback actionCallback;
    TriggerType triggerType = OnPageLoad;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Action)
};

/** An action whose work runs at once: it takes no room on the page. */
class ImmediateAction : public Action
{
public:
    ImmediateAction (Dialog& dialog, int width, const juce::var& description);

    virtual juce::Result onAction() = 0;
};

/** Moves to the page "Target" names (counted from 1) when called, else passes over its page in
    the direction the dialog is going. */
class Skip : public ImmediateAction
{
public:
    using ImmediateAction::ImmediateAction;

    juce::String getDescription() const override { return "skipPage()"; }
    juce::Result onAction() override;
};

/** Runs its "Code" in the dialog's script engine, or calls the host function "{BIND::name}"
    names. */
class JavascriptFunction : public ImmediateAction
{
public:
    /** A description without "Code" gains the placeholder code (in the shared description, so
        the dialog's own shows it too); an empty "Code" stays empty. */
    JavascriptFunction (Dialog& dialog, int width, const juce::var& description);

    juce::String getDescription() const override { return "function() {...}"; }
    bool usesIdAsSwitch() const override { return false; }
    juce::Result onAction() override;
};

/** Opens a web address, shows a folder, or starts a file (with "Args" as one argument). Every
    start hands an argument list to the process starter; no text reaches a shell. */
class Launch : public ImmediateAction
{
public:
    /** Starts the program of the first argument with the others; false when it could not. */
    using ProcessStarter = std::function<bool (const juce::StringArray& arguments)>;

    Launch (Dialog& dialog, int width, const juce::var& description);

    juce::String getDescription() const override;
    juce::Result onAction() override;

    /** Replaces the way programs are started (an empty function restores the default). */
    static void setProcessStarter (ProcessStarter f);

private:
    juce::String target;
    juce::String args;
};

/** Reads the clipboard's text into the global state under "Target" and refreshes the element of
    that id. */
class ClipboardLoader : public ImmediateAction
{
public:
    using ImmediateAction::ImmediateAction;

    juce::String getDescription() const override;
    bool usesIdAsSwitch() const override { return false; }
    juce::Result onAction() override;
};

/** The rounded box and centred line an invisible element paints when a sheet shows it. */
void paintPlaceholder (juce::Graphics& g, juce::Component& c, const juce::String& text);

} // namespace vezu::multipage::factory
