// Evaluation of the operators: the choice of step by operand kinds, the integer and float
// rules, strict equality, short-circuiting and the in-place buffer arithmetic.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/eval/ReadOperand.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/NumberText.h"
#include "scripting/interpreter/TextLimit.h"
#include "runtime/containers/VariantBuffer.h"
#include "modules/library/DspInstance.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
bool isNumericOrEmpty (const juce::var& v) noexcept
{
    return v.isInt() || v.isInt64() || v.isBool() || v.isDouble() || v.isUndefined() || v.isVoid();
}

// Division never divides by zero (which sanitizers may trap): any value over 0 gives
// positive infinity, as the remainder does.
double divide (double a, double b) noexcept
{
    return b != 0.0 ? a / b : std::numeric_limits<double>::infinity();
}

juce::int64 wrapAdd (juce::int64 a, juce::int64 b) noexcept
{
    return (juce::int64) ((juce::uint64) a + (juce::uint64) b);
}
juce::int64 wrapSub (juce::int64 a, juce::int64 b) noexcept
{
    return (juce::int64) ((juce::uint64) a - (juce::uint64) b);
}
juce::int64 wrapMul (juce::int64 a, juce::int64 b) noexcept
{
    return (juce::int64) ((juce::uint64) a * (juce::uint64) b);
}

// Round half to even into the 32-bit range; values that have no integer become 0.
int roundToInt32 (double x) noexcept
{
    if (!std::isfinite (x))
        return 0;

    return (int) juce::jlimit (-2147483648.0, 2147483647.0, std::nearbyint (x));
}

juce::uint32 low32 (juce::int64 x) noexcept
{
    return (juce::uint32) (juce::uint64) x;
}

// Both buffers locked for one operation, each once and always in address order. A buffer may
// be another object's memory (a DSP module's constant) that is pointed elsewhere when the module
// is prepared or goes; unlocked, an operation meanwhile would write into freed memory. The
// other holders keep the lock for one short step, so a callback on the audio thread spins
// briefly at most.
struct BufferLocks
{
    BufferLocks (VariantBuffer& a, VariantBuffer* b)
        : first (b != nullptr && b < &a ? b : &a), second (b == nullptr || b == &a ? nullptr : (b < &a ? &a : b))
    {
        first->lock.enter();

        if (second != nullptr)
            second->lock.enter();
    }

    ~BufferLocks()
    {
        if (second != nullptr)
            second->lock.exit();

        first->lock.exit();
    }

    VariantBuffer* first;
    VariantBuffer* second;
};

enum class BufferOp
{
    add,
    subtract,
    multiply
};

juce::var applyBufferArithmetic (const juce::var& a, const juce::var& b, BufferOp op)
{
    auto* dst = VariantBuffer::fromVar (a);

    if (dst == nullptr)
        return {};

    auto* src = VariantBuffer::fromVar (b);
    const BufferLocks locks (*dst, src);
    const auto n = dst->size();

    if (src != nullptr)
    {
        if (src->size() < n)
            throw juce::String ("second buffer too small: " +
                                juce::String (op == BufferOp::multiply ? src->size() : n));

        auto* d = dst->getWritePointer();
        const auto* s = src->getReadPointer();

        switch (op)
        {
        case BufferOp::add:
            juce::FloatVectorOperations::add (d, s, n);
            break;
        case BufferOp::subtract:
            juce::FloatVectorOperations::subtract (d, s, n);
            break;
        case BufferOp::multiply:
            juce::FloatVectorOperations::multiply (d, s, n);
            break;
        }

        return a;
    }

    const auto x = VariantBuffer::sanitize (VariantBuffer::narrow ((double) b));

    // Taking the write pointer marks the buffer written, so a skipped multiply must not take it.
    switch (op)
    {
    case BufferOp::add:
        juce::FloatVectorOperations::add (dst->getWritePointer(), x, n);
        break;
    case BufferOp::subtract:
        juce::FloatVectorOperations::add (dst->getWritePointer(), -x, n);
        break;
    case BufferOp::multiply:
        if (x == 1.0f || dst->isMarkedClear())
            break;

        if (x == 0.0f)
            juce::FloatVectorOperations::clear (dst->getWritePointer(), n);
        else
            juce::FloatVectorOperations::multiply (dst->getWritePointer(), x, n);

        break;
    }

    return a;
}

