/*
 * Gives the syntax-tree nodes their default evaluation, their display texts and the child access
 * through which optimisation passes walk and rewrite the tree. A pass reads children by index with
 * getChildStatement and offers a new node to replaceChildStatement, whose overrides mostly go
 * through shared slot helpers that move the ownership. Nodes that remember something about their
 * children drop or find it again in the same call, since the replaced node may be destroyed right
 * after. Expressions evaluate through getResult, on which the default getReference, getNumber and
 * getCondition build in turn. Function objects keep their last scope behind a read-write lock, and
 * the debug display and the reference check read it through one accessor.
 */
#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/interpreter/eval/ReadOperand.h"
#include "scripting/interpreter/InterpreterIds.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/ScriptParser.h"
#include "scripting/interpreter/SpecialData.h"
#include "scripting/completion/DebugInformationBase.h"
#include "runtime/scripting/VarTypeChecker.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
/** The i-th of a node's fixed children; null past the last. */
RootObject::Statement* syntaxTreeChildAt (int i, std::initializer_list<RootObject::Statement*> children) noexcept
{
    // The test also rejects negative indices. A child that is itself null still takes up its
    // index, so a null result can mean an empty slot as well as the end.
    return juce::isPositiveAndBelow (i, (int) children.size()) ? children.begin()[i] : nullptr;
}
} // namespace

//==============================================================================
RootObject::Statement::~Statement() = default;

RootObject::Statement::ResultCode RootObject::Statement::perform (const Scope&, juce::var*)
{
    return ok;
}
RootObject::Statement* RootObject::Statement::getChildStatement (int)
{
    return nullptr;
}
bool RootObject::Statement::replaceChildStatement (Ptr&, Statement*)
{
    return false;
}

// The value is dropped and the result slot left alone, so an expression run as a statement never
// sets the enclosing function's return value.
RootObject::Statement::ResultCode RootObject::Expression::perform (const Scope& scope, juce::var*)
{
    getResult (scope);
    return ok;
}

juce::var RootObject::Expression::getResult (const Scope&)
{
    return juce::var::undefined();
}
void RootObject::Expression::assign (const Scope&, const juce::var&) {}

// Here the reference is always temp itself, so it lives as long as the caller's temp. Nodes that
// can point at real storage override this to save the copy.
const juce::var& RootObject::Expression::getReference (const Scope& scope, juce::var& temp)
{
    temp = getResult (scope);
    return temp;
}

// On a number, other may still hold a leftover value or nothing useful, so callers test isNumber()
// first and read other only when that fails. A text held by a variable shows the second case:
// getReference gives the variable's own storage, v is not temp, and the text is copied over. A
// computed text already sits in temp and needs no copy.
ScriptNumber RootObject::Expression::getNumber (const Scope& scope, LazyVar& other)
{
    auto& temp = other.get();
    const auto& v = getReference (scope, temp);
    const auto n = ScriptNumber::fromVar (v);

    // v may lie inside what temp holds (an element of a temporary array): it is copied before
    // temp lets go of the old value.
    if (!n.isNumber() && &v != &temp)
    {
        auto copy = v;
        temp = std::move (copy);
    }

    return n;
}

// Apart from the number path, which it would slow down by its registers alone.
[[gnu::noinline]] void assignOtherValue (const RootObject::Scope& scope, RootObject::Expression& target,
                                         juce::var& value)
{
    // A value over a variable where its name was found last is moved in (it is ours).
    if (target.leaf == RootObject::Expression::Leaf::name)
        if (auto* v = static_cast<RootObject::UnqualifiedName&> (target).findWhereLastFound (scope))
            return NestedValues::replace (*v, std::move (value));

    // The general path, for targets that are no plain names and for names with no usable last
    // place. assign takes the value by const reference, so nothing is moved out of it here.
    target.assign (scope, value);
}

