// Evaluation of blocks, branches, loops and declarations.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/ScopeObject.h"
#include "scripting/interpreter/eval/ReadOperand.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/data/FixObject.h"

#include <typeinfo>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
using ResultCode = RootObject::Statement::ResultCode;

namespace
{
// The engine's execution deadline, checked on a loop's first pass and every 128th after it: a
// clock read costs more than many short loop bodies. The first pass counts: nested loops too
// short to reach a 128th pass multiply their passes.
inline void checkDeadline (const RootObject::Scope& scope, const RootObject::CodeLocation& location, unsigned int pass)
{
    if ((pass & 127u) == 0 && scope.root != nullptr && scope.root->hasTimedOut())
        scope.root->checkTimeout (location);
}
} // namespace

//==============================================================================
void RootObject::BlockStatement::cleanUpScopedStatements (const Scope& scope)
{
    for (int i = juce::jmin (setupIndex, scopedStatements.size() - 1); i >= 0; --i)
    {
        auto* s = scopedStatements.getUnchecked (i);

        if (!s->enabled)
            continue;

        try
        {
            s->cleanUp (scope);
        }
        catch (...)
        {
            // A failing clean-up must not keep the earlier ones from running.
        }
    }
}

ResultCode RootObject::BlockStatement::perform (const Scope& scope, juce::var* returnedValue)
{
    if (scopedStatements.isEmpty())
        return performStatements (scope, returnedValue);

    setupIndex = -1;
    ResultCode r = ok;

    try
    {
        for (int i = 0; i < scopedStatements.size(); ++i)
        {
            setupIndex = i;
            auto* s = scopedStatements.getUnchecked (i);

            if (s->condition != nullptr)
                s->enabled = s->condition->getCondition (scope);

            if (s->enabled)
                s->perform (scope, returnedValue);
        }

        r = performStatements (scope, returnedValue);
    }
    catch (...)
    {
        cleanUpScopedStatements (scope);
        throw;
    }

    cleanUpScopedStatements (scope);
    return r;
}

//==============================================================================
ResultCode RootObject::IfStatement::perform (const Scope& scope, juce::var* returnedValue)
{
    return BlockStatement::perform (*(condition->getCondition (scope) ? trueBranch : falseBranch), scope,
                                    returnedValue);
}

//==============================================================================
bool RootObject::CaseStatement::matches (const Scope& scope, const juce::var& switchValue) const
{
    // Labels are evaluated on every run, not kept from the first: a label that names a variable
    // would go on comparing with the value it had then, and pick the wrong case in silence.
    for (auto* c : conditions)
        if (NestedValues::equal (switchValue, c->getResult (scope)))
            return true;

    return false;
}

ResultCode RootObject::CaseStatement::perform (const Scope& scope, juce::var* returnedValue)
{
    return body->perform (scope, returnedValue);
}

ResultCode RootObject::SwitchStatement::perform (const Scope& scope, juce::var* returnedValue)
{
    const auto value = condition->getResult (scope);

    for (auto* c : cases)
    {
        if (!c->matches (scope, value))
            continue;

        const auto r = c->perform (scope, returnedValue);

        // continue and return belong to the enclosing loop or function: ending only the case
        // would run the rest of the loop body that the continue means to skip.
        if (r == breakWasHit)
            return ok;

        if (r == returnWasHit || r == continueWasHit)
            return r;
    }

    if (defaultCase != nullptr)
    {
        const auto r = defaultCase->perform (scope, returnedValue);

        if (r == returnWasHit || r == continueWasHit)
            return r;
    }

    return ok;
}

