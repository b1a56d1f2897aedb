// The base of every script-driven module: its ordered callback documents, the joined script
// text, and the compile road.
//
// Design: compileScript hands a compile job to the kill-state handler, which runs it at once
// before the first audio block, or as a compilation job of the "Javascript Thread" once the
// audio has faded out (with the "ScriptLock" held). The job builds a fresh engine with one
// callback record per callback, runs the callback texts in order (the first failure ends it)
// and posts the result to the message thread through the lock-free dispatcher, where
// applyCompileResult and the caller's result function see it. A concrete module type derives
// from Processor and from this class, supplies its callbacks and registers its API classes.
#pragma once

#include "control/CompilableScript.h"
#include "engine/scripting/ScriptJobTarget.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "radedodade/core/DspNetwork.h"
#include "scripting/api/core/ApiProviderBase.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/completion/TokenProvider.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "scripting/processor/FileChangeListener.h"

namespace vezu
{

class JavascriptProcessor : public FileChangeListener,
                            public VezuJavascriptEngine::Breakpoint::Listener,
                            public ScriptJobTarget,
                            public ProcessorWithDynamicExternalData,
                            public ApiProviderBase::Holder,
                            public WeakCallbackHolder::CallableObjectManager,
                            public CompilableScript,
                            public completion::TokenProvider::Source,
                            public radedodade::DspNetwork::Holder
{
public:
    class SnippetDocument;

    /** The outcome of a compilation: on failure the index of the failing callback (-1 when no
        callback could run), on success the number of callbacks. */
    struct SnippetResult
    {
        SnippetResult (juce::Result r, int index) : result (std::move (r)), callbackIndex (index) {}

        juce::Result result;
        int callbackIndex;
    };

    /** Called on the message thread with the outcome; may be empty. */
    using ResultFunction = std::function<void (const SnippetResult&)>;

    explicit JavascriptProcessor (MainController* mc);
    ~JavascriptProcessor() override;

    // The module type's part --------------------------------------------------------------------

    void fileChanged() override;
    virtual void registerApiClasses() = 0;

    /** Sets the root property "Libraries" for the modules whose script objects include it. */
    void registerLibraryLoader();
    virtual SnippetDocument* getSnippet (int index) = 0;
    virtual const SnippetDocument* getSnippet (int index) const = 0;
    virtual int getNumSnippets() const = 0;

    /** Called at the end of every successful compilation (the compiling thread). */
    virtual void postCompileCallback() {}

    /** The compilation itself, on the calling thread. Only the compile job calls it. */
    virtual SnippetResult compileInternal();

    // Compiling -----------------------------------------------------------------------------------

    /** Any thread. Starts a compilation; the outcome arrives through f on the message thread. */
    void compileScript (const ResultFunction& f = {});

    /** Replaces the engine and registers everything a script can see (part of compileInternal). */
    void rebuildEngine();

    /** The message-thread half of a compilation. */
    void applyCompileResult (const SnippetResult& r);

    /** The current engine: it changes at every compilation. */
    VezuJavascriptEngine* getScriptEngine() noexcept { return scriptEngine.get(); }

    /** True when the script running on the calling thread has passed its time limit: a long
        native call asks now and then and gives up. The calling thread runs this module's script. */
    bool hasScriptTimedOut() const noexcept;

    void onBreakpointHit (int index) override;

    /** Called by the module types' destructors before their own members go: deletes the engine and
        releases the interface content. */
    void releaseScriptResources();

    /** Asks every open editor window of the processor to close. */
    void closeScriptWindows();
    void addScriptWindow (juce::Component* c) { scriptWindows.add (c); }

    // Script sources ------------------------------------------------------------------------------

    /** Gives every callback its part of a joined script text. All or nothing: when a callback's
        header is missing, no callback changes and false is returned. The reason goes to the
        "Invalid script" alert on the message thread (module-state restores included), to the
        console on any other thread. */
    bool splitScriptIntoCallbacks (const juce::String& joinedText);

    /** Appends each callback's text followed by the separator. */
    void joinCallbacks (juce::String& output, const juce::String& separator) const;

    /** The joined text as the module state stores it. */
    juce::String getJoinedScript() const;

    /** A refused text is reported as splitScriptIntoCallbacks reports it. The script module's own
        description names it so; the script objects' summary calls it setConnectedFile. */
    void loadExternalScript (const juce::String& reference, bool compileAfterwards);
    void reloadExternalScript();

    /** A ".cjs" file's content: memory-block base-64 of a zlib stream of the joined text. */
    bool loadCompressedScript (const juce::String& content);
    static juce::String compressScript (const juce::String& joinedText);
    static juce::String decompressScript (const juce::String& content);

    /** The joined text with "\n" after every callback, includes expanded. */
    juce::String buildFullScript() const;

    /** Replaces every include statement by the included file between markers; a file already
        in the list is replaced by nothing. */
    static juce::String expandIncludes (const juce::String& text, juce::StringArray& includedPaths,
                                        const JavascriptProcessor* processor);

    /** The folders that includes resolve against. */
    juce::File getScriptsFolder() const override;
    virtual juce::File getGlobalScriptFolder() const;

    /** Reads an include file (empty when it cannot be read). */
    virtual juce::String loadIncludeFile (const juce::File& f) const { return f.loadFileAsString(); }

    // The interface content's part (no content exists at this level) -----------------------------

    /** Whether an interface content exists (its values then survive a recompilation). */
    virtual bool hasInterfaceContent() const { return false; }

    /** Keeps the current control values as the values to restore. */
    virtual void saveInterfaceValues() {}

    /** The controls whose values a compilation restores, and the restore of one (it may throw a
        juce::String). */
    virtual int getNumRestorableControls() const { return 0; }
    virtual void restoreControl (int /*index*/) {}

    /** After the controls: the custom data model's persistent state. */
    virtual void restoreInterfaceCustomState() {}

    /** The texts thrown by controls during the last restore (each restored control that threw). */
    const juce::StringArray& getLastRestoreErrors() const noexcept { return lastRestoreErrors; }

    // Module state ----------------------------------------------------------------------------

    /** Writes "Num..." counts, "Networks", a copy of "UIData" and "Script" into the module state. */
    void saveScriptState (juce::ValueTree& moduleState) const;

    /** Reads what saveScriptState wrote (an older "ContentProperties" child counts as the
        "Desktop" entry) and compiles, unless the module tree is being restored: then the
        control values wait for the compilation that ends the restore. */
    void restoreScriptState (const juce::ValueTree& moduleState);

    /** The interface data's entry for the device ("Desktop" is the only device here), else the
        "Desktop" entry. */
    juce::ValueTree getContentPropertiesForDevice (int deviceIndex) const;
    void applyDeviceContentProperties (int deviceIndex);

    /** The content takes the properties; the dispatch source gets one attribute per component. */
    virtual void applyContentProperties (const juce::ValueTree& contentProperties);

    // State ---------------------------------------------------------------------------------------

    /** The result of the last compilation or callback; written by the audio and the scripting
        thread. A copy, any thread: the audio thread never waits for it (while another thread
        writes it, it reads only whether it was ok). */
    juce::Result getLastResult() const;
    void setLastResult (const juce::Result& r);
    bool lastResultWasOk() const noexcept { return lastResultOk.load(); }
    bool wasLastCompileOk() const noexcept { return lastCompileWasOk.load(); }

    /** How often the script was compiled, and on which thread the last time (diagnostics). */
    int getNumCompilations() const noexcept { return numCompilations.load(); }
    juce::Thread::ThreadID getLastCompileThread() const noexcept { return lastCompileThread.load(); }

    const juce::String& getConnectedFileReference() const noexcept { return connectedFileReference; }
    void setConnectedFileReference (const juce::String& r) { connectedFileReference = r; }

    void setInterfaceValuesPending (bool b) noexcept { interfaceValuesPending = b; }
    bool areInterfaceValuesPending() const noexcept { return interfaceValuesPending; }

    juce::ValueTree& getInterfaceData() noexcept { return interfaceData; }

    /** A file identifier and a line; reset to (empty, -1) whenever the engine is rebuilt. */
    LambdaBroadcaster<juce::Identifier, int> locationBroadcaster;

    /** The error text of every failed scripting job of this processor. */
    LambdaBroadcaster<juce::String> errorBroadcaster;

    juce::Array<VezuJavascriptEngine::Breakpoint>& getBreakpoints() noexcept { return breakpoints; }
    void addBreakpointListener (VezuJavascriptEngine::Breakpoint::Listener* l) { breakpointListeners.add (l); }
    int getHitBreakpoint() const noexcept { return hitBreakpoint; }

    // The holder's and the engine's interfaces ----------------------------------------------------

    ApiProviderBase* getProvider() override { return scriptEngine.get(); }
    int getCodeFontSize() const override;
    SafeChangeBroadcaster* getCodeFontSizeBroadcaster() override;

    void compileScriptAgain() override { compileScript(); }
    juce::String getPluginParameterName (int componentIndex) const override;

    /** Around a recompilation of the whole tree: the interface content's tree notices are held
        back, and one goes out at the end when any came in between. */
    void prepareForFullRecompile() override;
    void fullRecompileFinished() override;
    bool refersToExternalFile() const override { return connectedFileReference.isNotEmpty(); }
    void reloadFromExternalFile() override { loadExternalScript (connectedFileReference, false); }
    void setCallStackEnabled (bool shouldBeEnabled) override { callstackEnabled = shouldBeEnabled; }

    JavascriptProcessor* getJavascriptProcessor() noexcept override { return this; }
    EngineModule* getScriptModule() noexcept override;
    void reportScriptJobError (const juce::String& message) override;
    void extendCompileTimeout (int milliseconds) override;
    void abortRunningScript() override;

    MainController* getScriptMainController() const noexcept { return scriptMainController; }

    /** The networks' script objects belong to this processor. */
    ScriptingObject::ProcessorReference getHolderScriptProcessor() override { return this; }
    MainController* getHolderMainController() override { return scriptMainController; }
    void registerAudioFileProviders() override;

    // What code completion reads (its rebuild thread, under the "ScriptLock") ---------------------

    juce::CriticalSection& getScriptLock() override;
    juce::Array<juce::File> getWatchedScriptFiles() const override;
    completion::ApiDocumentationTree getApiTree() const override { return {}; }
    bool isApiRebuilding() const override { return false; }
    bool hasEngine() const override { return scriptEngine != nullptr; }
    int getNumDebugObjects() const override;
    DebugInformationBase::Ptr getDebugInformation (int index) const override;
    LambdaBroadcaster<bool>& getAbortBroadcaster() override { return abortBroadcaster; }
    juce::Colour getColourForType (int type) const override;

protected:
    /** The length of one audio block of the module, in milliseconds (for the callbacks). */
    virtual double getBlockLengthMs() const;

private:
    void postResult (const SnippetResult& r, const ResultFunction& f);

    MainController* const scriptMainController;

    // Replaced by the compiling thread; the stop's abort reads it from another thread.
    juce::CriticalSection engineLock;
    std::unique_ptr<VezuJavascriptEngine> scriptEngine;

    mutable juce::SpinLock resultLock;
    juce::Result lastResult = juce::Result::ok();
    std::atomic<bool> lastResultOk{ true };
    juce::String connectedFileReference;
    std::atomic<bool> lastCompileWasOk{ false };
    std::atomic<int> numCompilations{ 0 };
    std::atomic<juce::Thread::ThreadID> lastCompileThread{ nullptr };
    bool interfaceValuesPending = false;
    bool callstackEnabled = false;
    juce::ValueTree interfaceData{ "UIData" };
    juce::StringArray lastRestoreErrors;

    juce::Array<VezuJavascriptEngine::Breakpoint> breakpoints;
    juce::Array<juce::WeakReference<VezuJavascriptEngine::Breakpoint::Listener>> breakpointListeners;
    int hitBreakpoint = -1;
    juce::Array<juce::Component::SafePointer<juce::Component>> scriptWindows;
    // True, on the aborting thread: each new engine's abort is sent on here, so that a
    // completion provider registers once rather than with every engine.
    LambdaBroadcaster<bool> abortBroadcaster;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptProcessor)
    JUCE_DECLARE_NON_COPYABLE (JavascriptProcessor)
};

