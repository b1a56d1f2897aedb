// Expression parsing: precedence levels, unary and postfix forms, primaries and name binding,
// function expressions and arrow functions.

#include "scripting/interpreter/ScriptParser.h"

#include <string_view>
#include <utility>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
using Parser = RootObject::ScriptParser;
using ExpPtr = Parser::ExpPtr;
namespace TT = TokenTypes;

namespace
{
// Gives the token's text as an identifier, or the null identifier when it cannot be one. It is
// called on whatever token starts an expression, so texts with spaces or other characters outside
// the list, such as "a b", must not reach the Identifier constructor.
juce::Identifier nameFromValue (const juce::var& v)
{
    static const juce::String allowed ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%");
    const auto text = v.toString();

    if (text.isEmpty() || !text.containsOnly (allowed))
        return {};

    return text;
}
} // namespace

// Builds "target = target op amount". For "a += 2" the addition takes over the node of a as its
// left operand, and the assignment gets a raw pointer to that same node as the place to write to.
// The target is therefore owned through newValue, which must live as long as the assignment.
template <typename OpType> ExpPtr Parser::makeSelfAssignment (ExpPtr target, TokenType op, ExpPtr amount, bool isPost)
{
    // Taken before makeBinary, because the target pointer no longer owns the node afterwards.
    auto* rawTarget = target.get();
    ExpPtr newValue = makeBinary<OpType> (target, std::move (amount), op);

    if (isPost)
        return make<PostAssignment> (rawTarget, std::move (newValue));

    return make<SelfAssignment> (rawTarget, std::move (newValue));
}

//==============================================================================
ExpPtr Parser::parseExpression()
{
    DepthGuard guard (*this);

    static const juce::Identifier console ("Console");
    // Kept before the first token is consumed. It is needed later for the name of a for-in
    // variable and for recognising Console calls.
    const auto startName = nameFromValue (currentValue);

    // Only the outermost expression of a for loop's head may be "x in collection". Elsewhere
    // the left side would be dropped without a word ("if (k in obj)" would test obj alone) and
    // the name left behind would be taken by the next for-in loop.
    const auto isForHead = std::exchange (readingForHead, false);
    auto lhs = parseBitwiseAndLogical();

    if (currentType == TT::in && !isForHead)
        throwError ("'in' is only part of a for-in loop (for (key in obj)); to ask whether an object has a key, "
                    "write isDefined(obj[key])");

    if (accept (TT::in))
    {
        // The collection is parsed before the iterator name is entered, and it becomes the result.
        // The left side is dropped: its name travels through iteratorNames, with a null loop that
        // parsePrimaryName does not bind to.
        auto collection = parseExpression();
        iteratorNames.add ({ nullptr, startName });
        return collection;
    }

    // The left side was read as an ordinary expression, since the arrow shows up only after it.
    // parseArrowFunction takes the parameter names from its nodes.
    if (accept (TT::arrow))
        return parseArrowFunction (std::move (lhs));

    // Both branches are full expressions, so chains group to the right: "a ? 1 : b ? 2 : 3" reads
    // as "a ? 1 : (b ? 2 : 3)".
    if (accept (TT::question))
    {
        auto e = make<ConditionalOp>();
        e->condition = std::move (lhs);
        e->trueBranch = parseExpression();
        expect (TT::colon);
        e->falseBranch = parseExpression();
        return e;
    }

    if (accept (TT::assign))
    {
        // The value is a full expression, which makes assignment group to the right: "a = b = 3"
        // assigns 3 to b first and then to a.
        auto value = parseExpression();
        return make<Assignment> (std::move (lhs), std::move (value));
    }

    // Pairs a compound token with its plain operator and with the makeSelfAssignment instance for
    // the matching node type. A new compound operator needs a row with all three.
    struct Compound
    {
        TokenType token;
        TokenType op;
        ExpPtr (Parser::*build) (ExpPtr, TokenType, ExpPtr, bool);
    };

    static const Compound compounds[] = {
        { TT::plusEquals, TT::plus, &Parser::makeSelfAssignment<AdditionOp> },
        { TT::minusEquals, TT::minus, &Parser::makeSelfAssignment<SubtractionOp> },
        { TT::timesEquals, TT::times, &Parser::makeSelfAssignment<MultiplyOp> },
        { TT::divideEquals, TT::divide, &Parser::makeSelfAssignment<DivideOp> },
        { TT::moduloEquals, TT::modulo, &Parser::makeSelfAssignment<ModuloOp> },
        { TT::leftShiftEquals, TT::leftShift, &Parser::makeSelfAssignment<LeftShiftOp> },
        { TT::andEquals, TT::bitwiseAnd, &Parser::makeSelfAssignment<BitwiseAndOp> },
        { TT::orEquals, TT::bitwiseOr, &Parser::makeSelfAssignment<BitwiseOrOp> },
        { TT::xorEquals, TT::bitwiseXor, &Parser::makeSelfAssignment<BitwiseXorOp> },
        { TT::rightShiftEquals, TT::rightShift, &Parser::makeSelfAssignment<RightShiftOp> },
    };

    for (const auto& c : compounds)
    {
        if (accept (c.token))
        {
            // The amount is parsed as a subtree of its own, so with a at 10, "a -= 3 - 1" is 10 -
            // 2, which gives 8.
            auto amount = parseExpression();
            return (this->*c.build) (std::move (lhs), c.op, std::move (amount), false);
        }
    }

    // Console calls cost nothing at run time: the whole expression is dropped.
    if (startName == console && !(rootData != nullptr && rootData->keepConsoleCalls))
        return makeEmptyExpression();

    return lhs;
}

