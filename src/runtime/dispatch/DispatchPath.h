// The address of a state change: up to four point-separated tokens naming the source
// manager, the source, the slot sender and the slot ("modules.*.bypassed.*"). A wildcard
// token matches everything; a missing token matches nothing.

#pragma once

#include "runtime/dispatch/HashedCharPtr.h"

#include <stdexcept>

namespace vezu::dispatch
{

// Thrown for a malformed path; carries the failed result.
class PathError : public std::runtime_error
{
public:
    explicit PathError (const juce::String& message)
        : std::runtime_error (message.toStdString()), result (juce::Result::fail (message))
    {
    }

    juce::Result result;
};

// The dispatch library's own description names it DispatchPath; the interface's summary calls it QueuedEventData.
class DispatchPath
{
public:
    enum Element
    {
        ManagerId = 0,
        SourceId,
        SenderId,
        Slot,
        numElements
    };

    // The all-wildcard path, which addresses everything.
    DispatchPath() noexcept;

    // Copies and parses the text; throws PathError ("expected token", "expected '.'").
    explicit DispatchPath (const char* text);

    const HashedCharPtr& operator[] (int i) const noexcept { return tokens[i]; }
    int getNumTokens() const noexcept;
    bool isAllWildcard() const noexcept;
    const char* getText() const noexcept { return text.get(); }

private:
    HashedCharPtr tokens[numElements];
    SmallStringBuilder text;

    JUCE_DECLARE_NON_COPYABLE (DispatchPath)
};

} // namespace vezu::dispatch
