// Inline functions, register variables, references bound at parse time and API calls.

#pragma once

#include "scripting/builtins/NumberForms.h"
#include "scripting/interpreter/SyntaxTree.h"
#include "scripting/interpreter/SpecialData.h"

#include <vector>

namespace vezu
{

/** A function declared with "inline function": fixed parameters, no closure, its own locals. */
struct VezuJavascriptEngine::RootObject::InlineFunction::Object : public juce::DynamicObject,
                                                                  public DebugableObjectBase,
                                                                  public WeakCallbackHolder::CallableObject,
                                                                  public CyclicReferenceCheckBase,
                                                                  public LocalScopeCreator
{
    using Ptr = juce::ReferenceCountedObjectPtr<Object>;

    struct Parameter
    {
        juce::uint8 typeCode = 0; // 0: untyped
        juce::Identifier name;
    };

    Object (const juce::Identifier& functionName, const juce::Array<Parameter>& parameterList,
            const juce::String& fileName, int charPosition);
    ~Object() override;

    int getParameterIndex (const juce::Identifier& id) const noexcept;
    int getNumParameters() const noexcept { return parameters.size(); }

    /** Calls the function with ready-made values; parameters past them read void. Gives the
        returned value, or undefined when the body ends without return. Not re-entrant for one
        function on two threads at once (its ready-made values live in the function). */
    juce::var callWithArguments (const Scope& scope, const juce::var* values, int numValues);

    /** What a call on the running thread sees: its parameter values, locals and last result. */
    struct ThreadState
    {
        const void* currentCall = nullptr;
        const juce::var* parameterValues = nullptr;
        juce::var lastReturnValue;
        juce::NamedValueSet locals;
    };

    /** The running thread's state; its locals start with every declared local name. */
    ThreadState& getThreadState();

    /** Sets the running thread's locals to void, keeping the names. */
    void resetLocals();

    /** For evaluate() while the function runs: the running thread's locals, then every
        parameter with the value of the current call (void outside a call). */
    juce::DynamicObject::Ptr createLocalScope() override;

    // The cyclic-reference check walks the calling thread's locals and then sets them to void;
    // the preparation raises a flag that the walk lowers again.
    void prepareReferenceCheck() override { preparedForReferenceCheck.store (true); }
    bool collectReferences (ReferenceCheckState& state, const juce::Identifier& id) override;
    bool isPreparedForReferenceCheck() const noexcept { return preparedForReferenceCheck.load(); }

    // The debugger lists every inline function as "InlineFunction" under its signature; the
    // value is what the function last returned on the asking thread.
    juce::Identifier getObjectTypeName() const override;
    juce::String getDebugValue() const override { return threadStates.get().lastReturnValue.toString(); }
    juce::String getDebugName() const override { return functionDef; }
    juce::String getDebugDataType() const override { return "function"; }
    juce::AttributedString getDescription() const override;
    Location getLocation() const override { return { locationFile, locationCharPosition }; }

    // The callable's part: inline functions may run on the audio thread.
    bool isRealtimeSafe() const override { return true; }
    juce::String getComment() const override { return commentDoc; }
    juce::Identifier getName() const override { return name; }

    juce::Identifier name;
    juce::Array<Parameter> parameters;
    std::unique_ptr<Statement> body;
    juce::String functionDef; // the signature: name(a, b)
    juce::String commentDoc;
    juce::String locationFile;
    int locationCharPosition = 0;
    juce::NamedValueSet localProperties; // names of the function's "local" variables

private:
    juce::ThreadLocalValue<ThreadState> threadStates;
    juce::Array<juce::var> dynamicValues; // the values of callWithArguments
    std::atomic<bool> preparedForReferenceCheck{ false };
};

struct VezuJavascriptEngine::RootObject::InlineFunction::FunctionCall : public Expression
{
    FunctionCall (const CodeLocation& l, Object* f_) : Expression (l), f (f_), numArgs (f_->getNumParameters())
    {
        parameterValues.insertMultiple (0, {}, numArgs);

        if (numArgs > maxStackValues)
            spillValues.resize ((size_t) (2 * numArgs));
    }

    juce::String getStatementText() const override { return f->name.toString() + "()"; }
    Statement* getChildStatement (int i) override { return parameterExpressions[i]; }
    juce::var getResult (const Scope& scope) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override
    {
        return replaceChildInList (parameterExpressions, newChild, oldChild);
    }

    Object::Ptr f;
    juce::OwnedArray<Expression> parameterExpressions;
    juce::Array<juce::var> parameterValues;
    juce::var returnVar;
    int numArgs;
    int activeCalls = 0; // calls of this node that are running (recursion through any path)

    // A call keeps its new and saved argument values on the stack up to this many; beyond it
    // they live here, two rows per call of this node whose arguments are held, made with the
    // node so that a call allocates nothing (only a deeper recursion than before grows it).
    static constexpr int maxStackValues = 8;
    std::vector<juce::var> spillValues;
    int spillDepth = 0;
};

struct VezuJavascriptEngine::RootObject::InlineFunction::ParameterReference : public Expression
{
    ParameterReference (const CodeLocation& l, Object* f_, int index_) noexcept : Expression (l), f (f_), index (index_)
    {
    }

    juce::String getVariableName() const override { return f->parameters[index].name.toString(); }
    juce::var getResult (const Scope& scope) override;

