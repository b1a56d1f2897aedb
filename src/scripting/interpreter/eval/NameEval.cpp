// Evaluation of names, constants, subscripts, member access and the assignment nodes.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/eval/ReadOperand.h"
#include "scripting/interpreter/InterpreterIds.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/NumberText.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/scripting/AssignableObject.h"
#include "scripting/api/data/FixObject.h"
#include "scripting/builtins/StringClass.h"
#include "scripting/interpreter/TextLimit.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
juce::var* searchScopes (const RootObject::Scope& scope, const juce::Identifier& name, RootObject::NameHints& hints,
                         const std::atomic<int>* scopeCount)
{
    // A name no call's scope object holds (a global function called deep in a recursion, for
    // example) skips the calls' scopes.
    const bool skipCounted = ScopeNameCounts::noScopeHolds (scopeCount);
    auto* outer = skipCounted ? scope.firstUncounted() : &scope;

    if (auto* inner = scope.scope; !skipCounted && inner != nullptr && inner != scope.root)
    {
        const auto& properties = inner->getProperties();
        const auto* first = properties.begin();
        const auto size = numProperties (properties);

        for (int i = 0; i < size; ++i)
        {
            if (first[i].name == name)
            {
                if (hints.innerIndex.load (std::memory_order_relaxed) != i)
                    hints.innerIndex.store (i, std::memory_order_relaxed);

                return const_cast<juce::var*> (&first[i].value);
            }
        }

        outer = scope.parent;
    }

    // How many scopes out s is, while no counted scope was skipped.
    int hops = outer == &scope ? 0 : 1;

    for (auto* s = outer; s != nullptr; s = s->parent, ++hops)
    {
        if (skipCounted && s->countedObject)
            if ((s = s->outerUncounted) == nullptr)
                break;

        if (s->scope == nullptr)
            continue;

        juce::var* v = nullptr;

        if (s->scope == scope.root)
        {
            v = findPropertyHinted (s->scope->getProperties(), name, hints.root);
        }
        else
        {
            const auto& properties = s->scope->getProperties();
            const auto* first = properties.begin();
            const auto size = numProperties (properties);

            for (int i = 0; i < size; ++i)
            {
                if (first[i].name == name)
                {
                    v = const_cast<juce::var*> (&first[i].value);

                    if (!skipCounted && s->countedObject && hops > 0)
                    {
                        hints.outerHops.store (hops, std::memory_order_relaxed);
                        hints.outerIndex.store (i, std::memory_order_relaxed);
                    }

                    break;
                }
            }
        }

        if (v != nullptr)
            return v;
    }

    if (scope.root != nullptr)
        return findPropertyHinted (scope.root->getProperties(), name, hints.root);

    return nullptr;
}

} // namespace

//==============================================================================
juce::var* RootObject::UnqualifiedName::findName (const Scope& scope) const
{
    if (auto* v = findWhereLastFound (scope))
        return v;

    if (auto* v = findWhereLastFoundOuter (scope))
        return v;

    if (auto* v = findWhereLastFoundInRoot (scope))
        return v;

    return searchScopes (scope, name, hints, scopeCount);
}

juce::var RootObject::UnqualifiedName::getResult (const Scope& scope)
{
    juce::var temp;
    return getReference (scope, temp);
}

const juce::var& RootObject::UnqualifiedName::getReference (const Scope& scope, juce::var& temp)
{
    if (auto* v = findName (scope))
        return *v;

    if (name == InterpreterIds::thisObject)
        temp = scope.root != nullptr ? scope.root->getCurrentThisObject() : juce::var();
    else
        temp = juce::var::undefined();

    return temp;
}

void RootObject::UnqualifiedName::assign (const Scope& scope, const juce::var& newValue)
{
    if (auto* v = findName (scope))
    {
        NestedValues::replace (*v, newValue);
        return;
    }

    if (allowRootDefinition)
    {
        if (scope.root != nullptr)
            scope.root->setProperty (name, newValue);

        return;
    }

    // Not dropped in silence: a misspelt name would lose the value and the script would go on
    // with the old one, reporting nothing.
    throw Error::fromLocation (location, "Assignment to undeclared variable " + name.toString());
}

void RootObject::UnqualifiedName::assignNumber (const Scope& scope, const ScriptNumber& n)
{
    if (auto* v = findName (scope))
    {
        // A deep structure only this name holds is let go in a loop first.
        if (VarBytes::get().isObjectOrArray (*v) && NestedValues::isSoleContainer (*v))
            NestedValues::release (*v);

        storeNumber (*v, n);
    }
    else
        assign (scope, n.toVar());
}