//==============================================================================
namespace
{
bool isInteger (const ScriptNumber& n) noexcept
{
    return n.kind == ScriptNumber::Kind::int32 || n.kind == ScriptNumber::Kind::int64;
}

bool isIntegerOrFloating (const ScriptNumber& n) noexcept
{
    return isInteger (n) || n.isFloating();
}

RootObject::UnqualifiedName* asName (RootObject::Expression* e) noexcept
{
    return e != nullptr && e->leaf == RootObject::Expression::Leaf::name ? static_cast<RootObject::UnqualifiedName*> (e)
                                                                         : nullptr;
}

// The comparison operators' own steps (a NaN compares false with all of them).
template <typename Number>
forcedinline bool compare (RootObject::LoopStatement::CountingComparison c, Number a, Number b) noexcept
{
    using Comparison = RootObject::LoopStatement::CountingComparison;

    switch (c)
    {
    case Comparison::less:
        return a < b;
    case Comparison::lessOrEqual:
        return a <= b;
    case Comparison::greater:
        return a > b;
    case Comparison::greaterOrEqual:
        return a >= b;
    }

    return false;
}

// The step of i + 1 or i - 1 on the name, else 0.
int stepOf (RootObject::Expression* newValue, RootObject::Expression* target)
{
    auto* op = dynamic_cast<RootObject::BinaryOperator*> (newValue);

    if (op == nullptr || op->lhs.get() != target || op->rhs->leaf != RootObject::Expression::Leaf::literal)
        return 0;

    const auto& amount = static_cast<RootObject::LiteralValue&> (*op->rhs).number;

    if (amount.kind != ScriptNumber::Kind::int32 || amount.i != 1)
        return 0;

    if (typeid (*op) == typeid (RootObject::AdditionOp))
        return 1;

    return typeid (*op) == typeid (RootObject::SubtractionOp) ? -1 : 0;
}
} // namespace

void RootObject::LoopStatement::findCountingForm()
{
    counting = {};

    using Comparison = CountingComparison;
    auto* less = dynamic_cast<BinaryOperator*> (condition.get());
    auto comparison = Comparison::less;

    if (less != nullptr)
    {
        const auto& type = typeid (*less);

        if (type == typeid (LessThanOrEqualOp))
            comparison = Comparison::lessOrEqual;
        else if (type == typeid (GreaterThanOp))
            comparison = Comparison::greater;
        else if (type == typeid (GreaterThanOrEqualOp))
            comparison = Comparison::greaterOrEqual;
        else if (type != typeid (LessThanOp))
            less = nullptr;
    }

    if (less != nullptr)
    {
        auto* limit = less->rhs.get();
        auto* length = dynamic_cast<DotOperator*> (limit);
        const bool limitIsRead = limit->leaf != Expression::Leaf::none ||
                                 (length != nullptr && length->isLength && asName (length->parent.get()) != nullptr);

        if (auto* counter = asName (less->lhs.get()); counter != nullptr && limitIsRead)
        {
            counting.less = less;
            counting.comparison = comparison;
            counting.counter = counter;
            counting.limit = limit;
        }
    }

    if (auto* step = dynamic_cast<SelfAssignment*> (iterator.get()))
    {
        if (auto* name = asName (step->target); name != nullptr)
        {
            if (const auto amount = stepOf (step->newValue.get(), step->target); amount != 0)
            {
                auto* op = static_cast<BinaryOperatorBase*> (step->newValue.get());
                counting.stepOperator = op;
                counting.stepName = name;
                counting.stepAmount = op->rhs.get();
                counting.step = amount;
            }
        }
    }

    counting.stepIsCounter = counting.counter != nullptr && counting.stepName != nullptr &&
                             counting.counter->name == counting.stepName->name;
}

// The operator's own reading, i < n (or <=, >, >=), of two numbers the names and literal hold where they are
// stored; anything else (no integer or float, a name nothing holds) takes the general path,
// which may read the operands again (reading them changes nothing). The form is found again
// whenever the tree changes, so its nodes are the loop's own.
// Right after a counting step on the same name nothing ran that could change the counter: the
// number the step stored is taken as it is, without looking the name up again.
forcedinline bool RootObject::LoopStatement::testCondition (const Scope& scope, const ScriptNumber& stepped)
{
    if (counting.less != nullptr)
    {
        const bool known = stepped.isNumber() && counting.stepIsCounter;

        if (auto* stored = known ? nullptr : counting.counter->findStorageHinted (scope); known || stored != nullptr)
        {
            const auto a = known ? stepped : ScriptNumber::fromVar (*stored);
            ScriptNumber b;
            auto* limit = counting.limit;

            if (limit->leaf == Expression::Leaf::literal)
                b = static_cast<LiteralValue&> (*limit).number;
            else if (auto* limitName = asName (limit))
            {
                if (auto* v = limitName->findStorageHinted (scope))
                    b = ScriptNumber::fromVar (*v);
            }
            else if (auto* parent = asName (static_cast<DotOperator&> (*limit).parent.get()))
            {
                if (auto* v = parent->findStorageHinted (scope))
                    if (auto* array = asArray (*v))
                        b = array->size();
            }

            if (isInteger (a) && isInteger (b))
                return compare (counting.comparison, a.i, b.i);

            if (isIntegerOrFloating (a) && isIntegerOrFloating (b))
                return compare (counting.comparison, a.toDouble(), b.toDouble());
        }
    }

    return condition->getCondition (scope);
}

