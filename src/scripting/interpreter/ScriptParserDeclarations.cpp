// Declarations (var, const, reg, global, local), function and callback definitions, inline
// functions, namespace blocks and API references.

#include "scripting/interpreter/ScriptParser.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
using Parser = RootObject::ScriptParser;
using ExpPtr = Parser::ExpPtr;
using StorageKind = RootObject::VezuSpecialData::StorageKind;
namespace TT = TokenTypes;

namespace
{
// An empty text gives the null identifier, because juce::Identifier asserts when it is built from
// an empty string. Callers test for that with isNull().
juce::Identifier identifierFrom (const juce::var& v)
{
    const auto text = v.toString();
    return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}
} // namespace

// Turns a failed storage check into a parse error that carries the check's own text. The
// declaration parsers call it so that one name is not held by two kinds of storage, where the
// search order in parsePrimaryName would silently decide which one a use means.
void Parser::checkStorage (StorageKind kind, const juce::Identifier& name)
{
    const auto r = rootData->checkIfExistsInOtherStorage (kind, name);

    if (r.failed())
        throwError (r.getErrorMessage());
}

// Reads the "= value" part of a declaration, if there is one.
ExpPtr Parser::parseOptionalInitialiser()
{
    if (accept (TT::assign))
        return parseExpression();

    // A declaration without a value gets an empty expression instead of a null pointer, so the
    // statement nodes are handed an initialiser node in both cases.
    return makeEmptyExpression();
}

// Finishes a declaration whose first name has been read. A comma hands the rest to
// parseVarDeclaration, which comes back here, so "var a = 1, b = 2, c" becomes a block of a and a
// block of b and c.
Parser::StatementPtr Parser::applyListRule (StatementPtr declaration, bool expectSemicolon)
{
    if (accept (TT::comma))
    {
        auto block = make<BlockStatement>();
        // The block's list takes over ownership, which is why the unique pointers are released
        // into it.
        block->statements.add (declaration.release());
        block->statements.add (parseVarDeclaration().release());
        return block;
    }

    // Reached for the last name of a list, so one semicolon ends the whole list and not each name.
    if (expectSemicolon)
        expect (TT::semicolon);

    return declaration;
}

Parser::StatementPtr Parser::parseVarDeclaration()
{
    if (currentInlineFunction != nullptr)
        throwError ("Can't declare var statement in inline function");

    // The location is kept before readIdentifier moves on, so that the statement points at the
    // name. The name and location are locals because the initialiser is parsed inside the argument
    // list below, where the order of evaluation is not fixed.
    const auto nameLocation = location;
    const auto name = readIdentifier();
    auto s = std::make_unique<VarStatement> (nameLocation, name, parseOptionalInitialiser());
    checkStorage (StorageKind::variable, name);
    return applyListRule (std::move (s), true);
}

// Parses a constant into the given namespace. The name is entered after its initialiser has been
// read, so a use inside the initialiser does not bind to the constant being declared.
Parser::StatementPtr Parser::parseConstDeclaration (JavascriptNamespace* ns)
{
    // The word var is optional: "const x = 1" and "const var x = 1" give the same statement.
    accept (TT::var);

    if (currentFunction != nullptr || currentInlineFunction != nullptr || enclosingInlineFunction != nullptr)
        throwError ("Can't declare const var statement inside function body");

    const auto nameLocation = location;
    const auto name = readIdentifier();
    auto s = std::make_unique<ConstVarStatement> (nameLocation, ns, name, parseOptionalInitialiser());
    checkStorage (StorageKind::constant, name);

    // The entry must exist from here on, as parsePrimaryName binds later uses to the constant's
    // index in this table. The text is a placeholder for the value.
    ns->constObjects.set (name, "uninitialised");
    ns->comments.set (name, docComment);
    docComment = {};

    // A constant leaves its ";" to the statement parser (an empty statement).
    return applyListRule (std::move (s), false);
}

