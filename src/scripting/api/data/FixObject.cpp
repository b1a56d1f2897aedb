/*
 * Turns a script's prototype object into a fixed memory layout and gives scripts records, arrays
 * and stacks stored in it as 4-byte values. The factory derives member types and offsets once;
 * what it creates shares that layout and its reference-counted allocator, and an array's records
 * lie back to back in one block. Script access goes by index to a record and by name to a member
 * view, which reads or writes the bytes through its layout item. Searching and sorting use a
 * comparison that the factory sets on its arrays and renews when it changes. An array has no
 * records until its init has run, which the factory does before handing it out.
 */
#include "scripting/api/data/FixObject.h"

#include "radedodade/core/ValueToCodeString.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/text/TextReaders.h"
#include "scripting/builtins/BoundedMergeSort.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vezu::fixobj
{

namespace
{
using V = const juce::var&;
using Item = LayoutBase::MemoryLayoutItem;

// A double beyond the int range would make the cast undefined.
juce::int32 toInt32 (V v)
{
    if (v.isDouble())
    {
        const auto d = (double) v;

        // NaN is the one value unequal to itself. The clamp below would let it through and the
        // cast would still be undefined, so it becomes 0 here.
        if (!(d == d))
            return 0;

        // Both bounds are exact as doubles. 3e9 gives 2147483647, and 2.9 gives 2 because the cast
        // cuts toward zero.
        return (juce::int32) juce::jlimit ((double) std::numeric_limits<juce::int32>::min(),
                                           (double) std::numeric_limits<juce::int32>::max(), d);
    }

    // Clamped, not wrapped: 4294967296 gives 2147483647, where a plain narrowing would give 0.
    if (v.isInt64())
        return (juce::int32) juce::jlimit ((juce::int64) std::numeric_limits<juce::int32>::min(),
                                           (juce::int64) std::numeric_limits<juce::int32>::max(), (juce::int64) v);

    return (int) v;
}

// The bytes are copied out instead of being read through a cast pointer, so alignment and aliasing
// rules do not matter. Four bytes from p on must be readable.
juce::int32 loadInt (const juce::uint8* p) noexcept
{
    juce::int32 i;
    std::memcpy (&i, p, 4);
    return i;
}

float loadFloat (const juce::uint8* p) noexcept
{
    float f;
    std::memcpy (&f, p, 4);
    return f;
}

// Null comes back both for a value without an object and for an object of another class, as
// dynamic_cast passes a null pointer on. One check by the caller covers both cases.
ObjectReference* objectOf (V v)
{
    return dynamic_cast<ObjectReference*> (v.getObject());
}

// Makes the text read as a floating-point number: "3." becomes "3.0", and "3" becomes "3.0" as
// well. Text with an exponent, such as "1e20", stays as it is, and infinity and NaN get no ".0"
// appended.
juce::String floatText (double d)
{
    auto s = radedodade::valueToCodeString (d, diza::Types::ID::Double);

    if (s.endsWithChar ('.'))
        s << "0";
    else if (std::isfinite (d) && !s.containsAnyOf (".eE"))
        s << ".0";

    return s;
}

// Works with < alone, so a NaN is neither below nor above another value and compares as 0 with it.
template <class T> int compareValues (T a, T b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

/** A member's elements compared in order; the first unequal element decides. A record too
    short for the member (another layout) counts as equal on it. */
int compareMember (const ObjectReference& a, const ObjectReference& b, int offset, int type, int numElements) noexcept
{
    // Bytes needed from the record's start to the member's end: offset 8 with 3 elements gives 8 +
    // 12 = 20.
    const auto end = (size_t) offset + 4 * (size_t) numElements;

    if (a.getData() == nullptr || b.getData() == nullptr || end > a.getSize() || end > b.getSize())
        return 0;

    for (int j = 0; j < numElements; ++j)
    {
        const auto* pa = a.getData() + offset + 4 * j;
        const auto* pb = b.getData() + offset + 4 * j;
        int r = 0;

        switch (type)
        {
        case LayoutBase::Integer:
            r = compareValues (loadInt (pa), loadInt (pb));
            break;
        case LayoutBase::Boolean:
            // A stored nonzero int counts as true, so the patterns 1 and 2 are equal here, and
            // false sorts before true.
            r = compareValues (loadInt (pa) != 0, loadInt (pb) != 0);
            break;
        case LayoutBase::Float:
            r = compareValues (loadFloat (pa), loadFloat (pb));
            break;
        default:
            break;
        }

        if (r != 0)
            return r;
    }

    return 0;
}

// Translates the comparator's C++ type to the layout's type constant at compile time. A type other
// than float and bool falls to Integer.
template <typename T> constexpr int memberTypeOf() noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return LayoutBase::Float;
    else if constexpr (std::is_same_v<T, bool>)
        return LayoutBase::Boolean;
    else
        return LayoutBase::Integer;
}

/** Equal records compare 0; distinct records of one factory get a fixed order. */
int compareRecords (const ObjectReference* a, const ObjectReference* b) noexcept
{
    // Two nulls are equal and a null sorts before a record, so comparators can pass their null
    // cases on to this function.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);

    // The same address means the same record, even when two objects refer to it. Two objects
    // without memory also end here as equal.
    if (a->getData() == b->getData())
        return 0;

    // Contents are compared only for records that report the same first item, and only over the
    // shorter size, so neither is read past its end. The test is on bits: 0.0f and -0.0f are
    // different here.
    if (a->getData() != nullptr && b->getData() != nullptr && a->getFirstItem() == b->getFirstItem() &&
        std::memcmp (a->getData(), b->getData(), juce::jmin (a->getSize(), b->getSize())) == 0)
        return 0;

    // std::less orders unrelated pointers consistently, which the built-in < does not promise. The
    // record at the lower address sorts first, so this order says nothing about which values are
    // greater.
    return std::less<const void*>() (b->getData(), a->getData()) ? 1 : -1;
}

juce::String indentOf (int indentLevel, bool allOnOneLine)
{
    return allOnOneLine ? juce::String() : juce::String::repeatedString (" ", indentLevel);
}

juce::String newLineOf (juce::OutputStream& out, bool allOnOneLine)
{
    return allOnOneLine ? juce::String (" ") : out.getNewLineString();
}
} // namespace

//==============================================================================
template <typename T, bool isArray> int ObjectReference::NumberComparator<T, isArray>::operator() (Ptr a, Ptr b) const
{
    if (a == nullptr || b == nullptr)
        return compareRecords (a.get(), b.get());

    // Without isArray just the first element is compared, whatever count was passed to the
    // comparator.
    return compareMember (*a, *b, offset, memberTypeOf<T>(), isArray ? numElements : 1);
}

template <int N> int ObjectReference::MultiComparator<N>::operator() (Ptr a, Ptr b) const
{
    if (a == nullptr || b == nullptr)
        return compareRecords (a.get(), b.get());

    // A later key is consulted only if the keys before it gave 0. With keys x and y, the record
    // (1, 9) sorts before (2, 0), as x already decides.
    for (const auto& k : keys)
        if (const auto r = compareMember (*a, *b, k.offset, k.type, k.numElements))
            return r;

    return 0;
}

// The operators' bodies are in this source file, so the variants other sources may use are
// instantiated here. Another key count needs a line here and a case in
// Factory::setCompareFunction.
template struct ObjectReference::NumberComparator<int, false>;
template struct ObjectReference::NumberComparator<int, true>;
template struct ObjectReference::NumberComparator<bool, false>;
template struct ObjectReference::NumberComparator<bool, true>;
template struct ObjectReference::NumberComparator<float, false>;
template struct ObjectReference::NumberComparator<float, true>;
template struct ObjectReference::MultiComparator<2>;
template struct ObjectReference::MultiComparator<3>;
template struct ObjectReference::MultiComparator<4>;

//==============================================================================
juce::uint8* Allocator::allocate (size_t numBytes)
{
    // Null also stands for a failed allocation, so a caller that may ask for 0 bytes has to handle
    // that case first, as Array::init does.
    if (numBytes == 0)
        return nullptr;

    juce::HeapBlock<juce::uint8> block;

    // 16 spare bytes: the address handed out is the first 16-byte aligned one after the start.
    if (numBytes > std::numeric_limits<size_t>::max() - 16)
        return nullptr;

    // The memory starts zeroed, so bytes that no default is written to still have a defined value.
    block.calloc (numBytes + 16);

    if (block == nullptr)
        return nullptr;

    const auto start = reinterpret_cast<juce::pointer_sized_uint> (block.get());
    // start % 16 lies between 0 and 15, so the step is 1 to 16: a remainder of 8 moves on by 8, an
    // aligned start by the full 16. In each case numBytes still fit behind the result.
    auto* aligned = block.get() + (16 - (start % 16));
    // Moving the HeapBlock hands over its pointer and leaves the bytes in place, so the aligned
    // address stays valid. The allocator owns the memory; callers must not free the address.
    blocks.push_back (std::move (block));
    return aligned;
}

//==============================================================================
Item::MemoryLayoutItem (Allocator::Ptr a, const juce::Identifier& i, V value, int o)
    : id (i), offset (o), defaultValue (value), allocator (std::move (a))
{
    auto first = value;

    // The count comes from the outermost array, while the loop below goes down through nested ones
    // to find a type. [1, 2, 3] gives 3 elements.
    if (auto* array = value.getArray())
        numElements = array->size();

    // An array takes the type of its first element; an empty one has none.
    while (auto* array = first.getArray())
    {
        if (array->isEmpty())
        {
            type = Illegal;
            return;
        }

        first = array->getReference (0);
    }

    // The type follows from how the prototype's value is stored and stays fixed from then on: a
    // member declared with 0 is an integer, and writing 2.7 to it later stores 2.
    if (first.isInt() || first.isInt64())
        type = Integer;
    else if (first.isDouble())
        type = Float;
    else if (first.isBool())
        type = Boolean;
    else
        type = Illegal;
}

void Item::writeValue (juce::uint8* data, V v, int element) const
{
    // An element index past the member would reach the neighbouring member or record, so such a
    // write is dropped without a message. The same goes for a record without memory.
    if (data == nullptr || !juce::isPositiveAndBelow (element, numElements))
        return;

    // An element takes 4 bytes whatever its type, bools included: offset 8 and element 2 give byte
    // 16.
    auto* p = data + offset + 4 * element;

    switch (type)
    {
    case Integer:
    {
        const auto i = toInt32 (v);
        std::memcpy (p, &i, 4);
        break;
    }
    case Boolean:
    {
        const juce::int32 i = (bool) v ? 1 : 0;
        std::memcpy (p, &i, 4);
        break;
    }
    case Float:
    {
        const auto f = VariantBuffer::narrow ((double) v);
        std::memcpy (p, &f, 4);
        break;
    }
    default:
        break;
    }
}

juce::var Item::readElement (const juce::uint8* data, int element) const
{
    // Void tells "nothing to read" from a stored 0; Array::copy relies on this difference.
    if (data == nullptr || !juce::isPositiveAndBelow (element, numElements))
        return {};

    const auto* p = data + offset + 4 * element;

    switch (type)
    {
    case Integer:
        return juce::var ((int) loadInt (p));
    case Boolean:
        return juce::var (loadInt (p) != 0);
    case Float:
        // juce::var has no float of its own, so the value is widened: a stored 0.1f reads as about
        // 0.10000000149.
        return juce::var ((double) loadFloat (p));
    default:
        return {};
    }
}

juce::var Item::readValue (const juce::uint8* data) const
{
    // Only a member of exactly one element has a value of its own. For others this is void, and
    // the elements have to be read one by one.
    return numElements == 1 ? readElement (data, 0) : juce::var();
}

void Item::resetToDefault (juce::uint8* data) const
{
    if (auto* array = defaultValue.getArray())
    {
        // A juce::var shares its array by reference, so the prototype's array may have changed
        // length since the layout was made; it is then not used. Elements take the member's type:
        // [1, 2.5] is an integer member and writes 1 and 2.
        if (array->size() == numElements)
            for (int j = 0; j < numElements; ++j)
                writeValue (data, array->getReference (j), j);

        return;
    }

    if (numElements == 1)
        writeValue (data, defaultValue, 0);
}

juce::String Item::getValueText (const juce::uint8* data) const
{
    const auto v = readValue (data);

    if (type == Float && v.isDouble())
        return floatText ((double) v);

    // Booleans come out as 1 or 0, and a void reading as 0.
    return juce::String (v.isVoid() ? 0 : (int) v);
}

//==============================================================================
LayoutBase::~LayoutBase()
{
    // Weak references to this object read null from here on. The default comparison depends on
    // that to notice that its factory is gone.
    masterReference.clear();
}

// There is no padding between members, and initLayout advances its offsets by the same sizes, so
// the sum is also the distance from one record to the next in an array.
size_t LayoutBase::getElementSizeFromLayout (const MemoryLayoutItem::List& items) noexcept
{
    size_t s = 0;

    for (auto* i : items)
        s += i->getByteSize();

    return s;
}

void LayoutBase::initLayout (V prototype)
{
    // The allocator has to exist before the first item, since the items receive a reference to it.
    allocator = new Allocator();
    auto* object = prototype.getDynamicObject();

    // typeid compares the exact class, so an object of a class derived from DynamicObject is not
    // taken as a prototype and ends with the "No data" error below.
    if (object != nullptr && typeid (*object) == typeid (juce::DynamicObject))
    {
        int offset = 0;

        // Members lie in the order of the prototype's properties. An int, three floats and a bool
        // get the offsets 0, 4 and 16 and make a record of 20 bytes; the same names in another
        // order give another layout.
        for (const auto& p : object->getProperties())
        {
            auto* item = new MemoryLayoutItem (allocator, p.name, p.value, offset);
            layout.add (item);

            // An illegal member does not end the loop, and a later error replaces the text of an
            // earlier one. What counts is that error is no longer empty: the factory then creates
            // nothing.
            if (item->type == Illegal)
                error = "illegal data type: \"" + p.value.toString() + "\"";

            if (p.value.isString() || (p.value.isObject() && !p.value.isArray()))
                error = "illegal type";

            offset += (int) item->getByteSize();
        }
    }

    // Reached for a prototype without properties and also for a value that is no object at all.
    if (layout.isEmpty())
        error = "No data";
}

//==============================================================================
using Member = ObjectReference::MemberReference;

Member::MemberReference (MemoryLayoutItem::Ptr i, juce::uint8* d, int index)
    : item (std::move (i)), data (d), elementIndex (index)
{
    // Index -1 stands for the whole member. Only such a view of several elements makes child
    // views, and these have an index of 0 or more, so the construction ends one level down.
    if (item->numElements > 1 && elementIndex == -1)
        for (int j = 0; j < item->numElements; ++j)
            elements.add (new MemberReference (item, data, j));
}

juce::var Member::getValue() const
{
    // An array member hands out its own view, so the script can go on with an index: the first
    // step gives this object, the second the element's value. The cast is needed because juce::var
    // takes a non-const object.
    if (!elements.isEmpty())
        return juce::var (const_cast<MemberReference*> (this));

    return item->readElement (data, elementIndex < 0 ? 0 : elementIndex);
}

void Member::setValue (V v)
{
    // An array member cannot be assigned as a whole; such a write has no effect. Its elements are
    // set through assignByIndex.
    if (!elements.isEmpty())
        return;

    item->writeValue (data, v, elementIndex < 0 ? 0 : elementIndex);
}

void Member::assignByIndex (int index, V v)
{
    // The array's operator[] gives null for an index outside its range, so a bad index is ignored
    // here and gives void in getByIndex.
    if (auto* e = elements[index].get())
        e->setValue (v);
}

juce::var Member::getByIndex (int index) const
{
    if (auto* e = elements[index].get())
        return e->getValue();

    return {};
}

juce::Identifier Member::getObjectTypeName() const
{
    static const juce::Identifier name ("FixObjectMember");
    return name;
}

juce::String Member::getDebugDataType() const
{
    static const char* names[] = { "int", "bool", "float", "illegal" };
    // The type number is used as an index, so the order of the names must follow the layout's type
    // constants. The clamp keeps an unexpected number inside the table.
    juce::String s (names[juce::jlimit (0, 3, item->type)]);

    if (!elements.isEmpty())
        s << "[" << item->numElements << "]";

    return s;
}

juce::String Member::getDebugValue() const
{
    if (!elements.isEmpty() || data == nullptr)
        return {};

    const auto v = getValue();
    return item->type == Float ? floatText ((double) v) : juce::String ((int) v);
}

DebugInformationBase::Ptr Member::getChildElement (int index)
{
    if (!juce::isPositiveAndBelow (index, elements.size()))
        return nullptr;

    // The returned entry may outlive this view. With the weak reference, a late query gives void
    // instead of reaching a deleted object.
    const juce::WeakReference<MemberReference> weakThis (this);

    return new LambdaValueInformation (
        [weakThis, index]() -> juce::var
        {
            if (auto* m = weakThis.get())
                return m->getByIndex (index);

            return {};
        },
        DebugHelpers::getArrayElementName (index).toString(), 2);
}

//==============================================================================
ObjectReference::ObjectReference()
{
    // A new record has no memory yet; init or copyFrom gives it some.
    error = "uninitialised";
}

ObjectReference::~ObjectReference() = default;

void ObjectReference::init (LayoutBase* o, juce::uint8* d)
{
    members.clear();
    // The data pointer leads into the allocator's memory, so the record holds a reference of its
    // own. It can then outlive the factory or array it came from.
    allocator = o != nullptr ? o->getAllocator() : nullptr;
    data = d;
    owner = o;
    layout = o != nullptr ? o->layout : MemoryLayoutItem::List();
    error.clear();
    size = getElementSizeFromLayout (layout);

    // Without memory no member views are made, so a lookup by name finds nothing, although layout
    // and size are already set.
    if (o == nullptr || d == nullptr)
        return;

    for (auto* item : layout)
    {
        // Binding writes the defaults over whatever the bytes at d held before.
        item->resetToDefault (data);
        members.add ({ item->id, new MemberReference (item, data, -1) });
    }
}

Member* ObjectReference::getMember (const juce::Identifier& id) const
{
    // A linear search, cheap per step since a juce::Identifier compares pooled string pointers and
    // not characters.
    for (const auto& m : members)
        if (m.first == id)
            return m.second.get();

    return nullptr;
}

void ObjectReference::copyFrom (const ObjectReference& other)
{
    if (&other == this)
        return;

    // With memory of its own, the record takes only bytes and keeps its address, layout and owner,
    // so later writes do not touch the source. A 12-byte source changes the first 12 bytes of a
    // 20-byte record and leaves the other 8. A source without memory detaches this record instead.
    if (isValid())
    {
        // Records of another layout may be shorter: never read past the source's end.
        if (other.isValid())
            std::memmove (data, other.data, juce::jmin (size, other.size));
        else
            clear();

        return;
    }

    // An object without memory shares the other's record from now on.
    members.clear();
    // The allocator reference goes along with the data pointer; without it the shared bytes could
    // be freed while this object still uses them.
    allocator = other.allocator;
    layout = other.layout;
    data = other.data;
    size = other.size;
    owner = other.owner.get();
    error = other.error;

    // Old member views hold the former address, so new ones are made. Unlike init, this writes no
    // defaults, as that would wipe the values of the record being shared.
    if (data != nullptr)
        for (auto* item : layout)
            members.add ({ item->id, new MemberReference (item, data, -1) });
}

void ObjectReference::resetToDefaults()
{
    if (isValid())
        for (auto* item : layout)
            item->resetToDefault (data);
}

void ObjectReference::clear()
{
    // Detaches the object and leaves the bytes untouched, so another object on the same record
    // keeps its values. The member views must go as well, since they hold the address.
    members.clear();
    data = nullptr;
    owner = nullptr;
    size = 0;
    error = "uninitialised";
}

bool ObjectReference::assignDotProperty (const juce::Identifier& name, V newValue)
{
    if (auto* m = getMember (name))
    {
        m->setValue (newValue);
        return true;
    }

    // The layout is fixed, so an unknown name adds no property; false tells the caller that
    // nothing was stored.
    return false;
}

juce::var ObjectReference::getDotProperty (const juce::Identifier& name) const
{
    if (auto* m = getMember (name))
        return m->getValue();

    return juce::var::undefined();
}

void ObjectReference::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int) const
{
    const auto n = newLineOf (out, allOnOneLine);
    const auto indent = indentOf (indentLevel, allOnOneLine);

    out << "{" << n;

    // Goes by the layout and not by the member views, so a record without memory still lists its
    // names.
    for (int i = 0; i < layout.size(); ++i)
    {
        auto* item = layout.getUnchecked (i).get();
        out << indent << "\"" << item->id.toString() << "\": " << item->getValueText (data);

        if (i != layout.size() - 1)
            out << ",";

        out << n;
    }

    out << "}" << n;
}