void cleanSamples (VariantBuffer& b) noexcept
{
    auto* d = b.getWritePointer();

    for (int i = 0; i < b.size(); ++i)
        d[i] = VariantBuffer::sanitize (d[i]);
}

bool holdsFunctionObject (const juce::var& v) noexcept
{
    return RootObject::FunctionObject::fromVar (v) != nullptr;
}

// The strict operators' own description names it strictEquals; the engine object's value
// helpers call it isStrictlyEqual. The operators own the comparison, so theirs holds.
bool strictEquals (const juce::var& a, const juce::var& b)
{
    const bool sameType = (a.isVoid() && b.isVoid()) || (a.isUndefined() && b.isUndefined()) ||
                          (a.isInt() && b.isInt()) || (a.isInt64() && b.isInt64()) || (a.isBool() && b.isBool()) ||
                          (a.isDouble() && b.isDouble()) || (a.isString() && b.isString()) ||
                          (a.isArray() && b.isArray()) ||
                          (a.isObject() && !a.isArray() && b.isObject() && !b.isArray()) ||
                          (a.isMethod() && b.isMethod()) || (a.isBinaryData() && b.isBinaryData());

    if (!sameType || holdsFunctionObject (a) != holdsFunctionObject (b))
        return false;

    if ((a.isVoid() || a.isUndefined()))
        return true;

    return NestedValues::equal (a, b);
}

} // namespace

//==============================================================================
juce::var RootObject::BinaryOperator::getResult (const Scope& scope)
{
    LazyVar other;
    const auto n = getNumber (scope, other);
    return n.isNumber() ? n.toVar() : std::move (other.get());
}

ScriptNumber RootObject::BinaryOperator::getNumber (const Scope& scope, LazyVar& other)
{
    // Each operand is read into a number (or a var of its own) before the next is evaluated,
    // so a side effect of the right operand cannot change the left one's value.
    LazyVar a;
    const auto na = readOperand (*lhs, scope, a);
    LazyVar b;
    const auto nb = readOperand (*rhs, scope, b);

    if (na.isNumber() && nb.isNumber())
    {
        if (na.isFloating() || nb.isFloating())
            return evaluateDoubles (na.toDouble(), nb.toDouble());

        return evaluateIntegers (na.i, nb.i);
    }

    if (na.isNumber())
        a.set (na.toVar());

    if (nb.isNumber())
        b.set (nb.toVar());

    auto& result = other.set (evaluateOther (a.get(), b.get()));
    return ScriptNumber::fromVar (result);
}

