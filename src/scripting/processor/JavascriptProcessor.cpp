/*
 * Turns a module's callback texts into a running script engine and carries the outcome back to the
 * message thread. compileScript queues a job that runs compileInternal, which swaps the engine
 * through rebuildEngine, executes the callbacks in order and restores control values; postResult
 * then hands the result to applyCompileResult and the caller. The engine pointer is exchanged
 * under engineLock, so that an abort or a timeout extension from another thread meets either a
 * whole engine or none. Teardown detaches from the scripting jobs first, then deletes the engine,
 * and the weak references go last.
 */
#include "scripting/processor/JavascriptProcessor.h"
#include "control/ModuleHost.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "modules/library/DspFactoryRegistry.h"
#include "modules/sampler/XYZProviders.h"
#include "processors/core/Processor.h"
#include "runtime/dispatch/RootObject.h"
#include "runtime/threading/AudioThreadMark.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/interpreter/SpecialData.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{

namespace
{
// What the audio thread reads while a writer holds the result: made before any block runs.
const juce::Result busyFailure = juce::Result::fail ("The last result is being written");

// The content belongs to a sibling base of the concrete module, so it is found by a cross-cast.
// Null means a module type without an interface, and callers then do nothing.
ScriptingApi::Content* interfaceContentOf (JavascriptProcessor& p)
{
    auto* c = dynamic_cast<ProcessorWithScriptingContent*> (&p);
    return c != nullptr ? c->getContent() : nullptr;
}
} // namespace

// The hold taken on the tree updates here ends in fullRecompileFinished, so the two calls belong
// in pairs around the recompilation.
void JavascriptProcessor::prepareForFullRecompile()
{
    if (auto* content = interfaceContentOf (*this))
    {
        content->rebuildComponentListFromValueTree();
        content->holdTreeUpdatesUntilReleased();
        content->prepareForRecompile();
    }
}

void JavascriptProcessor::fullRecompileFinished()
{
    if (auto* content = interfaceContentOf (*this))
        content->releaseTreeUpdates();
}

juce::Result JavascriptProcessor::getLastResult() const
{
    if (AudioThreadMark::isCurrentThreadAudio())
    {
        const juce::SpinLock::ScopedTryLockType sl (resultLock);

        // The audio thread tries the lock once and never spins. If a writer has it, the atomic
        // flag alone decides the answer, and the failure text is the prebuilt one, so no string is
        // built here.
        if (!sl.isLocked())
            return lastResultOk.load() ? juce::Result::ok() : busyFailure;

        return lastResult;
    }

    const juce::SpinLock::ScopedLockType sl (resultLock);
    return lastResult;
}

void JavascriptProcessor::setLastResult (const juce::Result& r)
{
    // The flag is stored before the text, so lastResultWasOk can briefly be ahead of what
    // lastResult says.
    lastResultOk.store (r.wasOk());
    // The copy is made before the lock is taken: under it the two results are only swapped, which
    // keeps the time a spinning reader waits very short.
    auto copy = r;

    if (AudioThreadMark::isCurrentThreadAudio())
    {
        // The flag is what callbacks check; the text waits for a write that finds it free.
        const juce::SpinLock::ScopedTryLockType sl (resultLock);

        if (sl.isLocked())
            std::swap (lastResult, copy);
    }
    else
    {
        const juce::SpinLock::ScopedLockType sl (resultLock);
        std::swap (lastResult, copy);
    }

    // The previous text (if it was the last reference) is freed here, outside the lock.
}

using KSH = KillStateHandler;

JavascriptProcessor::JavascriptProcessor (MainController* mc)
    : FileChangeListener (mc), ProcessorWithDynamicExternalData (hostOf (mc)), scriptMainController (mc),
      callstackEnabled (hostOf (mc)->readCallstackSetting())
{
    // The "Desktop" entry exists from the start because the device lookup falls back to it when it
    // finds no other.
    juce::ValueTree properties ("ContentProperties");
    properties.setProperty ("DeviceType", "Desktop", nullptr);
    interfaceData.addChild (properties, -1, nullptr);

    // This first engine is bare: it has no owner, API classes or callback records until
    // rebuildEngine replaces it. registerApiClasses is pure virtual and cannot be called from this
    // constructor.
    scriptEngine = std::make_unique<VezuJavascriptEngine>();

    // Script objects take weak references to the processor from the scripting and the message
    // thread: the shared pointer they copy is made here, once, before either can.
    masterReference.getSharedPointer (this);
}