juce::uint32 ObjectReference::getLayoutHash() const
{
    // Wraps around as unsigned arithmetic. A single member "a" with type number 0 gives the text
    // "a0" and 97 * 31 + 48 = 3055. The order of members matters, while element counts and default
    // values do not enter.
    juce::uint32 h = 0;

    for (auto* item : layout)
    {
        const auto text = item->id.toString() + juce::String (item->type);

        for (auto p = text.getCharPointer(); !p.isEmpty();)
            h = h * 31u + (juce::uint32) p.getAndAdvance();
    }

    return h;
}

juce::Identifier ObjectReference::getObjectTypeName() const
{
    static const juce::Identifier name ("FixObject");
    return name;
}

DebugInformationBase::Ptr ObjectReference::getChildElement (int index)
{
    if (!juce::isPositiveAndBelow (index, members.size()))
        return nullptr;

    auto* m = members.getReference (index).second.get();
    return new DebugableObjectInformation (m, m->getItem().id, 2);
}

//==============================================================================
Array::Array (JavascriptProcessor* p, int n) : ConstScriptingObject (p, 1), numElements (juce::jmax (0, n))
{
    // The number of records made at construction. For a stack this is its room, not the part in
    // use, which size gives.
    addConstant ("length", numElements);

    // The entries capture nothing and get their object back as the base class. The static cast
    // holds because they are registered in the constructor of the class they cast to.
    addFunction1 ("indexOf", [] (ApiClass* o, V obj) { return juce::var (static_cast<Array*> (o)->indexOf (obj)); });
    addFunction1 ("contains", [] (ApiClass* o, V obj) { return juce::var (static_cast<Array*> (o)->contains (obj)); });
    addFunction1 ("fill",
                  [] (ApiClass* o, V obj)
                  {
                      static_cast<Array*> (o)->fill (obj);
                      return juce::var::undefined();
                  });
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      static_cast<Array*> (o)->clear();
                      return juce::var::undefined();
                  });
    addFunction2 ("copy", [] (ApiClass* o, V name, V target)
                  { return juce::var (static_cast<Array*> (o)->copy (name.toString(), target)); });
    addFunction0 ("size", [] (ApiClass* o) { return juce::var (static_cast<Array*> (o)->size()); });
    addFunction0 ("sort",
                  [] (ApiClass* o)
                  {
                      static_cast<Array*> (o)->sort();
                      return juce::var::undefined();
                  });
    addFunction0 ("toBase64", [] (ApiClass* o) { return juce::var (static_cast<Array*> (o)->toBase64()); });
    addFunction1 ("fromBase64",
                  [] (ApiClass* o, V b64) { return juce::var (static_cast<Array*> (o)->fromBase64 (b64.toString())); });
}

