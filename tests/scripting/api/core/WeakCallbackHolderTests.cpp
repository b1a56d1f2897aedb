// Weak script callbacks: what a holder keeps alive, what it does once its script is recompiled,
// synchronous and queued calls, captured values, this-objects and debug entries.

#include "../../processor/ScriptTestModule.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <thread>

namespace vezu::test
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
/** "Holders.add(f)" keeps a holder of f (two arguments expected); "Holders.tick()" counts. */
class HolderApi : public ApiClass
{
public:
    explicit HolderApi (JavascriptProcessor* p) : ApiClass (0), processor (p)
    {
        // The functions are plain lambdas without captures that get their object as an ApiClass
        // pointer. The cast is valid because they are registered on a HolderApi and called with
        // it.
        addFunction1 ("add",
                      [] (ApiClass* o, const juce::var& f)
                      {
                          auto& self = *static_cast<HolderApi*> (o);
                          self.holders.push_back (std::make_unique<WeakCallbackHolder> (self.processor, &self, f, 2));
                          return juce::var();
                      });
        addFunction0 ("tick",
                      [] (ApiClass* o)
                      {
                          ++static_cast<HolderApi*> (o)->ticks;
                          return juce::var();
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "Holders"; }

    JavascriptProcessor* processor;
    // Each holder has its own allocation, so a reference from holder(i) stays valid when a script
    // adds more and the vector moves its pointers.
    std::vector<std::unique_ptr<WeakCallbackHolder>> holders;
    // Atomic because queued calls may count from another thread while the test reads the number.
    std::atomic<int> ticks{ 0 };
};

struct HolderFixture
{
    HolderFixture()
    {
        // Hooked up before the first compile, so that scripts find "Holders" while their code
        // runs. The lambda keeps this, so the fixture has to stay where it was made.
        module.onRegister = [this] (VezuJavascriptEngine& e) { e.registerApiClass (api.get()); };
    }

    juce::Result compile (const juce::String& code)
    {
        module.setText (0, code);
        // Starts out as a failure, so a compile that never reports a result counts as failed. The
        // callback writes to a local variable, so the result has to arrive before this function
        // returns.
        juce::Result r = juce::Result::fail ("no result");
        module.compileScript ([&] (const JavascriptProcessor::SnippetResult& s) { r = s.result; });
        return r;
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    WeakCallbackHolder& holder (int i) { return *api->holders[(size_t) i]; }

    // The order matters: the module needs the controller and the api object needs the module. On
    // the way down the fixture lets go of the api object first, then of the module and last of the
    // host.
    HeadlessModuleHost mc;
    ScriptTestModule module{ mc.controller() };
    juce::ReferenceCountedObjectPtr<HolderApi> api{ new HolderApi (&module) };
};
} // namespace

TEST (WeakCallbackHolder, AfterARecompileTheOldFunctionIsGoneAndCallsDoNothingQuietly)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("var seen = 0;\nvar inlineSeen = 0;\n"
                            "function named(a) { seen = a; }\n"
                            "Holders.add(named);\n"
                            "Holders.add(function(a) { inlineSeen = a; });")
                     .wasOk());

    // Both outlive onInit: the named one through its name, the inline one through the tree.
    juce::var five (5);
    EXPECT_TRUE (f.holder (0).callSyncWithArgs (&five, 1).wasOk());
    EXPECT_EQ (f.holder (1).callSyncWithArgs (&five, 1).getErrorMessage(), "");
    EXPECT_EQ ((int) f.eval ("seen"), 5);
    EXPECT_EQ ((int) f.eval ("inlineSeen"), 5);
    // The engine still owns the named function, so the holder needs no strong reference of its
    // own.
    EXPECT_FALSE (f.holder (0).holdsStrongReference());

    // The old holders are moved out so that they live on through the recompile and can be called
    // afterwards. The list is then empty for the new script.
    auto oldHolders = std::move (f.api->holders);
    f.api->holders.clear();
    ASSERT_TRUE (f.compile ("var seen = 0;").wasOk());

