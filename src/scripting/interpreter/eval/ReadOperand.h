// The number of an operand, read without a virtual call for the leaves operators and
// subscripts read most.

#pragma once

#include "scripting/interpreter/Scope.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

/** e.getNumber without the virtual call for literals and names (both final); inlined into
    every operator, where a call of its own costs as much as the read. */
forcedinline ScriptNumber readOperand (VezuJavascriptEngine::RootObject::Expression& e,
                                       const VezuJavascriptEngine::RootObject::Scope& scope, LazyVar& other)
{
    using RootObject = VezuJavascriptEngine::RootObject;
    using Leaf = RootObject::Expression::Leaf;

    if (e.leaf == Leaf::literal)
        return static_cast<RootObject::LiteralValue&> (e).LiteralValue::getNumber (scope, other);

    if (e.leaf == Leaf::name)
    {
        auto& name = static_cast<RootObject::UnqualifiedName&> (e);

        if (auto* v = name.findWhereLastFound (scope))
            return RootObject::Expression::numberOf (*v, other);

        return name.UnqualifiedName::getNumber (scope, other);
    }

    return e.getNumber (scope, other);
}

/** The number of a literal, or of a name where it was found last; false when that needs a
    search, the leaf holds no number or the var layout was not learnt. Makes no call. */
forcedinline bool leafNumberWithoutSearch (VezuJavascriptEngine::RootObject::Expression& e,
                                           const VezuJavascriptEngine::RootObject::Scope& scope, const VarBytes& bytes,
                                           ScriptNumber& n) noexcept
{
    using RootObject = VezuJavascriptEngine::RootObject;

    if (e.leaf == RootObject::Expression::Leaf::literal)
    {
        n = static_cast<RootObject::LiteralValue&> (e).number;
        return n.isNumber();
    }

    auto* v = static_cast<RootObject::UnqualifiedName&> (e).findWhereLastFound (scope);

    if (v == nullptr)
        return false;

    n = ScriptNumber::fromLearntVar (bytes, *v);
    return n.isNumber();
}

/** The number of a literal, a name, a[i] over two names or literals, or o.x of a plain object a
    name holds, when each name is where it was found last and the value read is a number;
    false otherwise (the general path then reads it). Makes no call, so a caller's path through
    it alone needs no frame. */
forcedinline bool numberWithoutCall (VezuJavascriptEngine::RootObject::Expression& e,
                                     const VezuJavascriptEngine::RootObject::Scope& scope, const VarBytes& bytes,
                                     ScriptNumber& n) noexcept
{
    using RootObject = VezuJavascriptEngine::RootObject;
    using Leaf = RootObject::Expression::Leaf;
    using Access = RootObject::Expression::Access;

    if (e.leaf != Leaf::none)
        return bytes.isValid() && leafNumberWithoutSearch (e, scope, bytes, n);

    if (e.access == Access::member)
    {
        if (auto* v = static_cast<RootObject::DotOperator&> (e).plainMemberWithoutSearch (scope, bytes))
        {
            n = ScriptNumber::fromLearntVar (bytes, *v);
            return n.isNumber();
        }

        return false;
    }

    if (e.access != Access::element)
        return false;

    auto& subscript = static_cast<RootObject::ArraySubscript&> (e);

    if (subscript.object->leaf != Leaf::name || subscript.index->leaf == Leaf::none || !bytes.isValid() ||
        !bytes.knowsArrayLists())
        return false;

    auto* stored = static_cast<RootObject::UnqualifiedName&> (*subscript.object).findWhereLastFound (scope);
    auto* array = stored != nullptr ? bytes.arrayListOf (*stored) : nullptr;

    if (ScriptNumber position; array != nullptr && leafNumberWithoutSearch (*subscript.index, scope, bytes, position))
    {
        if (const auto i = position.toInt(); juce::isPositiveAndBelow (i, array->size()))
        {
            n = ScriptNumber::fromLearntVar (bytes, array->getReference (i));
            return n.isNumber();
        }
    }

    return false;
}

/** The integer a subscript's index holds, read without a call: a literal or a name where it
    was found last, or the sum or difference of two of them (a[k + 1]); false unless each is an
    int32 or int64 number (the general path reads the others) or the sum leaves int64. */