Array::~Array() = default;

bool Array::init (LayoutBase* factory)
{
    layout = factory->getLayout();
    allocator = factory->getAllocator();
    elementSize = getElementSizeFromLayout (layout);
    // The product is not checked here: Factory::makeArray has already limited the count and the
    // bytes.
    totalSize = elementSize * (size_t) numElements;

    // An array of length 0 is a success without records. It must leave before the allocation,
    // whose null for 0 bytes would count as a failure below.
    if (totalSize == 0)
        return true;

    data = allocator->allocate (totalSize);

    if (data == nullptr)
    {
        // Sizes must agree with the missing memory, because fromBase64 copies totalSize bytes to
        // data.
        totalSize = 0;
        return false;
    }

    elements.ensureStorageAllocated (numElements);

    for (int i = 0; i < numElements; ++i)
    {
        auto* o = new ObjectReference();
        // Record i starts at i * elementSize: with 20-byte records, record 3 starts at byte 60.
        // This call also writes its defaults.
        o->init (this, data + (size_t) i * elementSize);
        elements.add (o);
    }

    return true;
}

void Array::clear()
{
    // Only values are reset. The record objects stay in the list, so a reference held by a script
    // remains usable.
    for (auto* e : elements)
        e->resetToDefaults();
}

int Array::indexOf (V obj) const
{
    auto* o = objectOf (obj);

    if (o == nullptr || !compareFunction)
        return -1;

    const ObjectReference::Ptr searched (o);
    // For a stack, size is the used part, so records above its top are not found. The smaller of
    // the two numbers also keeps the unchecked access in range.
    const auto n = juce::jmin (size(), elements.size());

    // Equal means that the comparison gives 0, not that all bytes match: with a comparison by one
    // member, the first record agreeing in that member is the result.
    for (int i = 0; i < n; ++i)
        if (compareFunction (elements.getUnchecked (i), searched) == 0)
            return i;

    return -1;
}

