/*
 * Hands one script value between threads. Every write ends in store(), which swaps the new value
 * in under the write lock, while load() and tryLoad() return a copy of the var. Copying a var
 * shares arrays and objects, so the lock covers the slot and not the contents of what it holds.
 */
#include "scripting/api/data/ScriptThreadSafeStorage.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

ScriptThreadSafeStorage::ScriptThreadSafeStorage (JavascriptProcessor* p) : ConstScriptingObject (p, 0)
{
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptThreadSafeStorage> (o).clear();
                      return juce::var::undefined();
                  });
    addFunction1 ("store",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptThreadSafeStorage> (o).store (v);
                      return juce::var::undefined();
                  });
    addFunction1 ("storeWithCopy",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptThreadSafeStorage> (o).storeWithCopy (v);
                      return juce::var::undefined();
                  });
    addFunction0 ("load", [] (ApiClass* o) { return ApiClass::as<ScriptThreadSafeStorage> (o).load(); });
    addFunction1 ("tryLoad", [] (ApiClass* o, const juce::var& failValue)
                  { return ApiClass::as<ScriptThreadSafeStorage> (o).tryLoad (failValue); });
}

ScriptThreadSafeStorage::~ScriptThreadSafeStorage()
{
    clear();
}

void ScriptThreadSafeStorage::store (const juce::var& newValue)
{
    // Copied before locking, so the write lock covers no more than a swap; afterwards old holds
    // the previous value.
    juce::var old (newValue);

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        std::swap (value, old);
    }

    // The old value may be the last reference to a large object: it goes outside the lock.
}

// The clone is finished before store() takes the lock, so copying a large object keeps no reader
// waiting.
void ScriptThreadSafeStorage::storeWithCopy (const juce::var& newValue)
{
    // A string var shares its text buffer; a new string from the characters never does.
    if (newValue.isString())
        store (juce::String (newValue.toString().toRawUTF8()));
    else
        store (newValue.clone());
}

juce::var ScriptThreadSafeStorage::load()
{
    // The returned copy is constructed before sl is destroyed, so value is read under the lock.
    SimpleReadWriteLock::ScopedReadLock sl (lock);
    return value;
}

juce::var ScriptThreadSafeStorage::tryLoad (const juce::var& failValue)
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // Without a read lock the value is still returned when locking is switched off or this thread
    // is itself the writer.
    if (sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread())
        return value;

    return failValue;
}

} // namespace vezu::ScriptingObjects
