/*
 * Ties a script module's engine to its interface content and its DSP network. Registration opens
 * the content's definition and compileInternal closes it, so the script declares its controls
 * between the two. Parameter counts and indexes come from the active network where there is one,
 * otherwise from the content's controls. Events reach the network's voices only under a try of the
 * network lock, and the content and script state are saved and restored as a pair.
 */
#include "scripting/processor/JavascriptContentProcessor.h"

#include "radedodade/core/NetworkBlock.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/engine/ScriptingSettings.h"
#include "scripting/api/engine/ScriptingThreads.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"

namespace vezu
{

JavascriptContentProcessor::JavascriptContentProcessor (MainController* mc)
    : JavascriptProcessor (mc), ProcessorWithScriptingContent (mc)
{
    // Callbacks still queued for the content's components die with the engine that owns them.
    getAbortBroadcaster().addListener (
        static_cast<JavascriptProcessor*> (this),
        [] (JavascriptProcessor& p, bool)
        {
            // The listener is in place before a subclass's constructor makes the content, so an
            // abort may find none.
            if (auto* content = static_cast<JavascriptContentProcessor&> (p).getContent())
                content->cancelPendingCallbacks();
        },
        false);
}

JavascriptContentProcessor::~JavascriptContentProcessor()
{
    // The same cast as in the constructor: with several base classes, a pointer to another base
    // can differ and would not match the listener that was added.
    getAbortBroadcaster().removeListener (static_cast<JavascriptProcessor*> (this));
}

JavascriptProcessor::SnippetResult JavascriptContentProcessor::compileInternal()
{
    auto r = JavascriptProcessor::compileInternal();
    // Reached whether or not the compilation succeeded, so a script error does not leave the
    // definition open that registerNetworkModuleApi began.
    getContent()->endInitialization();
    return r;
}

ScriptParameterHandler& JavascriptContentProcessor::getChosenParameterHandler() const
{
    auto* self = const_cast<JavascriptContentProcessor*> (this);
    return *self->getCurrentParameterHandler (&self->getContentParameterHandler());
}

ScriptParameterHandler& JavascriptContentProcessor::getActiveNetworkParameterHandler() const
{
    // Asked by attribute changes on any thread, the audio thread included.
    if (auto* n = getActiveNetworkForAudio())
        return n->getParameterHandler();

    return const_cast<JavascriptContentProcessor*> (this)->getContentParameterHandler();
}

int JavascriptContentProcessor::getNumForwardedParameters() const
{
    // Count and index must come from the same source: with 3 network parameters over 10 controls
    // this gives 3, and getForwardedParameterIndex looks the id up among those 3 only.
    if (auto* n = getActiveNetwork())
        return n->getParameterHandler().getNumParameters();

    return const_cast<JavascriptContentProcessor*> (this)->getContentParameterHandler().getNumParameters();
}

int JavascriptContentProcessor::getForwardedParameterIndex (const juce::Identifier& id) const
{
    if (auto* n = getActiveNetwork())
        return n->getParameterHandler().getParameterIndexForId (id);

    return getControlIndex (id);
}

void JavascriptContentProcessor::registerNetworkModuleApi (Processor& module)
{
    auto* engine = getScriptEngine();
    auto* content = getContent();
    content->beginInitialization();

    engine->registerApiClass (new ScriptingApi::Engine (this));
    engine->registerNativeObject ("Content", juce::var (content));
    engine->registerApiClass (ScriptingConsole::createForModule (*this, module));
    engine->registerApiClass (new ScriptingApi::Settings (this));
    engine->registerApiClass (new ScriptingApi::FileSystem (this));
    engine->registerApiClass (new ScriptingApi::Threads (this));
    registerLibraryLoader();
    engine->registerNativeObject ("Buffer", juce::var (new VariantBuffer::Factory()));
}

void JavascriptContentProcessor::sendToNetworkVoices (radedodade::VoiceDataStack& voices, const VezuEvent& e) noexcept
{
    SimpleReadWriteLock::ScopedTryReadLock sl (getNetworkLock());

    if (auto* n = getActiveNetworkForAudio(); n != nullptr && mayUseNetwork (sl))
    {
        // The event is const and stays the caller's, so the voices get a copy that they may
        // change.
        auto copy = e;
        voices.handleVezuEvent (*n, *n->getPolyHandler(), copy);
    }
}

void JavascriptContentProcessor::saveContentAndScript (juce::ValueTree& moduleState) const
{
    saveContent (moduleState);
    saveScriptState (moduleState);
}

void JavascriptContentProcessor::restoreScriptAndContent (const juce::ValueTree& moduleState)
{
    // The script comes first although it is saved second: the content's values are then applied
    // last, over whatever the script's restore left.
    restoreScriptState (moduleState);
    restoreContent (moduleState);
}

} // namespace vezu
