// The engine's entry points with hand-built statements: what errors, breakpoints and runaway
// loops that reach them turn into, independent of how the nodes evaluate.

#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{
using Engine = VezuJavascriptEngine;
using R = Engine::RootObject;

/** A callback body that runs a function, so a test decides what happens inside a callback. */
struct ActionBlock : public R::BlockStatement
{
    // The block gets one statement that perform() never runs, so that its list is not empty.
    ActionBlock (const R::CodeLocation& l, std::function<void (const R::Scope&)> f)
        : BlockStatement (l), action (std::move (f))
    {
        statements.add (new R::Statement (l));
    }

    // Runs the action in place of the statements. What the action throws passes through to the
    // engine, which is what most tests here look at; a normal end counts as a body without a
    // return statement.
    ResultCode perform (const R::Scope& scope, juce::var*) override
    {
        action (scope);
        return ok;
    }

    std::function<void (const R::Scope&)> action;
};

/** A location at a line and column of a text. */
R::CodeLocation locationIn (const juce::String& program, int position, const juce::String& file = {})
{
    // The position is a character offset from 0, while the lines and columns in error texts count
    // from 1.
    R::CodeLocation l (program, file);
    l.position = position;
    return l;
}

const juce::String program = "line one\nline two\nline three\n    x = f(1);\n";
const int line4Column9 = program.indexOf ("f(1)") + 0; // "    x = f": 'f' is column 9

struct EngineFixture : public ::testing::Test
{
    // Callbacks are addressed by the order of registration: onInit is 0, onNoteOn 1 and onControl
    // 2. Only onControl has parameters, two of them.
    EngineFixture()
    {
        engine.registerCallbackName ("onInit", 0, 0.0);
        engine.registerCallbackName ("onNoteOn", 0, 0.0);
        engine.registerCallbackName ("onControl", 2, 0.0);
    }

    R::Callback& callback (int index) { return *engine.getRootObject()->getSpecialData().callbacks[index]; }

    /** Gives callback index a body of one statement that runs action. */
    void setBody (int index, std::function<void (const R::Scope&)> action)
    {
        callback (index).setStatements (std::make_unique<ActionBlock> (locationIn (program, 0), std::move (action)));
    }

    Engine engine;
};

TEST_F (EngineFixture, ErrorsReachingACallbackBecomeItsLocatedTexts)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        juce::String expected;
    };

    // A located error gets the callback's name, line and column in front, or just file and line
    // when it comes from an included file. Thrown text is passed on as it is, and an empty one is
    // replaced so that the failure still has a message.
    const Case cases[] = {
        { "located error", [] { throw R::Error::fromLocation (locationIn (program, line4Column9), "M"); },
          "onControl() - Line 4, column 9: M " },
        { "text", [] { throw juce::String ("plain text"); }, "plain text" },
        { "empty text", [] { throw juce::String(); }, "Unknown Error" },
        { "included file", [] { throw R::Error::fromLocation (locationIn (program, line4Column9, "Lib.js"), "M"); },
          "Lib.js (4): M " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto raise = c.raise;
        setBody (2, [raise] (const R::Scope&) { raise(); });
        // Sets an argument so that the check for cleared values at the end of the case has
        // something to find.
        engine.setCallbackParameter (2, 0, 5);

        auto result = juce::Result::ok();
        const auto value = engine.executeCallback (2, &result);

        EXPECT_TRUE (value.isVoid());
        EXPECT_EQ (result.getErrorMessage(), c.expected);
        EXPECT_TRUE (callback (2).parameterValues[0].isVoid()); // cleared after the failed run
    }
}

TEST_F (EngineFixture, InitialisationCodeReportsTheBareMessageAndKeepsTheLocatedText)
{
    // A parse error in a code piece: the result carries the message, the engine the location.
    const auto result = engine.execute ("var x = ;", true);
    // The rest of the test reads the error's text, so it stops here if the code was accepted. The
    // error lies at the semicolon, the ninth character of the line.
    ASSERT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().contains ("Line"));
    EXPECT_TRUE (engine.getLastErrorText().startsWith ("Line 1, column 9: ")) << engine.getLastErrorText();
    EXPECT_TRUE (engine.getLastErrorText().endsWith (" "));

    // Empty code succeeds, and the failure before it does not stick to the engine.
    EXPECT_TRUE (engine.execute ({}).wasOk());
}