    Object* f;
    int index;
};

struct VezuJavascriptEngine::RootObject::RegisterVarStatement : public Declaration<Statement>
{
    RegisterVarStatement (const CodeLocation& l, RegisterStorage* table, const juce::Identifier& n,
                          Expression::Ptr init) noexcept
        : Declaration (l, n, std::move (init)), registers (table)
    {
    }

    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;
    bool replaceChildStatement (Statement::Ptr&, Statement*) override { return false; }

    RegisterStorage* registers;
};

struct VezuJavascriptEngine::RootObject::RegisterName : public Expression
{
    RegisterName (const CodeLocation& l, RegisterStorage* table, int slot, const juce::Identifier& n) noexcept
        : Expression (l), registers (table), indexInRegister (slot), data (table->getVarPointerOrFallback (slot)),
          name (n)
    {
    }

    juce::String getVariableName() const override { return name.toString(); }
    juce::var getResult (const Scope&) override { return *data; }
    const juce::var& getReference (const Scope&, juce::var&) override { return *data; }
    ScriptNumber getNumber (const Scope&, LazyVar& other) override { return numberOf (*data, other); }
    bool isPure() const override { return true; }
    void assign (const Scope&, const juce::var& newValue) override { *data = newValue; }
    void assignNumber (const Scope&, const ScriptNumber& n) override { storeNumber (*data, n); }

    RegisterStorage* registers;
    int indexInRegister;
    juce::var* data;
    juce::Identifier name;
};

/** A call of an API class method, bound to its slot and argument count at parse time. */
struct VezuJavascriptEngine::RootObject::ApiCall : public Expression
{
    static constexpr int maxArguments = 5;

    /** An API method used as a value: a native function that calls the bound slot. */
    struct DynamicCall
    {
        juce::var operator() (const juce::var::NativeFunctionArgs& args) const;

        CodeLocation location;
        ApiClass::Ptr apiClass;
        int functionIndex;
        int expectedArguments;
    };

    ApiCall (const CodeLocation& l, ApiClass* c, int expectedArguments, int slot) noexcept
        : Expression (l), expectedNumArguments (expectedArguments), functionIndex (slot), apiClass (c)
    {
    }

    juce::String getStatementText() const override;
    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    juce::var getResult (const Scope& scope) override;

    /** A method whose id names one of the class's argument-only methods, called with constant
        arguments. */
    bool isConstant() const override;

    /** The result read as a number without the spare var of the general path (operands of
        arithmetic are mostly calls of Math). */
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;

    int expectedNumArguments;
    Expression::Ptr argumentList[maxArguments];
    int functionIndex;
    juce::Identifier methodName, methodId; // left empty by the parser
    ApiClass::Ptr apiClass;

    /** The method's number form, which a call whose arguments are numbers calls unboxed (found
        by the parser; null when the class has none for it). */
    builtins::NumberForms::Call numberForm = nullptr;
};

struct VezuJavascriptEngine::RootObject::IsDefinedTest : public Expression
{
    IsDefinedTest (const CodeLocation& l, Expression::Ptr test_) noexcept : Expression (l), test (std::move (test_)) {}

    bool isConstant() const override { return test->isConstant(); }
    Statement* getChildStatement (int i) override { return i == 0 ? test.get() : nullptr; }
    juce::var getResult (const Scope& scope) override;

    Expression::Ptr test;
};

struct VezuJavascriptEngine::RootObject::GlobalReference : public Expression
{
    GlobalReference (const CodeLocation& l, juce::DynamicObject* globals_, const juce::Identifier& id_) noexcept
        : Expression (l), globals (globals_), id (id_)
    {
    }

    juce::String getVariableName() const override { return id.toString(); }
    juce::String getStatementText() const override { return {}; }
    juce::var getResult (const Scope&) override { return globals != nullptr ? globals->getProperty (id) : juce::var(); }
    void assign (const Scope&, const juce::var& newValue) override
    {
        if (globals != nullptr)
            globals->setProperty (id, newValue);
    }

    juce::DynamicObject::Ptr globals;
    juce::Identifier id;
};

struct VezuJavascriptEngine::RootObject::LocalReference : public Expression
{
    LocalReference (const CodeLocation& l, InlineFunction::Object* f, const juce::Identifier& n) noexcept
        : Expression (l), parentFunction (f), name (n)
    {
    }

    juce::String getVariableName() const override { return name.toString(); }
    juce::var getResult (const Scope& scope) override;
    void assign (const Scope& scope, const juce::var& newValue) override;

    InlineFunction::Object* parentFunction;
    juce::Identifier name;
};

struct VezuJavascriptEngine::RootObject::CallbackLocalReference : public Expression
{
    CallbackLocalReference (const CodeLocation& l, Callback* c, const juce::Identifier& n) noexcept
        : Expression (l), parentCallback (c), name (n)
    {
    }

    juce::String getVariableName() const override { return name.toString(); }
    juce::var getResult (const Scope&) override { return parentCallback->localProperties[name]; }
    void assign (const Scope&, const juce::var& newValue) override
    {
        parentCallback->localProperties.set (name, newValue);
    }

    Callback* parentCallback;
    juce::Identifier name;
};

struct VezuJavascriptEngine::RootObject::CallbackParameterReference : public Expression
{
    CallbackParameterReference (const CodeLocation& l, juce::var* slot) noexcept : Expression (l), data (slot) {}

    juce::var getResult (const Scope&) override { return *data; }
    const juce::var& getReference (const Scope&, juce::var&) override { return *data; }
    ScriptNumber getNumber (const Scope&, LazyVar& other) override { return numberOf (*data, other); }
    bool isPure() const override { return true; }

    juce::var* data;
};

} // namespace vezu