// The derived module is already gone when this runs, which is why module types call
// releaseScriptResources in their own destructors. After that call the engine pointer is null and
// the steps here find nothing left to delete.
JavascriptProcessor::~JavascriptProcessor()
{
    markDetachedFromScriptJobs();

    {
        // A job or a completion rebuild that reads this processor finishes before anything goes.
        LockHelper sl (scriptMainController, LockHelpers::Type::ScriptLock);
        detachFromScriptJobs();
        detachFromTokenProviders();
    }

    closeFilePopups();

    std::unique_ptr<VezuJavascriptEngine> old;

    {
        // Only the pointer moves under the lock. The engine is deleted after it is released, so a
        // thread waiting in abortRunningScript does not wait for the whole destruction, and then
        // finds null.
        const juce::ScopedLock el (engineLock);
        old = std::move (scriptEngine);
    }

    old = nullptr;
    // Cleared after the engine is gone, so that weak references to this processor still resolve
    // while the engine's objects are being destroyed.
    masterReference.clear();
}

void JavascriptProcessor::registerAudioFileProviders()
{
    XYZSampleMapProvider::registerCreators();
}

void JavascriptProcessor::fileChanged()
{
    compileScript();
}

juce::String JavascriptProcessor::getPluginParameterName (int componentIndex) const
{
    auto* host = dynamic_cast<const ProcessorWithScriptingContent*> (this);
    auto* content = host != nullptr ? host->getContent() : nullptr;

    if (content == nullptr)
        return {};

    if (auto* c = content->getComponentByIndex (componentIndex))
        return c->getPropertyValue ("pluginParameterName").toString();

    return {};
}

EngineModule* JavascriptProcessor::getScriptModule() noexcept
{
    return dynamic_cast<EngineModule*> (this);
}

// Samples divided by the rate, in milliseconds: 480 samples at 48000 Hz give 10.0. The result is
// 0.0 while no sample rate is set, which also avoids a division by zero.
double JavascriptProcessor::getBlockLengthMs() const
{
    if (auto* p = dynamic_cast<const Processor*> (this))
        if (p->getSampleRate() > 0.0)
            return (double) p->getLargestBlockSize() / p->getSampleRate() * 1000.0;

    return 0.0;
}

int JavascriptProcessor::getCodeFontSize() const
{
    // The setting has a floor of 14: a stored 9 yields 14, while 20 stays 20.
    return juce::jmax (14, (int) hostOf (scriptMainController)->readCodeFontSizeSetting());
}

SafeChangeBroadcaster* JavascriptProcessor::getCodeFontSizeBroadcaster()
{
    return scriptMainController != nullptr ? &hostOf (scriptMainController)->getCodeFontSizeBroadcaster() : nullptr;
}

// The compile road ------------------------------------------------------------------------------

void JavascriptProcessor::compileScript (const ResultFunction& f)
{
    auto* mc = scriptMainController;

    clearCallableObjects();
    callableObjectBroadcaster.sendMessage (juce::sendNotificationAsync, true);

    const auto resultFunction = f;
    hostOf (mc)->getJavascriptThreadPool().disableSleeping();

    juce::WeakReference<ScriptJobTarget> self (this);

    // The job can run after compileScript has returned, so it owns a copy of the result function
    // and only a weak reference to the processor. If the processor is deleted in between, the job
    // does nothing and the result function is not called.
    auto job = [self, resultFunction] (Processor*)
    {
        if (auto* target = self.get())
        {
            auto* jp = target->getJavascriptProcessor();
            const auto r = jp->compileInternal();
            jp->postResult (r, resultFunction);
        }

        // A script that fails to compile still returns OK here, because its error travels in the
        // SnippetResult.
        return SafeFunctionCall::OK;
    };

    auto* module = getScriptModule();
    jassert (module != nullptr); // a script processor is a module of the tree

    KSH::CallOutcome outcome = KSH::CallOutcome::Ran;
    hostOf (mc)->getKillStateHandler().killVoicesAndCall (module, job, KSH::ScriptingThread, &outcome);

    if (outcome == KSH::CallOutcome::TimedOut)
    {
        // The scripting thread asked while the voices kept running: nothing compiled, but the
        // caller hears of it; without a result it would wait for one that never comes.
        const auto message = juce::String ("Compilation refused: the audio did not stop");
        hostOf (mc)->writeToConsole (message, CodeHandler::Error, module);
        // The index -1 tells postResult that no compilation took place, so the caller gets the
        // message but applyCompileResult is skipped.
        postResult (SnippetResult (juce::Result::fail (message), -1), resultFunction);
    }
}

