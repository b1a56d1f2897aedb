// A script module with its own interface content: the callbacks' documents, made by the module's
// constructor and kept for its life, compilations that close the interface's definition, and
// the module state with the interface and the script added.
#pragma once

#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace radedodade
{
struct VoiceDataStack;
}

namespace vezu
{

class JavascriptContentProcessor : public JavascriptProcessor, public ProcessorWithScriptingContent
{
public:
    ~JavascriptContentProcessor() override;

    SnippetDocument* getSnippet (int index) override { return snippets[index]; }
    const SnippetDocument* getSnippet (int index) const override { return snippets[index]; }
    int getNumSnippets() const override { return snippets.size(); }
    SnippetResult compileInternal() override;

    bool hasInterfaceContent() const override { return hasContentControls(); }
    void saveInterfaceValues() override { saveContentValues(); }
    int getNumRestorableControls() const override { return getNumRestorableContentControls(); }
    void restoreControl (int index) override { restoreContentControl (index); }

    // The parameters a script module shows past its own attributes -----------------------------

    /** The active network's parameters when it forwards the controls to them, else the controls;
        what attribute values are read from and written to. */
    ScriptParameterHandler& getChosenParameterHandler() const;

    /** The active network's parameters whether it forwards the controls or not, else the
        controls. */
    ScriptParameterHandler& getActiveNetworkParameterHandler() const;

    /** The active network's parameters, else the controls: what the attributes are named after. */
    int getNumForwardedParameters() const;
    int getForwardedParameterIndex (const juce::Identifier& id) const;

protected:
    /** A recompilation gives the controls back the values they had. */
    explicit JavascriptContentProcessor (MainController* mc);

    /** Engine, Content, Console, Settings, FileSystem, Threads and Buffer: what the scripts of the
        modules that only build an interface and a network see. */
    void registerNetworkModuleApi (Processor& module);

    /** Audio thread: whether the network may be used under this try of the network lock: the
        lock is held, or this thread is its writer (a rebuild that renders), or it is off. */
    bool mayUseNetwork (const SimpleReadWriteLock::ScopedTryReadLock& sl) noexcept
    {
        auto& lock = getNetworkLock();
        return sl.holdsLock() || lock.writeAccessIsLockedByCurrentThread() || !lock.isEnabled();
    }

    /** Audio thread: the event reaches the voices of the active network, through the stack that
        knows which note-on started each; nothing while the network may not be used. */
    void sendToNetworkVoices (radedodade::VoiceDataStack& voices, const VezuEvent& e) noexcept;

    /** Adds "Content" and the script state to the module's tree; the restore reads them back. */
    void saveContentAndScript (juce::ValueTree& moduleState) const;
    void restoreScriptAndContent (const juce::ValueTree& moduleState);

    juce::OwnedArray<SnippetDocument> snippets;
};

} // namespace vezu
