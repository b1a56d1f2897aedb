// An object that renders differently while the host renders offline (no background threads,
// everything in place). Told under the audio lock, on the thread that switches the mode.
#pragma once

namespace vezu
{

class NonRealtimeProcessor
{
public:
    virtual ~NonRealtimeProcessor() = default;
    virtual void onNonRealtimeChange (bool isNonRealtime) = 0;
};

} // namespace vezu