void Array::fill (V obj)
{
    if (auto* o = objectOf (obj))
    {
        // Holds a reference to the source for the length of the loop. The records take its values
        // and keep their own memory, so they can be changed separately afterwards.
        const ObjectReference::Ptr keep (o);

        for (auto* e : elements)
            e->copyFrom (*o);
    }
    else
        for (auto* e : elements)
            e->resetToDefaults();
}

bool Array::copy (const juce::String& propertyName, V target)
{
    const MemoryLayoutItem* item = nullptr;

    for (auto* i : layout)
        if (i->id.toString() == propertyName)
            item = i;

    // An unknown member name gives void for each index, which becomes 0.0 in a buffer and void in
    // an array. The method's result only tells whether the target was one of these two kinds.
    const auto valueAt = [&] (int i) -> juce::var
    {
        if (item == nullptr || data == nullptr)
            return {};

        // A member with several elements contributes its first one.
        return item->readElement (data + (size_t) i * elementSize, 0);
    };

    if (auto* buffer = VariantBuffer::fromVar (target))
    {
        // Held for the whole loop, so a thread that takes the same lock does not meet a
        // half-written buffer.
        const juce::SpinLock::ScopedLockType sl (buffer->lock);

        for (int i = 0; i < numElements; ++i)
        {
            const auto v = valueAt (i);
            buffer->setSample (i, v.isVoid() ? 0.0f : VariantBuffer::narrow ((double) v));
        }

        return true;
    }

    if (auto* array = target.getArray())
    {
        // A target array grows as needed but is never shortened: 5 records into an array of 2
        // replace two entries and add three, while an array of 8 keeps its last three.
        array->ensureStorageAllocated (numElements);

        for (int i = 0; i < numElements; ++i)
        {
            if (i < array->size())
                array->set (i, valueAt (i));
            else
                array->add (valueAt (i));
        }

        return true;
    }

    return false;
}

