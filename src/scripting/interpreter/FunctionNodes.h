// Function values, calls and literal nodes.

#pragma once

#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/interpreter/SyntaxTree.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace vezu::builtins
{
class ScriptFunctionCaller;
}

namespace vezu
{
class ConstScriptingObject;

/** A script function value; native code calls it through a weak callback holder, debuggers
    inspect it. */
struct VezuJavascriptEngine::RootObject::FunctionObject final : public juce::DynamicObject,
                                                                public DebugableObjectBase,
                                                                public WeakCallbackHolder::CallableObject,
                                                                public CyclicReferenceCheckBase,
                                                                public LocalScopeCreator
{
    using Ptr = juce::ReferenceCountedObjectPtr<FunctionObject>;

    FunctionObject() noexcept;
    ~FunctionObject() override;

    /** The function a value holds, or null. The call paths use this: an exact type comparison
        stays as cheap as with a single base, where a dynamic_cast walks every base. */
    static FunctionObject* fromVar (const juce::var& v) noexcept
    {
        auto* o = v.getObject();
        return o != nullptr && typeid (*o) == typeid (FunctionObject) ? static_cast<FunctionObject*> (o) : nullptr;
    }

    /** A new function parsed again from the source text with the declarations of the engine
        that parsed this one: no statement, parameter or captured value is shared (captured
        values are deep copies). Once that engine is gone, or the text no longer parses, a plain
        copy of the properties: a body can only be made by parsing, and one that is shared or
        kept past its engine holds the engine's register slots by plain pointers. */
    juce::DynamicObject::Ptr clone() override;

    /** Sets the signature text: name(param1, param2). */
    void setFunctionName (const juce::Identifier& name);

    /** Calls the function with a fresh scope object holding "this", the parameters and the
        captured values. Missing arguments are undefined, surplus ones are dropped. When the
        caller no longer needs the argument values, it passes them as movableArguments (the
        same vars as args.arguments): they are moved into the scope. */
    juce::var invoke (const Scope& callerScope, const juce::var::NativeFunctionArgs& args,
                      juce::var* movableArguments = nullptr);

    /** invoke for a plain call f(...), whose "this" is the caller's scope object: the value is
        made where it is stored, without a var of its own for the arguments, which are moved
        into the scope. */
    juce::var invokePlain (const Scope& callerScope, juce::DynamicObject& callerScopeObject, juce::var* arguments,
                           int numArguments);

    /** The same call with the parameters stored into scopeObject, which the caller may reuse
        for many calls (array visitors, sort comparisons); no "this" is set. */
    juce::var invokeWithScopeObject (const Scope& callerScope, const juce::var::NativeFunctionArgs& args,
                                     juce::DynamicObject& scopeObject);

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;

    // The callable's part: never realtime-safe; the captured values travel with a holder.
    bool isRealtimeSafe() const override { return false; }
    void storeCapturedLocals (juce::NamedValueSet& list, bool store) override;
    juce::String getComment() const override { return commentDoc; }
    // The function's own name, not a callable name that nothing sets: holders keep a function
    // without a name strongly, and callback ids are built from it (they would all be equal).
    juce::Identifier getName() const override { return name; }
    DebugableObjectBase::Location getDefinitionLocation() const override { return { locationFile, charOffset }; }

    // What the debugger shows: the signature, and below it the variables of the last scope a
    // debugger stored (none unless one does).
    juce::Identifier getObjectTypeName() const override { return "Function"; }
    juce::String getDebugDataType() const override { return "function"; }
    juce::String getDebugName() const override { return signature; }
    juce::String getDebugValue() const override { return {}; }
    juce::AttributedString getDescription() const override;
    DebugableObjectBase::Location getLocation() const override { return { locationFile, charOffset }; }

    /** The last scope's property count; 0 without one or while another thread writes it. */
    int getNumChildElements() const override;

    /** "%PARENT%." and the property name, read again from the last scope on demand ("this"
        and vanished properties read void). */
    DebugInformationBase::Ptr getChildElement (int index) override;

    /** A copy of the last scope's properties (an empty object without one). */
    juce::DynamicObject::Ptr createLocalScope() override;

    /** Stores the scope of a finished call for inspection (under the write lock). */
    void setLastScope (juce::DynamicObject::Ptr scope);

    // The cyclic-reference check: the last stored scope is walked as a child "scope" of the
    // function, without its "this" (which the check removes from it).
    void prepareReferenceCheck() override { preparedForReferenceCheck.store (true); }
    bool collectReferences (ReferenceCheckState& state, const juce::Identifier& id) override;
    bool isPreparedForReferenceCheck() const noexcept { return preparedForReferenceCheck.load(); }

    /** Where the parser found the function: what a copy is parsed against. */
    void setDefiningScope (JavascriptNamespace* rootData, JavascriptNamespace* ns);

    juce::Identifier name;
    juce::String callableName;
    juce::String locationFile;
    int charOffset = 0;
    juce::String functionCode;
    juce::Array<juce::Identifier> parameters;
    juce::OwnedArray<Expression> captureExpressions;
    juce::NamedValueSet capturedValues;
    std::unique_ptr<Statement> body;
    juce::String commentDoc;
    juce::String signature;

    /** Names this function's call scopes by their first names ("this", the parameters, the
        captured names, which only grow): no other function has it, so a pooled scope object
        laid out for it needs no look at those names while their count is the same. */
    const std::uint64_t layoutId = nextLayoutId();

    /** False when the function's text (set by the parser) never names "this": its body can
        then neither read nor write its call's "this", and a plain call stores the caller's
        scope object there without a count (see ScopeObject::holdsBorrowedThis). */
    bool namesThis = true;

    /** True when the text (set by the parser) names "this" only before a member access (this.x,
        this[i]), or not at all: the body then never replaces its call's "this", so a method
        call may store there, without a count, a this-object that its caller's scope holds and
        keeps through the call. */
    bool keepsThis = false;

private:
    static std::uint64_t nextLayoutId() noexcept
    {
        static std::atomic<std::uint64_t> last{ 0 };
        return last.fetch_add (1, std::memory_order_relaxed) + 1;
    }

    /** The last scope, or null when none is stored or a writer holds it. */
    juce::DynamicObject::Ptr readLastScope() const;

    juce::DynamicObject::Ptr lastScope;
    mutable juce::ReadWriteLock lastScopeLock;
    std::atomic<bool> preparedForReferenceCheck{ false };

    // Both belong to the engine's special data; weak, so a function outliving its engine
    // (kept in "Globals") holds nothing of it.
    juce::WeakReference<JavascriptNamespace> definingData;
    juce::WeakReference<JavascriptNamespace> definingNamespace;
};

struct VezuJavascriptEngine::RootObject::LiteralValue final : public Expression
{
    LiteralValue (const CodeLocation& l, const juce::var& v) noexcept
        : Expression (l), value (v), number (ScriptNumber::fromVar (v)), isText (v.isString())
    {
        leaf = Leaf::literal;
    }

