// Statement parsing: sequences, blocks, dot statements, control flow, includes.

#include "scripting/interpreter/ScriptParser.h"

#include <sys/stat.h>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
using Parser = RootObject::ScriptParser;
namespace TT = TokenTypes;

namespace
{
// Index into the name table of getDeviceName(). It belongs to the whole process, not to one
// parser, so a change affects each include name resolved afterwards. It is atomic so that setting
// and reading may happen on different threads.
std::atomic<int> deviceType{ 0 };
} // namespace

// The context is shared, not exclusive: parseInclude() hands the same one to the parser it creates
// for an included script, so nested includes are resolved under the same rules.
Parser::ScriptParser (const juce::String& programText, const juce::String& externalFile, IncludeContext::Ptr context)
    : ScriptTokenizer (programText, externalFile), includeContext (std::move (context))
{
}

void Parser::setDeviceType (int newType) noexcept
{
    // Stored without a range check; getDeviceName() does the checking when it reads the value.
    deviceType = newType;
}

juce::String Parser::getDeviceName()
{
    // The order is the meaning of the device number: 0 gives "Desktop", 3 gives "iPhone".
    // Inserting a name in the middle would shift the ones after it.
    static const char* const names[] = { "Desktop", "iPad", "iPadAUv3", "iPhone", "iPhoneAUv3" };
    // Loaded once, so the value that passes the range check is also the one used as the index,
    // even if another thread changes it in between. A number outside the table gives an empty
    // string.
    const auto type = deviceType.load();
    return juce::isPositiveAndBelow (type, (int) std::size (names)) ? juce::String (names[type]) : juce::String();
}

Parser::DepthGuard::DepthGuard (ScriptParser& p, int initialLevels) : parser (p)
{
    for (int i = 0; i < initialLevels; ++i)
        addLevel();
}

void Parser::DepthGuard::addLevel()
{
    ++count;

    // Exactly maxNestingDepth levels may be open; the next one raises a script error. This bounds
    // the recursion of the parser, so deeply nested text ends in an error and not in a stack
    // overflow.
    if (++parser.depth > maxNestingDepth)
        parser.throwError ("Nesting too deep");
}

//==============================================================================
std::unique_ptr<RootObject::BlockStatement> Parser::parseProgram()
{
    // The sequence stops at a "}" as well as at the end of the text, because parseBracedBlock()
    // uses the same function. Which of the two is right is for the caller to check.
    auto block = parseStatementSequence();

    // A stray "}" would otherwise end the program early and drop the rest of the text.
    if (currentType != TT::eof)
        expect (TT::eof);

    return block;
}

// Sorts what parseStatement() returns into two lists: dot statements go to scopedStatements, the
// rest to statements. The closing token is left unread for the caller.
std::unique_ptr<RootObject::BlockStatement> Parser::parseStatementSequence()
{
    auto block = make<BlockStatement>();
    // Stays false while only dot statements have been read. An empty statement counts as ordinary,
    // so a lone ";" before a dot statement is enough to have that dot statement refused.
    bool seenOrdinaryStatement = false;

    while (currentType != TT::closeBrace && currentType != TT::eof)
    {
        auto s = parseStatement();

        if (auto* scoped = dynamic_cast<ScopedBlockStatement*> (s.get()))
        {
            // The parser's own description refuses a dot statement after an ordinary one; the
            // scoped statements' description would let it stand anywhere and still set up before
            // the first statement. What the text may hold is the parser's to say, and a lock or
            // setter written after some lines would otherwise also cover the lines before it.
            if (seenOrdinaryStatement)
                throwError ("Scoped block statements must be added at the scope start.");

            // Ownership moves from the general pointer to one of the scoped type. Until here s
            // still owns the node, so the throw above does not leak it.
            s.release();
            std::unique_ptr<ScopedBlockStatement> owned (scoped);

            // A debug-only statement is parsed in full, and so has to be well formed and correctly
            // placed, but is not added to the block; it is destroyed with owned.
            if (!owned->isDebugOnly())
                block->scopedStatements.add (owned.release());

            // Leaves seenOrdinaryStatement alone, so several dot statements may follow each other
            // at the start of a scope.
            continue;
        }

        block->statements.add (s.release());
        seenOrdinaryStatement = true;
    }

    // Taken while the closing "}" or the end of the text is still the current token, so it marks
    // the end of the block and not what follows it.
    block->endLocation = location;
    return block;
}