void Array::sort()
{
    const auto n = juce::jmin (size(), elements.size());

    if (n < 2 || !compareFunction)
        return;

    // Sorting works on a separate list of counted references. The element list stays complete
    // while the comparison, which may be a script function, runs.
    std::vector<ObjectReference::Ptr> refs;
    refs.reserve ((size_t) n);

    for (int i = 0; i < n; ++i)
        refs.push_back (elements.getUnchecked (i));

    // A script comparison need not be a strict weak order: this sort keeps every element.
    builtins::boundedMergeSort (refs, [this] (const ObjectReference::Ptr& a, const ObjectReference::Ptr& b)
                                { return compareFunction (a, b) < 0; });

    // The objects change places in the list and their bytes stay where they are, so a record held
    // by a script shows the same values after sorting.
    for (int i = 0; i < n; ++i)
        elements.set (i, refs[(size_t) i].get());
}

juce::String Array::toBase64() const
{
    // This is JUCE's own text form, which starts with the byte count, and not standard Base64.
    // Without memory the size is 0, so the null pointer is not read.
    juce::MemoryBlock mb (data, data != nullptr ? totalSize : 0);
    return mb.toBase64Encoding();
}

bool Array::fromBase64 (const juce::String& b64)
{
    juce::MemoryBlock mb;

    // Decoding goes to a separate block first, so refused text leaves the records unchanged. The
    // size must match exactly: 10 records of 12 bytes need 120 bytes.
    if (!readBase64Block (b64, mb) || mb.getSize() != totalSize)
        return false;

    if (totalSize > 0)
        std::memcpy (data, mb.getData(), totalSize);

    return true;
}