void RootObject::Expression::assignValueOf (const Scope& scope, Expression& target, Expression& value)
{
    assignValue (scope, target, value);
}

// getNumber has to run first, as it is what fills other. A number is judged by its own toBool
// without building a var; anything else by the var's conversion to bool.
bool RootObject::Expression::getCondition (const Scope& scope)
{
    LazyVar other;
    const auto n = getNumber (scope, other);
    return n.isNumber() ? n.toBool() : (bool) other.get();
}

// Swaps an expression slot. On success newChild owns the old node; on failure both pointers are as
// they were, so the caller can offer the same node to another slot. A null or non-expression
// newChild fails the cast and is refused, which means an expression slot cannot be emptied this
// way.
bool RootObject::Expression::replaceChildExpression (Ptr& slot, Statement::Ptr& newChild, Statement* oldChild)
{
    if (oldChild == nullptr || slot.get() != oldChild)
        return false;

    auto* asExpression = dynamic_cast<Expression*> (newChild.get());

    if (asExpression == nullptr)
        return false;

    // newChild and asExpression point to the same object. Ownership is let go first, because the
    // reset below would otherwise delete the node about to go into the slot.
    newChild.release();
    newChild.reset (slot.release());
    slot.reset (asExpression);
    return true;
}

// Unlike the single-slot helper, this deletes the old child, and newChild is null afterwards: the
// caller must not touch oldChild after a true result.
bool RootObject::Expression::replaceChildInList (juce::OwnedArray<Expression>& list, Statement::Ptr& newChild,
                                                 Statement* oldChild)
{
    const auto index = list.indexOf (dynamic_cast<Expression*> (oldChild));
    auto* asExpression = dynamic_cast<Expression*> (newChild.get());

    // The null test on oldChild is needed besides the index: a null entry in the list would
    // otherwise be found as a match for it.
    if (oldChild == nullptr || index < 0 || asExpression == nullptr)
        return false;

    newChild.release();
    list.set (index, asExpression, true);
    return true;
}

RootObject::Statement* RootObject::BinaryOperatorBase::getChildStatement (int i)
{
    return i == 0 ? lhs.get() : (i == 1 ? rhs.get() : nullptr);
}

bool RootObject::BinaryOperatorBase::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    // The || stops at the first slot that took the node. From then on newChild holds the old
    // child, which must not be offered to a further slot.
    return replaceChildExpression (lhs, newChild, oldChild) || replaceChildExpression (rhs, newChild, oldChild);
}

//==============================================================================
juce::String RootObject::ConstReference::getVariableName() const
{
    if (ns == nullptr || !juce::isPositiveAndBelow (index, ns->constObjects.size()))
        return {};

    return ns->constObjects.getName (index).toString();
}

RootObject::Statement* RootObject::ArraySubscript::getChildStatement (int i)
{
    return i == 0 ? object.get() : (i == 1 ? index.get() : nullptr);
}

bool RootObject::ArraySubscript::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    return replaceChildExpression (object, newChild, oldChild) || replaceChildExpression (index, newChild, oldChild);
}

RootObject::Statement* RootObject::Assignment::getChildStatement (int i)
{
    return i == 0 ? target.get() : (i == 1 ? newValue.get() : nullptr);
}

// Only the value side can be replaced. The target is still handed out as child 0, so passes can
// look into it, but an attempt to replace it returns false and changes nothing.
bool RootObject::Assignment::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    const bool replaced = replaceChildExpression (newValue, newChild, oldChild);

    if (replaced)
        subtreeChanged();

    return replaced;
}

//==============================================================================
RootObject::FunctionObject::FunctionObject() noexcept = default;
RootObject::FunctionObject::~FunctionObject() = default;

juce::AttributedString RootObject::FunctionObject::getDescription() const
{
    return DebugInformation::createFunctionDescription (commentDoc, parameters);
}

