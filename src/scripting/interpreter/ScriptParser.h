// The parser: tokens to syntax tree, binding names at parse time to the storage they refer to.
// One parser parses one text once, on one thread, and is then destroyed.

#pragma once

#include "scripting/interpreter/ScriptTokenizer.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

struct VezuJavascriptEngine::RootObject::ScriptParser : public ScriptTokenizer
{
    using ExpPtr = Expression::Ptr;
    using StatementPtr = Statement::Ptr;

    /** Where included embedded scripts come from (the project's external script files). The
        parser only hands it on to the parsers of included files. */
    struct IncludeContext : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<IncludeContext>;

        /** The embedded script of that name, empty when there is none. May throw a text
            (a refusal), which becomes a located error at the include. */
        virtual juce::String getEmbeddedScriptText (const juce::String& name) = 0;

        /** Whether an include given as an absolute path may be read. May throw a text (a
            refusal), which becomes a located error at the include. */
        virtual bool mayReadFile (const juce::File&) { return true; }
    };

    /** Included files larger than this are refused. */
    static constexpr juce::int64 maxIncludeFileBytes = 8 << 20;

    /** Reads a script file to include: a missing file gives an empty text; anything but a
        regular file (a device, a FIFO, a folder) or a file above maxIncludeFileBytes fails
        with the reason, so that "/dev/zero" is never read. */
    static juce::Result readIncludeFile (const juce::File& file, juce::String& text);

    /** Recursion is refused past this depth, so hostile text cannot overflow the stack. */
    static constexpr int maxNestingDepth = 256;

    ScriptParser (const juce::String& programText, const juce::String& externalFile, IncludeContext::Ptr context);

    /** The device type {DEVICE} in include names stands for (0 Desktop ... 4 iPhoneAUv3);
        process-wide, set once by the plug-in at start. */
    static void setDeviceType (int newType) noexcept;
    static juce::String getDeviceName();

    //==============================================================================
    /** A whole program: a statement sequence that must end at the end of the text. */
    std::unique_ptr<BlockStatement> parseProgram();

    std::unique_ptr<BlockStatement> parseStatementSequence();
    StatementPtr parseStatement();
    std::unique_ptr<BlockStatement> parseBracedBlock();

    ExpPtr parseExpression();
    ExpPtr parsePrimary (JavascriptNamespace* ns);
    ExpPtr parsePreIncrement();
    ExpPtr parsePreDecrement();

    void parseFunctionDefinition (juce::var& value, juce::Identifier& name);
    void parseFunctionSignatureAndBody (FunctionObject& f);

    /** Pre-pass mode when prepass is given: registers the declaration read from that
        tokenizer (positioned after the keyword) in ns and gives null. */
    StatementPtr parseRegisterDeclaration (JavascriptNamespace* ns, ScriptTokenizer* prepass);
    StatementPtr parseInlineFunction (JavascriptNamespace* ns, ScriptTokenizer* prepass);

    /** Resolves an include name. Fills text and referenceName; an already included file gives
        an empty text unless allowDuplicates is set. A refused file is a located error at
        errorLocation's token (this parser's when null). */
    void loadIncludedScript (const juce::var& nameValue, bool allowDuplicates, juce::String& text,
                             juce::String& referenceName, const ScriptTokenizer* errorLocation = nullptr);

    VezuSpecialData* rootData = nullptr;
    JavascriptNamespace* currentNamespace = nullptr;
    FunctionObject* currentFunction = nullptr;
    InlineFunction::Object* currentInlineFunction = nullptr;
    InlineFunction::Object* enclosingInlineFunction = nullptr;
    juce::Identifier currentCallbackName;

    struct IteratorName
    {
        LoopStatement* loop;
        juce::Identifier name;
    };

    juce::Array<IteratorName> iteratorNames;

    /** Set only while a for loop's head is read: `in` is an operator nowhere else. */
    bool readingForHead = false;

    IncludeContext::Ptr includeContext;

private:
    enum class HeldKind
    {
        registerVariable,
        constant,
        inlineFunction
    };

    /** Counts levels of recursion (and of operator chains, which build deep trees) and
        refuses too deep nesting. The intermediate precedence levels count 0 on entry: one
        parenthesis costs a full expression and a unary operand. */
    struct DepthGuard
    {
        explicit DepthGuard (ScriptParser& p, int initialLevels = 1);
        ~DepthGuard() { parser.depth -= count; }
        void addLevel();

        ScriptParser& parser;
        int count = 0;
    };

    template <typename NodeType, typename... Args> std::unique_ptr<NodeType> make (Args&&... args)
    {
        return std::make_unique<NodeType> (location, std::forward<Args> (args)...);
    }

    ExpPtr makeEmptyExpression() { return make<Expression>(); }

    template <typename OpType> ExpPtr makeBinary (ExpPtr& a, ExpPtr b, TokenType op) { return make<OpType> (a, b, op); }

    template <typename OpType> ExpPtr makeSelfAssignment (ExpPtr target, TokenType op, ExpPtr amount, bool isPost);

    // Statements.
    StatementPtr parseScopedStatement();
    StatementPtr parseIf();
    StatementPtr parseSwitch();
    /** One "case" or "default" clause up to the next one; a clause without statements has no
        body and hands its conditions on to the next clause. */
    std::unique_ptr<CaseStatement> parseCase();
    StatementPtr parseForLoop();
    StatementPtr parseWhileOrDoLoop (bool isDoLoop);
    StatementPtr parseReturn();
    StatementPtr parseInclude();
    juce::String parseIncludeName();
    StatementPtr parseExpressionStatement (ExpPtr e);
    juce::var parseLiteralArgument();
    void expectSemicolonUnlessAtEnd();

    // Expressions.
    ExpPtr parseBitwiseAndLogical();
    ExpPtr parseComparison();
    ExpPtr parseShift();
    ExpPtr parseSum();
    ExpPtr parseProduct();
    ExpPtr parseUnary();
    ExpPtr parsePostfix (ExpPtr input);
    ExpPtr parsePrimaryName (JavascriptNamespace* ns);
    ExpPtr parseParenthesisedList();
    ExpPtr parseObjectLiteral();
    ExpPtr parseArrayLiteral();
    ExpPtr parseFunctionExpression();
    ExpPtr parseTypeof();
    ExpPtr parseArrowFunction (ExpPtr lhs);
    void parseCallArguments (juce::OwnedArray<Expression>& arguments);
    juce::String getFunctionDebugName() const;
    FunctionObject::Ptr createFunctionObject() const;

    // Declarations.
    StatementPtr parseVarDeclaration();
    StatementPtr parseConstDeclaration (JavascriptNamespace* ns);
    StatementPtr parseGlobalDeclaration();
    StatementPtr parseLocalDeclaration();
    StatementPtr parseFunctionStatement();
    StatementPtr parseCallbackDefinition();
    StatementPtr parseNamespace();
    StatementPtr applyListRule (StatementPtr declaration, bool expectSemicolon);
    ExpPtr parseOptionalInitialiser();
    void checkStorage (VezuSpecialData::StorageKind kind, const juce::Identifier& name);
    ExpPtr parseInlineFunctionCall (InlineFunction::Object* f);
    JavascriptNamespace* findNamespaceHolding (HeldKind kind, JavascriptNamespace* ns,
                                               const juce::Identifier& name) const;

    // API classes.
    ExpPtr parseApiReference();
    ExpPtr parseApiCall (ApiClass* apiClass, const juce::Identifier& memberName);

    int depth = 0;
};

} // namespace vezu
