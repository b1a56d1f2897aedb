// Script records of a fixed shape in preallocated, zero-filled memory. A factory is built once
// from a prototype object; it then makes single objects, fixed-size arrays and fixed-capacity
// stacks of that shape. Reading or writing a member is a typed load or store at a fixed offset:
// nothing is allocated after creation.
//
// Memory format of one record: the members in prototype order, no padding, each element 4 bytes
// (integer: int32, boolean: int32 0 or 1, float: IEEE single), little-endian. An array of N
// records is N such records back to back.
#pragma once

#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/builtins/ValueRangeReader.h"

#include <array>
#include <functional>
#include <vector>

namespace vezu::fixobj
{

/** Owns the memory blocks of one factory's objects; blocks are freed only when it dies, that is
    when the factory and everything it made are gone. */
class Allocator : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Allocator>;

    /** numBytes zero-filled bytes at a 16-byte aligned address; null for 0 bytes. */
    juce::uint8* allocate (size_t numBytes);

private:
    std::vector<juce::HeapBlock<juce::uint8>> blocks;
};

class ObjectReference;
using CompareFunction = std::function<int (juce::ReferenceCountedObjectPtr<ObjectReference>,
                                           juce::ReferenceCountedObjectPtr<ObjectReference>)>;

/** What the factory, every array, stack and object share: the allocator and the member layout. */
class LayoutBase
{
public:
    enum Type
    {
        Integer = 0,
        Boolean,
        Float,
        Illegal
    };

    /** One member of the layout, shared by the factory and everything it creates. */
    struct MemoryLayoutItem : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<MemoryLayoutItem>;
        using List = juce::ReferenceCountedArray<MemoryLayoutItem>;

        MemoryLayoutItem (Allocator::Ptr a, const juce::Identifier& id, const juce::var& defaultValue, int offset);

        /** 4 bytes per element; nothing for an illegal member. */
        size_t getByteSize() const noexcept { return type == Illegal ? 0 : (size_t) numElements * 4; }

        /** Writes element j (converted to the member's type). */
        void writeValue (juce::uint8* data, const juce::var& v, int element = 0) const;

        /** Element j as a script value (void for an illegal member). */
        juce::var readElement (const juce::uint8* data, int element) const;

        /** A single-value member's value; void for an array member. */
        juce::var readValue (const juce::uint8* data) const;

        void resetToDefault (juce::uint8* data) const;

        /** The value text of the JSON form and the debugger (0 for array members). */
        juce::String getValueText (const juce::uint8* data) const;

        juce::Identifier id;
        int type = Illegal;
        int offset = 0;
        int numElements = 1;
        juce::var defaultValue;
        Allocator::Ptr allocator;
    };

    LayoutBase() = default;
    virtual ~LayoutBase();

    static size_t getElementSizeFromLayout (const MemoryLayoutItem::List& layout) noexcept;

    const MemoryLayoutItem::List& getLayout() const noexcept { return layout; }
    const juce::String& getLayoutError() const noexcept { return error; }
    Allocator::Ptr getAllocator() const noexcept { return allocator; }

protected:
    /** Builds the layout from a prototype object; sets the error text when it can't. */
    void initLayout (const juce::var& prototype);

    Allocator::Ptr allocator;
    MemoryLayoutItem::List layout;
    juce::String error;

private:
    friend class ObjectReference;
    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutBase)
};

/** One record as a script value: obj.x reads and writes the member, obj.notes[i] an element of an
    array member. Several script values may refer to the same record. */