// Never waits: while setLastScope holds the write lock this gives null, so callers must treat null
// as "nothing to show now" and not as "never called". The returned pointer shares the scope object
// and keeps it alive after the lock is released.
juce::DynamicObject::Ptr RootObject::FunctionObject::readLastScope() const
{
    const juce::ScopedTryReadLock sl (lastScopeLock);
    return sl.isLocked() ? lastScope : nullptr;
}

int RootObject::FunctionObject::getNumChildElements() const
{
    if (auto scope = readLastScope())
        return scope->getProperties().size();

    return 0;
}

// The name is fixed when the element is made, while the value is read anew at each request from
// whatever scope is the last one then.
DebugInformationBase::Ptr RootObject::FunctionObject::getChildElement (int index)
{
    auto scope = readLastScope();

    if (scope == nullptr || !juce::isPositiveAndBelow (index, scope->getProperties().size()))
        return nullptr;

    // The element can outlive the function, so the lambda holds only a weak reference and the
    // index. It gives an empty var once the function is gone, no scope can be read, the index is
    // past the end, or the entry is the this object.
    const juce::WeakReference<DebugableObjectBase> weakThis (this);

    return new LambdaValueInformation (
        [weakThis, index]() -> juce::var
        {
            if (auto* f = dynamic_cast<FunctionObject*> (weakThis.get()))
                if (auto s = f->readLastScope())
                    if (juce::isPositiveAndBelow (index, s->getProperties().size()) &&
                        s->getProperties().getName (index) != InterpreterIds::thisObject)
                        return s->getProperties().getValueAt (index);

            return {};
        },
        juce::Identifier ("%PARENT%." + scope->getProperties().getName (index).toString()), {}, 7, getLocation());
}

// A new object is made on each call, empty when no scope can be read. Only the names and vars are
// copied: arrays and objects among the values stay shared with the last scope, while adding or
// removing a property affects just the copy.
juce::DynamicObject::Ptr RootObject::FunctionObject::createLocalScope()
{
    juce::DynamicObject::Ptr copy (new juce::DynamicObject());

    if (auto scope = readLastScope())
        for (const auto& p : scope->getProperties())
            copy->setProperty (p.name, p.value);

    return copy;
}

// Null clears the scope. Readers hold the lock only while copying the pointer, so the wait here is
// short.
void RootObject::FunctionObject::setLastScope (juce::DynamicObject::Ptr scope)
{
    const juce::ScopedWriteLock sl (lastScopeLock);
    lastScope = std::move (scope);
}

bool RootObject::FunctionObject::collectReferences (ReferenceCheckState& state, const juce::Identifier& id)
{
    // The local pointer keeps this scope alive for the whole walk, even if another one is set
    // meanwhile. Having none counts as success, so the check goes on with other objects.
    const auto scope = readLastScope();

    if (scope == nullptr)
        return true;

    const juce::var scopeValue (scope.get());

    // The link from the function to its scope is recorded before the scope's values are walked,
    // and a false result ends the walk at once.
    if (!state.recordReference (juce::var (this), id, scopeValue, "scope"))
        return false;

    // The caller's object is no part of what the function keeps.
    scope->removeProperty (InterpreterIds::thisObject);
    return state.checkValue (scopeValue, id) && !state.shouldStop();
}

// Without a namespace of its own the function belongs to the root, so after this call
// definingNamespace is null only if rootData was null too.
void RootObject::FunctionObject::setDefiningScope (JavascriptNamespace* rootData, JavascriptNamespace* ns)
{
    definingData = rootData;
    definingNamespace = ns != nullptr ? ns : rootData;
}

