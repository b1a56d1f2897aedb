// A listener list called one fetched listener at a time: calls may change the list, dead
// listeners are skipped, and no call runs while the lock is held.

#include "runtime/threading/LockedListenerCalls.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
struct CallRecorder
{
    explicit CallRecorder (int n) : id (n) {}

    int id;
    JUCE_DECLARE_WEAK_REFERENCEABLE (CallRecorder)
};
} // namespace

TEST (LockedListenerCalls, CallsTheLiveListenersInOrderWhileTheListChanges)
{
    juce::CriticalSection lock;
    juce::Array<juce::WeakReference<CallRecorder>> listeners;
    auto first = std::make_unique<CallRecorder> (1);
    auto gone = std::make_unique<CallRecorder> (2);
    CallRecorder third (3), removed (4), added (5);

    for (auto* l : { first.get(), gone.get(), &third, &removed })
        listeners.add (l);

    gone.reset();
    juce::Array<int> calls;

    // The first call removes the last listener and adds another at the end; the one added is
    // reached in the same pass, the removed one is not.
    vezu::callEachLockedListener (lock, listeners,
                                  [&] (CallRecorder& l)
                                  {
                                      calls.add (l.id);

                                      if (l.id == 1)
                                      {
                                          listeners.removeLast();
                                          listeners.add (&added);
                                      }
                                  });

    EXPECT_EQ (calls, juce::Array<int> ({ 1, 3, 5 }));
}

TEST (LockedListenerCalls, NoListenerIsCalledUnderTheLock)
{
    juce::CriticalSection lock;
    juce::Array<juce::WeakReference<CallRecorder>> listeners;
    CallRecorder a (1), b (2);
    listeners.add (&a);
    listeners.add (&b);
    int callsWithLockFree = 0;

    vezu::callEachLockedListener (lock, listeners,
                                  [&] (CallRecorder&)
                                  {
                                      // Another thread takes the lock: it would wait for ever if the
                                      // call ran under it.
                                      bool taken = false;
                                      std::thread other (
                                          [&]
                                          {
                                              const juce::ScopedTryLock sl (lock);
                                              taken = sl.isLocked();
                                          });
                                      other.join();
                                      callsWithLockFree += taken ? 1 : 0;
                                  });

    EXPECT_EQ (callsWithLockFree, 2);
}