// Works in two passes. The pre-pass reserves the register and its source location; the full parse
// then builds the statement that initialises it. The register therefore exists before any code of
// the full parse is read, and uses can bind to its index.
Parser::StatementPtr Parser::parseRegisterDeclaration (JavascriptNamespace* ns, ScriptTokenizer* prepass)
{
    if (prepass != nullptr)
    {
        auto& t = *prepass;
        t.skipTypeAnnotation();
        // The name is looked at but not consumed, so the caller's tokenizer still stands on it
        // afterwards.
        const auto name = identifierFrom (t.currentValue);

        ns->registers.addRegister (name, {});
        ns->registerLocations.add ({ t.location.externalFile, t.location.position });
        if (!name.isNull())
            ns->comments.set (name, t.docComment);

        t.docComment = {};

        // One location is stored for each registration, so both counts go up together. If they
        // differ, addRegister did not take a new register for this name. The message names the
        // register with its namespace, such as "Foo.x: error at definition", or just "x" in the
        // root.
        if (ns->registers.getNumUsedRegisters() != ns->registerLocations.size())
            t.throwError ((ns == rootData ? juce::String() : ns->id.toString() + ".") + name.toString() +
                          ": error at definition");

        return nullptr;
    }

    skipTypeAnnotation();
    const auto nameLocation = location;
    const auto name = readIdentifier();
    checkStorage (StorageKind::registerVariable, name);
    auto s = std::make_unique<RegisterVarStatement> (nameLocation, &ns->registers, name, parseOptionalInitialiser());
    return applyListRule (std::move (s), true);
}

// Declares a global and makes the name known at parse time, so that uses after it bind to a
// GlobalReference in parsePrimaryName.
Parser::StatementPtr Parser::parseGlobalDeclaration()
{
    const auto nameLocation = location;
    const auto name = readIdentifier();
    auto s = std::make_unique<GlobalVarStatement> (nameLocation, name, parseOptionalInitialiser());

    // A property that is already there keeps its value, so declaring the global again does not
    // reset it during parsing. The null test covers globals that have been cleared.
    if (auto* globals = rootData->globals.get(); globals != nullptr && !globals->hasProperty (name))
        globals->setProperty (name, juce::var::undefined());

    return applyListRule (std::move (s), true);
}

// Picks the owner of the local: the inline function being parsed comes first, then the callback
// being parsed. Outside both there is no storage to put it in, and the declaration is refused.
Parser::StatementPtr Parser::parseLocalDeclaration()
{
    const auto nameLocation = location;
    const auto name = readIdentifier();

    // The name becomes a local once its initialiser is read: there it still means what it meant
    // before the declaration (local x = x + 1 reads the outer x).
    if (auto* function = currentInlineFunction)
    {
        auto s = std::make_unique<LocalVarStatement> (nameLocation, function, name, parseOptionalInitialiser());
        function->localProperties.set (name, {});
        return applyListRule (std::move (s), true);
    }

    if (!currentCallbackName.isNull())
    {
        if (auto* callback = rootData->findCallback (currentCallbackName))
        {
            auto s =
                std::make_unique<CallbackLocalStatement> (nameLocation, callback, name, parseOptionalInitialiser());
            callback->localProperties.set (name, {});
            return applyListRule (std::move (s), true);
        }
    }

    throwError ("Cannot define local variables outside of inline functions or callbacks.");
}

//==============================================================================
Parser::StatementPtr Parser::parseFunctionStatement()
{
    // A name that belongs to a known callback fills that callback in; any other name defines an
    // ordinary function.
    if (currentType == TT::identifier && rootData->findCallback (identifierFrom (currentValue)) != nullptr)
        return parseCallbackDefinition();

    const auto nameLocation = location;
    juce::var function;
    juce::Identifier name;
    parseFunctionDefinition (function, name);

    // The name is checked after the whole function has been read, because parseFunctionDefinition
    // treats it as optional for the sake of function expressions.
    if (name.isNull())
        throwError ("Functions defined at statement-level must have a name");

    // A function statement is an assignment: "function f() {}" stores the finished function object
    // under the name f when the statement runs.
    return std::make_unique<Assignment> (nameLocation, std::make_unique<UnqualifiedName> (nameLocation, name, true),
                                         std::make_unique<LiteralValue> (nameLocation, function));
}