void Array::assignByIndex (int index, V newValue)
{
    // Copies the values into the record at that place; the object in the list is not exchanged. A
    // value that is no record, or an index out of range, changes nothing.
    if (auto* o = objectOf (newValue))
        if (auto* e = elements[index].get())
            e->copyFrom (*o);
}

juce::var Array::getByIndex (int index) const
{
    // Hands out the record itself and not a copy, so a script that writes to it changes the array.
    if (auto* e = elements[index].get())
        return juce::var (e);

    return {};
}

void Array::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int decimals) const
{
    const auto n = newLineOf (out, allOnOneLine);
    const auto indent = indentOf (indentLevel, allOnOneLine);
    const auto numUsed = juce::jmin (size(), elements.size());

    out << indent << "[" << n;

    for (int i = 0; i < numUsed; ++i)
    {
        elements.getUnchecked (i)->writeAsJSON (out, indentLevel + 1, allOnOneLine, decimals);

        if (i != numUsed - 1)
            out << ",";
    }

    out << indent << "]" << n;
}

juce::Identifier Array::getObjectTypeName() const
{
    static const juce::Identifier name ("FixObjectArray");
    return name;
}

DebugInformationBase::Ptr Array::getChildElement (int index)
{
    // Uses the full length and not size, so the debugger can also open the slots above a stack's
    // top.
    if (!juce::isPositiveAndBelow (index, numElements))
        return nullptr;

    const juce::WeakReference<Array> weakThis (this);

    return new LambdaValueInformation (
        [weakThis, index]() -> juce::var
        {
            if (auto* a = weakThis.get())
                return a->getByIndex (index);

            return {};
        },
        DebugHelpers::getArrayElementName (index).toString(), 2);
}

//==============================================================================
Stack::Stack (JavascriptProcessor* p, int n) : Array (p, n)
{
    // "size", "indexOf", "contains" and "clear" are the array's entries: the virtual size and
    // clear make them the stack's.
    addFunction1 ("insert", [] (ApiClass* o, V obj) { return juce::var (static_cast<Stack*> (o)->insert (obj)); });
    addFunction1 ("remove", [] (ApiClass* o, V obj) { return juce::var (static_cast<Stack*> (o)->remove (obj)); });
    // The clamping conversion matters for the index: 4294967296 becomes 2147483647 and is refused
    // as out of range, where wrapping would make it 0 and remove the first record.
    addFunction1 ("removeElement",
                  [] (ApiClass* o, V i) { return juce::var (static_cast<Stack*> (o)->removeElement (toInt32 (i))); });
    addFunction0 ("isEmpty", [] (ApiClass* o) { return juce::var (static_cast<Stack*> (o)->isEmpty()); });
    addFunction1 ("set",
                  [] (ApiClass* o, V obj)
                  {
                      static_cast<Stack*> (o)->set (obj);
                      return juce::var::undefined();
                  });
    addFunction0 ("clearQuick",
                  [] (ApiClass* o)
                  {
                      static_cast<Stack*> (o)->clearQuick();
                      return juce::var::undefined();
                  });
}

void Stack::clear()
{
    Array::clear();
    count = 0;
}