// The loosest binary level. Its five operators share one precedence and group from left to right,
// so "a || b && c" is built as "(a || b) && c". Comparisons bind tighter: "a < b && c < d" needs
// no parentheses.
ExpPtr Parser::parseBitwiseAndLogical()
{
    // Starts at 0, as passing through this level adds no nesting by itself. Levels added in the
    // loop are given back when the method returns.
    DepthGuard guard (*this, 0);
    auto a = parseComparison();

    for (;;)
    {
        if (accept (TT::logicalAnd))
        {
            auto b = parseComparison();
            a = makeBinary<LogicalAndOp> (a, std::move (b), TT::logicalAnd);
        }
        else if (accept (TT::logicalOr))
        {
            auto b = parseComparison();
            a = makeBinary<LogicalOrOp> (a, std::move (b), TT::logicalOr);
        }
        else if (accept (TT::bitwiseAnd))
        {
            auto b = parseComparison();
            a = makeBinary<BitwiseAndOp> (a, std::move (b), TT::bitwiseAnd);
        }
        else if (accept (TT::bitwiseOr))
        {
            auto b = parseComparison();
            a = makeBinary<BitwiseOrOp> (a, std::move (b), TT::bitwiseOr);
        }
        else if (accept (TT::bitwiseXor))
        {
            auto b = parseComparison();
            a = makeBinary<BitwiseXorOp> (a, std::move (b), TT::bitwiseXor);
        }
        else
            break;

        guard.addLevel(); // a long operator chain is a deep tree
    }

    return a;
}

// All comparisons share one level and group from left to right: "3 > 2 > 1" compares the result of
// "3 > 2" with 1.
ExpPtr Parser::parseComparison()
{
    DepthGuard guard (*this, 0);
    auto a = parseShift();

    for (;;)
    {
        if (accept (TT::equals))
        {
            auto b = parseShift();
            a = makeBinary<EqualsOp> (a, std::move (b), TT::equals);
        }
        else if (accept (TT::notEquals))
        {
            auto b = parseShift();
            a = makeBinary<NotEqualsOp> (a, std::move (b), TT::notEquals);
        }
        else if (accept (TT::typeEquals))
        {
            auto b = parseShift();
            a = makeBinary<TypeEqualsOp> (a, std::move (b), TT::typeEquals);
        }
        else if (accept (TT::typeNotEquals))
        {
            auto b = parseShift();
            a = makeBinary<TypeNotEqualsOp> (a, std::move (b), TT::typeNotEquals);
        }
        else if (accept (TT::lessThan))
        {
            auto b = parseShift();
            a = makeBinary<LessThanOp> (a, std::move (b), TT::lessThan);
        }
        else if (accept (TT::lessThanOrEqual))
        {
            auto b = parseShift();
            a = makeBinary<LessThanOrEqualOp> (a, std::move (b), TT::lessThanOrEqual);
        }
        else if (accept (TT::greaterThan))
        {
            auto b = parseShift();
            a = makeBinary<GreaterThanOp> (a, std::move (b), TT::greaterThan);
        }
        else if (accept (TT::greaterThanOrEqual))
        {
            auto b = parseShift();
            a = makeBinary<GreaterThanOrEqualOp> (a, std::move (b), TT::greaterThanOrEqual);
        }
        else
            break;

        // The finished comparison becomes the left operand of the next one, so the tree grows one
        // level deeper with each operator even though the parser itself only loops.
        guard.addLevel();
    }

    return a;
}