namespace
{
// The operator's step for two numbers, called directly (it can be inlined): doubles when
// either is one.
template <typename Op> forcedinline ScriptNumber numberStep (const Op& op, ScriptNumber a, ScriptNumber b)
{
    return a.isFloating() || b.isFloating() ? op.Op::evaluateDoubles (a.toDouble(), b.toDouble())
                                            : op.Op::evaluateIntegers (a.i, b.i);
}

// The value of an operand that is no number: a literal's is read where the literal keeps it
// (value + " dB" would otherwise copy the text, with its count, on every pass).
forcedinline const juce::var& otherOperand (RootObject::Expression& e, ScriptNumber n, LazyVar& made)
{
    if (n.isNumber())
        return made.set (n.toVar());

    if (e.leaf == RootObject::Expression::Leaf::literal)
        return static_cast<RootObject::LiteralValue&> (e).value;

    return made.get();
}

forcedinline bool isTextLiteral (const RootObject::Expression& e) noexcept
{
    return e.leaf == RootObject::Expression::Leaf::literal && static_cast<const RootObject::LiteralValue&> (e).isText;
}

// The number of an operand; a literal that holds none sets nothing in made (otherOperand reads it).
forcedinline ScriptNumber operandNumber (RootObject::Expression& e, const RootObject::Scope& scope, LazyVar& made)
{
    if (e.leaf == RootObject::Expression::Leaf::literal)
        return static_cast<RootObject::LiteralValue&> (e).number;

    return readOperand (e, scope, made);
}

// BinaryOperator::getNumber with the operator's steps called directly (they can be inlined).
template <typename Op>
forcedinline ScriptNumber evaluateOperator (Op& op, const RootObject::Scope& scope, LazyVar& other)
{
    LazyVar a;
    LazyVar b;

    // Only a sum joins texts; the other operators keep the code they had (the change moved
    // their code and cost more time than it saved there).
    if constexpr (std::is_same_v<Op, RootObject::AdditionOp>)
    {
        const auto na = operandNumber (*op.lhs, scope, a);
        const auto nb = operandNumber (*op.rhs, scope, b);

        if (na.isNumber() && nb.isNumber())
            return numberStep (op, na, nb);

        const auto& va = otherOperand (*op.lhs, na, a);
        const auto& vb = otherOperand (*op.rhs, nb, b);

        // A text literal on the left, or on the right of a number, is joined as evaluateOther
        // would come to it, without its kind tests.
        if (isTextLiteral (*op.lhs) || (na.isNumber() && isTextLiteral (*op.rhs)))
            return ScriptNumber::fromVar (other.set (op.AdditionOp::evaluateTexts (va, vb)));

        auto& result = other.set (op.evaluateOther (va, vb));
        return ScriptNumber::fromVar (result);
    }
    else
    {
        const auto na = readOperand (*op.lhs, scope, a);
        const auto nb = readOperand (*op.rhs, scope, b);

        if (na.isNumber() && nb.isNumber())
            return numberStep (op, na, nb);

        if (na.isNumber())
            a.set (na.toVar());

        if (nb.isNumber())
            b.set (nb.toVar());

        auto& result = other.set (op.evaluateOther (a.get(), b.get()));
        return ScriptNumber::fromVar (result);
    }
}

// The number a literal or a name holds; false when it holds none or no scope holds the name.
forcedinline bool leafNumber (RootObject::Expression& e, const RootObject::Scope& scope, ScriptNumber& n)
{
    if (e.leaf == RootObject::Expression::Leaf::literal)
    {
        n = static_cast<RootObject::LiteralValue&> (e).number;
        return n.isNumber();
    }

    auto& name = static_cast<RootObject::UnqualifiedName&> (e);
    auto* v = name.findStorageHinted (scope);

    if (v == nullptr)
        return false;

    n = ScriptNumber::fromVar (*v);
    return n.isNumber();
}

// evaluateOperator for two leaves that hold numbers (i * 2, n < 2), without the spare vars;
// anything else takes the general path, which reads the leaves again (reading changes nothing).
template <typename Op> forcedinline ScriptNumber evaluateFast (Op& op, const RootObject::Scope& scope, LazyVar& other)
{
    using Leaf = RootObject::Expression::Leaf;

    if (op.lhs->leaf != Leaf::none && op.rhs->leaf != Leaf::none)
    {
        if (ScriptNumber a, b; leafNumber (*op.lhs, scope, a) && leafNumber (*op.rhs, scope, b))
            return numberStep (op, a, b);
    }

    return evaluateOperator (op, scope, other);
}

// An operator's general path, out of line: the path through numberWithoutCall needs no frame.
template <typename Op>
[[gnu::noinline]] ScriptNumber generalNumberOf (RootObject::BinaryOperator& node, const RootObject::Scope& scope,
                                                LazyVar& other)
{
    return evaluateFast (static_cast<Op&> (node), scope, other);
}

// A condition's general path, out of line: the path through numberWithoutCall needs no frame.
template <typename Op>
[[gnu::noinline]] bool conditionOf (RootObject::BinaryOperator& node, const RootObject::Scope& scope)
{
    LazyVar other;
    const auto n = evaluateFast (static_cast<Op&> (node), scope, other);
    return n.isNumber() ? n.toBool() : (bool) other.get();
}

// The tree function's number, or the general path's when it gives none. A function of its own,
// so that the tree's read does not pay for the general path's larger frame.
template <typename Op>
ScriptNumber treeNumberOrGeneral (RootObject::BinaryOperator& node, const RootObject::Scope& scope, LazyVar& other)
{
    if (const auto n = node.treeNumber (node, scope); n.isNumber())
        return n;

    return generalNumberOf<Op> (node, scope, other);
}

template <typename Op> bool treeConditionOrGeneral (RootObject::BinaryOperator& node, const RootObject::Scope& scope)
{
    if (const auto n = node.treeNumber (node, scope); n.isNumber())
        return n.toBool();

    return conditionOf<Op> (node, scope);
}
} // namespace

