/*
 * Turns script values, token streams and syntax trees into compact text that tests can compare as
 * strings, and sets up the engine data a parse needs. printTree walks a tree by trying one
 * dynamic_cast after another; the helpers above it handle values, argument lists and scoped
 * statements, and call back into it for nested nodes. The fixture runs the declaration pre-pass
 * and then the main parse, both on its one root data object, so whatever one parse leaves in that
 * object is there for the next. Script errors come back as located text, or as a test failure when
 * the caller asked for the tree itself.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{

using R = RootObject;

namespace
{
/** "N." for a constant of namespace N; nothing for one at the root. */
juce::String namePrefixOf (const R::JavascriptNamespace* ns)
{
    // The root data is itself a namespace, and the fixture parses with it as the current one, so a
    // root constant can carry a non-null pointer here. The cast recognises it, and the name then
    // prints without a prefix. The null test has to come first because the id is read through the
    // pointer.
    if (ns == nullptr || dynamic_cast<const R::VezuSpecialData*> (ns) != nullptr || ns->id.isNull())
        return {};

    return ns->id.toString() + ".";
}

// The prefix keeps the numeric types apart: 5 prints as "i5" when it is an int and as "5" when it
// is an int64, while a double gets "d". A test therefore sees which type the tokenizer or parser
// produced, not just the number.
juce::String printValue (const juce::var& v)
{
    if (v.isUndefined())
        return "undefined";
    if (v.isVoid())
        return "void";
    if (v.isBool())
        return v ? "true" : "false";
    if (v.isInt())
        return "i" + v.toString();
    if (v.isInt64())
        return v.toString();
    if (v.isDouble())
        return "d" + juce::String ((double) v);
    if (v.isString())
        return "\"" + v.toString() + "\"";
    if (v.isMethod())
        return "native-function";

    // getObject gives null for a value that holds no object, and dynamic_cast passes null through,
    // so plain values fall past both object tests. A nameless function prints "-" for its name,
    // which keeps the parameter list in the same position: "(function - (a b) {...})".
    if (auto* f = dynamic_cast<R::FunctionObject*> (v.getObject()))
    {
        juce::StringArray params, captures;

        for (auto& p : f->parameters)
            params.add (p.toString());

        // Captures are whole expressions, so they go back through printTree. The bracketed list is
        // left out when there are none.
        for (auto* c : f->captureExpressions)
            captures.add (printTree (c));

        return "(function " + (f->name.isNull() ? juce::String ("-") : f->name.toString()) + " (" +
               params.joinIntoString (" ") + ")" +
               (captures.isEmpty() ? juce::String() : " [" + captures.joinIntoString (" ") + "]") + " " +
               printTree (f->body.get()) + ")";
    }

    if (auto* inlineFunction = dynamic_cast<R::InlineFunction::Object*> (v.getObject()))
        return "inline-object:" + inlineFunction->name.toString();

    // Other objects print without their contents, so two different ones look alike in the text.
    return "object";
}

// An empty list gives an empty string. Callers that put a blank in front of the result test for
// that first, so no stray blank gets into the output.
juce::String joinTrees (const juce::OwnedArray<R::Expression>& list)
{
    juce::StringArray s;

    for (auto* e : list)
        s.add (printTree (e));

    return s.joinIntoString (" ");
}

// The blank belongs to the parts: the head "object" without parts gives "(object)", while "return"
// with the part "i1" gives "(return i1)".
juce::String withArgs (const juce::String& head, const juce::StringArray& parts)
{
    return "(" + head + (parts.isEmpty() ? juce::String() : " " + parts.joinIntoString (" ")) + ")";
}

// A condition becomes a prefix of whatever the statement does, for example ".if(x):defer(...)".
// The type of the statement then decides the rest.
juce::String printScoped (R::ScopedBlockStatement* s)
{
    juce::String head = ".";

    if (s->condition != nullptr)
        head << "if(" << printTree (s->condition.get()) << "):";

    if (auto* x = dynamic_cast<R::ScopedSetter*> (s))
        return head + "set(" + printTree (x->target.get()) + " " + printTree (x->value.get()) + ")";
    if (auto* x = dynamic_cast<R::ScopedSuspender*> (s))
        return head + "defer(" + x->key.quoted() + ")";
    if (auto* x = dynamic_cast<R::ScopedBypasser*> (s))
        return head + "bypass(" + printTree (x->broadcaster.get()) + " " + printTree (x->resend.get()) + ")";
    if (dynamic_cast<R::ScopedProfiler*> (s))
        return head + "profile";
    if (auto* x = dynamic_cast<R::ScopedCall*> (s))
        return head + "call(" + printTree (x->function.get()) +
               (x->arguments.isEmpty() ? juce::String() : " " + joinTrees (x->arguments)) + ")";
    if (auto* x = dynamic_cast<R::ScopedLocker*> (s))
        return head + "lock(" + juce::String (x->lockType) + ")";

    return head + "debug-only"; // never kept in a tree
}
} // namespace