void JavascriptProcessor::postResult (const SnippetResult& r, const ResultFunction& f)
{
    juce::WeakReference<ScriptJobTarget> self (this);
    // A failure in the third callback carries index 2 and a success with eight callbacks carries
    // 8; both replaced the engine and count as compiled. Only a negative index, as in a refused
    // compilation, does not.
    const bool compiled = r.callbackIndex >= 0;

    hostOf (scriptMainController)
        ->getLockFreeDispatcher()
        .dispatchJob (getScriptModule(),
                      [self, r, f, compiled] (Dispatchable*)
                      {
                          // Looked up again on delivery, since the processor may have been deleted
                          // while the job was queued. In that case neither step runs.
                          if (auto* target = self.get())
                          {
                              // Applied before the caller's function runs, so that f already finds
                              // the watched files and their results up to date.
                              if (compiled)
                                  target->getJavascriptProcessor()->applyCompileResult (r);

                              if (f)
                                  f (r);
                          }

                          return Dispatchable::Status::OK;
                      });
}

// A failing callback ends the compilation early: the new engine stays in place with its debug
// information, but no control is restored and postCompileCallback is not called. Both exits must
// reset isCompiling and the executing state.
JavascriptProcessor::SnippetResult JavascriptProcessor::compileInternal()
{
    auto* mc = scriptMainController;

    // Held already by a job of the scripting thread; taken here when the compilation runs at once.
    LockHelper scriptLock (mc, LockHelpers::Type::ScriptLock);
    const dispatch::ScopedGlobalSuspender suspender (hostOf (mc)->getRootDispatcher(), "compile script");

    ++numCompilations;
    lastCompileThread.store (juce::Thread::getCurrentThreadId());

    // Values are saved only when the controls hold something worth keeping. After a failed
    // compilation they were never restored, so saving would overwrite the good values from before
    // the failure. Pending values came from a module state and still await their restore, so they
    // must not be overwritten either.
    const bool saveValues = lastCompileWasOk.load() && hasInterfaceContent() && !interfaceValuesPending;

    if (saveValues)
        saveInterfaceValues();

    {
        const ScopedDebugWriteLock dl (*this);

        if (scriptEngine != nullptr)
            scriptEngine->clearDebugInformation();
    }

    rebuildEngine();

    // Fetched only after rebuildEngine, which deletes the engine that this pointer would have
    // named before.
    auto* engine = scriptEngine.get();
    auto* contentHost = dynamic_cast<ProcessorWithScriptingContent*> (this);
    const auto setExecuting = [contentHost] (bool b)
    {
        if (contentHost != nullptr)
            contentHost->setExecuting (b);
    };

    engine->isCompiling = true;
    setExecuting (true);

    const auto numSnippets = getNumSnippets();

    for (int i = 0; i < numSnippets; ++i)
    {
        auto* snippet = getSnippet (i);
        // Recomputed before the text is read, because getSnippetText returns the empty text for an
        // inactive callback.
        snippet->updateActiveState();

        if (!snippet->isSnippetActive())
            continue;

        const auto name = snippet->getCallbackName();
        const auto text = snippet->getSnippetText();

        if (text.isEmpty())
            continue;

        const auto result = engine->execute (text, name.toString() == "onInit", name);
        // Stored for each callback that is executed, so a success leaves the result of the last
        // one. If no callback has any text, the previous result stays.
        setLastResult (result);

        if (result.failed())
        {
            engine->isCompiling = false;
            setExecuting (false);

            // The callbacks that will not be reached get their active state refreshed too;
            // otherwise they would keep the state of an earlier compilation.
            for (int j = i; j < numSnippets; ++j)
                getSnippet (j)->updateActiveState();

            lastCompileWasOk.store (false);
            const ScopedDebugWriteLock dl (*this);
            engine->rebuildDebugInformation();
            return { result, i };
        }
    }

    {
        const ScopedDebugWriteLock dl (*this);
        engine->rebuildDebugInformation();
    }

    // A control that throws is reported and the others are still restored: stopping at it, with
    // the text dropped, would leave every later control at its default after a recompile, unsaid.
    // Only controls with a saved value are given it back: restoring the whole content from the
    // saved tree would put every control without one (all of them on a module's first
    // compilation, and each one the script just added) back to its default, undoing the value
    // onInit gave it.
    lastRestoreErrors.clear();

    for (int i = 0; i < getNumRestorableControls(); ++i)
    {
        try
        {
            restoreControl (i);
        }
        catch (const juce::String& message)
        {
            // A control that throws does not fail the compilation: its message is kept for
            // getLastRestoreErrors and the result is still ok.
            lastRestoreErrors.add (message);
            hostOf (mc)->writeToConsole (message, CodeHandler::Error, getScriptModule());
        }
    }

    restoreInterfaceCustomState();

    // Reset only on success. After a failed compilation the pending values stay pending, and the
    // next attempt restores them instead of saving over them.
    interfaceValuesPending = false;
    engine->isCompiling = false;
    setExecuting (false);
    lastCompileWasOk.store (true);

    // Set after the callbacks have run, so that the dispatcher gets the parameter count as this
    // compilation left it.
    if (auto* p = dynamic_cast<Processor*> (this))
        p->getDispatcher().setNumAttributes (p->getNumParameters());

    postCompileCallback();
    // On success the index is one past the last callback, so it cannot be mistaken for a failing
    // one.
    return { juce::Result::ok(), numSnippets };
}

