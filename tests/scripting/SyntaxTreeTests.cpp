// What every node offers the engine: display texts, numbered children and child replacement.

#include "support/ScriptTestSupport.h"
#include "engine/CodeHandler.h"
#include "support/ModuleHostFixtures.h"
#include "scripting/builtins/MathClass.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
// The tree keeps ownership, so the returned pointer must not be deleted or used after the tree is
// gone.
RootObject::Statement* firstStatement (RootObject::BlockStatement& b)
{
    return b.statements.getFirst();
}
} // namespace

TEST (SyntaxTree, NodesGiveTheirDisplayTexts)
{
    struct Case
    {
        const char* source;
        const char* text;
    };

    const Case cases[] = {
        { "a.b.c;", "a.b.c" },
        { "f(1);", "f()" },
        { "a.f(1);", "a.f()" },
        { "a = 1;", " = " },
        { "x;", "x" },
        { "1;", "" },
        { "\n\nif (a) b;", "if(...) (line 3)" },
        { "\nvar v = 1;", "var v = [...] (line 2)" },
        { "const var c = a.b.d;", "cb.d" },
        { "const var c = 1;", "c" },
        { "for (x in y) {}", "loop {}" },
        { "while (a) b;", "loop: b" },
        { "{ }", "{...} (Line 1)" },
        { "Math.abs(1);", "Math.()" },
        { "reg r; r;", "" }, // the declaration itself
        { "inline function f() {} f();", "" },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each source keeps declarations apart, so a name such as r or f from
        // one row cannot change how another row is parsed.
        ScriptFixture f;
        auto tree = f.parseTree (c.source);
        ASSERT_NE (tree, nullptr) << c.source;
        EXPECT_EQ (firstStatement (*tree)->getStatementText(), c.text) << c.source;
    }
}

TEST (SyntaxTree, TheFirstBlockOfAnIncludedFileShowsTheFileName)
{
    struct Case
    {
        const char* externalFile;
        const char* text;
    };

    // The text is what follows the last separator, and both slash styles must be understood
    // whatever platform runs the test.
    const Case cases[] = {
        { "/tmp/project/Scripts/Inc.js", "Inc.js" },
        { "Scripts/sub/Other.js", "Other.js" },
        { "C:\\project\\Win.js", "Win.js" },
    };

    for (const auto& c : cases)
    {
        const RootObject::CodeLocation l (juce::String ("{}"), c.externalFile);
        const RootObject::BlockStatement block (l);
        EXPECT_EQ (block.getStatementText(), c.text) << c.externalFile;
    }
}

// Code that walks a tree counts up from 0 and stops at the first null. A gap in the numbering
// would hide the children behind it, and a missing null would keep the walk going.
TEST (SyntaxTree, ChildrenAreNumberedWithoutGapsAndEndInNull)
{
    struct Case
    {
        const char* source;
        int numChildren;
    };

    // A call counts its callee as child 0, so f(1, 2, 3) has 4 children. Some nodes show fewer
    // than their source suggests: a compound assignment offers 1 where a plain one offers 2, and a
    // switch offers none.
    const Case cases[] = {
        { "f(1, 2, 3);", 4 },
        { "a[1];", 2 },
        { "a.b;", 1 },
        { "a = 1;", 2 },
        { "a += 1;", 1 },
        { "a + 1;", 2 },
        { "a ? b : c;", 3 },
        { "x = [1, 2];", 2 },
        { "if (a) b; else c;", 3 },
        { "for (i = 0; i < 1; i++) {}", 4 },
        { "for (x in y) {}", 2 },
        { "switch (a) { case 1: b; }", 0 },
        { "return 1;", 1 },
        { "var v = 1;", 1 },
        { "1;", 0 },
        { "Math.max(1, 2);", 2 },
        { "x = isDefined(y);", 2 },
        { "{ .lock(1); a; b; }", 3 },
    };

    for (const auto& c : cases)
    {
        ScriptFixture f;
        auto tree = f.parseTree (c.source);
        ASSERT_NE (tree, nullptr) << c.source;
        auto* s = firstStatement (*tree);
        int n = 0;

        while (s->getChildStatement (n) != nullptr)
            ++n;

        EXPECT_EQ (n, c.numChildren) << c.source;
        // Indexes well past the end and below zero must give null too, not read outside the node's
        // list.
        EXPECT_EQ (s->getChildStatement (n + 5), nullptr);
        EXPECT_EQ (s->getChildStatement (-1), nullptr);
    }
}