std::unique_ptr<RootObject::BlockStatement> Parser::parseBracedBlock()
{
    expect (TT::openBrace);
    auto block = parseStatementSequence();
    expect (TT::closeBrace);
    return block;
}

// The last statement of a text may leave out its semicolon. Before a "}" it is still required: "{
// a = 1 }" is refused, while "a = 1" at the very end is accepted.
void Parser::expectSemicolonUnlessAtEnd()
{
    if (currentType != TT::eof)
        expect (TT::semicolon);
}

// Takes an expression that is already parsed. The node itself serves as the statement, without a
// wrapper around it.
Parser::StatementPtr Parser::parseExpressionStatement (ExpPtr e)
{
    expectSemicolonUnlessAtEnd();
    return e;
}

// Chooses the parser by the first token. Keywords are consumed here, so the functions called for
// them start at the token after the keyword; expressions and braced blocks start at the current
// token.
Parser::StatementPtr Parser::parseStatement()
{
    // Held until the statement is complete, so it counts the statements currently open inside one
    // another: blocks, branches and loop bodies all come back through this function.
    DepthGuard guard (*this);

    const auto t = currentType;

    if (t == TT::dot)
    {
        advance();
        auto s = parseScopedStatement();
        accept (TT::semicolon); // a dot statement's ";" is part of it, not an ordinary statement
        return s;
    }

    if (t == TT::include)
    {
        advance();
        return parseInclude();
    }
    if (t == TT::inline_)
    {
        advance();
        return parseInlineFunction (currentNamespace, nullptr);
    }
    if (t == TT::openBrace)
        return parseBracedBlock();
    if (t == TT::const_)
    {
        advance();
        return parseConstDeclaration (currentNamespace);
    }
    if (t == TT::var)
    {
        advance();
        return parseVarDeclaration();
    }
    if (t == TT::reg)
    {
        advance();
        return parseRegisterDeclaration (currentNamespace, nullptr);
    }
    if (t == TT::global)
    {
        advance();
        return parseGlobalDeclaration();
    }
    if (t == TT::local)
    {
        advance();
        return parseLocalDeclaration();
    }
    if (t == TT::namespace_)
    {
        advance();
        return parseNamespace();
    }

    // Control-flow statements point at their keyword.
    const auto keywordLocation = location;
    // The location is copied beforehand because the node is only created after advance() has moved
    // past the keyword. The statement passed in must not be null.
    auto atKeyword = [&keywordLocation] (StatementPtr s)
    {
        s->location = keywordLocation;
        return s;
    };

    if (t == TT::if_)
    {
        advance();
        return atKeyword (parseIf());
    }
    if (t == TT::while_)
    {
        advance();
        return atKeyword (parseWhileOrDoLoop (false));
    }
    if (t == TT::do_)
    {
        advance();
        return atKeyword (parseWhileOrDoLoop (true));
    }
    if (t == TT::for_)
    {
        advance();
        return atKeyword (parseForLoop());
    }
    if (t == TT::return_)
    {
        advance();
        return atKeyword (parseReturn());
    }
    if (t == TT::switch_)
    {
        advance();
        return atKeyword (parseSwitch());
    }
    if (t == TT::break_)
    {
        advance();
        return atKeyword (make<BreakStatement>());
    }
    if (t == TT::continue_)
    {
        advance();
        return atKeyword (make<ContinueStatement>());
    }
    if (t == TT::function)
    {
        advance();
        return parseFunctionStatement();
    }
    if (t == TT::semicolon)
    {
        advance();
        return make<Statement>();
    }
    if (t == TT::plusplus)
    {
        advance();
        return parsePreIncrement();
    }
    if (t == TT::minusminus)
    {
        advance();
        return parsePreDecrement();
    }

    if (t == TT::openParen || t == TT::openBracket)
        return parseExpressionStatement (parsePrimary (nullptr));

    if (t == TT::identifier || t == TT::literal || t == TT::minus)
        return parseExpressionStatement (parseExpression());

    // Reached when a statement is required but the token cannot start one, as in "if (a) }", where
    // parseIf() asks for a branch and finds the brace.
    throwError ("Found " + getTokenName (t) + " when expecting a statement");
}