forcedinline bool integerIndexWithoutCall (VezuJavascriptEngine::RootObject::Expression& e,
                                           const VezuJavascriptEngine::RootObject::Scope& scope, const VarBytes& bytes,
                                           juce::int64& index) noexcept
{
    using RootObject = VezuJavascriptEngine::RootObject;
    using Leaf = RootObject::Expression::Leaf;
    using Kind = ScriptNumber::Kind;

    auto integerLeaf = [&scope, &bytes] (RootObject::Expression& leaf, juce::int64& x)
    {
        ScriptNumber n;

        if (!leafNumberWithoutSearch (leaf, scope, bytes, n) || (n.kind != Kind::int32 && n.kind != Kind::int64))
            return false;

        x = n.i;
        return true;
    };

    if (e.leaf != Leaf::none)
        return integerLeaf (e, index);

    // Only the arithmetic and comparison operators are read as numbers; + and - are made
    // only as AdditionOp and SubtractionOp.
    if (!e.readAsNumber)
        return false;

    auto& op = static_cast<RootObject::BinaryOperatorBase&> (e);
    const bool plus = op.operation == TokenTypes::plus;

    if ((!plus && op.operation != TokenTypes::minus) || op.lhs->leaf == Leaf::none || op.rhs->leaf == Leaf::none)
        return false;

    juce::int64 a = 0, b = 0;

    if (!integerLeaf (*op.lhs, a) || !integerLeaf (*op.rhs, b))
        return false;

    return !(plus ? __builtin_add_overflow (a, b, &index) : __builtin_sub_overflow (a, b, &index));
}

/** The element a[i] where a is a name holding an array where it was found last and i an
    integer index in range (see integerIndexWithoutCall); null otherwise. Makes no call. */
forcedinline juce::var* elementWithoutCall (VezuJavascriptEngine::RootObject::ArraySubscript& subscript,
                                            const VezuJavascriptEngine::RootObject::Scope& scope,
                                            const VarBytes& bytes) noexcept
{
    using RootObject = VezuJavascriptEngine::RootObject;

    if (subscript.object->leaf != RootObject::Expression::Leaf::name || !bytes.isValid() || !bytes.knowsArrayLists())
        return nullptr;

    auto* stored = static_cast<RootObject::UnqualifiedName&> (*subscript.object).findWhereLastFound (scope);
    auto* array = stored != nullptr ? bytes.arrayListOf (*stored) : nullptr;

    if (juce::int64 i = 0; array != nullptr && integerIndexWithoutCall (*subscript.index, scope, bytes, i) && i >= 0 &&
                           i < (juce::int64) array->size())
        return &array->getReference ((int) i);

    return nullptr;
}

/** e.isPure() without the virtual calls for the leaves (both are pure) and for an arithmetic
    or comparison operator over two leaves (a[k + 1]), which is pure as its operands are. */
inline bool isPureOperand (const VezuJavascriptEngine::RootObject::Expression& e)
{
    using RootObject = VezuJavascriptEngine::RootObject;
    using Leaf = RootObject::Expression::Leaf;

    if (e.leaf != Leaf::none)
        return true;

    // Only the arithmetic and comparison operators are read as numbers.
    if (e.readAsNumber)
        if (const auto& op = static_cast<const RootObject::BinaryOperator&> (e);
            op.lhs->leaf != Leaf::none && op.rhs->leaf != Leaf::none)
            return true;

    return e.isPure();
}

/** For a[i] where a is a name holding an array and i a pure operand: the array, with i's number
    in position (which may be no number). Null when the general path reads the subscript (which
    may read the pure operands again). */
forcedinline juce::Array<juce::var>* namedArrayAndIndex (const VezuJavascriptEngine::RootObject::Scope& scope,
                                                         VezuJavascriptEngine::RootObject::Expression& object,
                                                         VezuJavascriptEngine::RootObject::Expression& index,
                                                         ScriptNumber& position)
{
    using RootObject = VezuJavascriptEngine::RootObject;

    if (object.leaf != RootObject::Expression::Leaf::name || !isPureOperand (index))
        return nullptr;

    auto& name = static_cast<RootObject::UnqualifiedName&> (object);
    auto* stored = name.findWhereLastFound (scope);

    if (stored == nullptr)
        stored = name.findStorage (scope);

    auto* array = stored != nullptr ? asArray (*stored) : nullptr;

    if (array != nullptr)
    {
        LazyVar indexValue;
        position = readOperand (index, scope, indexValue);
    }

    return array;
}

/** assignValue's path for a value that is no number (defined with Expression::assignValueOf). */
void assignOtherValue (const VezuJavascriptEngine::RootObject::Scope& scope,
                       VezuJavascriptEngine::RootObject::Expression& target, juce::var& value);

/** Expression::assignValueOf, inlined into the assignment statements (a call of its own costs
    a frame per assignment): a number is handed on unboxed. */
forcedinline void assignValue (const VezuJavascriptEngine::RootObject::Scope& scope,
                               VezuJavascriptEngine::RootObject::Expression& target,
                               VezuJavascriptEngine::RootObject::Expression& value)
{
    using RootObject = VezuJavascriptEngine::RootObject;

    LazyVar other;
    const auto n = readOperand (value, scope, other);

    if (!n.isNumber())
        return assignOtherValue (scope, target, other.get());

    // A number over a variable where its name was found last, holding no object or array
    // (which the name's own assignment may let go first), is stored without the calls.
    if (target.leaf == RootObject::Expression::Leaf::name)
        if (auto* v = static_cast<RootObject::UnqualifiedName&> (target).findWhereLastFound (scope);
            v != nullptr && !VarBytes::get().isObjectOrArray (*v))
            return storeNumber (*v, n);

    target.assignNumber (scope, n);
}

} // namespace vezu