juce::var RootObject::BinaryOperator::evaluateOther (const juce::var& a, const juce::var& b) const
{
    if (a.isArray() || a.isObject())
        return evaluateArrayOrObject (a, b);

    if (isNumericOrEmpty (a) && VariantBuffer::fromVar (b) != nullptr)
        return evaluateArrayOrObject (a, b);

    return evaluateTexts (a, b);
}

juce::var RootObject::BinaryOperator::evaluateTexts (const juce::var& a, const juce::var& b) const
{
    return evaluateStrings (textOf (a), textOf (b));
}

// The numeric steps are inlined into their operator's getNumber (a call costs as much as the
// step); the vtable keeps an out-of-line copy for the generic path.
#define VEZU_DOUBLES(Name) forcedinline ScriptNumber RootObject::Name::evaluateDoubles (double a, double b) const
#define VEZU_INTEGERS(Name)                                                                                            \
    forcedinline ScriptNumber RootObject::Name::evaluateIntegers (juce::int64 a, juce::int64 b) const
#define VEZU_OBJECTS(Name)                                                                                             \
    juce::var RootObject::Name::evaluateArrayOrObject (const juce::var& a, const juce::var& b) const
#define VEZU_STRINGS(Name)                                                                                             \
    juce::var RootObject::Name::evaluateStrings (const juce::String& a, const juce::String& b) const

VEZU_DOUBLES (AdditionOp)
{
    return a + b;
}
VEZU_INTEGERS (AdditionOp)
{
    return wrapAdd (a, b);
}
VEZU_OBJECTS (AdditionOp)
{
    return applyBufferArithmetic (a, b, BufferOp::add);
}
// A sum of texts (value + " dB") is made in one allocation, not from two made texts.
juce::var RootObject::AdditionOp::evaluateTexts (const juce::var& a, const juce::var& b) const
{
    if (auto joined = joinedText (a, b); !joined.isVoid())
        return joined;

    throw Error::fromLocation (location, textlimit::message());
}

VEZU_DOUBLES (SubtractionOp)
{
    return a - b;
}
VEZU_INTEGERS (SubtractionOp)
{
    return wrapSub (a, b);
}
VEZU_OBJECTS (SubtractionOp)
{
    return applyBufferArithmetic (a, b, BufferOp::subtract);
}

VEZU_DOUBLES (MultiplyOp)
{
    return a * b;
}
VEZU_INTEGERS (MultiplyOp)
{
    return wrapMul (a, b);
}
VEZU_OBJECTS (MultiplyOp)
{
    return applyBufferArithmetic (a, b, BufferOp::multiply);
}

VEZU_DOUBLES (DivideOp)
{
    return divide (a, b);
}
VEZU_INTEGERS (DivideOp)
{
    return divide ((double) a, (double) b);
}

VEZU_DOUBLES (ModuloOp)
{
    const auto x = roundToInt32 (a);
    const auto y = roundToInt32 (b);

    if (y == 0)
        return std::numeric_limits<double>::infinity();

    if (y == -1)
        return 0;

    return x % y;
}

VEZU_INTEGERS (ModuloOp)
{
    if (b == 0)
        return std::numeric_limits<double>::infinity();

    if (b == -1)
        return (juce::int64) 0;

    return a % b;
}

VEZU_INTEGERS (BitwiseAndOp)
{
    return a & b;
}
VEZU_INTEGERS (BitwiseOrOp)
{
    return a | b;
}
VEZU_INTEGERS (BitwiseXorOp)
{
    return a ^ b;
}

VEZU_INTEGERS (LeftShiftOp)
{
    return (int) (low32 (a) << (low32 (b) & 31u));
}
VEZU_INTEGERS (RightShiftOp)
{
    return ((int) low32 (a)) >> (int) (low32 (b) & 31u);
}
VEZU_INTEGERS (RightShiftUnsignedOp)
{
    return (int) (low32 (a) >> (low32 (b) & 31u));
}

namespace
{
// dsp << b and dsp >> b run a buffer or an array of buffers through the module in place.
bool processedByDspInstance (const juce::var& a, const juce::var& b)
{
    auto* dsp = dynamic_cast<DspInstance*> (a.getObject());

    if (dsp == nullptr || (VariantBuffer::fromVar (b) == nullptr && !b.isArray()))
        return false;

    dsp->processBuffers (b);
    return true;
}
} // namespace