// A null child prints as "null" instead of vanishing, so the remaining operands keep their
// positions. The tests below run in order and dynamic_cast also accepts derived types, so a node
// type derived from one tested here must be tested ahead of its base or it prints as the base.
juce::String printTree (R::Statement* s)
{
    if (s == nullptr)
        return "null";

    // Statements.
    if (auto* b = dynamic_cast<R::BlockStatement*> (s))
    {
        // The block keeps its scoped statements in a list of their own. They print before " | ",
        // so the text does not show where they stood among the ordinary statements.
        juce::StringArray scoped, statements;

        for (auto* x : b->scopedStatements)
            scoped.add (printScoped (x));

        for (auto* x : b->statements)
            statements.add (printTree (x));

        return "{" + (scoped.isEmpty() ? juce::String() : scoped.joinIntoString (" ") + " | ") +
               statements.joinIntoString ("; ") + "}";
    }

    if (auto* x = dynamic_cast<R::ScopedBlockStatement*> (s))
        return printScoped (x);

    if (auto* x = dynamic_cast<R::IfStatement*> (s))
        return withArgs ("if", { printTree (x->condition.get()), printTree (x->trueBranch.get()),
                                 printTree (x->falseBranch.get()) });

    if (auto* x = dynamic_cast<R::SwitchStatement*> (s))
    {
        juce::StringArray parts{ printTree (x->condition.get()) };

        for (auto* c : x->cases)
            parts.add ("(case [" + joinTrees (c->conditions) + "] " + printTree (c->body.get()) + ")");

        // The default branch has its own pointer and prints after the cases, whatever its place in
        // the source.
        if (x->defaultCase != nullptr)
        {
            auto* d = dynamic_cast<R::CaseStatement*> (x->defaultCase.get());
            parts.add ("(default [" + joinTrees (d->conditions) + "] " + printTree (d->body.get()) + ")");
        }

        return withArgs ("switch", parts);
    }

    if (auto* x = dynamic_cast<R::LoopStatement*> (s))
    {
        // One node type covers the loop forms, and its two flags choose between them. A loop with
        // neither flag set prints as "for" with all four parts, where an absent part shows as
        // "null".
        if (x->isForIn)
            return withArgs ("for-in", { printTree (x->currentIterator.get()), printTree (x->body.get()) });

        if (x->isDoLoop)
            return withArgs ("do", { printTree (x->body.get()), printTree (x->condition.get()) });

        return withArgs ("for", { printTree (x->initialiser.get()), printTree (x->condition.get()),
                                  printTree (x->iterator.get()), printTree (x->body.get()) });
    }

    if (auto* x = dynamic_cast<R::ReturnStatement*> (s))
        return withArgs ("return", { printTree (x->returnValue.get()) });
    if (dynamic_cast<R::BreakStatement*> (s))
        return "break";
    if (dynamic_cast<R::ContinueStatement*> (s))
        return "continue";
    if (auto* x = dynamic_cast<R::VarStatement*> (s))
        return withArgs ("var " + x->name.toString(), { printTree (x->initialiser.get()) });
    if (auto* x = dynamic_cast<R::LocalVarStatement*> (s))
        return withArgs ("local " + x->name.toString(), { printTree (x->initialiser.get()) });
    if (auto* x = dynamic_cast<R::ConstVarStatement*> (s))
    {
        const auto prefix = namePrefixOf (x->ns);
        return withArgs ("const " + prefix + x->name.toString(), { printTree (x->initialiser.get()) });
    }
    if (auto* x = dynamic_cast<R::GlobalVarStatement*> (s))
        return withArgs ("global " + x->name.toString(), { printTree (x->initialiser.get()) });
    if (auto* x = dynamic_cast<R::CallbackLocalStatement*> (s))
        return withArgs ("cblocal " + x->name.toString(), { printTree (x->initialiser.get()) });
    if (auto* x = dynamic_cast<R::RegisterVarStatement*> (s))
        return withArgs ("reg " + x->name.toString(), { printTree (x->initialiser.get()) });

    // Expressions derive from Statement, so one that stands alone as a statement arrives here as
    // well. What is neither a statement type tested above nor an expression prints as "nop".
    auto* e = dynamic_cast<R::Expression*> (s);

    if (e == nullptr)
        return "nop";

    // Expressions.
    if (auto* x = dynamic_cast<R::LiteralValue*> (e))
        return printValue (x->value);
    if (auto* x = dynamic_cast<R::ApiConstant*> (e))
        return "apiconst:" + printValue (x->value);
    // The "def:" mark shows the allowRootDefinition flag; without it, trees that differ only in
    // that flag would print the same.
    if (auto* x = dynamic_cast<R::UnqualifiedName*> (e))
        return (x->allowRootDefinition ? "def:" : "") + x->name.toString();
    if (auto* x = dynamic_cast<R::ConstReference*> (e))
    {
        const auto prefix = namePrefixOf (x->ns);
        return "const:" + prefix + x->getVariableName();
    }
    // The register index is part of the text, as in "reg:x@0", so a change in how slots are handed
    // out shows up in a comparison.
    if (auto* x = dynamic_cast<R::RegisterName*> (e))
        return "reg:" + x->name.toString() + "@" + juce::String (x->indexInRegister);
    if (auto* x = dynamic_cast<R::GlobalReference*> (e))
        return "global:" + x->id.toString();
    if (auto* x = dynamic_cast<R::LocalReference*> (e))
        return "local:" + x->name.toString();
    if (auto* x = dynamic_cast<R::CallbackLocalReference*> (e))
        return "cblocal:" + x->name.toString();
    // Neither name nor index is printed, so references to different callback parameters read the
    // same.
    if (dynamic_cast<R::CallbackParameterReference*> (e))
        return "cbparam";
    if (auto* x = dynamic_cast<R::InlineFunction::ParameterReference*> (e))
        return "param:" + x->getVariableName();
    if (dynamic_cast<R::LoopStatement::IteratorName*> (e))
        return "iterator";
    if (auto* x = dynamic_cast<R::DotOperator*> (e))
        return withArgs (".", { printTree (x->parent.get()), x->child.toString() });
    if (auto* x = dynamic_cast<R::ArraySubscript*> (e))
        return withArgs ("[]", { printTree (x->object.get()), printTree (x->index.get()) });
    if (auto* x = dynamic_cast<R::Assignment*> (e))
        return withArgs ("=", { printTree (x->target.get()), printTree (x->newValue.get()) });
    // For this type and the next only newValue is printed; a difference in another member stays
    // invisible.
    if (auto* x = dynamic_cast<R::PostAssignment*> (e))
        return withArgs ("post=", { printTree (x->newValue.get()) });
    if (auto* x = dynamic_cast<R::SelfAssignment*> (e))
        return withArgs ("self=", { printTree (x->newValue.get()) });
    if (auto* x = dynamic_cast<R::ConditionalOp*> (e))
        return withArgs (
            "?", { printTree (x->condition.get()), printTree (x->trueBranch.get()), printTree (x->falseBranch.get()) });
    // One cast to the common base serves the operator types derived from it, and the operation
    // text becomes the head, as in "(+ a b)".
    if (auto* x = dynamic_cast<R::BinaryOperatorBase*> (e))
        return withArgs (x->operation, { printTree (x->lhs.get()), printTree (x->rhs.get()) });
    if (auto* x = dynamic_cast<R::FunctionCall*> (e))
        return "(call " + printTree (x->object.get()) +
               (x->arguments.isEmpty() ? juce::String() : " " + joinTrees (x->arguments)) + ")";
    if (auto* x = dynamic_cast<R::ExpressionList*> (e))
        return "(list " + joinTrees (x->list) + ")";
    if (auto* x = dynamic_cast<R::ArrayDeclaration*> (e))
        return "(array" + (x->values.isEmpty() ? juce::String() : " " + joinTrees (x->values)) + ")";
    if (auto* x = dynamic_cast<R::ObjectDeclaration*> (e))
    {
        juce::StringArray parts;

        for (int i = 0; i < x->names.size(); ++i)
            parts.add (x->names[i].toString() + ":" + printTree (x->values[i]));

        return withArgs ("object", parts);
    }
    if (auto* x = dynamic_cast<R::AnonymousFunctionWithCapture*> (e))
        return "(capturing " + printValue (x->function) + ")";
    if (auto* x = dynamic_cast<R::IsDefinedTest*> (e))
        return withArgs ("isDefined", { printTree (x->test.get()) });
    // Prints the function's name and the call's arguments, not the body.
    if (auto* x = dynamic_cast<R::InlineFunction::FunctionCall*> (e))
        return "(inline " + x->f->name.toString() +
               (x->parameterExpressions.isEmpty() ? juce::String() : " " + joinTrees (x->parameterExpressions)) + ")";
    if (auto* x = dynamic_cast<R::ApiCall*> (e))
    {
        juce::StringArray parts;

        // expectedNumArguments bounds the read of argumentList; slots from that number on are not
        // touched.
        for (int i = 0; i < x->expectedNumArguments; ++i)
            parts.add (printTree (x->argumentList[i].get()));

        return withArgs ("api " + x->apiClass->getObjectTypeName().toString() + "." +
                             x->apiClass->getFunctionName (x->expectedNumArguments, x->functionIndex).toString(),
                         parts);
    }

    return "undefined"; // the plain expression
}

