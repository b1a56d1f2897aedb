// The part of a script module that owns its interface content: a changed control value goes
// to the right place (a connected module parameter, the component's own callback, the
// module's control callback), the controls are the module's parameters, and the control values
// survive recompilations.
#pragma once

#include "control/ScriptContentHolder.h"
#include "processors/modulators/ModulationQueries.h"
#include "runtime/scripting/ScriptParameterHandler.h"
#include "runtime/updaters/SuspendableTimer.h"
#include "scripting/content/ScriptingContent.h"

#include <atomic>
#include <map>
#include <memory>

namespace vezu
{

class JavascriptProcessor;
class MainController;

class ProcessorWithScriptingContent : public SuspendableTimer::Manager, public ScriptContentHolder
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    /** The controls as the parameters of a script parameter handler. */
    class ContentParameterHandler : public ScriptParameterHandler
    {
    public:
        explicit ContentParameterHandler (ProcessorWithScriptingContent& h) : host (h) {}

        juce::Identifier getParameterId (int index) const override { return host.getControlId (index); }
        int getParameterIndexForId (const juce::Identifier& id) const override { return host.getControlIndex (id); }
        int getNumParameters() const override { return host.getNumControlDefinitions(); }
        void setParameter (int index, float newValue) override { host.setControlValue (index, newValue); }
        float getParameter (int index) const override { return host.getControlValue (index); }
        std::optional<juce::Range<double>> getParameterRange (int index) const override;

    private:
        ProcessorWithScriptingContent& host;
    };

    /** A query function of an interface slider bound to the processor it reads: once that
        processor is gone it answers the neutral display value and moves nothing. */
    class InterfaceQueryFunction final : public ModulationDisplayValue::QueryFunction
    {
    public:
        InterfaceQueryFunction (Processor* p, ModulationDisplayValue::QueryFunction::Ptr f)
            : processor (p), function (std::move (f))
        {
        }

        bool onDrag (Processor*, bool begin, double delta) override;
        ModulationDisplayValue getDisplayValue (Processor*, double value,
                                                juce::NormalisableRange<double> range) override;

    protected:
        ModulatorChain* getChain (Processor*) override { return nullptr; }

    private:
        juce::WeakReference<Processor> processor;
        ModulationDisplayValue::QueryFunction::Ptr function;
    };

    explicit ProcessorWithScriptingContent (MainController* mc);
    ~ProcessorWithScriptingContent() override;

    /** Makes the content (replacing any previous one); the module types call it once built. */
    void createContent();

    /** The content lets its script objects go and empties its component list; this host lets
        the content go (a view that shows it may keep it). None afterwards. */
    void releaseContent();

    ScriptingApi::Content* getContent() const noexcept { return content.get(); }

    /** The content host's description calls this getMainController; every script module is also
        a controlled object whose getMainController gives the same controller, and two bases with
        one name would make each call in a module ambiguous. */
    MainController* getMainControllerOfContent() const noexcept { return contentMainController; }
    ContentParameterHandler& getContentParameterHandler() noexcept { return parameterHandler; }

    bool isExecuting() const noexcept { return executing; }
    void setExecuting (bool b) noexcept { executing = b; }

    // The module type's part -------------------------------------------------------------------

    virtual int getControlCallbackIndex() const = 0;
    virtual int getFirstCallbackStateIndex() const { return 4; }

    /** Called by "makeFrontInterface"; false for module types that cannot be the front
        interface. */
    virtual bool makeFrontInterfaceOfContent() { return false; }

    // Controls ---------------------------------------------------------------------------------

    /** The nodes below the root of the property data, at any depth (0 without content). */
    int getNumControlDefinitions() const;

    /** 1 without content or component at the index. */
    float getControlValue (int index) const;

    /** Sets the component (or the one it links to) and dispatches the value. On the audio
        thread the value is only stored: the scripting thread sets it soon after. */
    void setControlValue (int index, float newValue);
    int getControlIndex (const juce::Identifier& id) const;
    juce::Identifier getControlId (int index) const;

    /** The "text" the control at the index shows; empty without one. */
    juce::String getControlText (int index) const;

    /** The value of the restored "Control" of that id; undefined when there is none. */
    juce::var getSavedValue (const juce::Identifier& id) const;

    /** The dispatch of a changed control value. */
    virtual void controlCallback (ScriptComponent* component, const juce::var& controllerValue);

    /** What a script's changed() runs on the scripting thread: the component's control
        callback, now, once, on the calling thread (never queued or deferred), with the main controller's
        inside-a-changed-callback flag set. An error of the callback stays the processor's last
        result, goes to its error broadcaster and is reported as aborting; false then. */
    bool runChangedCallback (ScriptComponent* component);