// The left operand is a sum, so "1 + 1 << 2" shifts 2. The right side takes in all that follows:
// "1 << 2 + 1" is 1 << 3, or 8, and "a << 1 | 1" reads as "a << (1 | 1)".
ExpPtr Parser::parseShift()
{
    DepthGuard guard (*this, 0);
    auto a = parseSum();

    // The right operand of a shift is a whole expression.
    for (;;)
    {
        if (accept (TT::leftShift))
        {
            auto b = parseExpression();
            a = makeBinary<LeftShiftOp> (a, std::move (b), TT::leftShift);
        }
        else if (accept (TT::rightShift))
        {
            auto b = parseExpression();
            a = makeBinary<RightShiftOp> (a, std::move (b), TT::rightShift);
        }
        else if (accept (TT::rightShiftUnsigned))
        {
            auto b = parseExpression();
            a = makeBinary<RightShiftUnsignedOp> (a, std::move (b), TT::rightShiftUnsigned);
        }
        else
            break;

        // Adds to the levels parseExpression counts for the right operand. Those have already been
        // given back by now, while the node built here stays in the tree.
        guard.addLevel();
    }

    return a;
}

// Groups from left to right, which matters for subtraction: "10 - 3 - 2" is built as (10 - 3) - 2
// and gives 5.
ExpPtr Parser::parseSum()
{
    DepthGuard guard (*this, 0);
    auto a = parseProduct();

    for (;;)
    {
        if (accept (TT::plus))
        {
            auto b = parseProduct();
            a = makeBinary<AdditionOp> (a, std::move (b), TT::plus);
        }
        else if (accept (TT::minus))
        {
            auto b = parseProduct();
            a = makeBinary<SubtractionOp> (a, std::move (b), TT::minus);
        }
        else
            break;

        // The levels are held until the whole chain has been read, so a long sum runs into the
        // nesting limit instead of building a tree too deep to walk.
        guard.addLevel();
    }

    return a;
}

// The tightest binary level. Its operands are unary expressions, so "-a * b" negates a before
// multiplying, and "12 / 3 * 2" is (12 / 3) * 2, which is 8.
ExpPtr Parser::parseProduct()
{
    DepthGuard guard (*this, 0);
    auto a = parseUnary();

    for (;;)
    {
        if (accept (TT::times))
        {
            auto b = parseUnary();
            a = makeBinary<MultiplyOp> (a, std::move (b), TT::times);
        }
        else if (accept (TT::divide))
        {
            auto b = parseUnary();
            a = makeBinary<DivideOp> (a, std::move (b), TT::divide);
        }
        else if (accept (TT::modulo))
        {
            auto b = parseUnary();
            a = makeBinary<ModuloOp> (a, std::move (b), TT::modulo);
        }
        else
            break;

        guard.addLevel();
    }

    return a;
}

// Handles prefix operators, which nest by calling this method again. That path does not pass
// through parseExpression, so the guard counts a level here; otherwise a long run of "!" would
// recurse without limit.
ExpPtr Parser::parseUnary()
{
    DepthGuard guard (*this);

    if (accept (TT::minus))
    {
        // There is no negation node: "-5" is built as 0 - 5.
        ExpPtr zero = make<LiteralValue> (0);
        auto operand = parseUnary();
        return makeBinary<SubtractionOp> (zero, std::move (operand), TT::minus);
    }

    if (accept (TT::logicalNot))
    {
        // Logical not is a comparison with 0: "!5" becomes 0 == 5, which is false, and "!0"
        // becomes 0 == 0, which is true.
        ExpPtr zero = make<LiteralValue> (0);
        auto operand = parseUnary();
        return makeBinary<EqualsOp> (zero, std::move (operand), TT::equals);
    }

    if (accept (TT::plusplus))
        return parsePreIncrement();
    if (accept (TT::minusminus))
        return parsePreDecrement();
    if (accept (TT::typeof_))
        return parseTypeof();

    // Null means that no namespace was written in front, so parsePrimaryName starts its search
    // from the current namespace.
    return parsePrimary (nullptr);
}

// The operand is a primary with its postfix parts, so "++a.b[0]" adds 1 to the element and not to
// a. The result is the same node as for "+= 1".
ExpPtr Parser::parsePreIncrement()
{
    auto target = parsePrimary (nullptr);
    return makeSelfAssignment<AdditionOp> (std::move (target), TT::plus, make<LiteralValue> (1), false);
}