// Fills in the parameters and body of an existing callback. The caller must have checked that the
// current identifier names one.
Parser::StatementPtr Parser::parseCallbackDefinition()
{
    auto* callback = rootData->findCallback (readIdentifier());
    jassert (callback != nullptr);

    expect (TT::openParen);

    // The parameter names are free but their number is fixed: a callback with numArgs 2 takes "(a,
    // b)" and refuses "(a)" at the missing comma.
    for (int i = 0; i < callback->numArgs; ++i)
    {
        // Read before expect moves to the next token. A token of another kind stores a null name,
        // and the expect below then throws.
        callback->parameters[i] = currentType == TT::identifier ? identifierFrom (currentValue) : juce::Identifier();
        expect (TT::identifier);
        callback->parameterValues[i] = juce::var::undefined();

        if (i != callback->numArgs - 1)
            expect (TT::comma);
    }

    expect (TT::closeParen);

    // While this is set, parsePrimaryName resolves the callback's parameters and locals, and
    // parseLocalDeclaration adds to them. The setter restores the old name on every way out,
    // errors included.
    const juce::ScopedValueSetter<juce::Identifier> callbackSetter (currentCallbackName, callback->callbackName);
    auto body = parseBracedBlock();
    // Must be read before the body is moved away on the next line. An empty body leaves the
    // callback marked as having no code.
    callback->hasCode = !body->statements.isEmpty();
    callback->setBody (std::move (body));
    // The callback owns the body, so the surrounding statement sequence gets an empty statement
    // that does nothing in its place.
    return make<Statement>();
}

// The pre-pass registers name, parameters and location without reading the body. The full parse
// finds that object again and gives it a body. Calls can thus be bound, and their arguments
// counted, before the definition itself is reached.
Parser::StatementPtr Parser::parseInlineFunction (JavascriptNamespace* ns, ScriptTokenizer* prepass)
{
    if (prepass != nullptr)
    {
        auto& t = *prepass;
        const auto fileName = t.location.externalFile;
        const auto charPosition = t.location.position;

        t.expect (TT::function);
        t.skipTypeAnnotation();
        const auto name = identifierFrom (t.currentValue);
        t.expect (TT::identifier);
        t.expect (TT::openParen);

        juce::Array<InlineFunction::Object::Parameter> parameters;

        while (t.currentType != TT::closeParen)
        {
            const auto parameterName = identifierFrom (t.currentValue);
            t.expect (TT::identifier);

            // A parameter may carry a type, as in "a: int". It is read past and not stored.
            if (t.accept (TT::colon))
                t.readIdentifier();

            parameters.add ({ 0, parameterName });

            if (t.currentType != TT::closeParen)
                t.expect (TT::comma);
        }

        t.expect (TT::closeParen);
        ns->inlineFunctions.add (new InlineFunction::Object (name, parameters, fileName, charPosition));
        t.accept (TT::semicolon);
        return nullptr;
    }

    if (currentInlineFunction != nullptr)
        throwError ("No nested inline functions allowed.");

    expect (TT::function);
    skipTypeAnnotation();
    const auto name = readIdentifier();
    expect (TT::openParen);

    // The parameters are already known from the pre-pass, so they are skipped. The test for the
    // end of the text stops the loop on an unclosed list, and the expect below then reports it.
    while (currentType != TT::closeParen && currentType != TT::eof)
        advance();

    expect (TT::closeParen);

    // The object exists before its body is parsed, so a call to itself inside the body binds like
    // any other.
    auto* f = ns->getInlineFunction (name);

    if (f == nullptr)
        throwError ("Error at inline function parsing");

    {
        const juce::ScopedValueSetter<InlineFunction::Object*> inlineSetter (currentInlineFunction, f);
        f->commentDoc = docComment;
        // Taken and cleared before the body is read, so the function's comment does not pass to a
        // declaration inside it.
        docComment = {};
        f->body = parseBracedBlock();
    }

    accept (TT::semicolon);
    return make<Statement>();
}