ScriptNumber RootObject::UnqualifiedName::getNumber (const Scope& scope, LazyVar& other)
{
    if (auto* v = findName (scope))
        return numberOf (*v, other);

    return Expression::getNumber (scope, other);
}

//==============================================================================
juce::var RootObject::ConstReference::getResult (const Scope& scope)
{
    juce::var temp;
    return getReference (scope, temp);
}

const juce::var& RootObject::ConstReference::getReference (const Scope&, juce::var& temp)
{
    if (ns == nullptr || !juce::isPositiveAndBelow (index, ns->constObjects.size()))
    {
        temp = juce::var();
        return temp;
    }

    return *ns->constObjects.getVarPointerAt (index);
}

bool RootObject::ConstReference::isConstant() const
{
    if (ns == nullptr || !juce::isPositiveAndBelow (index, ns->constObjects.size()))
        return false;

    const auto& v = *ns->constObjects.getVarPointerAt (index);
    return !v.isArray() && !v.isObject();
}

//==============================================================================
namespace
{
const juce::var outOfRangeElement;

// The element a[i] reads when a is a name holding an array and i a pure operand with a number
// (as getReference reads it first): where it is stored, or &outOfRangeElement when i is out of
// range. Null when the general path reads it (which may read the pure operands again).
const juce::var* namedArrayElement (const RootObject::Scope& scope, RootObject::Expression& object,
                                    RootObject::Expression& index)
{
    ScriptNumber position;
    auto* array = namedArrayAndIndex (scope, object, index, position);

    if (array == nullptr || !position.isNumber())
        return nullptr;

    const auto i = position.toInt();
    return juce::isPositiveAndBelow (i, array->size()) ? &array->getReference (i) : &outOfRangeElement;
}
} // namespace

juce::var RootObject::ArraySubscript::getResult (const Scope& scope)
{
    // The common element read copies the element alone, without a spare var.
    if (auto* element = namedArrayElement (scope, *object, *index))
        return *element;

    juce::var temp;
    return getOtherReference (scope, temp);
}

const juce::var& RootObject::ArraySubscript::getReference (const Scope& scope, juce::var& temp)
{
    // An element of an array a name holds, at a pure numeric index, is read without the
    // virtual calls of the general path (which may read the pure operands again).
    if (object->leaf == Leaf::name && isPureOperand (*index))
    {
        auto& name = static_cast<UnqualifiedName&> (*object);
        auto* stored = name.findWhereLastFound (scope);

        if (stored == nullptr)
            stored = name.findStorage (scope);

        if (auto* array = stored != nullptr ? asArray (*stored) : nullptr)
        {
            LazyVar indexValue;
            const auto position = readOperand (*index, scope, indexValue);

            if (position.isNumber())
            {
                const auto i = position.toInt();

                if (juce::isPositiveAndBelow (i, array->size()))
                    return array->getReference (i);

                temp = juce::var();
                return temp;
            }
        }
    }

    return getOtherReference (scope, temp);
}

const juce::var& RootObject::ArraySubscript::getOtherReference (const Scope& scope, juce::var& temp)
{
    // An array element is read in place when the index cannot change what holds the array.
    if (index->isPure())
    {
        const auto& value = object->getReference (scope, temp);

        if (auto* array = asArray (value))
        {
            LazyVar other;
            const auto n = index->getNumber (scope, other);
            const auto i = n.isNumber() ? n.toInt() : (int) other.get();

            if (!juce::isPositiveAndBelow (i, array->size()))
            {
                temp = juce::var();
                return temp;
            }

            // An array only temp holds (a literal, a call's result) goes with temp: the element
            // is copied out before temp takes it, so the caller never reads a freed array.
            if (&value != &temp)
                return array->getReference (i);

            auto element = array->getReference (i);
            temp = std::move (element);
            return temp;
        }

        if (&value != &temp)
            temp = value;
    }
    else
    {
        temp = object->getResult (scope);
    }

    temp = getElement (scope, temp);
    return temp;
}

