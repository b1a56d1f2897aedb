/*
 * Hands out a job that lets registered compile backends compile one source file, and passes the
 * outcome back to them. The job walks a snapshot of the weakly held listeners, stores the round's
 * result in the manager and can post the notification that reads it. It takes the file from the
 * manager when it runs, not when it is created, so the file must be set before the job runs.
 */
#include "radedodade/core/DspNetworkFaustManager.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "processors/core/Processor.h"
#include "runtime/updaters/SafeLambda.h"

namespace radedodade
{

DspNetwork::FaustManager::CompileListener::~CompileListener()
{
    masterReference.clear();
}

// A holder that is not a processor leaves this reference null, so getProcessor() then returns
// null.
DspNetwork::FaustManager::FaustManager (DspNetwork& n)
    : processor (dynamic_cast<vezu::Processor*> (n.getParentHolder()))
{
}

DspNetwork::FaustManager::~FaustManager()
{
    masterReference.clear();
}

void DspNetwork::FaustManager::addCompileListener (CompileListener* l)
{
    const vezu::SimpleReadWriteLock::ScopedWriteLock sl (listenerLock);

    // A second entry for the same listener would compile the file twice in a round.
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void DspNetwork::FaustManager::removeCompileListener (CompileListener* l)
{
    const vezu::SimpleReadWriteLock::ScopedWriteLock sl (listenerLock);
    // Entries of deleted listeners read null, so they don't match a live pointer and stay in the
    // list; the loops skip them.
    listeners.removeIf ([l] (const juce::WeakReference<CompileListener>& r) { return r.get() == l; });
}

vezu::SafeFunctionCall::Function DspNetwork::FaustManager::createCompileJob (bool notify)
{
    // The job may run after the manager is gone, so it captures a weak reference instead of this.
    juce::WeakReference<FaustManager> manager (this);

    return [manager, notify] (vezu::Processor* p)
    {
        auto* m = manager.get();

        if (m == nullptr)
            return vezu::SafeFunctionCall::nullPointerCall;

        if (p != nullptr)
            if (auto* host = p->getModuleHost())
                host->getSampleManager().setPreloadMessage ("Compile Faust file " +
                                                            m->lastCompiledFile.getFileNameWithoutExtension());

        // Each round reports its own result, not a failure of an earlier one.
        m->lastCompileResult = juce::Result::ok();

        // Compiling from a copy keeps the listener lock free during compileFile, which may be slow
        // or may add or remove listeners.
        juce::Array<juce::WeakReference<CompileListener>> targets;

        {
            const vezu::SimpleReadWriteLock::ScopedReadLock sl (m->listenerLock);

            for (auto& l : m->listeners)
                if (l != nullptr)
                    targets.add (l);
        }

        for (auto& l : targets)
        {
            // Checked again because a listener may have gone since the snapshot was taken.
            if (auto* listener = l.get())
            {
                auto r = listener->compileFile (m->lastCompiledFile);

                if (r.failed())
                {
                    // With three listeners of which the second fails, the third is not asked and
                    // the second's result is kept.
                    m->lastCompileResult = r;
                    break;
                }
            }
        }

        if (notify)
            vezu::SafeAsyncCall::callAsync<FaustManager> (*m, [] (FaustManager& fm) { fm.sendPostCompileMessage(); });

        // OK says that the job ran, even when a compile failed; the compile's outcome is in
        // lastCompileResult.
        return vezu::SafeFunctionCall::OK;
    };
}

void DspNetwork::FaustManager::sendPostCompileMessage()
{
    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->compilationFinished (lastCompiledFile, lastCompileResult);
}

} // namespace radedodade
