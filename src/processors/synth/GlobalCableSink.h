// What a global modulator container sends its modulators' values into: a global cable of the
// routing layer, seen from below it.
#pragma once

namespace vezu
{

struct GlobalCableSink
{
    virtual ~GlobalCableSink() = default;

    /** Any thread, the audio thread included: never locks, allocates or waits. The sender
        (which may be null) does not hear its own value. */
    virtual void sendValue (const void* sender, double normalisedValue) noexcept = 0;
};

} // namespace vezu
