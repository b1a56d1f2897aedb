// What the scripting thread pool needs of a script processor. The engine cannot see the script
// processors (they live in the scripting area above it), so they answer through this seam.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class JavascriptProcessor;
class EngineModule;

class ScriptJobTarget
{
public:
    // The weak-reference master is made here, so that jobs queued from the audio thread can
    // refer to the target without allocating.
    ScriptJobTarget();
    virtual ~ScriptJobTarget();

    /** The processor that job functions receive. */
    virtual JavascriptProcessor* getJavascriptProcessor() noexcept = 0;

    /** The module as the console's message source (may be null). */
    virtual EngineModule* getScriptModule() noexcept = 0;

    /** The thread that ran the job: the error text of a failed job (its error broadcaster). */
    virtual void reportScriptJobError (const juce::String& message) = 0;

    /** The pool's own waiting for the audio must not count against the script. */
    virtual void extendCompileTimeout (int milliseconds) = 0;

    /** Any thread: ends the script that runs now at its next check (the pool's stop). */
    virtual void abortRunningScript() = 0;

protected:
    /** Called first by the processor's teardown: jobs queued for it find it gone from then on. */
    void markDetachedFromScriptJobs() noexcept { detached.store (true); }

    /** Clears the weak references too. The pool reads them under the script lock, so the
        processor's teardown calls this while it holds that lock. */
    void detachFromScriptJobs() noexcept
    {
        markDetachedFromScriptJobs();

        // Clearing again would write the shared pointer outside that lock.
        if (!weakReferencesCleared)
        {
            weakReferencesCleared = true;
            masterReference.clear();
        }
    }

public:
    /** True once the teardown has begun (a fresh weak reference would not see that). */
    bool isDetachedFromScriptJobs() const noexcept { return detached.load(); }

private:
    std::atomic<bool> detached{ false };
    bool weakReferencesCleared = false;

    // Not JUCE's macro: its master clears once more in its destructor, outside the script lock.
    juce::WeakReference<ScriptJobTarget>::Master masterReference;
    friend class juce::WeakReference<ScriptJobTarget>;

    JUCE_DECLARE_NON_COPYABLE (ScriptJobTarget)
};

} // namespace vezu