// Must run before any callback is executed, and a pointer to the previous engine is invalid
// afterwards.
void JavascriptProcessor::rebuildEngine()
{
    auto* mc = scriptMainController;

    clearWatchedFiles();
    notifyComponentsCleared();
    locationBroadcaster.sendMessage (juce::sendNotificationAsync, juce::Identifier(), -1);

    // Built before any lock is taken, so readers and aborting threads do not wait for the
    // construction.
    auto fresh = std::make_unique<VezuJavascriptEngine>();
    std::unique_ptr<VezuJavascriptEngine> old;

    {
        // Tool views read the old engine's entries under the debug lock: it dies while they wait.
        const ScopedDebugWriteLock dl (*this);

        {
            // Taken inside the debug lock and held for two pointer moves only. The old engine dies
            // after this lock is released, so abortRunningScript is not held up by its
            // destruction.
            const juce::ScopedLock el (engineLock);
            old = std::move (scriptEngine);
            scriptEngine = std::move (fresh);
        }

        old = nullptr;
    }

    auto* engine = scriptEngine.get();
    // Nothing carries over from the old engine, so the owner, listeners, call stack flag and time
    // limit are set again on each new one.
    engine->setOwner (this, mc);
    engine->abortBroadcaster.addListener (
        this, [] (JavascriptProcessor& p, bool) { p.abortBroadcaster.sendMessage (juce::sendNotificationSync, true); },
        false);
    engine->addBreakpointListener (this);
    // setCallStackEnabled only stores the flag, so a change takes effect here, at the next
    // compilation.
    engine->setCallStackEnabled (callstackEnabled);
    engine->setMaximumExecutionTime (hostOf (mc)->readCompileTimeoutSetting());

    // The new engine must already be in scriptEngine, since registrations such as
    // registerLibraryLoader reach it through getScriptEngine.
    registerApiClasses();

    if (auto* globals = hostOf (mc)->getScriptCompileBroadcaster().getGlobalVariableObject())
    {
        engine->registerNativeObject ("Globals", globals);
        engine->registerGlobalStorage (globals);
    }

    const auto blockLength = getBlockLengthMs();

    for (int i = 0; i < getNumSnippets(); ++i)
    {
        auto* s = getSnippet (i);
        // Recorded for inactive callbacks too, as the active state is only looked at later, in
        // compileInternal. The block length is 0.0 if the module has no sample rate yet.
        engine->registerCallbackName (s->getCallbackName(), s->getNumArgs(), blockLength);
    }
}