juce::var RootObject::ArraySubscript::getElement (const Scope& scope, const juce::var& value)
{
    // Arrays first: they are the common case and can never be buffers.
    if (auto* array = asArray (value))
    {
        const auto i = (int) index->getResult (scope);
        return juce::isPositiveAndBelow (i, array->size()) ? array->getReference (i) : juce::var();
    }

    if (auto* buffer = VariantBuffer::fromVar (value))
    {
        const auto i = (int) index->getResult (scope);
        const juce::SpinLock::ScopedLockType sl (buffer->lock);

        // The buffer's text is made an error here: as a plain text it reaches the engine's
        // report without a location, which then names no line.
        try
        {
            return (double) buffer->getSampleRef (i);
        }
        catch (const juce::String& message)
        {
            throw Error::fromLocation (location, message);
        }
    }

    if (auto* assignable = dynamic_cast<AssignableObject*> (value.getObject()))
    {
        const auto key = index->getResult (scope);

        // A key the object does not know is reported at this place.
        const NativeCallSite site (location);
        return assignable->getByIndex (assignable->getIndexForKey (key));
    }

    if (auto* dynamicObject = value.getDynamicObject())
    {
        const bool constantKey = index->isConstant();

        if (constantKey && !cachedKey.isNull())
            return dynamicObject->getProperty (cachedKey);

        const juce::Identifier key (index->getResult (scope).toString());

        if (constantKey)
            cachedKey = key;

        return dynamicObject->getProperty (key);
    }

    return juce::var::undefined();
}

void RootObject::ArraySubscript::assign (const Scope& scope, const juce::var& newValue)
{
    // Read where it is stored unless evaluating the index could replace it.
    juce::var temp;
    const auto& value = index->isPure() ? object->getReference (scope, temp) : (temp = object->getResult (scope));

    if (auto* array = asArray (value))
    {
        LazyVar other;
        const auto n = index->getNumber (scope, other);
        const auto position = n.isNumber() ? n.toDouble() : (double) other.get();

        // An assignment past the end fills the gap one element at a time: a far index would
        // allocate gigabytes before any time limit is checked.
        if (position > (double) array->size() && position >= (double) maxArraySizeByAssignment)
            throw Error::fromLocation (
                location, "Array index " +
                              (position < 1.0e18 ? juce::String ((juce::int64) position) : juce::String (position)) +
                              " is beyond the " + juce::String (maxArraySizeByAssignment) +
                              " elements an assignment may grow an array to");

        if (!(position >= 0.0))
            return;

        const auto i = (int) position;
        array->ensureStorageAllocated (i + 1);

        while (array->size() < i)
            array->add (juce::var::undefined());

        if (i < array->size())
            NestedValues::replace (array->getReference (i), newValue);
        else
            array->add (newValue);

        return;
    }

    if (auto* buffer = VariantBuffer::fromVar (value))
    {
        const auto i = (int) index->getResult (scope);
        const auto x = VariantBuffer::sanitize (VariantBuffer::narrow ((double) newValue));
        const juce::SpinLock::ScopedLockType sl (buffer->lock);

        try
        {
            buffer->getSampleRef (i) = x;
        }
        catch (const juce::String& message)
        {
            throw Error::fromLocation (location, message);
        }

        return;
    }

    if (auto* assignable = dynamic_cast<AssignableObject*> (value.getObject()))
    {
        // An object that refuses the value says why; as above, the error gets the place, which
        // a plain text would not carry to the engine's report.
        try
        {
            const auto key = index->getResult (scope);
            const NativeCallSite site (location);
            assignable->assignByIndex (assignable->getIndexForKey (key), newValue);
        }
        catch (const juce::String& message)
        {
            throw Error::fromLocation (location, message);
        }

        return;
    }

    if (auto* dynamicObject = value.getDynamicObject())
    {
        const bool constantKey = index->isConstant();

        if (constantKey && !cachedKey.isNull())
        {
            dynamicObject->setProperty (cachedKey, newValue);
            return;
        }

        const juce::Identifier key (index->getResult (scope).toString());

        if (constantKey)
            cachedKey = key;

        dynamicObject->setProperty (key, newValue);
    }
}

ScriptNumber RootObject::ArraySubscript::getNumber (const Scope& scope, LazyVar& other)
{
    // The common read, a[i] where both names are where they were found last and the element
    // holds a number, makes no call; anything else reads again on the general path (reading
    // the leaves changes nothing).
    if (ScriptNumber n; numberWithoutCall (*this, scope, VarBytes::get(), n))
        return n;

    return getOtherNumber (scope, other);
}