// Mirrors parsePreIncrement with a subtraction: "--a" is built like "a -= 1".
ExpPtr Parser::parsePreDecrement()
{
    auto target = parsePrimary (nullptr);
    return makeSelfAssignment<SubtractionOp> (std::move (target), TT::minus, make<LiteralValue> (1), false);
}

// Turns the operator into a call of a function named typeof, which is looked up by name at run
// time. Its argument is a unary expression, so "typeof a + b" applies to a alone.
ExpPtr Parser::parseTypeof()
{
    static const juce::Identifier typeofName ("typeof");
    auto call = make<FunctionCall> (make<UnqualifiedName> (typeofName, false));
    call->arguments.add (parseUnary().release());
    return call;
}

// Wraps the input in one node for each member access, call or subscript that follows, from left to
// right. "a.b(1)[2]" becomes a subscript of a call of a member of a. What was built so far is the
// object the next part works on.
ExpPtr Parser::parsePostfix (ExpPtr input)
{
    DepthGuard guard (*this, 0);

    // The level is added in the loop header so that the branches ending in continue count too: a
    // long chain of accesses is as deep a tree as a long sum.
    for (;; guard.addLevel())
    {
        if (accept (TT::dot))
        {
            // The node is given the place of the member's name instead of the place reached after
            // it, which is what make() would use.
            const auto memberLocation = location;
            auto member = readIdentifier();
            input = std::make_unique<DotOperator> (memberLocation, std::move (input), member);
            continue;
        }

        if (currentType == TT::openParen)
        {
            auto call = make<FunctionCall> (std::move (input));
            parseCallArguments (call->arguments);
            input = std::move (call);
            continue;
        }

        if (accept (TT::openBracket))
        {
            auto index = parseExpression();
            input = make<ArraySubscript> (std::move (input), std::move (index));
            expect (TT::closeBracket);
            continue;
        }

        // Ends the chain, as the result of "i++" is a value and not a place that further parts
        // could refer to. The last argument selects PostAssignment over SelfAssignment.
        if (accept (TT::plusplus))
            return makeSelfAssignment<AdditionOp> (std::move (input), TT::plus, make<LiteralValue> (1), true);

        if (accept (TT::minusminus))
            return makeSelfAssignment<SubtractionOp> (std::move (input), TT::minus, make<LiteralValue> (1), true);

        return input;
    }
}

// Reads the arguments without checking their number, since the function being called is an
// expression whose value is not known yet. A comma may stand before the closing parenthesis:
// "f(1,)" passes one argument.
void Parser::parseCallArguments (juce::OwnedArray<Expression>& arguments)
{
    expect (TT::openParen);

    while (currentType != TT::closeParen)
    {
        arguments.add (parseExpression().release());

        if (currentType == TT::closeParen)
            break;

        expect (TT::comma);
    }

    expect (TT::closeParen);
}

//==============================================================================
RootObject::JavascriptNamespace* Parser::findNamespaceHolding (HeldKind kind, JavascriptNamespace* ns,
                                                               const juce::Identifier& name) const
{
    // Asks one namespace for the name in the one table that the kind selects. Each table has its
    // own way to say "not found": a negative index or a null pointer.
    auto holds = [&] (JavascriptNamespace* candidate)
    {
        switch (kind)
        {
        case HeldKind::registerVariable:
            return candidate->registers.getRegisterIndex (name) >= 0;
        case HeldKind::constant:
            return candidate->getConstIndex (name) >= 0;
        case HeldKind::inlineFunction:
            return candidate->getInlineFunction (name) != nullptr;
        }

        return false;
    };

    // The given namespace wins over the root, so a name declared in both means the inner one
    // there.
    if (ns != nullptr && holds (ns))
        return ns;

    // The holder is returned, and not just a yes or no, because the caller needs the index or
    // object from that very namespace.
    return holds (rootData) ? rootData : nullptr;
}

