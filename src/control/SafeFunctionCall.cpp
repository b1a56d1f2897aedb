#include "control/SafeFunctionCall.h"

namespace vezu
{

SafeFunctionCall::SafeFunctionCall (EngineModule* m, Function f)
    : module (m), hadModule (m != nullptr), function (std::move (f))
{
}

EngineModule* SafeFunctionCall::getModule() const noexcept
{
    return static_cast<EngineModule*> (module.get());
}

SafeFunctionCall::Status SafeFunctionCall::call() const noexcept
{
    if (!hadModule)
        return nullPointerCall;

    auto* m = getModule();

    if (m == nullptr)
        return processorWasDeleted;

    if (m->isWaitingForDeletion())
        return nullPointerCall;

    try
    {
        return function (m->getProcessor());
    }
    catch (...)
    {
        return cancelled;
    }
}

} // namespace vezu