VEZU_OBJECTS (LeftShiftOp)
{
    if (processedByDspInstance (a, b))
        return a;

    auto* dst = VariantBuffer::fromVar (a);

    if (dst == nullptr)
        return a;

    if (isNumericOrEmpty (b))
    {
        const auto x = VariantBuffer::sanitize (VariantBuffer::narrow ((double) b));
        const BufferLocks locks (*dst, nullptr);
        juce::FloatVectorOperations::fill (dst->getWritePointer(), x, dst->size());
    }
    else if (auto* src = VariantBuffer::fromVar (b))
    {
        const BufferLocks locks (*dst, src);

        // A longer source is refused with the size of this buffer; a shorter one is refused too,
        // as it would be read past its end. Only buffers of one size copy.
        if (dst->size() != src->size())
            throw juce::String ("second buffer too small: " + juce::String (dst->size()));

        if (src != dst)
            juce::FloatVectorOperations::copy (dst->getWritePointer(), src->getReadPointer(), dst->size());

        cleanSamples (*dst);
    }

    return a;
}

VEZU_OBJECTS (RightShiftOp)
{
    if (processedByDspInstance (a, b))
        return a;

    auto* dst = VariantBuffer::fromVar (b);

    if (dst == nullptr)
        return a;

    if (isNumericOrEmpty (a))
    {
        const auto x = VariantBuffer::narrow ((double) a);
        const BufferLocks locks (*dst, nullptr);
        juce::FloatVectorOperations::fill (dst->getWritePointer(), x, dst->size());
    }
    else if (auto* src = VariantBuffer::fromVar (a))
    {
        const BufferLocks locks (*dst, src);

        if (dst->size() < src->size())
            throw juce::String ("destination buffer too small: " + juce::String (src->size()));

        if (src != dst)
            juce::FloatVectorOperations::copy (dst->getWritePointer(), src->getReadPointer(), src->size());

        cleanSamples (*dst);
    }

    return a;
}

VEZU_DOUBLES (EqualsOp)
{
    return a == b;
}
VEZU_INTEGERS (EqualsOp)
{
    return a == b;
}
VEZU_OBJECTS (EqualsOp)
{
    return NestedValues::equal (a, b);
}
VEZU_STRINGS (EqualsOp)
{
    return a == b;
}

VEZU_DOUBLES (NotEqualsOp)
{
    return a != b;
}
VEZU_INTEGERS (NotEqualsOp)
{
    return a != b;
}
VEZU_OBJECTS (NotEqualsOp)
{
    return !NestedValues::equal (a, b);
}
VEZU_STRINGS (NotEqualsOp)
{
    return a != b;
}

VEZU_DOUBLES (LessThanOp)
{
    return a < b;
}
VEZU_INTEGERS (LessThanOp)
{
    return a < b;
}
VEZU_STRINGS (LessThanOp)
{
    return a.compare (b) < 0;
}

VEZU_DOUBLES (LessThanOrEqualOp)
{
    return a <= b;
}
VEZU_INTEGERS (LessThanOrEqualOp)
{
    return a <= b;
}
VEZU_STRINGS (LessThanOrEqualOp)
{
    return a.compare (b) <= 0;
}

VEZU_DOUBLES (GreaterThanOp)
{
    return a > b;
}
VEZU_INTEGERS (GreaterThanOp)
{
    return a > b;
}
VEZU_STRINGS (GreaterThanOp)
{
    return a.compare (b) > 0;
}

VEZU_DOUBLES (GreaterThanOrEqualOp)
{
    return a >= b;
}
VEZU_INTEGERS (GreaterThanOrEqualOp)
{
    return a >= b;
}
VEZU_STRINGS (GreaterThanOrEqualOp)
{
    return a.compare (b) >= 0;
}

#undef VEZU_DOUBLES
#undef VEZU_INTEGERS
#undef VEZU_OBJECTS
#undef VEZU_STRINGS