// Parses the smallest unit of an expression and, for most forms, the postfix parts after it. The
// namespace is given when a prefix such as "Foo." has just been read and is passed on to the name
// search.
ExpPtr Parser::parsePrimary (JavascriptNamespace* ns)
{
    DepthGuard guard (*this, 0);

    if (currentType == TT::identifier)
        return parsePrimaryName (ns);

    if (accept (TT::openParen))
        return parsePostfix (parseParenthesisedList());

    // The script's true and false are the numbers 1 and 0, and not values of a separate type.
    if (accept (TT::true_))
        return parsePostfix (make<LiteralValue> (1));
    if (accept (TT::false_))
        return parsePostfix (make<LiteralValue> (0));
    if (accept (TT::null_))
        return parsePostfix (make<LiteralValue> (juce::var()));
    if (accept (TT::undefined))
        return parsePostfix (makeEmptyExpression());

    if (currentType == TT::literal)
    {
        // The value is put in the node before advance() replaces currentValue with that of the
        // next token.
        auto v = make<LiteralValue> (currentValue);
        advance();
        return parsePostfix (std::move (v));
    }

    if (currentType == TT::openBrace)
        return parsePostfix (parseObjectLiteral());

    if (currentType == TT::openBracket)
        return parsePostfix (parseArrayLiteral());

    // No postfix parts are read after a bare function expression. To call one on the spot it must
    // stand in parentheses, as that path goes through parsePostfix.
    if (accept (TT::function))
        return parseFunctionExpression();

    if (currentType == TT::new_)
        throwError ("new is not supported anymore");

    // Built into the language and not looked up as a function, so the argument is kept as an
    // expression node for the test.
    if (accept (TT::isDefined))
    {
        expect (TT::openParen);
        auto tested = parseExpression();
        expect (TT::closeParen);
        return make<IsDefinedTest> (std::move (tested));
    }

    throwError ("Found " + getTokenName (currentType) + " when expecting an expression");
}

// Binds a name at parse time to the storage it stands for. The first step that knows the name
// wins, so the order of the steps is the rule for shadowing: a parameter hides a constant, for
// example, and a constant hides a global. Moving a step changes what existing scripts mean.
ExpPtr Parser::parsePrimaryName (JavascriptNamespace* explicitNamespace)
{
    // The token is left in place for now. The branches make their node first and consume the name
    // afterwards, because make() stamps the node with the current location.
    auto name = juce::Identifier (currentValue.toString());

    // 1. The own namespace's prefix inside its block.
    if (explicitNamespace == nullptr && currentNamespace != rootData && name == currentNamespace->id)
    {
        // Inside the block of Foo, "Foo.x" is treated as plain "x": the prefix is consumed and the
        // search goes on with the member's name.
        expect (TT::identifier);
        expect (TT::dot);

        // Known to fail at this point; it is called for the located error it throws.
        if (currentType != TT::identifier)
            expect (TT::identifier);

        name = juce::Identifier (currentValue.toString());
    }

    // Null stands for "root only". The current namespace is left out when it is the root, since
    // findNamespaceHolding falls back to the root anyway.
    JavascriptNamespace* searchFirst =
        explicitNamespace != nullptr ? explicitNamespace : (currentNamespace != rootData ? currentNamespace : nullptr);

    // 2. A for-in loop variable.
    for (const auto& entry : iteratorNames)
    {
        if (entry.name == name)
        {
            // An entry without a loop comes from a for-in head whose loop is not attached yet. The
            // name then keeps the meaning the later steps give it.
            if (entry.loop != nullptr)
            {
                readIdentifier();
                return parsePostfix (make<LoopStatement::IteratorName> (entry.loop));
            }

            break;
        }
    }

    // True when the function being parsed lists this name among its captures. It lifts the ban on
    // names of the enclosing inline function and selects step 6.
    const auto isCaptured = [&]
    {
        if (currentFunction != nullptr)
            for (auto* e : currentFunction->captureExpressions)
                if (e->getVariableName() == name.toString())
                    return true;

        return false;
    }();

    // 3. Names of an enclosing inline function are out of reach in a nested function body.
    const bool blockedByNestedFunction = enclosingInlineFunction != nullptr && !isCaptured;

    // Fails loudly instead of letting the search go on, where the name could bind to a constant or
    // global that happens to share it.
    if (blockedByNestedFunction)
    {
        if (enclosingInlineFunction->getParameterIndex (name) >= 0)
            throwError ("Can't reference inline function parameters in nested function body");

        if (enclosingInlineFunction->localProperties.contains (name))
            throwError ("Can't reference local variables in nested function body");
    }

    // 4. Parameters and locals of the inline function being parsed.
    if (!blockedByNestedFunction && currentInlineFunction != nullptr)
    {
        // Bound by position. Parameters are tested before locals, so a parameter wins if both have
        // the name.
        const auto index = currentInlineFunction->getParameterIndex (name);

        if (index >= 0)
        {
            auto e = make<InlineFunction::ParameterReference> (currentInlineFunction, index);
            readIdentifier();
            return parsePostfix (std::move (e));
        }

        if (currentInlineFunction->localProperties.contains (name))
        {
            auto e = make<LocalReference> (currentInlineFunction, name);
            readIdentifier();
            return parsePostfix (std::move (e));
        }
    }

    // 5. A namespace prefix.
    if (auto* ns = rootData->findNamespace (name))
    {
        // The prefix and the dot are consumed, and the member is parsed with that namespace
        // searched first. The inner call also reads the postfix parts, so its result is returned
        // as it is.
        expect (TT::identifier);
        expect (TT::dot);
        return parsePrimary (ns);
    }

    // 6. A name captured by the function expression being parsed.
    if (isCaptured)
    {
        // A captured name stays a lookup by name at run time. This step stands before constants
        // and registers so that the capture takes precedence over them.
        auto e = make<UnqualifiedName> (name, false);
        readIdentifier();
        return parsePostfix (std::move (e));
    }

    // 7. An inline function.
    if (auto* holder = findNamespaceHolding (HeldKind::inlineFunction, searchFirst, name))
        return parsePostfix (parseInlineFunctionCall (holder->getInlineFunction (name)));

    // 8. A constant.
    if (auto* holder = findNamespaceHolding (HeldKind::constant, searchFirst, name))
    {
        // The node holds the namespace and the index there, so both must come from the same
        // holder.
        auto e = make<ConstReference> (holder, holder->getConstIndex (name));
        readIdentifier();
        return parsePostfix (std::move (e));
    }

    // 9. A register.
    if (auto* holder = findNamespaceHolding (HeldKind::registerVariable, searchFirst, name))
    {
        // Keeps a raw pointer to the register storage of the holding namespace, which therefore
        // has to outlive the syntax tree.
        auto e = make<RegisterName> (&holder->registers, holder->registers.getRegisterIndex (name), name);
        readIdentifier();
        return parsePostfix (std::move (e));
    }

    // 10. An API class.
    if (rootData->getApiClass (name) != nullptr)
        return parsePostfix (parseApiReference());

    // 11. A global (none once the data was cleared for the engine's teardown).
    if (rootData->globals != nullptr && rootData->globals->hasProperty (name))
    {
        auto e = make<GlobalReference> (rootData->globals.get(), name);
        readIdentifier();
        return parsePostfix (std::move (e));
    }

    // 12. A parameter or local of the callback being parsed.
    if (!currentCallbackName.isNull())
    {
        if (auto* callback = rootData->findCallback (currentCallbackName))
        {
            for (int i = 0; i < callback->numArgs; ++i)
            {
                if (callback->parameters[i] == name)
                {
                    // The node keeps the address of the value slot. A call must write its
                    // arguments into these same slots for the body to see them.
                    auto e = make<CallbackParameterReference> (&callback->parameterValues[i]);
                    readIdentifier();
                    return parsePostfix (std::move (e));
                }
            }

            if (callback->localProperties.contains (name))
            {
                auto e = make<CallbackLocalReference> (callback, name);
                readIdentifier();
                return parsePostfix (std::move (e));
            }
        }
    }

    // 13. Left to the run time.
    auto e = make<UnqualifiedName> (name, false);
    // Reaching this point is no error: the name may be a variable that is assigned only while the
    // script runs.
    readIdentifier();
    return parsePostfix (std::move (e));
}