[[gnu::noinline]] ScriptNumber RootObject::ArraySubscript::getOtherNumber (const Scope& scope, LazyVar& other)
{
    // An element of an array a name holds, at a pure numeric index in range, is read where it
    // is stored; the general path (which may read the pure operands again) does the rest.
    if (object->leaf == Leaf::name && isPureOperand (*index))
    {
        auto& name = static_cast<UnqualifiedName&> (*object);
        auto* stored = name.findWhereLastFound (scope);

        if (stored == nullptr)
            stored = name.findStorage (scope);

        if (stored != nullptr)
        {
            if (auto* array = asArray (*stored))
            {
                LazyVar indexValue;
                const auto position = readOperand (*index, scope, indexValue);

                if (position.isNumber())
                {
                    const auto i = position.toInt();

                    if (juce::isPositiveAndBelow (i, array->size()))
                        return numberOf (array->getReference (i), other);
                }
            }
        }
    }

    return Expression::getNumber (scope, other);
}

void RootObject::ArraySubscript::assignNumber (const Scope& scope, const ScriptNumber& n)
{
    // An element of a named array at an integer index, holding nothing to let go, takes the
    // number as its bytes without a call.
    if (const auto& bytes = VarBytes::get(); auto* element = elementWithoutCall (*this, scope, bytes))
        if (storeNumberWithoutCall (bytes, *element, n))
            return;

    // An element that exists takes the number in place. Pure operands may be read again by
    // the general path, which handles everything else.
    if (isPureOperand (*object) && isPureOperand (*index))
    {
        LazyVar temp; // made only when the object is read through the general path
        const juce::var* value = nullptr;

        if (object->leaf == Leaf::name)
            value = static_cast<UnqualifiedName&> (*object).findWhereLastFound (scope);

        if (value == nullptr)
            value = &object->getReference (scope, temp.get());

        if (auto* array = asArray (*value))
        {
            LazyVar other;
            const auto position = readOperand (*index, scope, other);

            if (position.isNumber())
            {
                const auto x = position.toDouble();

                if (x >= 0.0 && x < (double) array->size())
                {
                    auto& element = array->getReference ((int) x);

                    if (VarBytes::get().isObjectOrArray (element) && NestedValues::isSoleContainer (element))
                        NestedValues::release (element);

                    return storeNumber (element, n);
                }
            }
        }
    }

    assign (scope, n.toVar());
}

//==============================================================================
juce::var RootObject::DotOperator::getResult (const Scope& scope)
{
    juce::var temp;
    return getReference (scope, temp);
}

const juce::var& RootObject::DotOperator::getReference (const Scope& scope, juce::var& temp)
{
    // temp may hold the parent object itself: each result is computed before temp is replaced.
    const auto& value = parent->getReference (scope, temp);

    if (isLength)
    {
        if (auto* array = asArray (value))
        {
            const auto size = array->size();
            temp = size;
            return temp;
        }

        if (auto* buffer = VariantBuffer::fromVar (value))
        {
            const auto size = buffer->size();
            temp = size;
            return temp;
        }

        if (auto* text = VarBytes::get().textOf (value))
        {
            const auto length = builtins::StringClass::lengthOf (*text); // read where the var keeps it
            temp = length;
            return temp;
        }

        if (value.isString())
        {
            const auto length = value.toString().length();
            temp = length;
            return temp;
        }
    }

    if (auto* dynamicObject = asDynamicObject (value))
    {
        if (auto* v = findMember (dynamicObject->getProperties()))
        {
            if (&value != &temp)
                return *v;

            // The object lives in temp alone: copy the member out before temp lets it go.
            auto member = *v;
            temp = std::move (member);
            return temp;
        }

        auto property = dynamicObject->getProperty (child);
        temp = std::move (property);
        return temp;
    }

    if (auto* api = dynamic_cast<ApiClass*> (value.getObject()))
    {
        const auto i = api->getConstantIndex (child);

        if (i >= 0)
        {
            auto constant = api->getConstantValue (i);
            temp = std::move (constant);
            return temp;
        }
    }

    if (auto* dotObject = dynamic_cast<AssignableDotObject*> (value.getObject()))
    {
        auto property = dotObject->getDotProperty (child);
        temp = std::move (property);
        return temp;
    }

    temp = juce::var::undefined();
    return temp;
}

void RootObject::DotOperator::assign (const Scope& scope, const juce::var& newValue)
{
    juce::var temp;
    const auto& value = parent->getReference (scope, temp);

    if (auto* dynamicObject = asDynamicObject (value))
    {
        // A plain object's member is set without setProperty's comparison of the old value
        // with the new one (it recurses through nested arrays).
        if (typeid (*dynamicObject) == typeid (juce::DynamicObject))
        {
            if (auto* v = findMember (dynamicObject->getProperties()))
                NestedValues::replace (*v, newValue);
            else
                NestedValues::setValue (dynamicObject->getProperties(), child, newValue);
        }
        else
            dynamicObject->setProperty (child, newValue);
    }
    else if (auto* member = dynamic_cast<fixobj::ObjectReference::MemberReference*> (value.getObject()))
        member->setValue (newValue); // the reference is the target: the name is not used
    else if (auto* dotObject = dynamic_cast<AssignableDotObject*> (value.getObject()))
        dotObject->assignDotProperty (child, newValue); // a refused value changes nothing
}