// i++ as the operator and the assignment would make it: the wrapping integer sum stored in place.
forcedinline ScriptNumber RootObject::LoopStatement::performIterator (const Scope& scope)
{
    if (counting.stepOperator != nullptr)
    {
        if (auto* stored = counting.stepName->findStorageHinted (scope))
        {
            if (const auto n = ScriptNumber::fromVar (*stored); isInteger (n))
            {
                const auto sum = (juce::int64) ((juce::uint64) n.i + (juce::uint64) (juce::int64) counting.step);

                // The var holds an integer (read through its bytes where they are known): it
                // takes the sum's type as storeNumber would give it.
                if (const auto& bytes = VarBytes::get(); bytes.isValid())
                    n.kind == ScriptNumber::Kind::int64 ? bytes.setInt64 (*stored, sum)
                                                        : bytes.makeInt64 (*stored, sum);
                else
                    storeNumber (*stored, ScriptNumber (sum));

                return sum;
            }
        }
    }

    iterator->perform (scope, nullptr);
    return {};
}

ResultCode RootObject::LoopStatement::perform (const Scope& scope, juce::var* returnedValue)
{
    if (isForIn)
        return performForIn (scope, returnedValue);

    initialiser->perform (scope, nullptr);

    // Nothing replaces the body while the loop runs: a block is looked at once.
    auto* block = body->isBlock ? static_cast<BlockStatement*> (body.get()) : nullptr;

    if (block != nullptr && !block->scopedStatements.isEmpty())
        block = nullptr;

    ScriptNumber stepped;

    // Unsigned: a loop without a deadline may pass more often than an int counts.
    for (unsigned int pass = 0;; ++pass)
    {
        checkDeadline (scope, location, pass);

        if (!isDoLoop && !testCondition (scope, stepped))
            break;

        const auto r =
            block != nullptr ? block->performStatements (scope, returnedValue) : body->perform (scope, returnedValue);

        if (r == returnWasHit)
            return r;

        if (r == breakWasHit)
            break;

        stepped = performIterator (scope);

        // A pass that ended with continue tests the condition like any other; skipping the test
        // would make "do { ...; continue; } while (false)" loop for ever.
        if (isDoLoop && !testCondition (scope, stepped))
            break;
    }

    return ok;
}

namespace
{
int getNumForInPasses (const juce::var& v)
{
    if (auto* array = asArray (v))
        return array->size();

    if (auto* buffer = VariantBuffer::fromVar (v))
        return buffer->size();

    if (auto* object = v.getDynamicObject())
        return object->getProperties().size();

    // A stack counts the elements it uses, an array all of them.
    if (auto* fixed = dynamic_cast<fixobj::Array*> (v.getObject()))
        return fixed->size();

    return 0;
}
} // namespace

ResultCode RootObject::LoopStatement::performForIn (const Scope& scope, juce::var* returnedValue)
{
    ForInRun run;
    run.object = currentIterator->getResult (scope);

    const juce::ScopedValueSetter<ForInRun*> runSetter (activeRun, &run);
    const juce::ScopedValueSetter<LoopStatement*> loopSetter (scope.currentLoopStatement, this);

    const auto numPasses = getNumForInPasses (run.object);

    for (run.index = 0; run.index < numPasses; ++run.index)
    {
        checkDeadline (scope, location, (unsigned int) run.index);

        const auto r = body->perform (scope, returnedValue);

        if (r == returnWasHit)
            return r;

        if (r == breakWasHit)
            break;
    }

    return ok;
}

juce::var RootObject::LoopStatement::IteratorName::getResult (const Scope&)
{
    if (loop == nullptr || loop->activeRun == nullptr)
        return {};

    const auto& run = *loop->activeRun;

    if (auto* array = asArray (run.object))
    {
        if (run.index >= array->size())
            throw Error::fromLocation (location,
                                       "Loop iterator index invalid. Do not change the array in a for...in loop");

        return array->getReference (run.index);
    }

    if (auto* buffer = VariantBuffer::fromVar (run.object))
    {
        const juce::SpinLock::ScopedLockType sl (buffer->lock);
        return buffer->getSampleAsVar (run.index);
    }

    if (auto* object = run.object.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        return juce::isPositiveAndBelow (run.index, properties.size()) ? properties.getName (run.index).toString()
                                                                       : juce::String();
    }

    if (auto* fixed = dynamic_cast<fixobj::Array*> (run.object.getObject()))
        return fixed->getByIndex (run.index);

    return {};
}

