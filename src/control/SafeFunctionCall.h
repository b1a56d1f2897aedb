// A function bound to a module through a weak reference: it only runs while the module lives
// and is not about to be deleted. Every job deferred on behalf of a module takes this form.
#pragma once

#include "control/EngineModule.h"

namespace vezu
{

class SafeFunctionCall
{
public:
    enum Status
    {
        OK = 0,
        cancelled = 1, // stop the current run of deferred calls; also when the function threw
        processorWasDeleted = 2,
        nullPointerCall = 3 // no module, or the module is marked as being deleted
    };

    using Function = std::function<Status (Processor*)>;

    SafeFunctionCall() = default;
    SafeFunctionCall (EngineModule* module, Function f);

    /** Runs the function for the module, or says why it did not. Never throws. */
    Status call() const noexcept;

    /** The module, or null when it is gone (or there never was one). */
    EngineModule* getModule() const noexcept;

private:
    juce::WeakReference<Dispatchable> module;
    bool hadModule = false;
    Function function;
};

} // namespace vezu