//==============================================================================
namespace
{
enum class TreeOperand
{
    name,
    constant,
    member,
    nested
};

template <TreeOperand kind>
forcedinline ScriptNumber treeOperand (RootObject::Expression& e, const RootObject::Scope& scope) noexcept
{
    if constexpr (kind == TreeOperand::constant)
    {
        // Only literals holding a number are chosen as this kind, and their number never
        // changes: the caller's test of it is left out.
        const auto n = static_cast<const RootObject::LiteralValue&> (e).number;

        if (!n.isNumber())
            __builtin_unreachable();

        return n;
    }
    else if constexpr (kind == TreeOperand::name)
    {
        // Only called where the layout was learnt (a root's path is chosen only then). A callback
        // reads the names of the function that made it where they were found last there.
        if (auto* v = static_cast<const RootObject::UnqualifiedName&> (e).findWhereLastFoundNearby (scope))
            return ScriptNumber::fromLearntVar (VarBytes::get(), *v);

        return {};
    }
    else if constexpr (kind == TreeOperand::member)
    {
        const auto& bytes = VarBytes::get();

        if (auto* v = static_cast<const RootObject::DotOperator&> (e).plainMemberWithoutSearch (scope, bytes))
            return ScriptNumber::fromLearntVar (bytes, *v);

        return {};
    }
    else
    {
        auto& op = static_cast<RootObject::BinaryOperator&> (e);
        return op.treeNumber (op, scope);
    }
}

[[gnu::noinline]] ScriptNumber moduloOfDoubles (const RootObject::ModuloOp& op, double a, double b) noexcept
{
    return op.RootObject::ModuloOp::evaluateDoubles (a, b);
}

// The operator's own step over its two operands, as its getNumber takes it.
template <typename Op, TreeOperand left, TreeOperand right>
ScriptNumber treeNumberOf (RootObject::BinaryOperator& node, const RootObject::Scope& scope) noexcept
{
    const auto a = treeOperand<left> (*node.lhs, scope);

    if (!a.isNumber())
        return {};

    const auto b = treeOperand<right> (*node.rhs, scope);

    if (!b.isNumber())
        return {};

    // The modulo of doubles calls the library's rounding: inline, its frame and saved
    // registers were paid by the integer modulo too.
    if constexpr (std::is_same_v<Op, RootObject::ModuloOp>)
        if (a.isFloating() || b.isFloating())
            return moduloOfDoubles (static_cast<const Op&> (node), a.toDouble(), b.toDouble());

    if (a.isFloating() || b.isFloating())
        return static_cast<const Op&> (node).Op::evaluateDoubles (a.toDouble(), b.toDouble());

    return static_cast<const Op&> (node).Op::evaluateIntegers (a.i, b.i);
}

bool treeOperandKind (const RootObject::Expression& e, TreeOperand& kind)
{
    using Leaf = RootObject::Expression::Leaf;

    if (e.leaf == Leaf::name)
        kind = TreeOperand::name;
    else if (e.leaf == Leaf::literal && static_cast<const RootObject::LiteralValue&> (e).number.isNumber())
        kind = TreeOperand::constant;
    else if (e.access == RootObject::Expression::Access::member &&
             !static_cast<const RootObject::DotOperator&> (e).isLength &&
             static_cast<const RootObject::DotOperator&> (e).parent->leaf == Leaf::name)
        kind = TreeOperand::member;
    else if (e.readAsNumber && static_cast<const RootObject::BinaryOperator&> (e).treeNumber != nullptr)
        kind = TreeOperand::nested;
    else
        return false;

    return true;
}

template <typename Op, TreeOperand left>
RootObject::BinaryOperator::TreeNumber treeNumberFor (TreeOperand right) noexcept
{
    switch (right)
    {
    case TreeOperand::name:
        return &treeNumberOf<Op, left, TreeOperand::name>;
    case TreeOperand::constant:
        return &treeNumberOf<Op, left, TreeOperand::constant>;
    case TreeOperand::member:
        return &treeNumberOf<Op, left, TreeOperand::member>;
    case TreeOperand::nested:
        return &treeNumberOf<Op, left, TreeOperand::nested>;
    }

    return nullptr;
}

template <typename Op>
RootObject::BinaryOperator::TreeNumber treeNumberFor (TreeOperand left, TreeOperand right) noexcept
{
    switch (left)
    {
    case TreeOperand::name:
        return treeNumberFor<Op, TreeOperand::name> (right);
    case TreeOperand::constant:
        return treeNumberFor<Op, TreeOperand::constant> (right);
    case TreeOperand::member:
        return treeNumberFor<Op, TreeOperand::member> (right);
    case TreeOperand::nested:
        return treeNumberFor<Op, TreeOperand::nested> (right);
    }

    return nullptr;
}

// The tree function for the operator's type and its operands' kinds (none without kinds), and
// the paths its reads take past the direct one.
template <typename Op> bool choosePaths (RootObject::BinaryOperator& node, const TreeOperand* kinds) noexcept
{
    if (typeid (node) != typeid (Op))
        return false;

    node.treeNumber = kinds != nullptr ? treeNumberFor<Op> (kinds[0], kinds[1]) : nullptr;

    // A direct operator reads its operands without the tree function first (a nested read of it
    // still uses it); the tree functions read names only where the layout was learnt.
    const bool fromTree = node.treeNumber != nullptr && !node.readsDirectOperands() && VarBytes::get().isValid();
    node.numberPath = fromTree ? &treeNumberOrGeneral<Op> : &generalNumberOf<Op>;
    node.conditionPath = fromTree ? &treeConditionOrGeneral<Op> : &conditionOf<Op>;
    return true;
}
} // namespace