TEST_F (EngineFixture, ErrorTextsNameTheCallbackOnlyOutsideInitialisation)
{
    auto* root = engine.getRootObject();
    const auto e = R::Error::fromLocation (locationIn (program, line4Column9), "M");

    // Neither onInit nor a name that was never registered is put in front of the location; only a
    // registered callback other than onInit is.
    EXPECT_EQ (root->getErrorMessage (e, "onInit"), "Line 4, column 9: M ");
    EXPECT_EQ (root->getErrorMessage (e, "onNoteOn"), "onNoteOn() - Line 4, column 9: M ");
    EXPECT_EQ (root->getErrorMessage (e, "notACallback"), "Line 4, column 9: M ");

    // With the call stack enabled the layout turns round: the message comes first, followed by a
    // line with the callback and its location.
    engine.setCallStackEnabled (true);
    // Offset 10 is the 'e' of the third line, which starts at offset 6, hence column 5.
    const auto e3 = R::Error::fromLocation (locationIn ("ab\ncd\nabcdef", 10), "M");
    EXPECT_EQ (root->getErrorMessage (e3, "onNoteOn"), "M \n:\t\t\tonNoteOn() - Line 3, column 5\t\n");
}

TEST_F (EngineFixture, BreakpointsNameTheirNumberAndLeaveTheCallbackLocalsInTheRoot)
{
    struct Listener : public Engine::Breakpoint::Listener
    {
        void onBreakpointHit (int index) override { hits.add (index); }
        juce::Array<int> hits;
    } listener;

    engine.addBreakpointListener (&listener);
    // A local for the breakpoint to find. After the hit it has moved: the root holds it under
    // "locals", and the callback's own set is empty.
    callback (1).localProperties.set ("counter", 3);

    setBody (1,
             [] (const R::Scope&)
             {
                 // Thrown as a Breakpoint and not as an Error, which the engine turns into a
                 // failed result all the same. The index counts from 0, as the listener gets it,
                 // while the message counts from 1: index 0 is "Breakpoint 1".
                 Engine::Breakpoint b;
                 b.lineNumber = 2;
                 b.columnNumber = 3;
                 b.index = 0;
                 throw b;
             });

    auto result = juce::Result::ok();
    engine.executeCallback (1, &result);

    EXPECT_EQ (result.getErrorMessage(), "onNoteOn() - Line 2, column 3: Breakpoint 1 was hit ");
    EXPECT_EQ (listener.hits, juce::Array<int> ({ 0 }));

    auto* root = engine.getRootObject();
    ASSERT_TRUE (root->hasProperty ("locals"));
    EXPECT_TRUE (root->hasProperty ("args"));
    EXPECT_EQ ((int) root->getProperty ("locals").getProperty ("counter", {}), 3);
    EXPECT_TRUE (callback (1).localProperties["counter"].isVoid());
}

TEST_F (EngineFixture, CopiedBreakpointLocalsLeaveOutThis)
{
    Engine::Breakpoint b;
    b.localScope = new juce::DynamicObject();
    b.localScope->setProperty ("this", 1);
    b.localScope->setProperty ("value", 2);
    // Copies each local into the root under its own name but skips "this", and lets go of the
    // scope afterwards, so the breakpoint no longer holds it.
    b.copyLocalsToRoot (*engine.getRootObject());

    EXPECT_EQ ((int) engine.getRootObject()->getProperty ("value"), 2);
    EXPECT_FALSE (engine.getRootObject()->hasProperty ("this"));
    EXPECT_EQ (b.localScope, nullptr);
}

TEST_F (EngineFixture, CallbacksWithoutBodiesOrOutsideTheListRunNothing)
{
    // Starts as a failure with a known text, so the checks can tell "not written" from "set to
    // ok".
    auto result = juce::Result::fail ("untouched");
    // The argument is cleared even though there is no body to run, so it can't turn up in a later
    // call.
    engine.setCallbackParameter (2, 1, 7);

    EXPECT_TRUE (engine.executeCallback (2, &result).isVoid());
    EXPECT_EQ (result.getErrorMessage(), "untouched");
    EXPECT_TRUE (callback (2).parameterValues[1].isVoid());

    // Three callbacks are registered, so 3 is the first index past the end. Both bad indices give
    // a void value and no crash.
    EXPECT_TRUE (engine.executeCallback (3, &result).isVoid());
    EXPECT_TRUE (engine.executeCallback (-1, &result).isVoid());
}