// The registration lasts as long as the current engine, so it has to be repeated for each new one,
// which makes registerApiClasses the place to call it from.
void JavascriptProcessor::registerLibraryLoader()
{
    getScriptEngine()->registerNativeObject (
        "Libraries", juce::var (new DspFactory::LibraryLoader (dynamic_cast<Processor*> (this))));
}

void JavascriptProcessor::applyCompileResult (const SnippetResult& r)
{
    auto* mc = scriptMainController;

    if (auto* edits = hostOf (mc)->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster())
        edits->clearSelection (true);

    // The list is built anew from the includes of this compilation, so a file whose include
    // statement was removed is no longer watched.
    clearWatchedFiles();

    // Every included file is watched, those of the embedded collection too: their shared records
    // carry the result of the last compilation that concerned them.
    if (auto* engine = scriptEngine.get())
    {
        for (int i = 0; i < engine->getNumIncludedFiles(); ++i)
        {
            const auto path = engine->getIncludedFile (i);
            // An absolute path names a file on disk; anything else is taken as a reference into
            // the embedded collection. Without a record there is nothing to attach a result to.
            auto record = juce::File::isAbsolutePath (path) ? watchFile (juce::File (path)) : watchEmbeddedFile (path);

            if (record != nullptr)
                setWatchedFileResult (record->getPath(), engine->getIncludedFileResult (i));
        }
    }

    const auto message = r.result.getErrorMessage();

    // A message that starts with "Line" concerns the callback text itself. Any other failure is
    // taken to begin with the name of an included file.
    if (r.result.failed() && !message.startsWith ("Line"))
    {
        const auto fileName = message.upToFirstOccurrenceOf ("-", false, false).trim();

        for (int i = 0; i < getNumWatchedFiles(); ++i)
        {
            const auto path = getWatchedFilePath (i);

            // Both separators are tried, so "/scripts/Helper.js" and "C:\scripts\Helper.js" both
            // match "Helper.js". A path without a separator is compared whole.
            if (path.fromLastOccurrenceOf ("/", false, false) == fileName ||
                path.fromLastOccurrenceOf ("\\", false, false) == fileName)
                setWatchedFileResult (path, message);
        }
    }

    hostOf (mc)->getScriptCompileBroadcaster().notifyScriptCompiled (this);
    notifyComponentsRebuilt();
}

// Breakpoints, teardown ---------------------------------------------------------------------------

void JavascriptProcessor::onBreakpointHit (int index)
{
    // Set before the listeners are called, so getHitBreakpoint already agrees with the index they
    // receive.
    hitBreakpoint = index;

    // Runs backwards because listeners that have been deleted are removed on the way, and a
    // removal then does not shift the entries still to be visited.
    for (int i = breakpointListeners.size(); --i >= 0;)
    {
        if (auto* l = breakpointListeners.getReference (i).get())
            l->onBreakpointHit (index);
        else
            breakpointListeners.remove (i);
    }

    // The value -1 means that no breakpoint is hit; listeners are told of it, but no repaint is
    // triggered.
    if (index != -1)
        triggerRepaint();
}