void RootObject::LoopStatement::IteratorName::assign (const Scope&, const juce::var& newValue)
{
    if (loop == nullptr || loop->activeRun == nullptr)
        return;

    auto& run = *loop->activeRun;

    if (auto* array = asArray (run.object))
    {
        array->set (run.index, newValue);
        return;
    }

    if (auto* buffer = VariantBuffer::fromVar (run.object))
    {
        const auto x = VariantBuffer::narrow ((double) newValue);
        const juce::SpinLock::ScopedLockType sl (buffer->lock);
        buffer->setSample (run.index, x);
        return;
    }

    if (auto* object = run.object.getDynamicObject())
    {
        if (auto* v = object->getProperties().getVarPointerAt (run.index))
            *v = newValue;

        return;
    }

    // The element takes a copy of the data of the fixed-layout object assigned to it.
    if (auto* fixed = dynamic_cast<fixobj::Array*> (run.object.getObject()))
        fixed->assignByIndex (run.index, newValue);
}

//==============================================================================
ResultCode RootObject::ReturnStatement::perform (const Scope& scope, juce::var* returnedValue)
{
    if (returnedValue != nullptr)
    {
        // A number is stored without a var of its own (an operator's result would build one).
        LazyVar other;
        const auto n = readOperand (*returnValue, scope, other);

        if (n.isNumber())
            storeNumber (*returnedValue, n);
        else
            *returnedValue = std::move (other.get());
    }

    return returnWasHit;
}

ResultCode RootObject::VarStatement::perform (const Scope& scope, juce::var*)
{
    // A number is made without a var of its own.
    LazyVar other;
    const auto n = readOperand (*initialiser, scope, other);

    if (scope.scope == nullptr)
        return ok;

    // A plain or scope object's existing member is replaced in place: setProperty compares
    // the old value with the new one first, which recurses through nested arrays. A call's
    // scope object is tested first (a type test that fails compares the type names).
    auto& o = *scope.scope;
    const bool plain = typeid (o) == typeid (ScopeObject) || typeid (o) == typeid (juce::DynamicObject) ||
                       typeid (o) == typeid (RootObject);

    if (auto* v = plain ? findProperty (o.getProperties(), name) : nullptr)
    {
        if (!n.isNumber())
            NestedValues::replace (*v, std::move (other.get()));
        else
        {
            // A deep structure only this name holds is let go in a loop first.
            if (VarBytes::get().isObjectOrArray (*v) && NestedValues::isSoleContainer (*v))
                NestedValues::release (*v);

            storeNumber (*v, n);
        }
    }
    else if (!n.isNumber() && typeid (o) == typeid (ScopeObject))
        static_cast<ScopeObject&> (o).setPropertyMoved (name, std::move (other.get())); // a call's new local
    else
        o.setProperty (name, n.isNumber() ? n.toVar() : other.get());

    return ok;
}

ResultCode RootObject::ConstVarStatement::perform (const Scope& scope, juce::var*)
{
    auto value = initialiser->getResult (scope);

    if (ns != nullptr)
        ns->writeConstant (name, value);

    return ok;
}

ResultCode RootObject::GlobalVarStatement::perform (const Scope& scope, juce::var*)
{
    auto value = initialiser->getResult (scope);

    if (scope.root != nullptr && scope.root->getSpecialData().globals != nullptr)
        scope.root->getSpecialData().globals->setProperty (name, value);

    return ok;
}

ResultCode RootObject::LocalVarStatement::perform (const Scope& scope, juce::var*)
{
    auto value = initialiser->getResult (scope);
    parentFunction->getThreadState().locals.set (name, value);
    return ok;
}

ResultCode RootObject::CallbackLocalStatement::perform (const Scope& scope, juce::var*)
{
    auto value = initialiser->getResult (scope);
    parentCallback->localProperties.set (name, value);
    return ok;
}

} // namespace vezu