//==============================================================================
juce::var Parser::parseLiteralArgument()
{
    expect (TT::openParen);
    // Copied before expect() moves on to the next token. If the token is not a literal, that
    // expect() fails and the copy is not used.
    auto value = currentValue;
    expect (TT::literal);
    expect (TT::closeParen);
    return value;
}

// Called with the dot already consumed. Reads an optional condition, then the name, then the
// arguments that name calls for. A form with a condition looks like ".if (ready): print("x");".
Parser::StatementPtr Parser::parseScopedStatement()
{
    static const juce::Identifier set ("set"), defer ("defer"), bypass ("bypass"), trace ("trace"), profile ("profile"),
        call ("call"), count ("count"), dump ("dump"), noop ("noop"), sample ("sample"), print ("print"), lock ("lock"),
        before ("before"), after ("after");

    // Stays null when there is no "if" prefix. It is moved into the node, and only one branch
    // below runs, so it is handed over once.
    ExpPtr condition;

    if (accept (TT::if_))
    {
        expect (TT::openParen);
        condition = parseExpression();
        expect (TT::closeParen);
        expect (TT::colon);
    }

    const auto nameLocation = location;
    const auto name = readIdentifier();

    // Each node takes the location of its name.
    auto at = [&] (auto node)
    {
        // Taken and returned by value with its concrete type, so a branch can fill in the fields
        // of that type before the pointer is converted to a plain statement.
        node->location = nameLocation;
        return node;
    };

    // Both arguments are required, in this order. They are passed out by reference, so each
    // statement type can store them in its own fields.
    auto parseTwo = [this] (ExpPtr& a, ExpPtr& b)
    {
        expect (TT::openParen);
        a = parseExpression();
        expect (TT::comma);
        b = parseExpression();
        expect (TT::closeParen);
    };

    if (name == set)
    {
        auto s = at (make<ScopedSetter> (std::move (condition)));
        parseTwo (s->target, s->value);
        return s;
    }

    if (name == defer)
    {
        auto s = at (make<ScopedSuspender> (std::move (condition)));
        s->key = parseLiteralArgument().toString();
        return s;
    }

    if (name == bypass)
    {
        auto s = at (make<ScopedBypasser> (std::move (condition)));
        parseTwo (s->broadcaster, s->resend);
        return s;
    }

    if (name == trace)
    {
        auto s = at (make<ScopedTracer> (std::move (condition)));
        s->literal = parseLiteralArgument();
        return s;
    }

    if (name == profile)
    {
        auto s = at (make<ScopedProfiler> (std::move (condition)));
        s->source = std::make_unique<dummy::DebugSession::ProfileDataSource>();
        parseLiteralArgument();
        return s;
    }

    if (name == call)
    {
        auto s = at (make<ScopedCall> (std::move (condition)));
        expect (TT::openParen);
        s->function = parseExpression();

        // Without a comma the function must be the only argument. After a comma the list runs
        // until the closing parenthesis, so ".call(f, a, b)" stores a and b as arguments, and a
        // trailing comma adds none.
        if (accept (TT::comma))
        {
            for (;;)
            {
                if (currentType == TT::closeParen || currentType == TT::eof)
                {
                    advance();
                    break;
                }

                s->arguments.add (parseExpression().release());
                accept (TT::comma);
            }
        }
        else
        {
            expect (TT::closeParen);
        }

        // Makes one empty value per argument, so that argumentValues and arguments have the same
        // length and share their indexes. It has to wait until the list is complete.
        s->argumentValues.insertMultiple (0, {}, s->arguments.size());
        return s;
    }

    if (name == count)
    {
        auto s = at (make<ScopedCounter> (std::move (condition)));
        s->name = parseLiteralArgument();
        return s;
    }

    if (name == dump)
    {
        auto s = at (make<ScopedDumper> (std::move (condition)));
        expect (TT::openParen);

        for (;;)
        {
            if (currentType == TT::closeParen || currentType == TT::eof)
            {
                advance();
                break;
            }

            s->expressions.add (parseExpression().release());
            accept (TT::comma);
        }

        // The list may end at once in the loop above, so an empty ".dump()" is caught here.
        if (s->expressions.isEmpty())
            throwError ("expected expressions");

        return s;
    }

    if (name == noop)
    {
        auto s = at (make<ScopedNoop> (std::move (condition)));
        expect (TT::openParen);

        for (;;)
        {
            if (currentType == TT::closeParen || currentType == TT::eof)
            {
                advance();
                accept (TT::closeParen);
                break;
            }

            // The expression is parsed for its syntax and then discarded, so the arguments must be
            // well formed but are not kept in the node.
            parseExpression();
            accept (TT::comma);
        }

        return s;
    }

    if (name == sample)
    {
        auto s = at (make<ScopedSampling> (std::move (condition)));
        expect (TT::openParen);
        s->expression = parseExpression();
        expect (TT::closeParen);
        return s;
    }

    if (name == print)
    {
        auto s = at (make<ScopedPrinter> (std::move (condition)));
        s->literal = parseLiteralArgument();
        return s;
    }

    if (name == lock)
    {
        auto s = at (make<ScopedLocker> (std::move (condition)));
        expect (TT::openParen);
        auto kind = parseExpression();
        expect (TT::closeParen);

        // The lock kind is fixed now: evaluated once, in a scope that holds nothing.
        const Scope empty (nullptr, nullptr, nullptr);
        // Only the resulting number is kept; the expression is destroyed on return. It therefore
        // has to be something that can be worked out without variables of the running script.
        s->lockType = (int) kind->getResult (empty);
        return s;
    }

    if (name == before || name == after)
    {
        // The arguments are read before the node exists, since both types take the same pair:
        // expected value first, actual value second. The node still gets the location of the name,
        // because at() sets it explicitly.
        ExpPtr a, b;
        parseTwo (a, b);

        if (name == before)
        {
            auto s = at (make<ScopedBefore> (std::move (condition)));
            s->expected = std::move (a);
            s->actual = std::move (b);
            return s;
        }

        auto s = at (make<ScopedAfter> (std::move (condition)));
        s->expected = std::move (a);
        s->actual = std::move (b);
        return s;
    }

    throwError ("unknown scope statement type " + name.toString());
}