TEST_F (EngineFixture, CallbacksSeeTheirArgumentsAndTheirReturnValue)
{
    // Parameter names normally come from a script's callback definition; no script is parsed here,
    // so they are set by hand.
    callback (2).parameters[0] = "number";
    callback (2).parameters[1] = "value";

    juce::var seenNumber, seenValue;
    setBody (2,
             [&] (const R::Scope&)
             {
                 // The values are copied while the callback runs, because the engine clears the
                 // arguments around its runs and the pointers lead into the callback's own
                 // storage.
                 seenNumber = *callback (2).getParameterValuePointer ("number");
                 seenValue = *callback (2).getParameterValuePointer ("value");
             });

    engine.setCallbackParameter (2, 0, 4);
    engine.setCallbackParameter (2, 1, "text");
    // Unlike a callback without a body, one that runs must overwrite the old result with a
    // success.
    auto result = juce::Result::fail ("before");
    const auto value = engine.executeCallback (2, &result);

    EXPECT_TRUE (result.wasOk());
    // A body that ran without a return gives undefined, whereas a callback without a body gives
    // void.
    EXPECT_TRUE (value.isUndefined()); // no return statement ran
    EXPECT_EQ ((int) seenNumber, 4);
    EXPECT_EQ (seenValue.toString(), "text");
    EXPECT_EQ (callback (2).getParameterValuePointer ("missing"), nullptr);
}

TEST_F (EngineFixture, EvaluateSeesTheLocalsOfTheCallbackRunningOnItsThread)
{
    callback (2).parameters[0] = "number";
    callback (2).localProperties.set ("local", 8);

    juce::DynamicObject::Ptr scope;
    // The scope is created from inside the callback, the only time the engine has a creator for
    // it. It holds the arguments and the locals together, under their names.
    setBody (2, [&] (const R::Scope&)
             { scope = engine.getRootObject()->getCurrentLocalScopeCreator()->createLocalScope(); });

    engine.setCallbackParameter (2, 0, 4);
    // No result is asked for, so a null pointer is passed; the engine accepts that.
    engine.executeCallback (2, nullptr);

    ASSERT_NE (scope, nullptr);
    EXPECT_EQ ((int) scope->getProperty ("number"), 4);
    EXPECT_EQ ((int) scope->getProperty ("local"), 8);
    // Once the run is over, the creator is taken back, so code evaluated later can't reach the
    // locals of a finished callback.
    EXPECT_EQ (engine.getRootObject()->getCurrentLocalScopeCreator(), nullptr);
}

TEST_F (EngineFixture, ARunawayCallbackEndsWithALocatedTimeoutNearItsLimit)
{
    // The limit is in seconds, the times measured below are in milliseconds.
    engine.setCallbackTimeLimit (0.3);

    setBody (2,
             [&] (const R::Scope& scope)
             {
                 // The loop has no exit of its own. It ends only because checkTimeout() throws
                 // once the deadline has passed, and the location given here becomes the one in
                 // the message.
                 for (;;)
                     scope.root->checkTimeout (locationIn (program, line4Column9));
             });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto result = juce::Result::ok();
    engine.executeCallback (2, &result);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (result.getErrorMessage(), "onControl() - Line 4, column 9: Execution timeout ");
    // The lower bound allows 10 ms for differences between clocks; the upper one leaves a second
    // for a busy machine.
    EXPECT_GE (elapsed, 290.0);
    EXPECT_LT (elapsed, 1300.0);

    // The deadline ends with the run: later code is not cut short.
    EXPECT_FALSE (engine.getRootObject()->hasTimedOut());
}