    juce::var getResult (const Scope&) override { return value; }
    const juce::var& getReference (const Scope&, juce::var&) override { return value; }
    ScriptNumber getNumber (const Scope&, LazyVar& other) override
    {
        if (!number.isNumber())
            other.set (value);

        return number;
    }
    bool isConstant() const override { return true; }
    bool isPure() const override { return true; }

    const juce::var value;
    const ScriptNumber number;
    const bool isText;
};

/** A constant of an API class, frozen into the tree at parse time. */
struct VezuJavascriptEngine::RootObject::ApiConstant : public Expression
{
    ApiConstant (const CodeLocation& l, const juce::var& v) noexcept : Expression (l), value (v) {}

    juce::var getResult (const Scope&) override { return value; }
    const juce::var& getReference (const Scope&, juce::var&) override { return value; }
    bool isConstant() const override { return true; }
    bool isPure() const override { return true; }

    juce::var value;
};

/** A parenthesised comma list, read by the parser (for example as arrow parameters). */
struct VezuJavascriptEngine::RootObject::ExpressionList : public Expression
{
    ExpressionList (const CodeLocation& l, Expression::Ptr first) noexcept : Expression (l)
    {
        list.add (first.release());
    }

    juce::var getResult (const Scope&) override { return {}; }
    bool isConstant() const override { return true; }
    Statement* getChildStatement (int i) override { return list[i]; }

    juce::OwnedArray<Expression> list;
};

/** A literal built from a list of element expressions, which are its children in order. */
struct VezuJavascriptEngine::RootObject::ElementList : public Expression
{
    using Expression::Expression;

    Statement* getChildStatement (int i) override { return values[i]; }
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override
    {
        return replaceChildInList (values, newChild, oldChild);
    }

    juce::OwnedArray<Expression> values;
};

struct VezuJavascriptEngine::RootObject::ArrayDeclaration : public ElementList
{
    using ElementList::ElementList;

    juce::var getResult (const Scope& scope) override;
};

/** The values are the properties' initialisers, in the order of the names. */
struct VezuJavascriptEngine::RootObject::ObjectDeclaration : public ElementList
{
    using ElementList::ElementList;

    juce::var getResult (const Scope& scope) override;

    juce::Array<juce::Identifier> names;
};

/** A function expression with a capture list: refreshes the captured values when evaluated. */
struct VezuJavascriptEngine::RootObject::AnonymousFunctionWithCapture : public Expression
{
    AnonymousFunctionWithCapture (const CodeLocation& l, const juce::var& f) noexcept : Expression (l), function (f) {}