// The replacement pointer is passed by reference and tells the caller who owns what afterwards. In
// a single slot old and new change places; in a list the new node moves in and the old one is
// deleted, leaving the pointer null.
TEST (SyntaxTree, ASingleSlotHandsTheOldChildBackAndAListDestroysIt)
{
    ScriptFixture f;
    auto tree = f.parseTree ("a + b; f(1, 2);");
    ASSERT_NE (tree, nullptr);

    const RootObject::CodeLocation l (juce::String ("x"), {});
    auto* sum = tree->statements[0];
    auto* oldLeft = sum->getChildStatement (0);

    // Holds the new node before the call and the old left operand after it, so oldLeft stays valid
    // for the later check with a node that is not a child.
    RootObject::Statement::Ptr replacement (new RootObject::LiteralValue (l, 5));
    EXPECT_TRUE (sum->replaceChildStatement (replacement, oldLeft));
    EXPECT_EQ (replacement.get(), oldLeft); // handed back to the caller
    EXPECT_EQ (printTree (sum), "(+ i5 b)");

    auto* call = tree->statements[1];
    RootObject::Statement::Ptr argument (new RootObject::LiteralValue (l, "two"));
    // Index 2 is the second argument because the callee is child 0 and the first argument child 1.
    EXPECT_TRUE (call->replaceChildStatement (argument, call->getChildStatement (2)));
    EXPECT_EQ (argument, nullptr);
    EXPECT_EQ (printTree (call), "(call f 1 \"two\")");

    RootObject::Statement::Ptr stranger (new RootObject::LiteralValue (l, 1));
    // oldLeft is alive but belongs to another parent, so the call refuses. A refusal must leave
    // the new node with the caller, otherwise it would be lost.
    EXPECT_FALSE (call->replaceChildStatement (stranger, oldLeft));
    EXPECT_NE (stranger, nullptr);

    // An assignment only replaces its new value.
    auto assignment = f.parseTree ("a = 1;");
    auto* target = firstStatement (*assignment)->getChildStatement (0);
    RootObject::Statement::Ptr other (new RootObject::LiteralValue (l, 2));
    // The assignment does list its target as child 0, yet refuses to replace it: being visible as
    // a child does not make a node replaceable.
    EXPECT_FALSE (firstStatement (*assignment)->replaceChildStatement (other, target));
}

TEST (SyntaxTree, ABlockReplacesOrRemovesAStatementAndAlwaysAgrees)
{
    ScriptFixture f;
    auto tree = f.parseTree ("a; b; c;");
    ASSERT_NE (tree, nullptr);

    const RootObject::CodeLocation l (juce::String ("x"), {});
    RootObject::Statement::Ptr none;
    // An empty pointer means removal: {a; b; c} becomes {a; c} and later statements move down one
    // index, so a walk that removes statements has to allow for that.
    EXPECT_TRUE (tree->replaceChildStatement (none, tree->statements[1]));
    EXPECT_EQ (printTree (tree.get()), "{a; c}");

    RootObject::Statement::Ptr replacement (new RootObject::LiteralValue (l, 3));
    EXPECT_TRUE (tree->replaceChildStatement (replacement, tree->statements[0]));
    EXPECT_EQ (printTree (tree.get()), "{i3; c}");

    RootObject::Statement::Ptr unused (new RootObject::LiteralValue (l, 4));
    RootObject::LiteralValue stranger (l, 9);
    // A block returns true even for a node it does not hold and leaves its list alone, so the
    // result cannot be taken as proof that something changed.
    EXPECT_TRUE (tree->replaceChildStatement (unused, &stranger));
    EXPECT_EQ (printTree (tree.get()), "{i3; c}");
}

TEST (SyntaxTree, ExpressionsThatNameNothingIgnoreAssignments)
{
    const RootObject::CodeLocation l (juce::String ("1"), {});
    RootObject::LiteralValue literal (l, 1);
    // A scope of null pointers is enough because a literal reads nothing from it.
    const RootObject::Scope empty (nullptr, nullptr, nullptr);
    literal.assign (empty, 2);
    // The assigned 2 must vanish: the tree's literal is shared by all later runs of the script,
    // and changing it would alter the program.
    EXPECT_EQ ((int) literal.getResult (empty), 1);
    EXPECT_TRUE (literal.isConstant());
    EXPECT_EQ (literal.perform (empty, nullptr), RootObject::Statement::ok);
}