void JavascriptProcessor::releaseScriptResources()
{
    // The component selection is touched only on the message thread; a module released on another
    // thread leaves it as it is.
    if (ModuleHost::isMessageThread())
        if (auto* edits =
                hostOf (scriptMainController)->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster())
            edits->clearSelection (true);

    markDetachedFromScriptJobs();

    {
        // Waits for a running script job to finish, so the engine is not deleted under a script
        // that is still executing.
        LockHelper sl (scriptMainController, LockHelpers::Type::ScriptLock);
        detachFromScriptJobs();
        detachFromTokenProviders();
    }

    std::unique_ptr<VezuJavascriptEngine> old;

    {
        const juce::ScopedLock el (engineLock);
        old = std::move (scriptEngine);
    }

    old = nullptr;

    // The interface content goes with the engine, while the module's own members are whole:
    // its components' callbacks and timers reach into the module.
    if (auto* contentHost = dynamic_cast<ProcessorWithScriptingContent*> (this))
        contentHost->releaseContent();
}

// The list holds safe pointers, so windows that were already deleted read as null and are skipped,
// as are components that are not document windows.
void JavascriptProcessor::closeScriptWindows()
{
    for (auto& w : scriptWindows)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (w.getComponent()))
            window->closeButtonPressed();

    scriptWindows.clear();
}

// Code completion's part ---------------------------------------------------------------------------

juce::CriticalSection& JavascriptProcessor::getScriptLock()
{
    // The lock belongs to the host's thread pool, not to this processor, so holding it also keeps
    // out script jobs of other modules.
    return hostOf (scriptMainController)->getJavascriptThreadPool().getScriptLock();
}

juce::Array<juce::File> JavascriptProcessor::getWatchedScriptFiles() const
{
    juce::Array<juce::File> files;

    // Files on disk only: an embedded script's reference is no path.
    for (int i = 0; i < getNumWatchedFiles(); ++i)
        if (const auto path = getWatchedFilePath (i); juce::File::isAbsolutePath (path))
            files.add (juce::File (path));

    return files;
}

int JavascriptProcessor::getNumDebugObjects() const
{
    // No lock is taken here or in getDebugInformation. compileInternal swaps the engine while
    // holding the script lock, so the caller must hold that lock from the count to the last index
    // it reads.
    return scriptEngine != nullptr ? scriptEngine->getNumDebugObjects() : 0;
}

DebugInformationBase::Ptr JavascriptProcessor::getDebugInformation (int index) const
{
    return scriptEngine != nullptr ? scriptEngine->getDebugInformation (index) : nullptr;
}

juce::Colour JavascriptProcessor::getColourForType (int type) const
{
    // Types 5 and 7 share one colour; type 1 and any number not listed fall through to cyan.
    switch (type)
    {
    case 0:
        return juce::Colours::red;
    case 2:
        return juce::Colours::yellow;
    case 3:
        return juce::Colours::blue;
    case 4:
        return juce::Colours::green;
    case 5:
    case 7:
        return juce::Colours::purple;
    case 6:
        return juce::Colours::orange;
    case 8:
        return juce::Colours::pink;
    default:
        return juce::Colours::cyan;
    }
}

// The scripting thread's part ---------------------------------------------------------------------

void JavascriptProcessor::reportScriptJobError (const juce::String& message)
{
    errorBroadcaster.sendMessage (juce::sendNotificationAsync, message);
}

bool JavascriptProcessor::hasScriptTimedOut() const noexcept
{
    // Read without engineLock because the calling thread is the one running this module's script,
    // so the engine cannot be replaced during the call. Without an engine or a root object the
    // answer is false.
    auto* root = scriptEngine != nullptr ? scriptEngine->getRootObject() : nullptr;
    return root != nullptr && root->hasTimedOut();
}

void JavascriptProcessor::extendCompileTimeout (int milliseconds)
{
    // Called from outside the compiling thread, so the lock keeps the engine alive for the call:
    // rebuildEngine needs the same lock to take the pointer out before deleting it.
    const juce::ScopedLock el (engineLock);

    if (scriptEngine != nullptr)
        scriptEngine->extendTimeout (milliseconds);
}

void JavascriptProcessor::abortRunningScript()
{
    // Held during the whole abort for the same reason. When the engine has already been released
    // there is nothing to stop and the call does nothing.
    const juce::ScopedLock el (engineLock);

    if (scriptEngine != nullptr)
        scriptEngine->abortEverything();
}

} // namespace vezu