void RootObject::BinaryOperator::findTreeNumber() noexcept
{
    TreeOperand kinds[2]{};
    const auto* treeKinds = treeOperandKind (*lhs, kinds[0]) && treeOperandKind (*rhs, kinds[1]) ? kinds : nullptr;

    // A member operand is read first by the tree function, which knows its kind: the direct
    // read tests each operand's kind again. Noted again here, as a pass below may have made
    // a member into something else.
    noteOperands();

    if (treeKinds != nullptr && (kinds[0] == TreeOperand::member || kinds[1] == TreeOperand::member))
        directOperands.store (false, std::memory_order_relaxed);

    // Every operator VEZU_NUMBER defines below: its reads call numberPath and conditionPath.
    [[maybe_unused]] const bool known =
        choosePaths<AdditionOp> (*this, treeKinds) || choosePaths<SubtractionOp> (*this, treeKinds) ||
        choosePaths<MultiplyOp> (*this, treeKinds) || choosePaths<DivideOp> (*this, treeKinds) ||
        choosePaths<ModuloOp> (*this, treeKinds) || choosePaths<BitwiseAndOp> (*this, treeKinds) ||
        choosePaths<BitwiseOrOp> (*this, treeKinds) || choosePaths<BitwiseXorOp> (*this, treeKinds) ||
        choosePaths<LeftShiftOp> (*this, treeKinds) || choosePaths<RightShiftOp> (*this, treeKinds) ||
        choosePaths<RightShiftUnsignedOp> (*this, treeKinds) || choosePaths<EqualsOp> (*this, treeKinds) ||
        choosePaths<NotEqualsOp> (*this, treeKinds) || choosePaths<LessThanOp> (*this, treeKinds) ||
        choosePaths<LessThanOrEqualOp> (*this, treeKinds) || choosePaths<GreaterThanOp> (*this, treeKinds) ||
        choosePaths<GreaterThanOrEqualOp> (*this, treeKinds);
    jassert (known);
}

namespace
{
// getNumber's way to the chosen path: called from getNumber itself, the compiler laid out the
// direct read there in more instructions.
[[gnu::noinline]] ScriptNumber numberPastDirect (RootObject::BinaryOperator& node, const RootObject::Scope& scope,
                                                 LazyVar& other)
{
    return node.numberPath (node, scope, other);
}
} // namespace