// The stack's own description holds over the bindings' summary (false only for a full stack
// that lacks the element): an element already held is refused, and a full stack's top record
// takes the new one.
bool Stack::insert (V obj)
{
    auto* o = objectOf (obj);

    // "Already held" is judged by the current comparison and over the used part only, so a
    // comparison by one member also refuses a record that differs in the others.
    if (o == nullptr || indexOf (obj) != -1)
        return false;

    // The count doubles as the index of the slot to write. With four slots it goes 1, 2, 3 and
    // then stays at 3, so the fourth insert and those after it write slot 3.
    if ((int) count < elements.size())
        elements.getUnchecked ((int) count)->copyFrom (*o);

    // The top record takes every further insert once the stack is full. The count never drops:
    // a stack of one record that set filled keeps it, and one without records stays at 0.
    count = juce::jmax (count, (juce::uint32) juce::jmax (0, juce::jmin (numElements - 1, (int) count + 1)));
    return true;
}

bool Stack::remove (V obj)
{
    // Removes the first record that compares as equal, which need not be the object passed in.
    const auto i = indexOf (obj);
    return i != -1 && removeElement (i);
}

bool Stack::removeElement (int index)
{
    // As an unsigned number, -1 is 4294967295, so this one test refuses negative indexes, those
    // past the top and any index on an empty stack.
    if ((juce::uint32) index >= count)
        return false;

    // After this step the count is the index of the former last record. Removing index 1 of 4
    // copies record 3 over record 1 and resets slot 3: nothing is shifted, but the order is not
    // kept, and a script's reference to slot 1 now shows the moved values.
    --count;
    auto* last = elements.getUnchecked ((int) count).get();

    if (index != (int) count)
        elements.getUnchecked (index)->copyFrom (*last);

    last->resetToDefaults();
    return true;
}

void Stack::set (V obj)
{
    auto* o = objectOf (obj);

    // A value that is no fixed-layout object raises no count here: that would mark the stale
    // record on top as used.
    if (o == nullptr || elements.isEmpty())
        return;

    // An empty stack has nothing to replace, so the search is skipped.
    if (count > 0)
    {
        if (const auto i = indexOf (obj); i != -1)
        {
            // An equal record is overwritten in place and the count stays. This matters when the
            // comparison looks at some members only, as the others are updated here.
            elements.getUnchecked (i)->copyFrom (*o);
            return;
        }

        // With no slot left a new record is ignored, unlike in insert.
        if ((int) count >= getCapacity())
            return;
    }

    // Slot 0 exists because an empty element list has already returned, and for a higher count the
    // capacity was checked above.
    elements.getUnchecked ((int) count)->copyFrom (*o);
    ++count;
}

juce::Identifier Stack::getObjectTypeName() const
{
    static const juce::Identifier name ("FixObjectStack");
    return name;
}

//==============================================================================
Factory::Factory (JavascriptProcessor* p, V prototype)
    : ConstScriptingObject (p, 1), customCompareFunction (p, nullptr, juce::var(), 2)
{
    addConstant ("prototype", prototype);
    // A faulty prototype is not reported from here: the error stays in the layout, and the create
    // methods then return void.
    initLayout (prototype);
    compareFunction = createDefaultComparison();

    addFunction0 ("create", [] (ApiClass* o) { return static_cast<Factory*> (o)->create(); });
    addFunction1 ("createArray",
                  [] (ApiClass* o, V n) { return static_cast<Factory*> (o)->createArray (toInt32 (n)); });
    addFunction1 ("createStack",
                  [] (ApiClass* o, V n) { return static_cast<Factory*> (o)->createStack (toInt32 (n)); });
    addFunction1 ("setCompareFunction",
                  [] (ApiClass* o, V f)
                  {
                      static_cast<Factory*> (o)->setCompareFunction (f);
                      return juce::var::undefined();
                  });
}

Factory::~Factory() = default;

juce::var Factory::create()
{
    if (error.isNotEmpty())
        return {};

    auto* d = allocator->allocate (getElementSizeFromLayout (layout));
    // The counted pointer owns the new object until the returned value takes its share.
    ObjectReference::Ptr o (new ObjectReference());
    o->init (this, d);
    createdObjects.add (o.get());
    return juce::var (o.get());
}

template <class ArrayType> juce::var Factory::makeArray (int numElements, const char* method)
{
    if (error.isNotEmpty())
        return {};

    // Counts past the limits once took the host's memory (3e7 records) or gave an array of that
    // length without records (1e9); a silent void would only move the failure to a later line.
    if (numElements > maxArrayElements)
        throw juce::String (method) + ": " + juce::String (numElements) + " elements are more than the limit of " +
            juce::String (maxArrayElements);

    // The limit on the count comes first, which keeps this product small. Without jmax, a count of
    // -1 would turn into the largest size_t.
    if (const auto bytes = getElementSizeFromLayout (getLayout()) * (size_t) juce::jmax (0, numElements);
        bytes > maxArrayBytes)
        throw juce::String (method) + ": " + juce::String (numElements) + " elements take " +
            juce::String ((juce::uint64) bytes) + " bytes, more than the limit of " +
            juce::String ((juce::uint64) maxArrayBytes);

    // A negative count gives an array without elements.
    Array::Ptr a (new ArrayType (getScriptProcessor(), juce::jmax (0, numElements)));

    if (!a->init (this))
        throw juce::String (method) + ": the memory for " + juce::String (numElements) + " elements cannot be had";

    a->setCompareFunction (compareFunction);
    // Remembered so that setCompareFunction can reach arrays made before it is called.
    createdArrays.add (a.get());
    return juce::var (a.get());
}