// Parses a use of an inline function, with the current token on its name. With parentheses it is a
// call whose argument count is checked now; without them it is the function object as a value.
ExpPtr Parser::parseInlineFunctionCall (InlineFunction::Object* f)
{
    // Made before the name is consumed, so that the call's location is the name and not the
    // parenthesis.
    auto call = make<InlineFunction::FunctionCall> (f);
    readIdentifier();

    if (currentType != TT::openParen)
        return make<LiteralValue> (juce::var (f));

    expect (TT::openParen);

    // Every comma is followed by an argument: "f(1,)" is refused.
    if (currentType != TT::closeParen)
    {
        for (;;)
        {
            call->parameterExpressions.add (parseExpression().release());

            if (currentType == TT::closeParen)
                break;

            expect (TT::comma);
        }
    }

    // Checked while still on the closing parenthesis, so the error points into the call. With two
    // parameters, "f(1)" fails with 1 against an expected 2.
    if (call->parameterExpressions.size() != f->getNumParameters())
        throwError ("Inline function call " + f->name.toString() +
                    ": parameter amount mismatch: " + juce::String (call->parameterExpressions.size()) +
                    " (Expected: " + juce::String (f->getNumParameters()) + ")");

    expect (TT::closeParen);
    return call;
}

Parser::StatementPtr Parser::parseNamespace()
{
    // Namespaces are looked up before API classes in parsePrimaryName, so a namespace with one of
    // these names would hide an API class of that name.
    static const juce::StringArray illegalNames{ "Settings",   "Engine", "Message", "Server",
                                                 "FileSystem", "Synth",  "Sampler", "Console" };

    const auto name = readIdentifier();

    if (illegalNames.contains (name.toString()))
        throwError ("Illegal namespace ID");

    // The namespace must already be registered in the root data; this method opens it but does not
    // create it.
    auto* ns = rootData->findNamespace (name);

    if (ns == nullptr)
        throwError ("Error at parsing namespace");

    // Names in the block are searched in this namespace first and in the root after it. Setting
    // the root again below ends that.
    currentNamespace = ns;
    auto block = parseBracedBlock();
    currentNamespace = rootData;
    return block;
}

//==============================================================================
ExpPtr Parser::parseApiReference()
{
    const auto className = readIdentifier();
    auto* apiClass = rootData->getApiClass (className);
    jassert (apiClass != nullptr);

    expect (TT::dot);
    const auto memberLocation = location;
    const auto member = readIdentifier();

    // Constants are tried before functions. Their value is read now and stored in the node, so the
    // reference needs no lookup by name at run time.
    if (apiClass->getNumConstants() > 0)
    {
        const auto index = apiClass->getConstantIndex (member);

        if (index >= 0)
            return std::make_unique<ApiConstant> (memberLocation, apiClass->getConstantValue (index));
    }

    return parseApiCall (apiClass, member);
}

// Binds a method of an API class to its slot and argument count at parse time, so an unknown name
// or a wrong number of arguments fails before the script runs.
ExpPtr Parser::parseApiCall (ApiClass* apiClass, const juce::Identifier& memberName)
{
    int slot = -1, expected = -1;
    const auto fullName = apiClass->getObjectTypeName().toString() + "." + memberName.toString();

    if (!apiClass->findFunction (memberName, slot, expected))
        throwError ("Function / constant not found: " + fullName);

    auto call = make<ApiCall> (apiClass, expected, slot);

    // The cast gives null for a class that does not offer number forms, and the call is then left
    // as it was made.
    if (auto* forms = dynamic_cast<const builtins::NumberForms*> (apiClass))
        call->numberForm = forms->findNumberForm (expected, slot);

    // Without parentheses the method itself is the value, as when it is stored in a variable. The
    // wrapper carries the class, slot and argument count that a later call needs.
    if (!accept (TT::openParen))
    {
        ApiCall::DynamicCall dynamicCall{ location, apiClass, slot, expected };
        return make<LiteralValue> (juce::var (juce::var::NativeFunction (dynamicCall)));
    }

    int numArguments = 0;

    while (currentType != TT::closeParen)
    {
        // Tested before the argument is parsed and stored, so the index into argumentList stays
        // below expected.
        if (numArguments == expected)
            throwError ("Too many arguments in API call " + fullName + "(). Expected: " + juce::String (expected));

        call->argumentList[numArguments++] = parseExpression();

        if (currentType != TT::closeParen)
            expect (TT::comma);
    }

    // The loop has already refused too many arguments, so this catches too few.
    if (numArguments != expected)
        throwError ("Call to " + fullName + "(): argument number mismatch : " + juce::String (numArguments) +
                    " (Expected : " + juce::String (expected) + ")");

    expect (TT::closeParen);
    return call;
}

} // namespace vezu