//==============================================================================
Parser::StatementPtr Parser::parseIf()
{
    auto s = make<IfStatement>();
    expect (TT::openParen);
    s->condition = parseExpression();
    expect (TT::closeParen);
    // An "else" belongs to the nearest "if": in "if (a) if (b) x; else y;" the inner call runs
    // first and takes it.
    s->trueBranch = parseStatement();
    // A missing "else" becomes an empty statement, so falseBranch is not null after parsing.
    s->falseBranch = accept (TT::else_) ? parseStatement() : make<Statement>();
    return s;
}

Parser::StatementPtr Parser::parseSwitch()
{
    auto s = make<SwitchStatement>();
    expect (TT::openParen);
    s->condition = parseExpression();
    expect (TT::closeParen);
    expect (TT::openBrace);

    // Holds the conditions of labels without a body until a clause with one arrives. For "case 1:
    // case 2: x;" the first clause passes on 1, the second has 2 and a body, and ends up with the
    // conditions 2 and 1.
    juce::OwnedArray<Expression> pendingConditions;

    while (currentType == TT::case_ || currentType == TT::default_)
    {
        const bool isDefault = currentType == TT::default_;
        auto clause = parseCase();

        if (clause->body == nullptr)
        {
            // Moves ownership, so the conditions outlive the clause that is destroyed at the end
            // of this pass.
            while (!clause->conditions.isEmpty())
                pendingConditions.add (clause->conditions.removeAndReturn (0));

            continue;
        }

        // Applies to a default clause too: in "case 1: default: x;" the condition 1 is attached to
        // the default clause.
        while (!pendingConditions.isEmpty())
            clause->conditions.add (pendingConditions.removeAndReturn (0));

        if (isDefault)
            s->defaultCase = std::move (clause);
        else
            s->cases.add (clause.release());
    }

    expect (TT::closeBrace);
    return s;
}