// Called after the opening parenthesis has been consumed. A single expression is returned as it
// is, so grouping adds no node. With commas the result is an ExpressionList, which
// parseArrowFunction recognises as a parameter list in "(a, b) => a + b".
ExpPtr Parser::parseParenthesisedList()
{
    auto first = parseExpression();

    if (currentType == TT::closeParen)
    {
        advance();
        return first;
    }

    auto list = make<ExpressionList> (std::move (first));

    while (currentType != TT::closeParen)
    {
        expect (TT::comma);
        list->list.add (parseExpression().release());
    }

    advance();
    return list;
}

// Reads "{ key: value, ... }" into two lists that run in parallel: the name at an index belongs to
// the value at the same index, so both must grow together. A comma before the closing brace is
// accepted.
ExpPtr Parser::parseObjectLiteral()
{
    auto o = make<ObjectDeclaration>();
    expect (TT::openBrace);

    while (currentType != TT::closeBrace)
    {
        // A key is an identifier or a quoted text. A number is a literal too, so the type of the
        // value is tested as well, and "{ 1: x }" is refused.
        const bool isStringKey = currentType == TT::literal && currentValue.isString();
        // Copied now because expect moves on and overwrites currentValue.
        const auto keyText = currentValue.toString();

        expect (isStringKey ? TT::literal : TT::identifier);
        expect (TT::colon);

        // An empty text makes no valid identifier: the toolkit's identifier asserts on it, and
        // the null identifier it gives is what other code takes for "no name".
        if (keyText.isEmpty())
            throwError ("Object keys must not be empty");

        o->names.add (juce::Identifier (keyText));
        o->values.add (parseExpression().release());

        if (currentType == TT::closeBrace)
            break;

        expect (TT::comma);
    }

    expect (TT::closeBrace);
    return o;
}