ScriptNumber RootObject::DotOperator::getNumber (const Scope& scope, LazyVar& other)
{
    // The common read, a number member of a plain object a name holds where it was found last,
    // makes no call; the rest reads again on the general path (reading a name changes nothing).
    if (const auto& bytes = VarBytes::get(); auto* v = plainMemberWithoutSearch (scope, bytes))
        if (const auto n = ScriptNumber::fromLearntVar (bytes, *v); n.isNumber())
            return n;

    return getOtherNumber (scope, other);
}

[[gnu::noinline]] ScriptNumber RootObject::DotOperator::getOtherNumber (const Scope& scope, LazyVar& other)
{
    // A property of a plain object a name holds is read where it is stored, and so is the
    // length of an array (a loop's condition reads it on every pass) or of a text; the general
    // path (which may read the name again) does the rest.
    if (parent->leaf == Leaf::name)
    {
        auto& name = static_cast<UnqualifiedName&> (*parent);
        auto* stored = name.findWhereLastFound (scope);

        if (stored == nullptr)
            stored = name.findStorage (scope);

        if (stored != nullptr && isLength)
        {
            if (auto* array = asArray (*stored))
                return array->size();

            if (auto* text = VarBytes::get().textOf (*stored))
                return builtins::StringClass::lengthOf (*text);
        }
        else if (stored != nullptr)
        {
            auto* o = VarBytes::get().objectOf (*stored);

            if (o != nullptr && typeid (*o) == typeid (juce::DynamicObject))
                if (auto* v = findMember (static_cast<juce::DynamicObject*> (o)->getProperties()))
                    return numberOf (*v, other);
        }
    }

    return Expression::getNumber (scope, other);
}

void RootObject::DotOperator::assignNumber (const Scope& scope, const ScriptNumber& n)
{
    // The common store, a number over a member holding a number, makes no call.
    if (const auto& bytes = VarBytes::get(); auto* v = plainMemberWithoutSearch (scope, bytes))
        if (storeNumberWithoutCall (bytes, *v, n))
            return;

    assignOtherNumber (scope, n);
}

[[gnu::noinline]] void RootObject::DotOperator::assignOtherNumber (const Scope& scope, const ScriptNumber& n)
{
    // A plain object's existing property takes the number in place (setProperty of a plain
    // object only stores); a pure parent may be read again by the general path.
    if (isPureOperand (*parent))
    {
        LazyVar temp; // made only when the parent is read through the general path
        const juce::var* value = nullptr;

        if (parent->leaf == Leaf::name)
            value = static_cast<UnqualifiedName&> (*parent).findWhereLastFound (scope);

        if (value == nullptr)
            value = &parent->getReference (scope, temp.get());

        auto* o = VarBytes::get().objectOf (*value);

        if (o != nullptr && typeid (*o) == typeid (juce::DynamicObject))
            if (auto* v = findMember (static_cast<juce::DynamicObject*> (o)->getProperties()))
                return storeNumber (*v, n);
    }

    assign (scope, n.toVar());
}

[[gnu::noinline]] juce::var* RootObject::DotOperator::searchMember (juce::NamedValueSet& properties) const noexcept
{
    return findPropertyHinted (properties, child, memberHint);
}

bool RootObject::DotOperator::isConstant() const
{
    if (!parent->isConstant())
        return false;

    const Scope empty (nullptr, nullptr, nullptr);
    const auto value = const_cast<DotOperator*> (this)->parent->getResult (empty);

    if (auto* api = dynamic_cast<ApiClass*> (value.getObject()))
        return api->getConstantIndex (child) >= 0;

    return false;
}