TEST_F (EngineFixture, NestedRunsKeepTheOuterDeadline)
{
    auto* root = engine.getRootObject();
    {
        const R::ExecutionLimit outer (*root, 100.0);
        {
            // A limit of 0 would have run out at once if it had replaced the outer one, and the
            // destructor must not take the outer deadline away either.
            const R::ExecutionLimit inner (*root, 0.0);
            EXPECT_FALSE (root->hasTimedOut());
        }
        EXPECT_FALSE (root->hasTimedOut());

        // Milliseconds, and negative moves the deadline forward in time towards now: 100 s ahead
        // minus 200 s lies 100 s in the past.
        root->extendDeadline (-200000);
        EXPECT_TRUE (root->hasTimedOut());
    }
    // Without a limit in place there is no deadline, so nothing can time out.
    EXPECT_FALSE (root->hasTimedOut());

    // Aborting ends running code at its next check.
    const R::ExecutionLimit run (*root, 100.0);
    // An abort counts as a timeout for the limit in place, although its 100 seconds have hardly
    // begun.
    engine.abortEverything();
    EXPECT_TRUE (root->hasTimedOut());
}

TEST_F (EngineFixture, EachThreadRunsAgainstItsOwnDeadline)
{
    auto* root = engine.getRootObject();

    // A long run on another thread (the scripting thread's control callback) beside short ones
    // here (the audio thread's MIDI callbacks): neither deadline replaces or ends the other.
    struct OtherThread
    {
        explicit OtherThread (R& r)
            : root (r), thread (
                            [this]
                            {
                                const R::ExecutionLimit run (root, 100.0);
                                // Signalled only after the limit exists, and the constructor waits
                                // for it, so the test never moves or aborts deadlines before the
                                // other run has one.
                                ready.signal();

                                // Asked until told to quit: the run must last the whole test.
                                while (ask.wait (-1) && !quit)
                                {
                                    timedOut = root.hasTimedOut();
                                    answered.signal();
                                }
                            })
        {
            EXPECT_TRUE (ready.wait (20000));
        }

        // Asks the other thread whether its own run has timed out. The question has to be put
        // there, as hasTimedOut() answers for the thread that calls it.
        bool check()
        {
            ask.signal();
            EXPECT_TRUE (answered.wait (20000)) << "the other thread did not answer";
            return timedOut;
        }

        ~OtherThread()
        {
            // Quit must be set before the signal: the thread wakes up from the wait and then reads
            // the flag. The other way round it could answer once more and wait for ever, and
            // join() would hang.
            quit = true;
            ask.signal();
            thread.join();
        }

        R& root;
        juce::WaitableEvent ready, ask, answered;
        std::atomic<bool> timedOut{ false }, quit{ false };
        // Declared last, because members are initialised in this order and the thread uses the
        // events and flags as soon as it starts.
        std::thread thread;
    } other (*root);

    {
        const R::ExecutionLimit run (*root, 0.0);
        // Lets the clock move past a deadline that was set to the present moment.
        juce::Thread::sleep (2);
        EXPECT_TRUE (root->hasTimedOut());
        EXPECT_FALSE (other.check());
    }

    EXPECT_FALSE (root->hasTimedOut());
    EXPECT_FALSE (other.check());

    // Moving the deadlines reaches the other thread's run after this thread's has ended, and so
    // does an abort.
    root->extendDeadline (-200000);
    // The other run had about 100 s left, so taking away 200 s ends it. This thread has no run any
    // more and therefore nothing to time out.
    EXPECT_TRUE (other.check());
    EXPECT_FALSE (root->hasTimedOut());

    // From 100 s in the past, 400 s more puts the deadline about 300 s ahead, so only the abort
    // can be what ends the run afterwards.
    root->extendDeadline (400000);
    EXPECT_FALSE (other.check());
    engine.abortEverything();
    EXPECT_TRUE (other.check());
}

TEST (EngineLimits, CompileTimeLimitIsAtLeastTwoSeconds)
{
    // Limits below two seconds are raised to 2.0, negative ones included; larger ones are kept.
    EXPECT_EQ (Engine::getCompileTimeLimit (1.0), 2.0);
    EXPECT_EQ (Engine::getCompileTimeLimit (10.0), 10.0);
    EXPECT_EQ (Engine::getCompileTimeLimit (-3.0), 2.0);
}

