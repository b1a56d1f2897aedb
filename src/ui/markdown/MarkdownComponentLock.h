// Element components are made, sized and deleted under the message manager's lock, from any
// thread that lays a document out (the HTML export and the crawler run on workers). A worker
// gives up waiting once it is asked to stop, so a thread being stopped from the message thread
// never waits for it for ever. Without a message manager (a command-line tool, a fuzzer) there is
// no lock to take: JUCE's lock would retry for ever, so nothing is locked and no component is made.
#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace vezu
{

class ScopedMarkdownComponentLock
{
public:
    ScopedMarkdownComponentLock()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace (juce::Thread::getCurrentThread());
    }

    bool isLocked() const noexcept { return lock.has_value() && lock->lockWasGained(); }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedMarkdownComponentLock)
};

} // namespace vezu