// An error discards the tokens collected so far and returns only its own text. The try block also
// covers the constructor, so a bad first token is reported the same way.
juce::String printTokens (const juce::String& code)
{
    juce::StringArray out;

    try
    {
        R::ScriptTokenizer t (code, {});

        for (;;)
        {
            if (t.currentType == TokenTypes::identifier)
                out.add ("id:" + t.currentValue.toString());
            else if (t.currentType == TokenTypes::literal)
                out.add (printValue (t.currentValue));
            else
                out.add (t.currentType);

            // The end token is added before this test, so it closes the output, and advance is not
            // called beyond it.
            if (t.currentType == TokenTypes::eof)
                break;

            t.advance();
        }
    }
    catch (const R::Error& e)
    {
        return "error: " + locatedErrorText (e);
    }

    return out.joinIntoString (" ");
}

//==============================================================================
namespace
{
juce::var returnArgument (ApiClass*, const juce::var& a)
{
    return a;
}
// Registered as "max" but it adds: 2 and 3 give 5.0.
juce::var returnSum (ApiClass*, const juce::var& a, const juce::var& b)
{
    return (double) a + (double) b;
}
juce::var returnNothing (ApiClass*)
{
    return {};
}

// Holds a reference to the fixture's map, not a copy, so scripts added after construction are
// found too. The map has to outlive every lookup.
struct MapIncludes : public R::ScriptParser::IncludeContext
{
    explicit MapIncludes (juce::StringPairArray& s) : scripts (s) {}
    // A name that is not in the map yields an empty string, not an error.
    juce::String getEmbeddedScriptText (const juce::String& name) override { return scripts[name]; }
    juce::StringPairArray& scripts;
};
} // namespace