/** One named callback of a script module. */
class JavascriptProcessor::SnippetDocument : public juce::CodeDocument
{
public:
    /** parameterText: the parameter names separated by spaces. */
    SnippetDocument (const juce::Identifier& callbackName, const juce::String& parameterText = {});
    ~SnippetDocument();

    const juce::Identifier& getCallbackName() const noexcept { return callbackName; }
    int getNumArgs() const noexcept { return numArgs; }
    const juce::StringArray& getParameters() const noexcept { return parameters; }
    const juce::String& getEmptyText() const noexcept { return emptyText; }

    /** Recomputes whether the callback has content of its own. */
    void updateActiveState();
    bool isSnippetActive() const noexcept { return active.load(); }

    /** What is compiled: the pending text, else the document's content while active; the empty
        text while inactive. Any thread. */
    juce::String getSnippetText() const;

    /** Replaces the whole content as one undoable edit. Message thread (or the restoring thread). */
    void replaceContent (const juce::String& text);

    /** A text that counts as the snippet's text at once and replaces the document content later
        on the message thread. Any thread. */
    void setPendingText (const juce::String& text);

private:
    struct Notifier : public juce::AsyncUpdater
    {
        explicit Notifier (SnippetDocument& d) : doc (d) {}
        void handleAsyncUpdate() override;
        SnippetDocument& doc;
    };

    /** The pending-text lock: 20 tries at once, then a yield between tries. */
    struct SpinLock
    {
        void enter() const noexcept;
        void exit() const noexcept { word.exchange (0, std::memory_order_release); }
        mutable std::atomic<int> word{ 0 };
    };

    void replaceWithoutUndo (const juce::String& text);

    SpinLock pendingLock;
    juce::String pendingText;
    Notifier notifier{ *this };
    const juce::Identifier callbackName;
    juce::StringArray parameters;
    int numArgs = 0;
    juce::String emptyText;
    std::atomic<bool> active{ false };

    JUCE_DECLARE_NON_COPYABLE (SnippetDocument)
};

} // namespace vezu
