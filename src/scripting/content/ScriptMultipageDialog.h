// A multipage dialog that an interface script builds page by page and element by element. The
// script side only keeps the JSON description, the bound callbacks and the shown/closed message;
// the dialog framework sits in an upper layer and installs a Framework that gives the element type
// names and the property ids the script sees as the constants "types" and "ids".
//
// Threads: the script methods run on the scripting thread and change the lists without locks;
// the description is read on the message thread when the dialog is shown.
#pragma once

#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "scripting/content/ScriptingContent.h"

#include <memory>
#include <vector>

namespace vezu
{
class WeakCallbackHolder;
}

namespace vezu::ScriptingApi
{

class Content::ScriptMultipageDialog final : public Content::ScriptComponent
{
public:
    juce::Identifier getObjectTypeName() const override { return "ScriptMultipageDialog"; }

    enum Properties
    {
        Font = numBaseProperties,
        FontSize,
        EnableConsoleOutput,
        DialogWidth,
        DialogHeight,
        UseViewport,
        StyleSheet,
        ConfirmClose,
        numMultipageDialogProperties
    };

    /** The shown side (defined by the dialog layer). */
    class Backdrop;

    /** What the shown side listens to. */
    enum class MessageType
    {
        CloseDialog = 0,
        ShowDialog,
        RefreshDialog
    };

    /** The dialog state as the script side sees it; the framework implements it. */
    struct DialogState : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<DialogState>;
        using NativeFunction = std::function<juce::var (const juce::var::NativeFunctionArgs&)>;

        virtual juce::var getGlobalState() const = 0;

        /** A new empty global state object. */
        virtual void clearGlobalState() = 0;

        /** Stops the jobs; new empty global state, no assets, page 0. */
        virtual void reset() = 0;

        /** Stops the job thread (waiting up to a second) and drops the pending jobs. */
        virtual void stopJobs() = 0;

        virtual void setCurrentPage (int pageIndex) = 0;

        /** Message thread later: forward with submission from the page before, else shows the
            page again in every dialog of the state. */
        virtual void navigate (int pageIndex, bool submit) = 0;

        virtual void setNativeFunction (const juce::String& id, NativeFunction f) = 0;

        /** Message thread later: the shown element of that description applies the change. */
        virtual void refreshElement (const juce::var& element, const juce::Identifier& changedProperty) = 0;

        /** Message thread later: the page description on top of the shown dialog; OK calls
            onFinish. */
        virtual void showModalPage (const juce::var& page, const juce::var& data, std::function<void()> onFinish) = 0;

        /** The shown dialog's description as a monolith; an error text when nothing is shown. */
        virtual juce::Result exportAsMonolith (juce::OutputStream& output) = 0;

        /** A description read from a monolith or JSON file; void when it reads as neither, with
            the reason in error. */
        virtual juce::var readDescription (const juce::File& file, juce::String& error) = 0;
    };

    /** The dialog framework's side, installed once before scripts run. */
    struct Framework
    {
        virtual ~Framework() = default;

        /** The registered element type names, in registration order. */
        virtual juce::StringArray getTypeNames() const = 0;

        /** Every dialog property id, in declaration order. */
        virtual juce::StringArray getPropertyIds() const = 0;

        virtual DialogState::Ptr createState (const juce::var& stateSource) = 0;
    };

    static void setFramework (std::unique_ptr<Framework> f);
    static Framework* getFramework();

    /** One bound script function; the dialog calls it with its two native arguments. */
    struct ValueCallback
    {
        ValueCallback (ScriptMultipageDialog& owner, const juce::String& id, const juce::var& function,
                       int dispatchType);
        ~ValueCallback();

        /** Dispatch type 3 queues the call for the scripting thread; any other runs it at once. */
        juce::var operator() (const juce::var::NativeFunctionArgs& args);

        const juce::String id;
        std::unique_ptr<WeakCallbackHolder> callback;
        const int dispatchType;
    };

    ScriptMultipageDialog (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptMultipageDialog() override;

    // Script methods ---------------------------------------------------------------------------
    void resetDialog();
    int addPage();
    int addModalPage();
    int add (int parentIndex, const juce::String& type, const juce::var& properties);
    juce::String bindCallback (const juce::String& id, const juce::var& function, const juce::var& notification);
    void show (bool clearState);
    void cancel();
    void setElementValue (int elementIndex, const juce::var& value);
    void setElementProperty (int elementIndex, const juce::Identifier& id, const juce::var& value);
    juce::var getState();
    void loadFromDataFile (const juce::var& file);

    /** The description the shown dialog is built from (the style text goes to "LayoutData"). A
        data file without "Properties", "LayoutData" or "StyleData" gives a fresh description and
        an error report. The component's own description names it so; the wrappers' summary
        calls it createDialogDescription. */
    juce::var createDialogData (const juce::String& styleText = {});

    juce::var getValue() const override { return juce::var::undefined(); }
    void setValue (const juce::var&) override {}

    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;
    void cancelPendingCallbacks() override;

    /** Null while no framework is installed. */
    DialogState* getOrCreateState();

    /** Delivered on the message thread to the shown side. */
    LambdaBroadcaster<int> backdropBroadcaster;

    void exportAsMonolith (const juce::var& target, juce::var& result);
    void showModalPage (int elementIndex, const juce::var& data, const juce::var& finishFunction);
    void navigate (int pageIndex, bool submit);
    void sendRepaintMessage() override;

    /** The broadcaster's stored value, which a reset sets back to CloseDialog without a send. */
    MessageType getCurrentMessage() const { return (MessageType) std::get<0> (backdropBroadcaster.getLastValue()); }
    const std::vector<std::shared_ptr<ValueCallback>>& getValueCallbacks() const noexcept { return valueCallbacks; }
    const juce::Array<juce::var>& getElements() const noexcept { return elements; }

    /** What went to the error report: it neither stops the call nor shows. */
    const juce::StringArray& getReportedErrors() const noexcept { return reportedErrors; }

protected:
    void collectDeactivatedProperties() override;

private:
    void sendMessage (MessageType m);
    void onBackdropMessage (int message);
    void reportError (const juce::String& message) { reportedErrors.add (message); }
    juce::var createPage (bool modal);

    juce::String dataFile;
    std::shared_ptr<ValueCallback> modalFinishCallback;
    std::vector<std::shared_ptr<ValueCallback>> valueCallbacks;
    juce::Array<juce::var> modalPages, pages, elements;
    juce::var globalState;
    DialogState::Ptr state;
    juce::var typesConstant, idsConstant;
    juce::StringArray reportedErrors;

    // The broadcaster binds its listeners weakly; the component's own reference is the base's.
    struct OwnListener
    {
        explicit OwnListener (ScriptMultipageDialog& d) : dialog (d) {}
        ScriptMultipageDialog& dialog;
        JUCE_DECLARE_WEAK_REFERENCEABLE (OwnListener)
    };

    OwnListener ownListener{ *this };
};

} // namespace vezu::ScriptingApi