TestApiClass::TestApiClass (const juce::Identifier& typeName) : ApiClass (2), name (typeName)
{
    addConstant ("PI", juce::MathConstants<double>::pi);
    addConstant ("NUM", 7);
    // Methods take slots in the order they are added, counted separately for each argument count:
    // abs is 0 and twice is 1 with one argument, max is 0 and twice is 1 with two. Reordering
    // these calls would undo the collision set up for twice.
    addFunction0 ("random", returnNothing);
    addFunction1 ("abs", returnArgument);
    addFunction2 ("max", returnSum);
    addFunction1 ("twice", returnArgument);
    addFunction2 ("twice", returnSum); // same slot index 1: the lower argument count wins
}

ScriptFixture::ScriptFixture() : root (new RootObject())
{
    includes = new MapIncludes (embeddedScripts);
    // The same class is registered under two names, so calls on them differ in the printed tree
    // only by the class name.
    data().addApiClass (new TestApiClass ("Math"));
    data().addApiClass (new TestApiClass ("Engine"));
    data().callbacks.add (new RootObject::Callback ("onNoteOn", 0));
    data().callbacks.add (new RootObject::Callback ("onControl", 2));
}

// The parser needs its root data and current namespace before the pre-pass, which works through
// that same parser, and the pre-pass has to finish before parseProgram starts. The tree lives only
// until it has been printed.
juce::String ScriptFixture::parse (const juce::String& code)
{
    try
    {
        RootObject::ScriptParser parser (code, {}, includes);
        parser.rootData = &data();
        parser.currentNamespace = &data();
        RootObject::DeclarationPrepass::preprocessCode (parser, code, {});
        auto block = parser.parseProgram();
        return printTree (block.get());
    }
    catch (const RootObject::Error& e)
    {
        return "error: " + locatedErrorText (e);
    }
}

// Takes the same steps as parse but hands the tree to the caller. After a script error the result
// is null and the test is marked as failed without being stopped, so callers must check the
// pointer before using it.
std::unique_ptr<RootObject::BlockStatement> ScriptFixture::parseTree (const juce::String& code)
{
    try
    {
        RootObject::ScriptParser parser (code, {}, includes);
        parser.rootData = &data();
        parser.currentNamespace = &data();
        RootObject::DeclarationPrepass::preprocessCode (parser, code, {});
        return parser.parseProgram();
    }
    catch (const RootObject::Error& e)
    {
        ADD_FAILURE() << locatedErrorText (e);
        return {};
    }
}

} // namespace vezu::test