//==============================================================================
namespace
{
// The target of a = a + b (or a += b) when it is one plain name, else null.
RootObject::UnqualifiedName* findAppendTarget (RootObject::Expression* target, RootObject::Expression* newValue,
                                               bool targetIsOwnedByNewValue)
{
    auto* name = dynamic_cast<RootObject::UnqualifiedName*> (target);
    auto* addition = dynamic_cast<RootObject::AdditionOp*> (newValue);

    if (name == nullptr || addition == nullptr)
        return nullptr;

    if (targetIsOwnedByNewValue)
        return addition->lhs.get() == target ? name : nullptr;

    auto* lhsName = dynamic_cast<RootObject::UnqualifiedName*> (addition->lhs.get());
    return lhsName != nullptr && lhsName->name == name->name ? name : nullptr;
}

// Copies n bytes: a suffix of a few bytes by two overlapping moves of fixed size, inline (a
// call of memcpy cost more than the copy).
forcedinline void copyShort (char* to, const char* from, size_t n) noexcept
{
    auto moves = [to, from, n] (auto word)
    {
        constexpr auto size = sizeof (word);
        std::memcpy (&word, from, size);
        std::memcpy (to, &word, size);
        std::memcpy (&word, from + n - size, size);
        std::memcpy (to + n - size, &word, size);
    };

    if (n >= 16)
        std::memcpy (to, from, n);
    else if (n >= 8)
        moves (std::uint64_t{});
    else if (n >= 4)
        moves (std::uint32_t{});
    else if (n >= 2)
        moves (std::uint16_t{});
    else if (n == 1)
        *to = *from;
}

// The text last grown on this thread, kept with its length: a text that shares its storage is
// that text, since storage that is held cannot be freed and reused, and shared storage is never
// written.
struct LastText
{
    juce::String text;
    size_t length = 0;
    size_t capacity = 0; // bytes asked for when it last grew: the storage has at least these