// Called with "case" or "default" as the current token. A null body in the result means another
// label or the closing brace came directly after the colon; parseSwitch() relies on this to let
// labels share a body.
std::unique_ptr<VezuJavascriptEngine::RootObject::CaseStatement> Parser::parseCase()
{
    const bool isDefault = currentType == TT::default_;
    auto clause = make<CaseStatement> (isDefault);
    advance();

    if (!isDefault)
        clause->conditions.add (parseExpression().release());

    expect (TT::colon);

    if (currentType == TT::openBrace)
    {
        // The braces enclose the whole body, so a "break" has to stand inside them.
        clause->body = parseBracedBlock();
    }
    else if (currentType != TT::case_ && currentType != TT::default_ && currentType != TT::closeBrace)
    {
        // Without braces the body runs up to the next label or the closing brace. It also stops at
        // the end of the text, which leaves the missing "}" for parseSwitch() to report.
        auto body = make<BlockStatement>();

        while (currentType != TT::case_ && currentType != TT::default_ && currentType != TT::closeBrace &&
               currentType != TT::eof)
            body->statements.add (parseStatement().release());

        clause->body = std::move (body);
    }

    return clause;
}

// Handles two forms: the one with initialiser, condition and iterator, and the one that walks
// through a collection. Which one it is shows only after the first expression, so that is parsed
// before the loop node is made.
Parser::StatementPtr Parser::parseForLoop()
{
    expect (TT::openParen);
    const bool hasVar = currentType == TT::var;

    if (hasVar)
    {
        if (currentInlineFunction != nullptr)
            throwError ("Can't use var initialiser inside inline function");

        advance();
    }

    // The earlier value is put back when this function ends, also when it ends by an error.
    const juce::ScopedValueSetter<bool> head (readingForHead, true);
    ExpPtr initialiserExpression = parseExpression();
    StatementPtr initialiser;

    // A plain assignment such as "i = 0" is turned into a declaration when it stands in a
    // function, with or without "var". In a function it becomes a variable, in an inline function
    // a local one; outside both it stays an assignment that may define the name.
    if (auto* a = dynamic_cast<Assignment*> (initialiserExpression.get()))
    {
        if (auto* n = dynamic_cast<UnqualifiedName*> (a->target.get()))
        {
            n->allowRootDefinition = true;

            if (currentFunction != nullptr)
            {
                checkStorage (VezuSpecialData::StorageKind::variable, n->name);
                initialiser = std::make_unique<VarStatement> (a->location, n->name, std::move (a->newValue));
            }
            else if (currentInlineFunction != nullptr)
            {
                checkStorage (VezuSpecialData::StorageKind::localVariable, n->name);
                // Registers the name with an empty value in the inline function, so that it is a
                // known local before the condition, iterator and body are parsed.
                currentInlineFunction->localProperties.set (n->name, {});
                initialiser = std::make_unique<LocalVarStatement> (a->location, currentInlineFunction, n->name,
                                                                   std::move (a->newValue));
            }
        }
    }

    // With "var" it is the three-part form in any case. Without it, a ")" right after the first
    // expression marks the collection form, and anything else the three-part form.
    if (hasVar || currentType != TT::closeParen)
    {
        auto loop = make<LoopStatement> (false, false);
        // When a declaration was built, the value has been moved out of the original assignment,
        // so that assignment must no longer be used.
        loop->initialiser =
            initialiser != nullptr ? std::move (initialiser) : StatementPtr (std::move (initialiserExpression));
        expectSemicolonUnlessAtEnd();

        // The first semicolon is already consumed, so another one here means an empty condition,
        // which counts as true: "for (i = 0;; i++)" runs until something in the body ends it.
        if (accept (TT::semicolon))
        {
            loop->condition = make<LiteralValue> (true);
        }
        else
        {
            loop->condition = parseExpression();
            expect (TT::semicolon);
        }

        if (accept (TT::closeParen))
        {
            // An empty iterator becomes an empty statement, so the loop has no null part.
            loop->iterator = make<Statement>();
        }
        else
        {
            loop->iterator = parseExpression();
            expect (TT::closeParen);
        }

        loop->body = parseStatement();
        // Called last, when condition, iterator and body are all in place.
        loop->findCountingForm();
        return loop;
    }

    auto loop = make<LoopStatement> (false, true);

    // Binds the first iterator name that has no loop yet. Names of enclosing loops already have
    // theirs, so a nested loop does not take them over. This comes before the body is parsed, so
    // the name is tied to its loop by then.
    for (auto& entry : iteratorNames)
    {
        if (entry.loop == nullptr)
        {
            entry.loop = loop.get();
            break;
        }
    }

    loop->currentIterator = std::move (initialiserExpression);
    loop->condition = make<LiteralValue> (true);
    loop->initialiser = make<Statement>();
    loop->iterator = make<Statement>();
    expect (TT::closeParen);
    loop->body = parseStatement();

    // The entry holds a plain pointer to the loop and is only meant for parsing the body. Removing
    // it ends the use of the name and keeps no pointer that could outlive the loop.
    iteratorNames.removeIf ([&loop] (const IteratorName& e) { return e.loop == loop.get(); });
    return loop;
}