// "[]" gives an empty array and "[1, 2,]" one of two elements, as the loop condition is tested
// again after the comma. "[1,,2]" is refused because an expression must follow there.
ExpPtr Parser::parseArrayLiteral()
{
    auto a = make<ArrayDeclaration>();
    expect (TT::openBracket);

    while (currentType != TT::closeBracket)
    {
        a->values.add (parseExpression().release());

        if (currentType == TT::closeBracket)
            break;

        expect (TT::comma);
    }

    expect (TT::closeBracket);
    return a;
}

//==============================================================================
juce::String Parser::getFunctionDebugName() const
{
    const auto& program = location.program;

    if (program.contains ("function"))
    {
        const auto start = program.indexOf ("function ");

        if (start < 0)
            return {};

        // The 9 is the length of "function " with its space, so "function foo(a)" yields "foo".
        return program.substring (start + 9).upToFirstOccurrenceOf ("(", false, false);
    }

    if (location.externalFile.isEmpty())
        return "onInit";

    // Backslashes are turned into slashes first, so that "scripts\a.js" and "scripts/a.js" both
    // give "a.js".
    return location.externalFile.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
}

// Makes the object shared by normal and arrow functions. It records the current position and
// namespace, so it has to be called before the body is parsed, while the parser still stands at
// the start.
RootObject::FunctionObject::Ptr Parser::createFunctionObject() const
{
    FunctionObject::Ptr f (new FunctionObject());
    f->locationFile = getFunctionDebugName();
    f->charOffset = getCharacterOffset();
    f->setDefiningScope (rootData, currentNamespace);
    return f;
}

namespace
{
// How a function's text uses "this" as a word of its own, in code, a text or a comment alike (a
// false use costs only a count): not at all, only before a member access (this.x, this[i]),
// or otherwise (read as a value, assigned, declared).
enum class ThisUse
{
    none,
    membersOnly,
    other
};

// Scans the text for the word and stops at the first use that is not a member access. "this.x +
// this[0]" gives membersOnly, "this.x + this" gives other, and a text without the word gives none.
ThisUse thisUseOf (const juce::String& text)
{
    // Read as bytes: every character that matters is ASCII, and an index into the String walks
    // it from its start, so the scan took the text's length times its uses of "this".
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Reading past the end gives a zero byte, so a text that ends in "this" can be tested like any
    // other. That zero is neither a name part nor white space, which also ends the loops and tests
    // below.
    const auto at = [&bytes] (size_t i) { return i < bytes.size() ? bytes[i] : '\0'; };
    const auto isNamePart = [] (char c)
    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'; };

    auto use = ThisUse::none;

    for (auto i = bytes.find ("this"); i != std::string_view::npos; i = bytes.find ("this", i + 1))
    {
        // Skips matches inside longer names, such as "thisValue" or "_this".
        if ((i > 0 && isNamePart (bytes[i - 1])) || isNamePart (at (i + 4)))
            continue;

        auto next = i + 4;

        // White space may stand between the word and its dot or bracket: "this .x" is still a
        // member access.
        while (juce::CharacterFunctions::isWhitespace (at (next)))
            ++next;

        if (at (next) != '.' && at (next) != '[')
            return ThisUse::other;

        // Kept as the result so far; a later use of another kind can still overrule it.
        use = ThisUse::membersOnly;
    }

    return use;
}
} // namespace

// Reads everything after the word function and hands the finished object back in value. The name
// is left as it was when none is written, and the callers decide whether that is allowed.
void Parser::parseFunctionDefinition (juce::var& value, juce::Identifier& name)
{
    const auto sourceStart = location.position;

    if (currentType == TT::identifier)
        name = readIdentifier();

    auto f = createFunctionObject();
    parseFunctionSignatureAndBody (*f);

    // Positions are added to the raw UTF-8 pointer, so they count bytes and not characters; a
    // letter such as "é" takes two. The code kept runs from the first token after the word
    // function to where the tokenizer stands after the body.
    const auto* text = location.program.toRawUTF8();
    f->functionCode =
        juce::String (juce::CharPointer_UTF8 (text + sourceStart), juce::CharPointer_UTF8 (text + location.position));
    const auto thisUse = thisUseOf (f->functionCode);
    // The two flags overlap: a function that uses "this" for member access alone has both set.
    // With no use, keepsThis alone is set, and with any other use namesThis alone.
    f->namesThis = thisUse != ThisUse::none;
    f->keepsThis = thisUse != ThisUse::other;

    f->setFunctionName (name);
    f->commentDoc = docComment;
    docComment = {};
    // The var holds a counted reference, which keeps the object alive once the local pointer is
    // gone.
    value = juce::var (f.get());
}

