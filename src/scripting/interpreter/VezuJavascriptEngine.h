// The ZidiDoredo engine and its root object, as far as the front half of the interpreter
// needs them: every syntax-tree node, the tokenizer, the parser and the storage records are
// nested in RootObject and declared here, so each family can live in its own header.
//
// Design: source text -> ScriptTokenizer -> ScriptParser -> a tree of Statement nodes that
// own their children. Names are bound at parse time to the storage they live in (registers,
// constants, inline functions, API methods ...); only unbound names are looked up at run time.
// Evaluation hooks are virtual on Statement and Expression; the nodes that the parser builds
// override them where the language gives them meaning.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class ApiClass;

class VezuJavascriptEngine
{
public:
    struct RootObject;
    struct Breakpoint;
    class CyclicReferenceCheckBase;
};

/** The root of one engine: its properties are the script's global variables. */
struct VezuJavascriptEngine::RootObject : public juce::DynamicObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<RootObject>;

    RootObject();
    ~RootObject() override;

    // Locations, errors and scopes.
    struct CodeLocation;
    struct Error;
    struct Scope;

    // Storage records.
    struct RegisterTable;
    struct JavascriptNamespace;
    struct Callback;
    struct IncludeRecord;
    struct VezuSpecialData;

    // Tree bases.
    struct Statement;
    struct Expression;
    struct BinaryOperatorBase;
    struct BinaryOperator;

    // Names, member access and assignment.
    struct UnqualifiedName;
    struct ConstReference;
    struct ArraySubscript;
    struct DotOperator;
    struct Assignment;
    struct SelfAssignment;
    struct PostAssignment;

    // Functions, calls and literals.
    struct FunctionObject;
    struct LiteralValue;
    struct ApiConstant;
    struct ExpressionList;
    struct ArrayDeclaration;
    struct ObjectDeclaration;
    struct AnonymousFunctionWithCapture;
    struct FunctionCall;

    // Blocks, control flow and declarations.
    struct BlockStatement;
    struct IfStatement;
    struct SwitchStatement;
    struct CaseStatement;
    struct LoopStatement;
    struct ReturnStatement;
    struct BreakStatement;
    struct ContinueStatement;
    struct VarStatement;
    struct ConstVarStatement;
    struct GlobalVarStatement;
    struct LocalVarStatement;
    struct CallbackLocalStatement;

    // Operators.
    struct AdditionOp;
    struct SubtractionOp;
    struct MultiplyOp;
    struct DivideOp;
    struct ModuloOp;
    struct BitwiseAndOp;
    struct BitwiseOrOp;
    struct BitwiseXorOp;
    struct LeftShiftOp;
    struct RightShiftOp;
    struct RightShiftUnsignedOp;
    struct EqualsOp;
    struct NotEqualsOp;
    struct LessThanOp;
    struct LessThanOrEqualOp;
    struct GreaterThanOp;
    struct GreaterThanOrEqualOp;
    struct TypeEqualsOp;
    struct TypeNotEqualsOp;
    struct LogicalAndOp;
    struct LogicalOrOp;
    struct ConditionalOp;

    // Scoped block statements.
    struct ScopedBlockStatement;
    struct ScopedSetter;
    struct ScopedSuspender;
    struct ScopedBypasser;
    struct ScopedTracer;
    struct ScopedProfiler;
    struct ScopedCall;
    struct ScopedCounter;
    struct ScopedDumper;
    struct ScopedNoop;
    struct ScopedSampling;
    struct ScopedPrinter;
    struct ScopedLocker;
    struct ScopedBefore;
    struct ScopedAfter;

    // Inline functions, registers, references and API calls.
    struct InlineFunction
    {
        struct Object;
        struct FunctionCall;
        struct ParameterReference;
    };
    struct RegisterVarStatement;
    struct RegisterName;
    struct ApiCall;
    struct IsDefinedTest;
    struct GlobalReference;
    struct LocalReference;
    struct CallbackLocalReference;
    struct CallbackParameterReference;

    // Text to tree.
    struct ScriptTokenizer;
    struct ScriptParser;
    struct DeclarationPrepass;

    /** The namespaces, registers, constants, globals, callbacks, includes and API classes of
        this engine. It is itself the root namespace. */
    VezuSpecialData& getSpecialData() noexcept { return *specialData; }

private:
    std::unique_ptr<VezuSpecialData> specialData;
};

} // namespace vezu
