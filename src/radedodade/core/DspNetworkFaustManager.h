// The network's hook for compiling DSP source files. Nothing here compiles: a backend adds a
// compile listener, names the file and runs the compile job as a job of the holding module;
// the listeners hear the result on the message thread.

#pragma once

#include "control/SafeFunctionCall.h"
#include "radedodade/core/DspNetwork.h"
#include "runtime/threading/SimpleReadWriteLock.h"

namespace radedodade
{

class DspNetwork::FaustManager
{
public:
    /** A compiler backend. A result with a message is a failure. */
    class CompileListener
    {
    public:
        virtual ~CompileListener();
        virtual juce::Result compileFile (const juce::File& file) = 0;
        virtual void compilationFinished (const juce::File& file, const juce::Result& result) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (CompileListener)
    };

    explicit FaustManager (DspNetwork& network);
    ~FaustManager();

    /** Under the listener lock's write side; a listener is added once. */
    void addCompileListener (CompileListener* l);
    void removeCompileListener (CompileListener* l);

    void setFileToCompile (const juce::File& f) { lastCompiledFile = f; }
    juce::File getLastCompiledFile() const { return lastCompiledFile; }
    juce::Result getLastCompileResult() const { return lastCompileResult; }
    vezu::Processor* getProcessor() const { return processor.get(); }

    /** The job for the holding module: names the file in the preload message, asks the
        listeners to compile it (the first failure is kept and ends the round) and, with
        notify, posts the post-compile notification. nullPointerCall once the manager is gone. */
    vezu::SafeFunctionCall::Function createCompileJob (bool notify);

    /** Message thread: every listener that still exists hears the file and the last result. */
    void sendPostCompileMessage();

private:
    vezu::SimpleReadWriteLock listenerLock{ true };
    juce::Result lastCompileResult = juce::Result::ok();
    juce::File lastCompiledFile;
    juce::WeakReference<vezu::Processor> processor;
    juce::Array<juce::WeakReference<CompileListener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FaustManager)
    JUCE_DECLARE_NON_COPYABLE (FaustManager)
};

} // namespace radedodade