    // The suffix last appended, kept so that its storage stays its own and unwritten.
    juce::String suffix;
    size_t suffixLength = 0;
};

LastText& lastText()
{
    static thread_local LastText last;
    return last;
}

// appendInPlace past its common pass: any text, any suffix, growing the storage when needed.
[[gnu::noinline]] bool appendGrowing (juce::String& text, const juce::String& suffix, LastText& last)
{
    auto* start = text.getCharPointer().getAddress();
    const bool lastGrown = !last.text.isEmpty() && last.text.getCharPointer().getAddress() == start;
    const auto length = lastGrown ? last.length : std::strlen (start);

    if (const auto* suffixStart = suffix.getCharPointer().getAddress();
        last.suffix.getCharPointer().getAddress() != suffixStart)
    {
        last.suffix = suffix;
        last.suffixLength = std::strlen (suffixStart);
    }

    const auto suffixLength = last.suffixLength;

    if (!textlimit::fits (length + suffixLength))
        return false;

    if (lastGrown && length + suffixLength + 1 <= last.capacity && text.getReferenceCount() == 2)
    {
        copyShort (start + length, last.suffix.getCharPointer().getAddress(), suffixLength);
        start[length + suffixLength] = 0;
        last.length = length + suffixLength;
        return true;
    }

    last.text = {}; // the text must have no other holder, or growing it copies it

    // juce::String keeps UTF-8, so byte counts are all that is needed.
    const auto bytesNeeded = length + suffixLength + 1;
    const auto capacity =
        bytesNeeded < ((size_t) 1 << 30) ? (size_t) juce::nextPowerOfTwo ((int) bytesNeeded) : bytesNeeded;
    text.preallocateBytes (capacity);
    auto* end = text.getCharPointer().getAddress() + length;
    std::memcpy (end, suffix.toRawUTF8(), suffixLength);
    end[suffixLength] = 0;

    last.text = text;
    last.length = length + suffixLength;
    last.capacity = capacity;
    return true;
}

// text += suffix with room to grow, without walking the text for its end (the framework's
// append and strlen both do, which makes building a long text quadratic). False, with the text
// unchanged, when the result would pass the text limit.
bool appendInPlace (juce::String& text, const juce::String& suffix)
{
    auto& last = lastText();
    auto* start = text.getCharPointer().getAddress();

    // The common pass: the text last grown again, with the suffix last appended, and the text
    // and the cache its only holders with room left, so it grows where it is, without the cache's
    // count going down and up around the framework's append. Everything else is appendGrowing's.
    if (start == last.text.getCharPointer().getAddress() && *start != 0 &&
        suffix.getCharPointer().getAddress() == last.suffix.getCharPointer().getAddress())
    {
        const auto length = last.length, suffixLength = last.suffixLength, total = length + suffixLength;

        if (total + 1 <= last.capacity && textlimit::fits (total) && text.getReferenceCount() == 2)
        {
            copyShort (start + length, suffix.getCharPointer().getAddress(), suffixLength);
            start[total] = 0;
            last.length = total;
            return true;
        }
    }

    return appendGrowing (text, suffix, last);
}

[[noreturn, gnu::noinline]] void throwPastTextLimit (const RootObject::UnqualifiedName& target)
{
    throw RootObject::Error::fromLocation (target.location, textlimit::message());
}

// A literal suffix changes nothing while it is read: the text grows inside the var that stores
// it, without copies of it that would each count its storage up and down (a text another var
// shares is copied by the growing, as an assignment would leave that var). False, with nothing
// done, when the suffix is no literal text or the var holds no text.
forcedinline bool appendLiteral (const RootObject::UnqualifiedName& target, RootObject::Expression& rhs,
                                 const juce::var& stored)
{
    const auto& bytes = VarBytes::get();

    if (rhs.leaf != RootObject::Expression::Leaf::literal)
        return false;

    const auto* suffix = bytes.textOf (static_cast<RootObject::LiteralValue&> (rhs).value);
    const auto* held = suffix != nullptr ? bytes.textOf (stored) : nullptr;

    if (held == nullptr)
        return false;

    if (!appendInPlace (*const_cast<juce::String*> (held), *suffix))
        throwPastTextLimit (target);

    return true;
}

// appendText past its common pass; stored is where the name was found last, or null.
[[gnu::noinline]] bool appendTextGeneral (const RootObject::Scope& scope, RootObject::UnqualifiedName& target,
                                          RootObject::Expression& rhs, juce::var* stored)
{
    if (stored == nullptr)
        stored = target.findStorage (scope);

    if (stored == nullptr)
        return false;

    if (appendLiteral (target, rhs, *stored))
        return true;

    if (!stored->isString())
        return false;

    auto text = stored->toString();

    // A literal text (the usual suffix) is read where the tree keeps it.
    const juce::String* suffix = nullptr;
    juce::String madeSuffix;

    if (rhs.leaf == RootObject::Expression::Leaf::literal)
        suffix = VarBytes::get().textOf (static_cast<RootObject::LiteralValue&> (rhs).value);

    if (suffix == nullptr)
    {
        LazyVar other;
        const auto n = rhs.getNumber (scope, other);
        madeSuffix = n.isNumber() ? textOf (n.toVar()) : textOf (other.get());
        suffix = &madeSuffix;
    }

    // The right side may have changed the scopes: store the way an assignment would.
    stored = target.findStorageHinted (scope);

    if (stored == nullptr)
    {
        target.assign (scope, text + *suffix);
        return true;
    }

    *stored = juce::var(); // the text now has no other holder unless the script made one
    const auto appended = appendInPlace (text, *suffix);
    *stored = std::move (text);

    if (!appended)
        throwPastTextLimit (target);

    return true;
}

// a = a + b for a text a: the text is extended in place (with room to grow) instead of
// copied into a new one on every pass. False when a holds no text: nothing was evaluated then.
// The common pass, a literal text appended to a text where the name was found last, keeps no
// frame of its own; the rest is appendTextGeneral's.
bool appendText (const RootObject::Scope& scope, RootObject::UnqualifiedName& target, RootObject::Expression& rhs)
{
    auto* stored = target.findWhereLastFound (scope);

    if (stored != nullptr)
    {
        if (appendLiteral (target, rhs, *stored))
            return true;

        // A number (s = s + o.a while s counts) is no text: nothing to evaluate.
        if (const auto& bytes = VarBytes::get(); bytes.isValid() && bytes.typeOf (*stored) != VarBytes::Type::none)
            return false;
    }

    return appendTextGeneral (scope, target, rhs, stored);
}
} // namespace

void RootObject::AppendTargetCache::find (Expression* target, Expression* newValue,
                                          bool targetIsOwnedByNewValue) noexcept
{
    found = findAppendTarget (target, newValue, targetIsOwnedByNewValue);
}

juce::var RootObject::Assignment::getResult (const Scope& scope)
{
    auto value = newValue->getResult (scope);
    target->assign (scope, value);
    return value;
}

// Out of line where a path falls back to it, so that the path keeps only its own frame.
[[gnu::noinline]] RootObject::Statement::ResultCode RootObject::Assignment::performGeneral (Assignment& a,
                                                                                            const Scope& scope)
{
    assignValue (scope, *a.target, *a.newValue);
    return ok;
}

namespace
{
// name = tree's store over a var that holds no number, out of line: inline, its frame and
// saved registers were paid by every name = tree.
[[gnu::noinline]] void storeTreeNumberOverOther (const RootObject::Scope& scope, RootObject::Expression& target,
                                                 juce::var& v, ScriptNumber n)
{
    if (VarBytes::get().isObjectOrArray (v))
        target.assignNumber (scope, n);
    else
        storeNumber (v, n);
}
} // namespace