Parser::StatementPtr Parser::parseWhileOrDoLoop (bool isDoLoop)
{
    auto loop = make<LoopStatement> (isDoLoop, false);
    loop->initialiser = make<Statement>();
    loop->iterator = make<Statement>();

    // The body of a do loop must have braces, while that of a while loop may be a single
    // statement. Both forms have an empty initialiser and iterator.
    if (isDoLoop)
    {
        loop->body = parseBracedBlock();
        expect (TT::while_);
    }

    expect (TT::openParen);
    loop->condition = parseExpression();
    expect (TT::closeParen);

    if (!isDoLoop)
        loop->body = parseStatement();

    loop->findCountingForm();
    return loop;
}

Parser::StatementPtr Parser::parseReturn()
{
    // A bare "return;" gets an empty expression, so the statement has an expression either way.
    // After a value the semicolon is optional, so "{ return x }" is accepted.
    if (accept (TT::semicolon))
        return make<ReturnStatement> (makeEmptyExpression());

    auto r = make<ReturnStatement> (parseExpression());
    accept (TT::semicolon);
    return r;
}

//==============================================================================
void Parser::loadIncludedScript (const juce::var& nameValue, bool allowDuplicates, juce::String& text,
                                 juce::String& referenceName, const ScriptTokenizer* errorLocation)
{
    // Errors are reported at the position of the given tokenizer or, without one, at that of this
    // parser.
    const auto& at = errorLocation != nullptr ? *errorLocation : static_cast<const ScriptTokenizer&> (*this);

    // Quotes are removed wherever they occur in the name, not only at its ends.
    auto fileName = nameValue.toString().removeCharacters ("\"'");
    // With device number 1, "UI_{DEVICE}.js" becomes "UI_iPad.js". This precedes the duplicate
    // check, so names are compared in their final form.
    fileName = fileName.replace ("{DEVICE}", getDeviceName());
    referenceName = fileName;
    // Cleared first, because the early returns below rely on it: an empty text tells the caller
    // there is nothing to parse.
    text = {};

    // Recognises a leading slash, a backslash or a drive letter: in "C:/a.js" the second character
    // is ":". parseIncludeName() repeats this test to decide what to record, so the two must stay
    // the same.
    const bool isAbsolute =
        fileName.startsWithChar ('\\') || fileName.startsWithChar ('/') || fileName.substring (1, 2) == ":";

    if (isAbsolute)
    {
        // Absolute names are compared with filePath, which is empty for relative includes. The
        // comparison is by text, so two spellings of one path count as two files.
        if (!allowDuplicates)
            for (auto* r : rootData->includedFiles)
                if (r->filePath == fileName)
                    return;

        // A name can look absolute above and still not be so on the platform in use, such as a
        // drive letter outside Windows. Its text then stays empty.
        if (juce::File::isAbsolutePath (fileName))
        {
            const juce::File file (fileName);

            bool mayRead = true;

            try
            {
                // Without a context there is no restriction. The context can refuse in two ways,
                // by returning false or by throwing a message; both end as a script error at the
                // include.
                mayRead = includeContext == nullptr || includeContext->mayReadFile (file);
            }
            catch (const juce::String& refusal)
            {
                at.throwError (refusal);
            }

            if (!mayRead)
                at.throwError ("Cannot include " + fileName + ": outside the folders scripts may include from");

            if (const auto r = readIncludeFile (file, text); r.failed())
                at.throwError (r.getErrorMessage());
        }

        return;
    }

    // Relative names are compared by reference name. Their text comes from the context and not
    // from a file opened here; without a context it stays empty.
    if (!allowDuplicates)
        for (auto* r : rootData->includedFiles)
            if (r->referenceName == fileName)
                return;

    if (includeContext != nullptr)
    {
        try
        {
            text = includeContext->getEmbeddedScriptText (fileName);
        }
        catch (const juce::String& refusal)
        {
            at.throwError (refusal);
        }
    }
}