// Copies a function by parsing its source again in the scope that defined it, then carrying over
// what the text does not hold. If there is no root data or source, or parsing fails, the plain
// property copy at the end is returned instead.
juce::DynamicObject::Ptr RootObject::FunctionObject::clone()
{
    auto* data = static_cast<VezuSpecialData*> (definingData.get());

    if (data != nullptr && functionCode.isNotEmpty())
    {
        try
        {
            ScriptParser parser (functionCode, {}, nullptr);
            parser.rootData = data;
            parser.currentNamespace = definingNamespace != nullptr ? definingNamespace.get() : data;

            juce::var copyValue;
            juce::Identifier copyName;
            parser.parseFunctionDefinition (copyValue, copyName);

            // Both conditions matter: the parse must have made a function object, and it must have
            // used up the whole text. Anything left after the function's end rejects the copy.
            if (auto* copy = fromVar (copyValue); copy != nullptr && parser.currentType == TokenTypes::eof)
            {
                // Also rebuilds the signature from the parameters just parsed. The file and offset
                // below are taken from the original, because the parser was given only the bare
                // function text and no file.
                copy->setFunctionName (name);
                copy->callableName = callableName;
                copy->locationFile = locationFile;
                copy->charOffset = charOffset;
                copy->commentDoc = commentDoc;
                copy->setDefiningScope (data, definingNamespace.get());

                // Each captured value is cloned, so an array captured by the original is not
                // changed by calls of the copy.
                for (const auto& captured : capturedValues)
                    copy->capturedValues.set (captured.name, captured.value.clone());

                // copyValue owns the object until here; the returned pointer takes its own
                // reference before copyValue goes out of scope.
                return copy;
            }
        }
        catch (const Error&)
        {
        }
        catch (const juce::String&)
        {
        }
    }

    return juce::DynamicObject::clone();
}

// The signature is built once, from the parameters present now: with the name add and parameters a
// and b it becomes "add(a, b)". It must therefore be called after the parameters are filled in.
void RootObject::FunctionObject::setFunctionName (const juce::Identifier& newName)
{
    name = newName;
    juce::StringArray names;

    for (const auto& p : parameters)
        names.add (p.toString());

    signature = newName.toString() + "(" + names.joinIntoString (", ") + ")";
}

void RootObject::FunctionObject::storeCapturedLocals (juce::NamedValueSet& list, bool store)
{
    // A function without a capture clause has nothing to hand out or take in: a holder's list
    // must not become its captured values, which every call would then bind.
    if (captureExpressions.isEmpty())
        return;

    // store set means out of the function: list is replaced as a whole. Otherwise the values in
    // list are merged in, and captured names that list lacks keep their values.
    if (store)
        list = capturedValues;
    else
        for (const auto& nv : list)
            capturedValues.set (nv.name, nv.value);
}

// Index 0 is the called expression and the arguments follow, shifted by one: in f(a, b), 1 gives
// a, 2 gives b and 3 gives null.
RootObject::Statement* RootObject::FunctionCall::getChildStatement (int i)
{
    return i == 0 ? object.get() : arguments[i - 1];
}

bool RootObject::FunctionCall::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    // Cleared before the replacement, and even if nothing gets replaced, so that neither can refer
    // to a node that is gone. A replaced object comes back through newChild, whereas a replaced
    // argument is destroyed.
    classifiedObject = nullptr;
    memberObject = nullptr;
    subtreeChanged();
    return replaceChildExpression (object, newChild, oldChild) || replaceChildInList (arguments, newChild, oldChild);
}

void RootObject::FunctionCall::subtreeChanged()
{
    pureArguments.store (-1, std::memory_order_relaxed);
    plainCallArgument.store (-1, std::memory_order_relaxed);
}

//==============================================================================
RootObject::BlockStatement::~BlockStatement() = default;

juce::String RootObject::BlockStatement::getStatementText() const
{
    const auto line = location.getLineAndColumn().line;

    if (line == 1 && location.externalFile.isNotEmpty())
    {
        // Full paths here use "/"; a stored path written with "\\" still ends at its last one.
        const auto path =
            juce::File::getCurrentWorkingDirectory().getChildFile (location.externalFile).getFullPathName();
        return path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
    }

    return "{...} (Line " + juce::String (line) + ")";
}