// name = tree: the tree function only reads, so the name's place found first stays where it
// is; with no number it changed nothing and the general path reads the value again.
RootObject::Statement::ResultCode RootObject::Assignment::storeTreeNumber (Assignment& a, const Scope& scope)
{
    const auto& bytes = VarBytes::get();

    if (auto* v = static_cast<UnqualifiedName&> (*a.target).findWhereLastFound (scope); v != nullptr && bytes.isValid())
    {
        auto& op = static_cast<BinaryOperator&> (*a.newValue);

        if (const auto n = op.treeNumber (op, scope); n.isNumber())
        {
            if (!storeNumberWithoutCall (bytes, *v, n))
                storeTreeNumberOverOther (scope, *a.target, *v, n);

            return ok;
        }
    }

    return performGeneral (a, scope);
}

// o.x = tree (o.total = o.total + v * k): the tree's number goes to the member's own
// assignNumber, as the general path's read through the operator's getNumber would hand it
// on; the tree only reads, so with no number the general path reads the value again. A
// member target is a DotOperator: its assignNumber is called without the virtual call, so
// that its store without a call is made here.
RootObject::Statement::ResultCode RootObject::Assignment::storeTreeNumberInMember (Assignment& a, const Scope& scope)
{
    auto& op = static_cast<BinaryOperator&> (*a.newValue);

    if (const auto n = op.treeNumber (op, scope); n.isNumber())
    {
        static_cast<DotOperator&> (*a.target).DotOperator::assignNumber (scope, n);
        return ok;
    }

    return performGeneral (a, scope);
}

RootObject::Statement::ResultCode RootObject::Assignment::performOwnForms (Assignment& a, const Scope& scope)
{
    if (auto* name = a.appendTarget.get(); name != nullptr && a.appendTarget.shouldTry())
    {
        if (appendText (scope, *name, *static_cast<AdditionOp*> (a.newValue.get())->rhs))
            return ok;

        a.appendTarget.noteNoText();
    }

    // Past the append, so that s = s + o.a still appends while s holds a text.
    if (a.storesTreeNumber)
        return storeTreeNumber (a, scope);

    // a[i] = b[j] between elements of named arrays that hold nothing to count or free
    // (numbers, bools, void, undefined) copies the bytes, where the value would be read as
    // a number and stored again. Reading the operands changes nothing, so the order of the
    // reads is free.
    if (a.copiesElement && a.target->access == Access::element && a.newValue->access == Access::element)
    {
        const auto& bytes = VarBytes::get();

        if (auto* to = elementWithoutCall (static_cast<ArraySubscript&> (*a.target), scope, bytes))
        {
            if (auto* from = elementWithoutCall (static_cast<ArraySubscript&> (*a.newValue), scope, bytes);
                from != nullptr && bytes.typeOf (*from) != VarBytes::Type::none &&
                bytes.typeOf (*to) != VarBytes::Type::none)
            {
                if (from != to)
                    std::memcpy (static_cast<void*> (to), static_cast<const void*> (from), sizeof (juce::var));

                return ok;
            }
        }
    }

    assignValue (scope, *a.target, *a.newValue);
    return ok;
}

RootObject::Statement::ResultCode RootObject::Assignment::perform (const Scope& scope, juce::var*)
{
    return performPath (*this, scope);
}

juce::var RootObject::SelfAssignment::getResult (const Scope& scope)
{
    auto value = newValue->getResult (scope);
    target->assign (scope, value);
    return value;
}

RootObject::Statement::ResultCode RootObject::SelfAssignment::perform (const Scope& scope, juce::var*)
{
    if (auto* name = appendTarget.get(); name != nullptr && appendTarget.shouldTry())
    {
        if (appendText (scope, *name, *static_cast<AdditionOp*> (newValue.get())->rhs))
            return ok;

        appendTarget.noteNoText();
    }

    assignValue (scope, *target, *newValue);
    return ok;
}

juce::var RootObject::PostAssignment::getResult (const Scope& scope)
{
    auto oldValue = target->getResult (scope);
    target->assign (scope, newValue->getResult (scope));
    return oldValue;
}

RootObject::Statement::ResultCode RootObject::PostAssignment::perform (const Scope& scope, juce::var* returnedValue)
{
    if (!isPureOperand (*target))
        return Expression::perform (scope, returnedValue);

    assignValue (scope, *target, *newValue);
    return ok;
}

} // namespace vezu