// An operator's number, and a loop's or branch's condition without a second virtual call: two
// operands read without a call (leaves, a[i], o.x) are computed in a path with no frame. The
// step is written out: through numberStep these paths took more instructions.
#define VEZU_NUMBER(Name)                                                                                              \
    ScriptNumber RootObject::Name::getNumber (const Scope& scope, LazyVar& other)                                      \
    {                                                                                                                  \
        const auto& bytes = VarBytes::get();                                                                           \
                                                                                                                       \
        if (ScriptNumber a, b; readsDirectOperands() && numberWithoutCall (*lhs, scope, bytes, a) &&                   \
                               numberWithoutCall (*rhs, scope, bytes, b))                                              \
            return a.isFloating() || b.isFloating() ? Name::evaluateDoubles (a.toDouble(), b.toDouble())               \
                                                    : Name::evaluateIntegers (a.i, b.i);                               \
                                                                                                                       \
        return numberPastDirect (*this, scope, other);                                                                 \
    }                                                                                                                  \
    bool RootObject::Name::getCondition (const Scope& scope)                                                           \
    {                                                                                                                  \
        const auto& bytes = VarBytes::get();                                                                           \
        ScriptNumber a, b;                                                                                             \
                                                                                                                       \
        if (numberWithoutCall (*lhs, scope, bytes, a) && numberWithoutCall (*rhs, scope, bytes, b))                    \
            return (a.isFloating() || b.isFloating() ? Name::evaluateDoubles (a.toDouble(), b.toDouble())              \
                                                     : Name::evaluateIntegers (a.i, b.i))                              \
                .toBool();                                                                                             \
                                                                                                                       \
        return conditionPath (*this, scope);                                                                           \
    }

VEZU_NUMBER (AdditionOp)
VEZU_NUMBER (SubtractionOp)
VEZU_NUMBER (MultiplyOp)
VEZU_NUMBER (DivideOp)
VEZU_NUMBER (ModuloOp)
VEZU_NUMBER (BitwiseAndOp)
VEZU_NUMBER (BitwiseOrOp)
VEZU_NUMBER (BitwiseXorOp)
VEZU_NUMBER (LeftShiftOp)
VEZU_NUMBER (RightShiftOp)
VEZU_NUMBER (RightShiftUnsignedOp)
VEZU_NUMBER (EqualsOp)
VEZU_NUMBER (NotEqualsOp)
VEZU_NUMBER (LessThanOp)
VEZU_NUMBER (LessThanOrEqualOp)
VEZU_NUMBER (GreaterThanOp)
VEZU_NUMBER (GreaterThanOrEqualOp)

#undef VEZU_NUMBER

//==============================================================================
juce::var RootObject::TypeEqualsOp::getResult (const Scope& scope)
{
    return getCondition (scope);
}

bool RootObject::TypeEqualsOp::getCondition (const Scope& scope)
{
    const auto b = rhs->getResult (scope);
    const auto a = lhs->getResult (scope);
    return strictEquals (a, b);
}

juce::var RootObject::TypeNotEqualsOp::getResult (const Scope& scope)
{
    return getCondition (scope);
}

bool RootObject::TypeNotEqualsOp::getCondition (const Scope& scope)
{
    const auto b = rhs->getResult (scope);
    const auto a = lhs->getResult (scope);
    return !strictEquals (a, b);
}

juce::var RootObject::LogicalAndOp::getResult (const Scope& scope)
{
    return getCondition (scope);
}

bool RootObject::LogicalAndOp::getCondition (const Scope& scope)
{
    return lhs->getCondition (scope) && rhs->getCondition (scope);
}

juce::var RootObject::LogicalOrOp::getResult (const Scope& scope)
{
    return getCondition (scope);
}

bool RootObject::LogicalOrOp::getCondition (const Scope& scope)
{
    return lhs->getCondition (scope) || rhs->getCondition (scope);
}

//==============================================================================
juce::var RootObject::ConditionalOp::getResult (const Scope& scope)
{
    return (condition->getCondition (scope) ? trueBranch : falseBranch)->getResult (scope);
}

ScriptNumber RootObject::ConditionalOp::getNumber (const Scope& scope, LazyVar& other)
{
    // A branch that is a name or a literal is read without its virtual call. Each branch is
    // read on a path of its own: a condition that is hard to predict (a recursion's end) is
    // then resolved as soon as it is known, not after the chosen branch's kind is loaded.
    if (condition->getCondition (scope))
        return readOperand (*trueBranch, scope, other);

    return readOperand (*falseBranch, scope, other);
}

bool RootObject::ConditionalOp::getCondition (const Scope& scope)
{
    return (condition->getCondition (scope) ? trueBranch : falseBranch)->getCondition (scope);
}

void RootObject::ConditionalOp::assign (const Scope& scope, const juce::var& newValue)
{
    (condition->getCondition (scope) ? trueBranch : falseBranch)->assign (scope, newValue);
}

bool RootObject::ConditionalOp::isConstant() const
{
    return condition->isConstant() && trueBranch->isConstant() && falseBranch->isConstant();
}

} // namespace vezu