juce::var Factory::createArray (int numElements)
{
    return makeArray<Array> (numElements, "createArray");
}

juce::var Factory::createStack (int numElements)
{
    return makeArray<Stack> (numElements, "createStack");
}

CompareFunction Factory::createDefaultComparison()
{
    // Arrays may outlive the factory: without it, the comparison of the records stays.
    const juce::WeakReference<LayoutBase> weakFactory (this);

    return [weakFactory] (ObjectReference::Ptr a, ObjectReference::Ptr b)
    {
        // The factory is asked again on each call, so a custom function set later takes effect
        // without a new lambda.
        if (auto* f = dynamic_cast<Factory*> (weakFactory.get()))
            return f->compare (std::move (a), std::move (b));

        return compareRecords (a.get(), b.get());
    };
}

int Factory::compare (ObjectReference::Ptr first, ObjectReference::Ptr second)
{
    if (customCompareFunction.isValid())
    {
        // Wrapping the records in juce::var gives the script real objects and keeps them alive
        // during the call.
        const juce::var args[2] = { juce::var (first.get()), juce::var (second.get()) };
        // The script's answer is cut to a whole number: 0.5 becomes 0 and counts as equal, and -3
        // puts the first record before the second.
        juce::var result;

        // A failing call counts as equal.
        if (customCompareFunction.callSyncWithArgs (args, 2, &result).wasOk())
            return toInt32 (result);

        return 0;
    }

    return compareRecords (first.get(), second.get());
}

// Text without a comma names one member, text with commas names several in order of priority, and
// a callable becomes the custom function. Other values bring back the default comparison. Names
// that lead to no usable comparator leave the current one in force.
void Factory::setCompareFunction (V f)
{
    const auto findItem = [this] (const juce::String& name) -> MemoryLayoutItem*
    {
        for (auto* i : layout)
            if (i->id.toString() == name)
                return i;

        return nullptr;
    };

    // The member's own comparison: its type, a single value or an array.
    const auto numberComparatorOf = [] (const MemoryLayoutItem& i) -> CompareFunction
    {
        using O = ObjectReference;
        const bool isArray = i.numElements > 1;

        switch (i.type)
        {
        case Integer:
            return isArray ? CompareFunction (O::NumberComparator<int, true> (i.offset, i.numElements))
                           : CompareFunction (O::NumberComparator<int, false> (i.offset, i.numElements));
        case Boolean:
            return isArray ? CompareFunction (O::NumberComparator<bool, true> (i.offset, i.numElements))
                           : CompareFunction (O::NumberComparator<bool, false> (i.offset, i.numElements));
        case Float:
            return isArray ? CompareFunction (O::NumberComparator<float, true> (i.offset, i.numElements))
                           : CompareFunction (O::NumberComparator<float, false> (i.offset, i.numElements));
        default:
            return {}; // an illegal member: the layout made no arrays to compare
        }
    };

    const auto multiComparatorOf = [] (const juce::Array<const MemoryLayoutItem*>& items) -> CompareFunction
    {
        // The comparator's type carries the number of keys, which the switch below matches to the
        // number of items, so the index k stays within both.
        const auto fill = [&items] (auto comparator)
        {
            for (size_t k = 0; k < comparator.keys.size(); ++k)
                comparator.keys[k] = { items[(int) k]->offset, items[(int) k]->type, items[(int) k]->numElements };

            return CompareFunction (comparator);
        };

        switch (items.size())
        {
        case 2:
            return fill (ObjectReference::MultiComparator<2>());
        case 3:
            return fill (ObjectReference::MultiComparator<3>());
        case 4:
            return fill (ObjectReference::MultiComparator<4>());
        // One name or more than four give an empty function, which the caller takes as "keep the
        // present comparison".
        default:
            return {};
        }
    };

    if (f.isString())
    {
        const auto text = f.toString();

        if (!text.containsChar (','))
        {
            if (auto* item = findItem (text))
                if (auto c = numberComparatorOf (*item))
                    compareFunction = std::move (c);
        }
        else
        {
            // Names are not trimmed: " y" is no member.
            juce::StringArray parts;
            parts.addTokens (text, ",", "");
            juce::Array<const MemoryLayoutItem*> items;

            // Unknown names are dropped and the rest move up: "x,foo,y" compares by x and then y,
            // while "x,foo" leaves a single member and changes nothing.
            for (const auto& part : parts)
                if (auto* item = findItem (part))
                    items.add (item);

            if (auto c = multiComparatorOf (items))
                compareFunction = std::move (c);
        }
    }
    else if (dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) != nullptr)
    {
        // The default comparison calls it; a member comparison set earlier stays in force.
        customCompareFunction = WeakCallbackHolder (getScriptProcessor(), this, f, 2);
        customCompareFunction.incRefCount();
    }
    else
        compareFunction = createDefaultComparison();

    // Arrays call a comparison of their own, so a new one has to be handed to those already
    // created. Their order stays as it is until sort is called again.
    for (auto* a : createdArrays)
        a->setCompareFunction (compareFunction);
}

juce::Identifier Factory::getObjectTypeName() const
{
    static const juce::Identifier name ("FixObjectFactory");
    return name;
}

} // namespace vezu::fixobj
