// One script value that scripts on different threads hand to each other (a background task and
// the scripting thread, say), guarded by a spinning reader-writer lock.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "runtime/threading/SimpleReadWriteLock.h"

namespace vezu::ScriptingObjects
{

/** Any thread may call any method. Writers exclude readers and each other; the writing thread
    may read without waiting for itself; tryLoad never waits. */
class ScriptThreadSafeStorage final : public ConstScriptingObject
{
public:
    explicit ScriptThreadSafeStorage (JavascriptProcessor* p);
    ~ScriptThreadSafeStorage() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptThreadSafeStorage)

    bool objectExists() const override { return true; }
    bool allowsCallsFromAnyThread() const noexcept override { return true; }

    /** Arrays and objects stay shared with the caller. */
    void store (const juce::var& value);

    /** Stores a deep clone: later changes to what the caller holds never reach the stored value. */
    void storeWithCopy (const juce::var& value);

    void clear() { store (juce::var()); }

    /** A copy of the stored value; waits for a writer of another thread. */
    juce::var load();

    /** A copy of the stored value, or failValue at once when another thread is writing. */
    juce::var tryLoad (const juce::var& failValue);

    SimpleReadWriteLock& getLock() noexcept { return lock; }

private:
    SimpleReadWriteLock lock;
    juce::var value;
};

} // namespace vezu::ScriptingObjects