// Constant here means that a call may be replaced by its result ahead of time. That needs a known
// method id, constant arguments and a method whose result depends on nothing else.
TEST (SyntaxTree, AnApiCallIsConstantOnlyByItsMethodIdSoParsedCallsAreNeverFolded)
{
    const RootObject::CodeLocation l (juce::String ("Math.round(1.5)"), {});
    juce::ReferenceCountedObjectPtr<builtins::MathClass> math (new builtins::MathClass());

    // Builds the node by hand, since a parsed call would not carry the id these cases need. The
    // class supplies the slot and the argument count, and the count limits how many entries of the
    // argument list are filled.
    const auto call = [&] (const char* name, const char* methodId, bool constantArgument)
    {
        int slot = -1, numArguments = -1;
        EXPECT_TRUE (math->findFunction (name, slot, numArguments)) << name;
        auto node = std::make_unique<RootObject::ApiCall> (l, math.get(), numArguments, slot);
        node->methodId = juce::Identifier (methodId);

        for (int i = 0; i < numArguments; ++i)
        {
            if (constantArgument)
                node->argumentList[i].reset (new RootObject::LiteralValue (l, 1.5));
            else
                node->argumentList[i].reset (new RootObject::UnqualifiedName (l, "x", false));
        }

        return node;
    };

    // The rows change one condition at a time from round with its id and constant arguments, which
    // is constant. The random methods stay non-constant even then, because folding would freeze a
    // single draw into the script.
    const struct
    {
        const char* name;
        const char* methodId;
        bool constantArgument;
        bool constant;
    } cases[] = {
        { "round", "", true, false }, // the parser's empty id
        { "pow", "", true, false },         { "round", "round", true, true },      { "pow", "pow", true, true },
        { "round", "round", false, false }, { "randInt", "randInt", true, false }, { "random", "random", true, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (call (c.name, c.methodId, c.constantArgument)->isConstant(), c.constant)
            << c.name << " with id \"" << c.methodId << "\"" << (c.constantArgument ? " of constants" : " of a name");

    ScriptFixture f;
    auto tree = f.parseTree ("Math.abs(-1);");
    ASSERT_NE (tree, nullptr);
    // The argument is a number, so it is the lack of an id that keeps this parsed call from being
    // constant.
    EXPECT_FALSE (firstStatement (*tree)->isConstant());
}

// The search goes from the innermost object outwards and ends at the root, so an inner x hides the
// root's x while g is still found.
TEST (Scope, FindsNamesInTheNearestScopeThenInTheRoot)
{
    RootObject::Ptr root (new RootObject());
    root->setProperty ("g", 1);
    root->setProperty ("x", "root");

    juce::DynamicObject::Ptr inner (new juce::DynamicObject());
    inner->setProperty ("x", "inner");

    const RootObject::Scope outer (nullptr, root, root.get());
    // Stores the address of the outer scope as its parent, so outer has to live at least as long.
    const RootObject::Scope scope (&outer, root, inner);
    EXPECT_EQ (scope.findVariable ("x").toString(), "inner");
    EXPECT_EQ ((int) scope.findVariable ("g"), 1);
    // A missing name gives undefined, not void, which lets a caller tell "no such name" from a
    // variable without a value.
    EXPECT_TRUE (scope.findVariable ("nope").isUndefined());

    juce::DynamicObject::Ptr math (new juce::DynamicObject());
    math->setProperty ("PI", 3);
    root->setProperty ("M", math.get());
    ASSERT_NE (scope.findRootMember ("M", "PI"), nullptr);
    EXPECT_EQ (scope.findRootMember ("M", "E"), nullptr);
    // g exists in the root but is a number without members, so the look-up must answer null and
    // not treat its value as an object.
    EXPECT_EQ (scope.findRootMember ("g", "PI"), nullptr);
}

TEST (ApiClass, FindsTheLowestSlotThenTheLowestArgumentCount)
{
    TestApiClass api ("Math");
    // Both start at 0, a valid slot, so the -1 expected after the failed look-up has to be written
    // by the call.
    int slot = 0, numArgs = 0;

    EXPECT_TRUE (api.findFunction ("twice", slot, numArgs));
    EXPECT_EQ (slot, 1);
    EXPECT_EQ (numArgs, 1);

    EXPECT_TRUE (api.findFunction ("max", slot, numArgs));
    EXPECT_EQ (slot, 0);
    EXPECT_EQ (numArgs, 2);

    EXPECT_FALSE (api.findFunction ("nope", slot, numArgs));
    EXPECT_EQ (slot, -1);

    const juce::var args[] = { 1, 2 };
    // For 1 and 2 the result is 3.0, so slot 0 of this test class does not return the larger
    // argument despite its name.
    EXPECT_EQ ((double) api.callFunction (0, args, 2), 3.0);
    EXPECT_EQ (api.getConstantIndex ("NUM"), 1);
    EXPECT_EQ (api.getConstantIndex ("E"), -1);
    EXPECT_TRUE (api.getConstantValue (5).isUndefined());
}

TEST (RegisterStorage, ReusesASlotPerNameAndRefusesTheThirtyThirdName)
{
    RootObject::RegisterStorage t;
    t.addRegister ("a", 1);
    t.addRegister ("b", 2);
    t.addRegister ("a", 3);
    EXPECT_EQ (t.getNumUsedRegisters(), 2);
    // Adding a again overwrites slot 0 and does not take a third one; references to a register by
    // index therefore stay valid when it is declared again.
    EXPECT_EQ ((int) *t.getVarPointer (0), 3);
    EXPECT_EQ (t.getRegisterId (1), juce::Identifier ("b"));

    // Two slots are taken, so indexes 2 to 31 fill the rest and r31 lands in the last one.
    for (int i = 2; i < RootObject::RegisterStorage::numSlots; ++i)
        t.addRegister ("r" + juce::String (i), i);

    // With all 32 slots in use a new name is dropped without disturbing the others; its index of
    // -1 is the sign a caller can check.
    t.addRegister ("late", 99);
    EXPECT_EQ (t.getNumUsedRegisters(), 32);
    EXPECT_EQ (t.getRegisterIndex ("late"), -1);
    EXPECT_EQ (t.getRegisterIndex ("r31"), 31);

    // Out of range: no slot, no name, and a void stand-in that writes do not stick to.
    EXPECT_EQ (t.getVarPointer (32), nullptr);
    EXPECT_EQ (t.getVarPointer (-1), nullptr);
    EXPECT_TRUE (t.getRegisterId (32).isNull());
    *t.getVarPointerOrFallback (32) = 5;
    // The 5 written through index 32 must not be readable through another bad index, or one faulty
    // access would leak its value into the next.
    EXPECT_TRUE (t.getVarPointerOrFallback (-1)->isVoid());
    EXPECT_EQ (t.getVarPointerOrFallback (4), t.getVarPointer (4));
}

TEST (SyntaxTree, VarConstAndLocalDeclarationsHandTheirOldInitialiserBackAndTheOthersKeepIt)
{
    struct Case
    {
        const char* program;
        bool inCallback; // the declaration is the first statement of onNoteOn's body
        // False marks declarations that still show their initialiser as child 0 but refuse to
        // exchange it. A local falls on either side: replaceable in an inline function, fixed in a
        // callback.
        bool replaceable;
    } cases[] = {
        { "var v = 4;", false, true },
        { "const var c = 3;", false, true },
        { "inline function f() { local l = 5; return l; } var v = f();", false, true },
        { "reg r = 1;", false, false },
        { "global g = 2;", false, false },
        { "function onNoteOn() { local x = 6; }", true, false },
    };

    const RootObject::CodeLocation l (juce::String ("x"), {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        ScriptFixture f;
        auto tree = f.parseTree (c.program);
        ASSERT_NE (tree, nullptr);

        RootObject::Statement* s = nullptr;

        if (c.inCallback)
        {
            // A callback's body is looked up in the script's data, because the tree's own
            // statement list is not where this test finds it.
            auto* body = f.data().findCallback ("onNoteOn")->getBody();
            ASSERT_NE (body, nullptr);
            s = body->statements.getFirst();
        }
        else if (juce::String (c.program).startsWith ("inline"))
        {
            // The local statement, first in the inline function's body.
            auto* function = f.data().getInlineFunction ("f");
            ASSERT_NE (function, nullptr);
            s = function->body->getChildStatement (0);
        }
        else
            s = tree->statements.getFirst();

        ASSERT_NE (s, nullptr);
        auto* old = s->getChildStatement (0);
        ASSERT_NE (old, nullptr) << printTree (s);

        RootObject::Statement::Ptr stranger (new RootObject::LiteralValue (l, 0));
        // The node is passed as its own old child, which it cannot be, so all the declarations
        // must refuse, the replaceable ones included.
        EXPECT_FALSE (s->replaceChildStatement (stranger, stranger.get())) << printTree (s);

        RootObject::Statement::Ptr replacement (new RootObject::LiteralValue (l, 7));
        // The old initialiser is a true child here, so the outcome depends on the kind of
        // declaration alone.
        EXPECT_EQ (s->replaceChildStatement (replacement, old), c.replaceable) << printTree (s);

        if (c.replaceable)
        {
            EXPECT_EQ (replacement.get(), old);
            EXPECT_EQ (printTree (s->getChildStatement (0)), "i7");
        }
        else
            EXPECT_EQ (s->getChildStatement (0), old);
    }
}

TEST (SyntaxTree, ArrayAndObjectLiteralsReplaceAnElementInPlace)
{
    struct Case
    {
        const char* source;
        const char* replaced;
    };

    const Case cases[] = {
        { "x = [1, 2, 3];", "(array 1 \"two\" 3)" },
        { "x = { a: 1, b: 2, c: 3 };", "(object a:1 b:\"two\" c:3)" },
    };

    for (const auto& c : cases)
    {
        ScriptFixture f;
        auto tree = f.parseTree (c.source);
        ASSERT_NE (tree, nullptr) << c.source;
        // Child 0 of the assignment is its target, so the array or object literal is child 1.
        auto* literal = firstStatement (*tree)->getChildStatement (1);
        ASSERT_NE (literal, nullptr) << c.source;
        EXPECT_EQ (literal->getChildStatement (3), nullptr) << c.source;

        const RootObject::CodeLocation l (juce::String ("x"), {});
        RootObject::Statement::Ptr stranger (new RootObject::LiteralValue (l, 0));
        EXPECT_FALSE (literal->replaceChildStatement (stranger, stranger.get())) << c.source;

        RootObject::Statement::Ptr element (new RootObject::LiteralValue (l, "two"));
        EXPECT_TRUE (literal->replaceChildStatement (element, literal->getChildStatement (1))) << c.source;
        // Elements follow the list rule: the literal takes the new node and deletes the old one,
        // so any pointer to the old element is dead from here on.
        EXPECT_EQ (element, nullptr) << c.source;
        // The neighbours and, for an object, the key b must stay where they were; only the value
        // in the middle changes.
        EXPECT_EQ (printTree (literal), juce::String (c.replaced));
    }
}

// The two kinds of assertion compare at opposite ends of a block: one in perform, on entry, the
// other in cleanUp, on leaving. lastFailure keeps the text of a mismatch and stays empty while
// none has been seen.
TEST (ScopedAssert, AMismatchIsWrittenToTheConsoleAndTheScriptGoesOn)
{
    test::BareModuleHost mc;
    juce::StringArray lines;
    mc.getConsoleHandler().setMessageHandler ([&] (int, EngineModule*, const juce::String& t) { lines.add (t); });

    ScriptFixture f;
    // Connects the script to the host whose console handler collects the lines.
    f.root->ownerMainController = mc.controller();
    const RootObject::Scope scope (nullptr, f.root.get(), f.root.get());
    const RootObject::CodeLocation l (juce::String ("x"), {});

    auto literal = [&] (const juce::var& v) { return std::make_unique<RootObject::LiteralValue> (l, v); };

    RootObject::ScopedBefore before (l, nullptr);
    before.expected = literal (1);
    before.actual = literal (2);
    RootObject::ScopedAfter after (l, nullptr);
    after.expected = literal ("a");
    after.actual = literal ("a");

    // The result is ok in spite of the mismatch, which is what lets the script carry on.
    EXPECT_EQ (before.perform (scope, nullptr), RootObject::Statement::ok);
    EXPECT_EQ (before.lastFailure, "Expected: 1, actual: 2");
    before.cleanUp (scope); // checks only on entry

    EXPECT_EQ (after.perform (scope, nullptr), RootObject::Statement::ok);
    after.cleanUp (scope);
    EXPECT_TRUE (after.lastFailure.isEmpty());

    // Swapping in a different value after a passing round shows that the next check evaluates its
    // operands afresh.
    after.actual = literal ("b");
    after.perform (scope, nullptr);
    EXPECT_TRUE (after.lastFailure.isEmpty()); // checks only on leaving
    after.cleanUp (scope);
    EXPECT_EQ (after.lastFailure, "Expected: a, actual: b");

    // The messages have to be drained before the collected lines are counted.
    mc.getConsoleHandler().drainMessages();
    // Two lines for two mismatches, one from each assertion; the passing round and the calls at
    // the wrong end must write nothing.
    ASSERT_EQ (lines.size(), 2);
    // Compares just the end of the line, so the console may put a prefix in front of the message.
    EXPECT_TRUE (lines[0].endsWith ("Expected: 1, actual: 2")) << lines[0];
}

} // namespace vezu::test