    // A call queued before the recompile runs as a job afterwards: nothing to report.
    for (auto& h : oldHolders)
    {
        EXPECT_EQ (h->runAsJob (&f.module).getErrorMessage(), "");
        EXPECT_EQ (h->callSyncWithArgs (&five, 1).getErrorMessage(), "");
        EXPECT_FALSE (h->isValid());
        EXPECT_EQ (h->getCallable(), nullptr);
    }

    // The new script has a variable of the same name; it would show a 5 if an old function had
    // still run and written to it.
    EXPECT_EQ ((int) f.eval ("seen"), 0);
}

TEST (WeakCallbackHolder, AFunctionWhoseOnlyOwnerIsTheValuePassedInIsKeptAlive)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("").wasOk());

    // Watches the function without owning it, so it turns null at the moment the last owner is
    // gone.
    juce::WeakReference<WeakCallbackHolder::CallableObject> watch;
    std::unique_ptr<WeakCallbackHolder> h;

    {
        // The scope is the point of the test: once the var has ended, the holder is the only one
        // left that can keep the function alive.
        auto* fn = new RootObject::FunctionObject();
        fn->name = "made";
        juce::var only (fn);
        watch = fn;
        h = std::make_unique<WeakCallbackHolder> (&f.module, nullptr, only, 0);
    }

    EXPECT_TRUE (h->holdsStrongReference());
    EXPECT_NE (watch.get(), nullptr);
    // Clearing gives up the strong reference, and as that was the last one, the function is
    // deleted at once.
    h->clear();
    EXPECT_EQ (watch.get(), nullptr);
}

TEST (WeakCallbackHolder, HoldersOfNothingCallNothingAndSucceed)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("").wasOk());

    for (const auto& value : { juce::var (3), juce::var ("text"), juce::var() })
    {
        WeakCallbackHolder h (&f.module, nullptr, value, 1);
        EXPECT_EQ (h.callSync (juce::var::NativeFunctionArgs ({}, nullptr, 0)).getErrorMessage(), "");
        EXPECT_TRUE (h.matches (value)); // nothing held matches anything that is not callable
        // An empty holder still gives a debug entry, of type 2; a holder with a function gives
        // type 5, as the test on copies shows.
        EXPECT_EQ (h.createDebugObject ("f")->getType(), 2);
        h.callWithVar (1); // queues nothing
    }

    // No processor, no engine: nothing runs, and the function is let go.
    WeakCallbackHolder noProcessor (nullptr, nullptr, juce::var (new RootObject::FunctionObject()), 0);
    EXPECT_TRUE (noProcessor.callSyncWithArgs (nullptr, 0).wasOk());
    EXPECT_FALSE (noProcessor.holdsStrongReference());
}

TEST (WeakCallbackHolder, AQueuedCallWithFewerArgumentsThanExpectedStillRunsWithThem)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("var ga = 0;\nvar gb = 0;\nvar calls = 0;\n"
                            "function g(a, b) { ga = a; gb = b; calls = calls + 1; }\n"
                            "Holders.add(g);")
                     .wasOk());

    auto& h = f.holder (0);
    EXPECT_EQ (h.getNumExpectedArgs(), 2);
    // One argument is queued where two are expected. The call has to run with what there is, so a
    // is 7 and b stays without a value.
    h.callWithVar (7);

    // No audio runs: the message thread's job runs at once, or soon on the pool.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) f.eval ("calls") == 1; }));
    EXPECT_EQ ((int) f.eval ("ga"), 7);
    EXPECT_TRUE (f.eval ("gb").isUndefined() || f.eval ("gb").isVoid());
    EXPECT_TRUE (h.getPendingArguments().isEmpty()); // the job had a copy of its own
}

TEST (WeakCallbackHolder, EachHolderKeepsTheValuesItsFunctionCapturedWhenItWasMade)
{
    HolderFixture f;
    // The capture list takes the value of v when each function is made. If the functions shared
    // the variable, all three would push its last value, 20.
    ASSERT_TRUE (f.compile ("var seen = [];\n"
                            "for (var i = 0; i < 3; i++)\n"
                            "{\n"
                            "    var v = i * 10;\n"
                            "    Holders.add(function [v]() { seen.push(v); });\n"
                            "}")
                     .wasOk());

    ASSERT_EQ (f.api->holders.size(), 3u);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (f.holder (i).callSyncWithArgs (nullptr, 0).getErrorMessage(), "");

    EXPECT_EQ (juce::JSON::toString (f.eval ("seen"), true), "[0, 10, 20]");
}