// On success the text may still be empty: a path that cannot be looked up counts as nothing to
// include, not as a failure.
juce::Result Parser::readIncludeFile (const juce::File& file, juce::String& text)
{
    text = {};
    struct stat info
    {
    };

    // stat follows links: what counts is the file that would be read.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::ok();

    // Keeps out directories, devices and pipes; opening or reading a pipe could block the parser.
    if (!S_ISREG (info.st_mode))
        return juce::Result::fail ("Cannot include " + file.getFullPathName() + ": not a regular file");

    if ((juce::int64) info.st_size > maxIncludeFileBytes)
        return juce::Result::fail ("Cannot include " + file.getFullPathName() + ": larger than " +
                                   juce::String (maxIncludeFileBytes >> 20) + " MB");

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return juce::Result::fail ("Cannot include " + file.getFullPathName() + ": " +
                                   in.getStatus().getErrorMessage());

    juce::MemoryBlock data;
    // Asks for one byte more than allowed. If the file has grown since its size was checked, the
    // extra byte shows it, and the file is refused instead of being cut off at the limit.
    in.readIntoMemoryBlock (data, (ssize_t) maxIncludeFileBytes + 1);
    if ((juce::int64) data.getSize() > maxIncludeFileBytes)
        return juce::Result::fail ("Cannot include " + file.getFullPathName() + ": larger than " +
                                   juce::String (maxIncludeFileBytes >> 20) + " MB");

    text = data.toString();
    return juce::Result::ok();
}

// Returns the resolved name of a script still to be parsed, or an empty string when there is
// nothing to parse. Only "(" is consumed; the literal stays current because parseInclude() reads
// it again.
juce::String Parser::parseIncludeName()
{
    if (currentNamespace != rootData)
        throwError ("Including files inside namespaces is not supported");

    expect (TT::openParen);

    juce::String text, referenceName;
    loadIncludedScript (currentValue, false, text, referenceName);

    // Covers a script that is already included as well as an empty one. Neither adds a record.
    if (text.isEmpty())
        return {};

    const bool isAbsolute = referenceName.startsWithChar ('\\') || referenceName.startsWithChar ('/') ||
                            referenceName.substring (1, 2) == ":";
    // Recorded before the script is parsed. If a includes b and b includes a again, the second
    // request for a finds this record and yields nothing, so the circle ends.
    rootData->includedFiles.add (new IncludeRecord (isAbsolute ? referenceName : juce::String(), referenceName));
    return referenceName;
}

Parser::StatementPtr Parser::parseInclude()
{
    const auto includeValue = [this]
    {
        // the value the name is read from: the literal after "("
        return currentValue;
    };

    const auto referenceName = parseIncludeName();

    // Nothing to parse, but the rest of the include statement still has to be consumed, and an
    // empty statement takes its place.
    if (referenceName.isEmpty())
    {
        expect (TT::literal);
        expect (TT::closeParen);
        expect (TT::semicolon);
        return make<Statement>();
    }

    juce::String text, ignored;
    // Duplicates must be allowed here: parseIncludeName() has just recorded this name, and with
    // the check on, the text would come back empty.
    loadIncludedScript (includeValue(), true, text, ignored);

    ScriptParser included (text, referenceName, includeContext);
    // The included script shares the root data, so its definitions and include records join those
    // of the including script. It starts in the root namespace, the only one parseIncludeName()
    // accepts.
    included.rootData = rootData;
    included.currentNamespace = rootData;
    // Continues the count of the including parser, so a chain of nested includes is held to the
    // same nesting limit as nested blocks.
    included.depth = depth;

    std::unique_ptr<BlockStatement> block;

    try
    {
        block = included.parseProgram();
    }
    catch (const Error& e)
    {
        if (auto* last = rootData->includedFiles.getLast())
            last->result = juce::Result::fail (e.errorMessage);

        // The failure is noted in the include record, then passed on, so the including script
        // fails as well.
        throw;
    }

    // Consumed only now, since the name had to remain the current value until the second load. The
    // semicolon is required here even at the end of the text, unlike after an expression
    // statement.
    expect (TT::literal);
    expect (TT::closeParen);
    expect (TT::semicolon);
    return block;
}

} // namespace vezu
