// Element components are made, sized and deleted under the message manager's lock, from any
// thread that lays a document out (the HTML export and the crawler run on workers). A worker
// gives up waiting once it is asked to stop, so a thread being stopped from the message thread
// never waits for it for ever.
#pragma once

#include <juce_events/juce_events.h>

namespace vezu
{

class ScopedMarkdownComponentLock
{
public:
    ScopedMarkdownComponentLock() : lock (juce::Thread::getCurrentThread()) {}

    bool isLocked() const noexcept { return lock.lockWasGained(); }

private:
    juce::MessageManagerLock lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedMarkdownComponentLock)
};

} // namespace vezu