TEST_F (EngineFixture, NativeCallersGetResultsForValuesThatAreNotFunctions)
{
    juce::Result result = juce::Result::fail ("before");
    const juce::var number (5);
    // The arguments object only refers to its "this" value, so that value needs a name that lives
    // as long as the calls.
    const juce::var noThis;
    const juce::var::NativeFunctionArgs args (noThis, nullptr, 0);

    // The two calls treat a value that is not a function differently: this one reports success and
    // returns void, the inline call below also returns void but fails with a message.
    EXPECT_TRUE (engine.callExternalFunction (number, args, &result).isVoid());
    EXPECT_TRUE (result.wasOk());

    EXPECT_TRUE (engine.callInlineFunction (number, nullptr, &result).isVoid());
    EXPECT_EQ (result.getErrorMessage(), "No valid function");
}

} // namespace
TEST_F (EngineFixture, ClearingTheSpecialDataEmptiesWhatPointsBackIntoTheEngine)
{
    // A global storage is registered so that data.globals is set and the clear has a pointer to
    // reset.
    juce::DynamicObject::Ptr globals (new juce::DynamicObject());
    engine.registerGlobalStorage (globals.get());
    // Creates one of each kind the clear has to deal with. The second function calls itself, so
    // its body leads back to the function that owns it.
    const auto r = engine.execute ("inline function twice(a) { return a * 2; }\n"
                                   "inline function down(n) { if (n > 0) down(n - 1); }\n"
                                   "const var c = 5;\nreg r = 3;\nvar v = 1;\n"
                                   "namespace N { const var d = 1; }\n",
                                   true, {});
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    // Fills the list of debug objects, which the clear has to empty too.
    engine.rebuildDebugInformation();

    auto& data = engine.getRootObject()->getSpecialData();
    // These assertions show that there is something to clear; without them the checks for
    // emptiness could pass on data that was never filled.
    ASSERT_GT (data.getNumDebugObjects(), 0);
    ASSERT_FALSE (data.apiClasses.isEmpty());
    ASSERT_EQ (data.inlineFunctions.size(), 2);
    ASSERT_EQ (data.callbacks.size(), 3);

    data.clear();

    EXPECT_EQ (data.getNumDebugObjects(), 0);
    EXPECT_TRUE (data.apiClasses.isEmpty());
    EXPECT_TRUE (data.apiIds.isEmpty());
    EXPECT_TRUE (data.inlineFunctions.isEmpty());
    EXPECT_TRUE (data.constObjects.isEmpty());
    EXPECT_TRUE (data.callbacks.isEmpty());
    EXPECT_EQ (data.globals, nullptr);

    // What the clear does not name stays.
    ASSERT_NE (data.findNamespace ("N"), nullptr);
    // The namespace and its constant survive, and so does the variable v, which evaluate() can
    // still read.
    EXPECT_EQ ((int) data.findNamespace ("N")->constObjects["d"], 1);
    EXPECT_EQ ((int) engine.evaluate ("v"), 1);
}

// What the engine hands its abort to and what a long API call keeps of it: listeners hear it at
// once on the aborting thread, and a guard only remembers when its work began.
TEST (EngineAbort, TheAbortBroadcasterDeliversTrueAtOnceAndAGuardOutlivesItsEngine)
{
    struct Listener
    {
        std::vector<bool> heard;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    Listener listener;
    // Taken before the guard exists, so the guard's start time can't be earlier.
    const auto before = juce::Time::getMillisecondCounter();
    auto engine = std::make_unique<Engine>();
    engine->abortBroadcaster.addListener (
        &listener, [] (Listener& l, bool v) { l.heard.push_back (v); }, false);
    const EngineTimeoutGuard guard (engine.get());

    engine->abortEverything();
    // Checked straight after the abort with no message loop in between, so the listener must have
    // been called within abortEverything().
    EXPECT_EQ (listener.heard, std::vector<bool> ({ true }));

    // Destroys the engine while the guard is still alive. The guard's reference to it turns null
    // instead of dangling, and its start time can still be read.
    engine.reset();
    EXPECT_EQ (listener.heard, std::vector<bool> ({ true, true })) << "destroying the engine aborts it too";
    EXPECT_EQ (guard.engine.get(), nullptr);
    EXPECT_GE (guard.startTime, before);
}
} // namespace vezu::test