    bool isConstant() const override { return true; }
    juce::var getResult (const Scope& scope) override;

    juce::var function;
    juce::Array<juce::var> capturedValues;
};

struct VezuJavascriptEngine::RootObject::FunctionCall final : public Expression
{
    FunctionCall (const CodeLocation& l, Expression::Ptr f) noexcept : Expression (l), object (std::move (f)) {}

    juce::String getStatementText() const override
    {
        return object != nullptr ? object->getStatementText() + "()" : juce::String();
    }
    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;

    /** Calls what the function expression names: an API method, an inline function, an array
        visitor, a method found on the value or its classes, or a function value. A value that
        cannot be called, a missing method and a wrong argument count are located errors. */
    juce::var getResult (const Scope& scope) override;

    /** The result read as a number without the spare var of the general path. */
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;

    /** As a statement the result is dropped; one that holds nothing to release is not
        destroyed. */
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    /** What the argument tests found is found again when a pass replaced a node below. */
    void subtreeChanged() override;

    /** Script functions receive at most this many arguments. */
    static constexpr int maxFunctionArguments = 16;

    Expression::Ptr object;
    juce::OwnedArray<Expression> arguments;

private:
    /** True when evaluating the arguments cannot change any stored value. Asked on every
        method call: the answer is kept while the tree keeps its shape. */
    bool argumentsArePure() const
    {
        if (const auto known = pureArguments.load (std::memory_order_relaxed); known >= 0)
            return known != 0;

        return findArgumentsArePure();
    }

    bool findArgumentsArePure() const;

    /** True when the one argument is a plain call f (...) of a name whose arguments are each
        pure or an element a[i] of a name by a pure index: a call that may change nothing
        stored, which the run tells by what f and a hold. Kept as argumentsArePure() is. */
    bool argumentIsPlainCall() const
    {
        if (const auto known = plainCallArgument.load (std::memory_order_relaxed); known >= 0)
            return known != 0;

        return findArgumentIsPlainCall();
    }

    bool findArgumentIsPlainCall() const;

    /** Runs a statement a.push (x) that appends x itself (see there); false when it does not. */
    [[gnu::noinline]] bool pushWithoutCall (const Scope& scope);

    /** pushWithoutCall for x = f (...) (see argumentIsPlainCall): appends f's value when f is a
        script function whose body only returns a pure value and every element its arguments
        read is an array's; false, before anything ran, when it does not. */
    [[gnu::noinline]] bool pushCallResult (const Scope& scope);

    /** A method of the script object a constant holds, as a call resolved it. */
    struct ConstObjectMethod
    {
        juce::ReferenceCountedObject* held = nullptr; // what the constant held
        ConstScriptingObject* constObject = nullptr;  // null: held is no script object
        int functionIndex = -1;                       // -1: the object has no method of that name
        int numArgs = -1;
    };

    /** The method a call of constant.child reaches: looked up by name only when the constant
        holds another object than the one resolved last, or its namespace wrote a constant
        since (an object freed there may be followed by another at the same address). */
    ConstObjectMethod findConstObjectMethod (const ConstReference& constant);

    /** Keeps what findConstObjectMethod resolved, unless another thread is keeping its own. */
    void publishConstObjectMethod (const ConstObjectMethod& method, std::uint32_t constWrites);

    /** What a constant's method call resolved, for any thread to read: published under a
        sequence number that is odd while one thread writes it; 0 until the first. Kept as
        atomics, so that calls on two threads neither tear it nor wait for each other. */
    struct ConstObjectCache
    {
        std::atomic<std::uint32_t> sequence{ 0 };
        std::atomic<juce::ReferenceCountedObject*> held{ nullptr };
        std::atomic<ConstScriptingObject*> constObject{ nullptr };
        std::atomic<std::uint32_t> constWrites{ 0 }; // the namespace's count when resolved
        std::atomic<int> functionIndex{ -1 }, numArgs{ -1 };
    };

    Expression* classifiedObject = nullptr; // the object memberObject was found for
    DotOperator* memberObject = nullptr;    // object as a member access, or null
    ConstReference* constParent = nullptr;  // memberObject's parent when a constant, or null
    ConstObjectCache constCall;
    /** The built-in array method taking a function that the member names, or null. */
    juce::var (*arrayVisitor) (const juce::var::NativeFunctionArgs&, builtins::ScriptFunctionCaller&) = nullptr;
    Scope::BuiltinMethodHints builtinHints;                   // where a text's or array's method was found last
    mutable std::atomic<signed char> pureArguments{ -1 };     // argumentsArePure(), -1 until asked
    mutable std::atomic<signed char> plainCallArgument{ -1 }; // argumentIsPlainCall(), -1 until asked
};

} // namespace vezu