// Reads an optional capture list, the parameters and the body, as in "[a, b](x) { ... }". The
// order matters: captures are parsed in the surrounding scope, before the parser's state is
// switched to the new function.
void Parser::parseFunctionSignatureAndBody (FunctionObject& f)
{
    DepthGuard guard (*this);

    if (accept (TT::openBracket))
    {
        while (currentType != TT::closeBracket)
        {
            // At this point a capture can still bind to a parameter or local of the inline
            // function around it, which the body itself may not reach directly.
            auto capture = parseExpression();

            // The body finds a capture by its variable name, so an expression without one, such as
            // a literal, could not be referred to.
            if (capture->getVariableName().isEmpty())
                throwError ("Can't capture anonymous expressions");

            f.captureExpressions.add (capture.release());

            if (currentType != TT::closeBracket)
                expect (TT::comma);
        }

        expect (TT::closeBracket);
    }

    expect (TT::openParen);

    while (currentType != TT::closeParen)
    {
        const auto parameterName = currentValue.toString();
        expect (TT::identifier);
        f.parameters.add (parameterName);

        if (currentType == TT::closeParen)
            break;

        expect (TT::comma);
    }

    expect (TT::closeParen);

    // Lets isCaptured in parsePrimaryName see this function's captures while the body is read. All
    // three setters put the old values back when the method ends, also by an error, so nested
    // functions unwind correctly.
    const juce::ScopedValueSetter<FunctionObject*> functionSetter (currentFunction, &f);
    // Must come before the next setter, which clears currentInlineFunction; the other way round
    // the enclosing function would be lost, and its parameters would no longer be refused in the
    // body.
    const juce::ScopedValueSetter<InlineFunction::Object*> enclosingSetter (enclosingInlineFunction,
                                                                            currentInlineFunction);
    // Inside the nested body no inline function is being parsed, so its names must not bind to the
    // outer function's parameters or locals.
    const juce::ScopedValueSetter<InlineFunction::Object*> inlineSetter (currentInlineFunction, nullptr);

    f.body = parseBracedBlock();
}

ExpPtr Parser::parseFunctionExpression()
{
    juce::var function;
    juce::Identifier name;

    // The form with a name belongs to function statements, where the name is what gets assigned.
    if (currentType == TT::identifier)
        throwError ("Inline functions definitions cannot have a name");

    parseFunctionDefinition (function, name);

    auto* f = dynamic_cast<FunctionObject*> (function.getObject());

    // A function with captures gets a node of its own, because the captured expressions have
    // values only at run time. Without captures the object is complete already and serves as a
    // literal.
    if (f != nullptr && !f->captureExpressions.isEmpty())
        return make<AnonymousFunctionWithCapture> (function);

    return make<LiteralValue> (function);
}

// Builds a function from a left side that was already parsed as an expression. "x => x + 1" has a
// single name there, "(a, b) => a + b" a list of them.
ExpPtr Parser::parseArrowFunction (ExpPtr lhs)
{
    static const juce::Identifier unusedArrow ("unusedArrow");

    auto f = createFunctionObject();

    // The nodes are read for their names alone and are not evaluated as expressions.
    if (auto* list = dynamic_cast<ExpressionList*> (lhs.get()))
    {
        for (auto* item : list->list)
            if (auto* n = dynamic_cast<UnqualifiedName*> (item))
                f->parameters.add (n->name);
    }
    else if (auto* n = dynamic_cast<UnqualifiedName*> (lhs.get()))
    {
        f->parameters.add (n->name);
    }

    if (currentType == TT::openBrace)
    {
        f->body = parseBracedBlock();
    }
    else
    {
        auto value = parseExpression();
        // A body without braces is one expression whose value is the result, so "x => x + 1" gets
        // the body "return x + 1".
        f->body = make<ReturnStatement> (std::move (value));
    }

    lhs.reset();
    // The var takes a counted reference to the function before the local pointer is released.
    return make<Assignment> (make<UnqualifiedName> (unusedArrow, true), make<LiteralValue> (juce::var (f.get())));
}

} // namespace vezu