    /** Run the module's (or the component's own) control callback at once on the calling thread. */
    void runControlCallback (ScriptComponent* component, const juce::var& controllerValue, juce::Result& r);
    void runCustomControlCallback (ScriptComponent* component, const juce::var& controllerValue, juce::Result& r);

    /** Records the change in the debug log (it keeps only the front interface's). */
    void logParameterChange (ScriptComponent* component, const juce::var& value);

    // Learn mode -----------------------------------------------------------------------------

    /** What a learnable parameter knob offers the component that waits to be learned. */
    struct LearnData
    {
        juce::String processorId, parameterId, name;
        double value = 0.0;
        juce::NormalisableRange<double> range;
        juce::String text;
        juce::StringArray items;
    };

    /** The component that the next learn connects: the edit broadcaster's pending link target;
        null ends the learn mode. Message thread. */
    void setLearnTarget (ScriptComponent* target);

    /** The pending link target when it is a component of this content, else null. */
    ScriptComponent* getLearnTarget() const;
    bool isInLearnMode() const { return getLearnTarget() != nullptr; }

    /** Links the waiting component to the offered parameter through the edit broadcaster (its
        range, text, value and connection), which ends the learn mode; nothing without a target.
        Message thread. */
    void handleLearn (const LearnData& data);

    // Modulation queries -----------------------------------------------------------------------

    /** Stores the query function, bound to the processor, under the component index; no
        function empties the entry. Message thread. */
    void registerInterfaceQueryFunction (int index, Processor* p, ModulationDisplayValue::QueryFunction::Ptr f);

    /** The query function registered under the index, or null. */
    ModulationDisplayValue::QueryFunction::Ptr getInterfaceQueryFunction (int index) const;

    // State ------------------------------------------------------------------------------------

    void saveContent (juce::ValueTree& moduleState) const;

    /** With the custom data model the interface's values live in the "CustomJSON" state: it is
        restored from the whole module state when the custom state persists, else nothing is. */
    void restoreContent (const juce::ValueTree& moduleState);

    /** The front interface of a project whose presets carry "CustomJSON" in place of the
        control values. */
    virtual bool usesCustomDataModel() const { return false; }

    const juce::ValueTree& getRestoredValues() const noexcept { return restoredValues; }
    void setRestoredValues (const juce::ValueTree& v) { restoredValues = v; }

    /** What the script processor core asks around a compilation: the values to keep, and their
        restore (each restored control's callback runs). */
    bool hasContentControls() const { return content != nullptr && content->getNumComponents() > 0; }
    void saveContentValues();
    int getNumRestorableContentControls() const;
    void restoreContentControl (int index);

    /** After the controls: the persistent custom state comes back from the kept values. */
    void restoreCustomContentState();

    /** Restores every control of a preset; their callbacks run at once on the calling thread
        (under the script lock), so the modules follow the preset before the restore returns. */
    void restoreAllControlsFromPreset (const juce::ValueTree& presetContent);

    juce::ValueTree exportScriptContentState() const override;
    void restoreScriptContentState (const juce::ValueTree& presetContent) override
    {
        restoreAllControlsFromPreset (presetContent);
    }

    /** Any thread. Counts the preset restores up as each begins: a host value that waited from
        before a restore is older than the restored values and is dropped. */
    juce::uint32 getRestoreSerial() const noexcept { return restoreSerial.load(); }

    void suspendStateChanged (bool shouldBeSuspended) override;

    /** The script processor this host is (null while it is none). */
    JavascriptProcessor* getScriptProcessorOfContent() const;

private:
    struct AudioThreadValues;

    mutable JavascriptProcessor* scriptProcessor = nullptr;
    MainController* const contentMainController;
    bool executing = false;
    std::atomic<juce::Thread::ThreadID> restoringThread{ nullptr };
    std::atomic<juce::Thread::ThreadID> changedCallbackThread{ nullptr };
    std::atomic<juce::uint32> restoreSerial{ 0 };
    juce::ValueTree restoredValues{ "Content" };
    std::unique_ptr<ScriptingApi::Content::ConnectionProvider> connectionProvider;
    ScriptingApi::Content::Ptr content;
    ContentParameterHandler parameterHandler{ *this };
    std::unique_ptr<AudioThreadValues> audioThreadValues;
    juce::CriticalSection queryLock;
    std::map<int, ModulationDisplayValue::QueryFunction::Ptr> queryFunctions;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorWithScriptingContent)
    JUCE_DECLARE_NON_COPYABLE (ProcessorWithScriptingContent)
};

} // namespace vezu