// The two lists are numbered as one: with three statements, index 3 is the first scoped statement.
RootObject::Statement* RootObject::BlockStatement::getChildStatement (int i)
{
    if (i < statements.size())
        return statements[i];

    return scopedStatements[i - statements.size()];
}

bool RootObject::BlockStatement::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    const auto index = statements.indexOf (oldChild);

    if (index >= 0)
    {
        // A null newChild removes the statement, and those after it move down: removing b from a,
        // b, c puts c at index 1, which a caller counting upwards has to allow for.
        if (newChild != nullptr)
            statements.set (index, newChild.release(), true);
        else
            statements.remove (index);
    }
    else
    {
        newChild.reset();
    }

    return true;
}

juce::String RootObject::IfStatement::getStatementText() const
{
    return "if(...) (line " + juce::String (location.getLineAndColumn().line) + ")";
}

RootObject::Statement* RootObject::IfStatement::getChildStatement (int i)
{
    return syntaxTreeChildAt (i, { condition.get(), trueBranch.get(), falseBranch.get() });
}

// Works as an exchange without a cast, since any statement fits. A null newChild is refused, so a
// branch or loop body cannot be emptied through here.
bool RootObject::Statement::replaceChildStatement (Ptr& slot, Ptr& newChild, Statement* oldChild)
{
    if (oldChild == nullptr || slot.get() != oldChild || newChild == nullptr)
        return false;

    std::swap (slot, newChild);
    return true;
}

bool RootObject::IfStatement::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    // The condition slot takes only expressions, so it goes through the casting helper. A missing
    // else branch cannot match by accident, because the helpers refuse a null oldChild.
    return Expression::replaceChildExpression (condition, newChild, oldChild) ||
           Statement::replaceChildStatement (trueBranch, newChild, oldChild) ||
           Statement::replaceChildStatement (falseBranch, newChild, oldChild);
}

// The conditions come first and the body last: two conditions put the body at index 2, none at 0.
// The index must not be negative, as the read is unchecked.
RootObject::Statement* RootObject::CaseStatement::getChildStatement (int i)
{
    if (i < conditions.size())
        return conditions.getUnchecked (i);

    return i == conditions.size() ? body.get() : nullptr;
}

juce::String RootObject::LoopStatement::getStatementText() const
{
    if (dynamic_cast<BlockStatement*> (body.get()) != nullptr)
        return "loop {}";

    return "loop: " + (body != nullptr ? body->getStatementText() : juce::String());
}

RootObject::Statement* RootObject::LoopStatement::getChildStatement (int i)
{
    if (isForIn)
        return syntaxTreeChildAt (i, { currentIterator.get(), body.get() });

    // The order is not the order of running: the step comes before the condition. In this form the
    // body is at 3, in the for-in form at 1.
    return syntaxTreeChildAt (i, { initialiser.get(), iterator.get(), condition.get(), body.get() });
}

bool RootObject::LoopStatement::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    const bool replaced = Statement::replaceChildStatement (body, newChild, oldChild) ||
                          Expression::replaceChildExpression (condition, newChild, oldChild) ||
                          Expression::replaceChildExpression (currentIterator, newChild, oldChild) ||
                          Statement::replaceChildStatement (initialiser, newChild, oldChild) ||
                          Statement::replaceChildStatement (iterator, newChild, oldChild);

    // The counting form points into the condition and the step.
    if (replaced && !isForIn)
        findCountingForm();

    return replaced;
}

juce::String RootObject::VarStatement::getStatementText() const
{
    return "var " + name.toString() + " = [...] (line " + juce::String (location.getLineAndColumn().line) + ")";
}

juce::String RootObject::ConstVarStatement::getStatementText() const
{
    const auto text = initialiser != nullptr ? initialiser->getStatementText() : juce::String();

    if (!text.containsChar ('.'))
        return name.toString();

    return name.toString() + text.fromFirstOccurrenceOf (".", false, false);
}

