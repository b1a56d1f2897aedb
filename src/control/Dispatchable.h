// Target of jobs that the main controller's lock-free dispatcher runs on the message thread.
#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace vezu
{

class Dispatchable
{
public:
    // The dispatcher's own description numbers these (0 finished, 2 aborted, 3 discarded); the
    // dispatch entry's summary counts 1 as "not yet run" and 3 as "cancelled". The dispatcher
    // owns the jobs and their statuses, so its numbers hold: a new job starts as OK.
    enum class Status
    {
        OK = 0,
        needsMoreTime = 1,
        cancelled = 2,
        notExecuted = 3
    };

    using Function = std::function<Status (Dispatchable*)>;

    // The weak-reference master is created here, so that queued jobs and console messages can
    // refer to this object from any thread (the audio thread included) without allocating.
    Dispatchable();
    virtual ~Dispatchable();

    Dispatchable (const Dispatchable&) = delete;
    Dispatchable& operator= (const Dispatchable&) = delete;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Dispatchable)
};

} // namespace vezu