class ObjectReference : public LayoutBase,
                        public juce::ReferenceCountedObject,
                        public ObjectWithJSONConverter,
                        public DebugableObjectBase,
                        public AssignableDotObject,
                        public builtins::FixedLayoutData
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ObjectReference>;
    using List = juce::ReferenceCountedArray<ObjectReference>;

    /** The comparison by one member of type T (int, bool or float): a single value, or with
        isArray an array member element by element, the first unequal element deciding (false
        before true). Records too short for the member compare equal on it. */
    template <typename T, bool isArray> struct NumberComparator
    {
        NumberComparator (int memberOffset, int memberElements) noexcept
            : offset (memberOffset), numElements (memberElements)
        {
        }

        int operator() (Ptr a, Ptr b) const;

        int offset, numElements;
    };

    /** The comparison by N members (2 to 4), in order: the first that is not 0 decides. The keys
        keep offsets and element counts at full width, so that no layout is too large for them. */
    template <int N> struct MultiComparator
    {
        struct Key
        {
            int offset = 0, type = Illegal, numElements = 0;
        };

        int operator() (Ptr a, Ptr b) const;

        std::array<Key, (size_t) N> keys;
    };

    /** A member of one record; for an array member referenced as a whole, indexable. */
    class MemberReference : public juce::ReferenceCountedObject, public AssignableObject, public DebugableObjectBase
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<MemberReference>;

        MemberReference (MemoryLayoutItem::Ptr item, juce::uint8* data, int elementIndex);

        /** The value; the reference itself for a whole array member, so that an index can follow. */
        juce::var getValue() const;

        /** Writes a single value or an element; a whole array member changes nothing. */
        void setValue (const juce::var& v);

        void assignByIndex (int index, const juce::var& v) override;
        juce::var getByIndex (int index) const override;
        int getIndexForKey (const juce::var& key) const override { return (int) key; }

        juce::Identifier getObjectTypeName() const override;
        juce::String getDebugName() const override { return "%PARENT%." + item->id.toString(); }
        juce::String getDebugDataType() const override;
        juce::String getDebugValue() const override;
        int getNumChildElements() const override { return elements.size(); }
        juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

        const MemoryLayoutItem& getItem() const noexcept { return *item; }

    private:
        MemoryLayoutItem::Ptr item;
        juce::ReferenceCountedArray<MemberReference> elements;
        juce::uint8* data;
        int elementIndex;

        JUCE_DECLARE_WEAK_REFERENCEABLE (MemberReference)
    };

    ObjectReference();
    ~ObjectReference() override;

    /** Points the object at a record of the owner's layout and writes every member's default. */
    void init (LayoutBase* owner, juce::uint8* data);

    MemberReference* getMember (const juce::Identifier& id) const;

    /** Assigns the other record's values (at most the smaller record's size). An object without
        memory takes over the other's record instead. */
    void copyFrom (const ObjectReference& other);

    void resetToDefaults();

    /** No memory from now on ("uninitialised"). */
    void clear();

    bool isValid() const noexcept { return owner.get() != nullptr && data != nullptr; }

    juce::uint8* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }

    /** A member of the first layout item: objects of one factory share it. */
    const MemoryLayoutItem* getFirstItem() const noexcept { return layout.getFirst().get(); }

    // AssignableDotObject: obj.name; an unknown name reads void and refuses writes.
    bool assignDotProperty (const juce::Identifier& name, const juce::var& newValue) override;
    juce::var getDotProperty (const juce::Identifier& name) const override;

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    // FixedLayoutData: what Math's range calls read.
    juce::uint32 getLayoutHash() const override;
    const void* getLayoutData() const override { return data; }
    size_t getLayoutDataSize() const override { return data != nullptr ? size : 0; }
    juce::String toJSONText() const override
    {
        return ObjectWithJSONConverter::toJSONString (juce::var (const_cast<ObjectReference*> (this)));
    }

    juce::Identifier getObjectTypeName() const override;
    int getNumChildElements() const override { return members.size(); }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

private:
    size_t size = 0;
    juce::uint8* data = nullptr;
    juce::WeakReference<LayoutBase> owner;
    // Looked up by pooled name, without a cast: a member access allocates nothing.
    juce::Array<std::pair<juce::Identifier, MemberReference::Ptr>> members;
};

/** A fixed number of records in one block. "sort" permutes the element references; "copy",
    "toBase64" and "fromBase64" walk the memory in record order. */
