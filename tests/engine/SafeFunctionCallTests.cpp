/*
 * For a table of modules and functions, checks which status call() returns and whether the
 * function ran: a null, deleted or dying module or an empty function keeps it from running, and a
 * thrown exception becomes a status.
 */
#include "EngineTestSupport.h"

#include "control/SafeFunctionCall.h"

namespace vezu::test
{

TEST (SafeFunctionCall, RunsOnlyForALiveModuleAndNeverLetsAnExceptionEscape)
{
    struct Case
    {
        const char* name;
        bool withModule;
        bool deleteModule;
        bool markedForDeletion;
        SafeFunctionCall::Function function;
        SafeFunctionCall::Status expected;
        bool expectRun;
    };

    bool ran = false;
    auto ok = [&] (Processor*)
    {
        ran = true;
        return SafeFunctionCall::OK;
    };
    auto throwing = [&] (Processor*) -> SafeFunctionCall::Status
    {
        ran = true;
        throw std::runtime_error ("boom");
    };

    const Case cases[] = {
        { "live module", true, false, false, ok, SafeFunctionCall::OK, true },
        { "deleted module", true, true, false, ok, SafeFunctionCall::processorWasDeleted, false },
        { "module waiting for deletion", true, false, true, ok, SafeFunctionCall::nullPointerCall, false },
        { "no module", false, false, false, ok, SafeFunctionCall::nullPointerCall, false },
        { "empty function", true, false, false, {}, SafeFunctionCall::cancelled, false },
        { "throwing function", true, false, false, throwing, SafeFunctionCall::cancelled, true },
    };

    for (auto& c : cases)
    {
        // Both lambdas write this one flag, so it is cleared per case, or an earlier run would
        // count for a later one.
        ran = false;
        auto module = std::make_unique<StandInModule>();
        module->waitingForDeletion = c.markedForDeletion;

        SafeFunctionCall call (c.withModule ? module.get() : nullptr, c.function);

        // The module dies after the call object was built from its pointer. That is what separates
        // processorWasDeleted from nullPointerCall, which a call given null from the start
        // returns.
        if (c.deleteModule)
            module = nullptr;

        EXPECT_EQ (call.call(), c.expected) << c.name;
        EXPECT_EQ (ran, c.expectRun) << c.name;
    }

    EXPECT_EQ (SafeFunctionCall().call(), SafeFunctionCall::nullPointerCall);
}

} // namespace vezu::test