TEST (WeakCallbackHolder, ThisIsTheStrongObjectFirstThenTheWeakOne)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("function me() { return this; }\nHolders.add(me);").wasOk());
    auto& h = f.holder (0);

    juce::var result;
    // Without any this-object the call only has to succeed; what it returns is left open.
    EXPECT_TRUE (h.callSyncWithArgs (nullptr, 0, &result).wasOk());

    // The only counted reference to this object is held here, so the holder's weak one can be seen
    // to expire at the end.
    ApiClass::Ptr weakThis (new HolderApi (&f.module));
    h.setThisObject (weakThis.get());
    EXPECT_EQ (h.getThisObject().getObject(), weakThis.get());

    juce::var strong (new juce::DynamicObject());
    h.setThisObjectRefCounted (strong);
    // Both objects are set now and the strong one wins, in the getter and as "this" inside the
    // function.
    EXPECT_EQ (h.getThisObject().getObject(), strong.getObject());
    EXPECT_TRUE (h.callSyncWithArgs (nullptr, 0, &result).wasOk());
    EXPECT_EQ (result.getObject(), strong.getObject());

    // The strong object has to go first, as it would hide the weak one. Then the last reference to
    // the weak object is dropped, and the holder must report a void value, not a dangling pointer.
    h.setThisObjectRefCounted ({});
    weakThis = nullptr;
    EXPECT_TRUE (h.getThisObject().isVoid());
}

TEST (WeakCallbackHolder, CopiesAreIndependentAndNamesStayWithTheOriginal)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("inline function fast(a) { return a; }\nHolders.add(fast);").wasOk());
    auto& h = f.holder (0);

    EXPECT_TRUE (h.isRealtimeSafe());
    h.setHighPriority (true);
    h.addAsSource (f.api.get(), "onValue");
    EXPECT_EQ (h.getName(), juce::Identifier ("onValue"));
    EXPECT_EQ (f.module.getScriptEngine()->getCallbackSources().size(), 1);

    // The copy shares the function and takes over the priority but gets no name, so the source
    // entry made above still belongs to the original alone.
    WeakCallbackHolder copy (h);
    EXPECT_TRUE (copy.getName().isNull());
    EXPECT_TRUE (copy.isHighPriority());
    EXPECT_EQ (copy.getCallable(), h.getCallable());

    juce::var arg (4), result;
    EXPECT_TRUE (copy.callSyncWithArgs (&arg, 1, &result).wasOk());
    EXPECT_EQ ((int) result, 4);

    auto entry = h.createDebugObject ("valueCallback");
    EXPECT_EQ (entry->getType(), 5);
    EXPECT_EQ (entry->getTextForName(), "%PARENT%.valueCallback");

    // The parent lists the callback for the debugger.
    EXPECT_EQ (f.api->getDebugChildObjects().size(), 1);
}

TEST (WeakCallbackHolder, QueuedCallsFromManyThreadsAllRun)
{
    HolderFixture f;
    ASSERT_TRUE (f.compile ("function t(a) { Holders.tick(); }\nHolders.add(t);").wasOk());

    constexpr int numThreads = 4, callsPerThread = 25;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back (
            [copy = WeakCallbackHolder (f.holder (0)), t]() mutable
            {
                // Threads 0 and 2 queue with high priority, 1 and 3 without, so both ways are in
                // use at the same time.
                copy.setHighPriority ((t % 2) == 0);

                for (int i = 0; i < callsPerThread; ++i)
                    copy.callWithVar (i);
            });
    }

    // After the joins all 100 calls, 4 times 25, have been queued. The copies end with their
    // threads, so calls still waiting then must not need the holder they came from.
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE (runMessageLoopUntil ([&] { return f.api->ticks.load() == numThreads * callsPerThread; }));
}

} // namespace vezu::test