class Array : public LayoutBase, public AssignableObject, public ObjectWithJSONConverter, public ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Array>;

    Array (JavascriptProcessor* p, int numElements);
    ~Array() override;

    /** Resets every element to its defaults. */
    virtual void clear();

    /** The number of elements (a stack: the used ones). */
    virtual int size() const { return numElements; }

    /** Takes the factory's layout and allocator and makes one object per record; false (and no
        records) when the block cannot be had. */
    bool init (LayoutBase* factory);

    void setCompareFunction (const CompareFunction& f) { compareFunction = f; }
    const CompareFunction& getCompareFunction() const noexcept { return compareFunction; }

    int indexOf (const juce::var& obj) const;
    bool contains (const juce::var& obj) const { return indexOf (obj) != -1; }
    void fill (const juce::var& obj);
    bool copy (const juce::String& propertyName, const juce::var& target);
    void sort();
    juce::String toBase64() const;
    bool fromBase64 (const juce::String& b64);

    int getNumElements() const noexcept { return numElements; }
    ObjectReference* getElement (int index) const { return elements[index].get(); }
    juce::uint8* getData() const noexcept { return data; }
    size_t getTotalSize() const noexcept { return totalSize; }

    void assignByIndex (int index, const juce::var& newValue) override;
    juce::var getByIndex (int index) const override;
    int getIndexForKey (const juce::var& key) const override { return (int) key; }

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    juce::Identifier getObjectTypeName() const override;
    bool objectExists() const override { return true; }
    int getNumChildElements() const override { return numElements; }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

protected:
    CompareFunction compareFunction;
    size_t elementSize = 0;
    const int numElements;
    size_t totalSize = 0;
    ObjectReference::List elements;
    juce::uint8* data = nullptr;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Array)
};

/** The same block used as an unordered set: removal moves the last used record into the gap. At
    most numElements - 1 records are counted as used. */
class Stack final : public Array
{
public:
    class Viewer;

    Stack (JavascriptProcessor* p, int numElements);

    void clear() override;
    int size() const override { return (int) count; }

    /** Copies the value into the record at the count and raises the count up to numElements - 1;
        on a full stack it overwrites the top record. False for a value that is no fixed-layout
        object or is there already. */
    bool insert (const juce::var& obj);
    bool remove (const juce::var& obj);
    bool removeElement (int index);
    bool isEmpty() const noexcept { return count == 0; }

    /** Overwrites the equal element, or adds the value when there is room (an empty stack takes
        one); a value that is no fixed-layout object changes nothing. */
    void set (const juce::var& obj);
    void clearQuick() noexcept { count = 0; }

    /** The most elements the stack uses. */
    int getCapacity() const noexcept { return juce::jmax (0, numElements - 1); }

    juce::Identifier getObjectTypeName() const override;
    juce::Component* createDebugPopupComponent (juce::Component* parent) override;

private:
    juce::uint32 count = 0;
};

/** Made by Engine.createFixObjectFactory (prototype). */
class Factory final : public LayoutBase, public ConstScriptingObject
{
public:
    Factory (JavascriptProcessor* p, const juce::var& prototype);
    ~Factory() override;

    /** Every record of an array or stack is a script object of its own. */
    static constexpr int maxArrayElements = 1 << 20;

    /** The records' block: calloc hands out untouched pages, which the defaults then fill. */
    static constexpr size_t maxArrayBytes = (size_t) 256 << 20;

    /** Void when the prototype gave no valid layout. The arrays and stacks fail the script for
        more elements than maxArrayElements, a block larger than maxArrayBytes or one that
        cannot be had. */
    juce::var create();
    juce::var createArray (int numElements);
    juce::var createStack (int numElements);

    /** A member name, up to four comma-separated names, a script function or anything else
        (the default comparison). */
    void setCompareFunction (const juce::var& newCompareFunction);

    /** The default comparison: the script function when one is set, else 0 for equal records
        and a fixed order for the others. */
    int compare (ObjectReference::Ptr first, ObjectReference::Ptr second);

    const CompareFunction& getCompareFunction() const noexcept { return compareFunction; }

    juce::Identifier getObjectTypeName() const override;
    bool objectExists() const override { return true; }

private:
    template <class ArrayType> juce::var makeArray (int numElements, const char* method);
    CompareFunction createDefaultComparison();

    WeakCallbackHolder customCompareFunction;
    CompareFunction compareFunction;
    ObjectReference::List createdObjects;
    juce::ReferenceCountedArray<Array> createdArrays;
};

} // namespace vezu::fixobj