//==============================================================================
RootObject::Statement* RootObject::ConditionalOp::getChildStatement (int i)
{
    return syntaxTreeChildAt (i, { condition.get(), trueBranch.get(), falseBranch.get() });
}

bool RootObject::ConditionalOp::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    return replaceChildExpression (condition, newChild, oldChild) ||
           replaceChildExpression (trueBranch, newChild, oldChild) ||
           replaceChildExpression (falseBranch, newChild, oldChild);
}

//==============================================================================
RootObject::InlineFunction::Object::Object (const juce::Identifier& functionName,
                                            const juce::Array<Parameter>& parameterList, const juce::String& fileName,
                                            int charPosition)
    : name (functionName), parameters (parameterList), locationFile (fileName), locationCharPosition (charPosition)
{
    // The type names are the script type system's: a code is a set of value kinds (2 double,
    // 3 number, 4 string ...), not an index into a list of its own.
    juce::StringArray texts;

    // An untyped parameter (code 0) is shown by its name alone, so f with untyped a and b reads
    // "f(a, b)"; a typed one gets its type name and a space in front.
    for (const auto& p : parameters)
        texts.add ((p.typeCode != 0 ? VarTypeChecker::getTypeName (p.typeCode).toString() + " " : juce::String()) +
                   p.name.toString());

    functionDef = name.toString() + "(" + texts.joinIntoString (", ") + ")";
}

RootObject::InlineFunction::Object::~Object() = default;

// Searches from the front, so of two parameters with the same name the first wins; -1 means there
// is none.
int RootObject::InlineFunction::Object::getParameterIndex (const juce::Identifier& id) const noexcept
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters.getReference (i).name == id)
            return i;

    return -1;
}

juce::String RootObject::ApiCall::getStatementText() const
{
    return apiClass->getObjectTypeName().toString() + "." + methodName.toString() + "()";
}

bool RootObject::ApiCall::isConstant() const
{
    // Keyed by the method id, which the parser leaves empty: no call is folded.
    if (apiClass == nullptr || methodId.isNull() || !apiClass->argumentOnlyMethods.contains (methodId))
        return false;

    // One missing or non-constant argument is enough to make the whole call non-constant.
    for (int i = 0; i < expectedNumArguments; ++i)
        if (argumentList[i] == nullptr || !argumentList[i]->isConstant())
            return false;

    return true;
}

RootObject::Statement* RootObject::ApiCall::getChildStatement (int i)
{
    // The limit is the number of arguments the call expects, not the size of argumentList.
    return juce::isPositiveAndBelow (i, expectedNumArguments) ? argumentList[i].get() : nullptr;
}

bool RootObject::ApiCall::replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild)
{
    for (int i = 0; i < expectedNumArguments; ++i)
        if (replaceChildExpression (argumentList[i], newChild, oldChild))
            return true;

    return false;
}

juce::var RootObject::ApiCall::DynamicCall::operator() (const juce::var::NativeFunctionArgs& args) const
{
    // The count must match exactly, since there are no defaults: three arguments for a method that
    // expects two throw "Expected num arguments: 2".
    if (args.numArguments != expectedArguments)
        throw Error::fromLocation (location, "Expected num arguments: " + juce::String (expectedArguments));

    // Must stay a named local made before the call: an unnamed temporary would be gone before
    // callFunction runs.
    const NativeCallSite site (location);

    try
    {
        return apiClass->callFunction (functionIndex, args.arguments, args.numArguments);
    }
    catch (const juce::String& message)
    {
        // A plain text thrown by the native function carries no position, so it is thrown again as
        // an Error with this call's location. Exceptions of other types pass through unchanged.
        throw Error::fromLocation (location, message);
    }
}

} // namespace vezu
