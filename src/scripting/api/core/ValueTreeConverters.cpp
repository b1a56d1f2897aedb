/*
 * Turns script values into property trees and back, and packs trees as compressed base-64 text. On
 * the way out writeArray and writeObject call each other for nested values, and the finished tree
 * goes through a zlib stream into text. On the way back the text is decoded and inflated under a
 * size cap, BoundedReader parses the bytes into a tree, and the free function readTree rebuilds
 * arrays and objects from the tree's shape alone. What the writers produce and what the shape
 * tests accept therefore have to change together. The flat, node, content and component-data forms
 * stand beside this path and reuse some of its helpers.
 */
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/api/core/VarConversions.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/text/TextReaders.h"

#include <cmath>
#include <zstd.h>

namespace vezu::ValueTreeConverters
{

namespace
{
const juce::Identifier valueId ("value");

// The one property of an empty array's tree: without it the tree reads as an empty object.
const juce::Identifier emptyArrayId ("__emptyArray__");

//==============================================================================
// var -> tree

void writeObject (const juce::var& object, juce::ValueTree& tree);

// Array and elements share one type, which is what isLikelyVarArray looks for later. With the id
// "a", [1, [2]] becomes a[ a(value=1), a[ a[ a(value=2) ] ] ]: the inner array gets its own tree
// inside the element tree, because this function appends to whatever parent it is given.
void writeArray (const juce::var& array, juce::ValueTree& parent, const juce::Identifier& id)
{
    juce::ValueTree arrayTree (id);

    if (auto* elements = array.getArray())
    {
        for (const auto& element : *elements)
        {
            juce::ValueTree elementTree (id);

            if (element.isArray())
                writeArray (element, elementTree, id);
            else if (element.getDynamicObject() != nullptr)
                writeObject (element, elementTree);
            else
                elementTree.setProperty (valueId, element, nullptr);

            arrayTree.appendChild (elementTree, nullptr);
        }
    }

    if (arrayTree.getNumChildren() == 0)
        arrayTree.setProperty (emptyArrayId, true, nullptr);

    parent.appendChild (arrayTree, nullptr);
}

// Plain values become properties and nested ones become children, so the two kinds are stored
// apart. {a:1, b:{c:2}, d:3} is read back in the order a, d, b. A value that is no object leaves
// the tree as it came.
void writeObject (const juce::var& object, juce::ValueTree& tree)
{
    auto* o = object.getDynamicObject();

    if (o == nullptr)
        return;

    for (const auto& nv : o->getProperties())
    {
        if (nv.value.isArray())
        {
            writeArray (nv.value, tree, nv.name);
        }
        else if (nv.value.getDynamicObject() != nullptr)
        {
            juce::ValueTree child (nv.name);
            writeObject (nv.value, child);
            tree.appendChild (child, nullptr);
        }
        else
        {
            tree.setProperty (nv.name, nv.value, nullptr);
        }
    }
}

//==============================================================================
// tree -> var

bool isEmptyArray (const juce::ValueTree& tree)
{
    // The counts must match exactly: a tree with the marker and anything else beside it is read as
    // an ordinary object.
    return tree.getNumChildren() == 0 && tree.getNumProperties() == 1 && tree.hasProperty (emptyArrayId);
}

/** An array element that is itself an array is written as a one-child wrapper of the array's
    type around the array tree: reading the wrapper as that array keeps the nesting (read as a
    one-element array, every save and load would add a level: [[1,2]] back as [[[1,2]]]). Gives the
    wrapped array tree, or an invalid tree for any other element. */
juce::ValueTree getWrappedArray (const juce::ValueTree& element, const juce::Identifier& arrayType)
{
    // The cheap shape tests come first: a plain element has its value property and an inner array
    // with several elements sits one level further down, so a wrapper is an element with no
    // property and exactly one child of the array's type.
    if (element.getNumProperties() != 0 || element.getNumChildren() != 1 || element.getType() != arrayType)
        return {};

    auto child = element.getChild (0);

    if (child.getType() != arrayType || !(isLikelyVarArray (child) || isEmptyArray (child)))
        return {};

    return child;
}

// The value must arrive holding a new object. The object case fills that object in place, while
// the two array cases replace it; a value holding no object is left alone when the tree is not an
// array.
void readTree (const juce::ValueTree& tree, juce::var& value)
{
    // This has to come before the object case, which would otherwise return the marker as a normal
    // property. isLikelyVarArray cannot catch it, as it refuses trees with properties or without
    // children.
    if (isEmptyArray (tree))
    {
        value = juce::var (juce::Array<juce::var>());
        return;
    }

    if (isLikelyVarArray (tree))
    {
        juce::Array<juce::var> elements;

        for (const auto& child : tree)
        {
            // The writer stores a plain element as a lone value property, so the bare value is
            // added here instead of an object around it.
            if (child.getNumProperties() == 1 && child.hasProperty (valueId))
            {
                elements.add (parseNumericString (child.getProperty (valueId)));
                continue;
            }

            juce::var element (new juce::DynamicObject());

            if (const auto inner = getWrappedArray (child, tree.getType()); inner.isValid())
                readTree (inner, element);
            else
                readTree (child, element);

            elements.add (element);
        }

        value = juce::var (elements);
        return;
    }

    auto* o = value.getDynamicObject();

    if (o == nullptr)
        return;

    // Texts are turned into numbers here and for array elements. The flat and content readers go
    // through objectProperties instead, which leaves texts as they are.
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        o->setProperty (name, parseNumericString (tree.getProperty (name)));
    }

    // Children come after the properties, so a child typed like a property replaces it, and of
    // several children with the same type the last one stays. Each gets its own new object because
    // the recursive call needs one to fill.
    for (const auto& child : tree)
    {
        juce::var childValue (new juce::DynamicObject());
        readTree (child, childValue);
        o->setProperty (child.getType(), childValue);
    }
}

//==============================================================================
// The tree stream, read with every count checked against the bytes that are left (the
// framework's reader trusts them and allocates what they claim).

constexpr int maxTreeDepth = 256;

// Works directly on the caller's memory block without copying it, so the block must outlive the
// reader. Its read methods return false at the first thing that does not fit, and the outermost
// caller then drops the whole tree, including parts already read.
struct BoundedReader
{
    explicit BoundedReader (const juce::MemoryBlock& mb) : in (mb, false) {}

    juce::int64 remaining() { return in.getNumBytesRemaining(); }

    // Every counted item takes at least one byte, so a count above the bytes left cannot be true:
    // 1000 children with 10 bytes to go are refused before any loop starts. The same test, used on
    // a value's length, keeps later allocations no larger than the input.
    bool readCount (int& n)
    {
        n = in.readCompressedInt();
        return n >= 0 && n <= remaining();
    }

    // Text is stored as UTF-8 up to a zero byte. Reaching the end before that zero is a failure,
    // not a shorter text.
    bool readString (juce::String& s)
    {
        juce::MemoryOutputStream out;

        for (;;)
        {
            if (in.isExhausted())
                return false;

            const auto c = in.readByte();

            if (c == 0)
                break;

            out.writeByte (c);
        }

        s = out.toUTF8();
        return true;
    }

    // A value is stored as its byte count, a marker byte and the payload. The integer 5 has the
    // count 5: one byte for the marker and four for the number, so payload is 4. Depth starts at
    // that of the owning tree and grows with each nested array, which bounds the recursion.
    bool readVar (juce::var& v, int depth)
    {
        int numBytes = 0;

        if (depth > maxTreeDepth || !readCount (numBytes))
            return false;

        // A count of zero has no marker byte at all, so it must be handled before the marker is
        // read.
        if (numBytes == 0)
        {
            v = juce::var();
            return true;
        }

        const auto marker = in.readByte();
        const auto payload = numBytes - 1;

        switch (marker)
        {
        case 1: // int
            v = in.readInt();
            // A length that disagrees with the type means the next item would be read from the
            // wrong position, so the whole tree is given up.
            return payload == 4;
        case 6: // int64
            v = in.readInt64();
            return payload == 8;
        case 2:
            v = true;
            return true;
        case 3:
            v = false;
            return true;
        case 4: // double
        {
            // No stored value is meant to be NaN or infinite, and neither has a text form: such
            // a value reads as 0.
            const auto d = in.readDouble();
            v = std::isfinite (d) ? d : 0.0;
            return payload == 8;
        }
        case 5: // string
        {
            // readCount has already shown that the payload fits into the remaining bytes, so this
            // allocation is bounded by the size of the input.
            juce::MemoryBlock text ((size_t) payload);

            if (in.read (text.getData(), payload) != payload)
                return false;

            // With a payload of 0 the length would be -1, which JUCE takes as "read up to a zero
            // byte", and the empty block has none. Clamping it to 0 gives an empty text.
            v = juce::String::fromUTF8 (static_cast<const char*> (text.getData()),
                                        juce::jmax (0, payload - 1)); // ends with its zero
            return true;
        }
        case 8: // binary
        {
            juce::MemoryBlock data ((size_t) payload);

            if (in.read (data.getData(), payload) != payload)
                return false;

            v = std::move (data);
            return true;
        }
        case 7: // array
        {
            int count = 0;

            // The array grows as elements are really read, not to the stated count in advance, and
            // each element goes one level deeper so that nested arrays run into maxTreeDepth.
            if (!readCount (count))
                return false;

            juce::Array<juce::var> elements;

            for (int i = 0; i < count; ++i)
            {
                juce::var e;

                if (!readVar (e, depth + 1))
                    return false;

                elements.add (e);
            }

            v = elements;
            return true;
        }
        case 9:
            v = juce::var::undefined();
            return true;
        default:
            // An unknown marker is stepped over by its length and reads as void, so the properties
            // after it can still be read.
            in.skipNextBytes (payload);
            v = juce::var();
            return true;
        }
    }

    // A tree is stored as its type, a property count with name and value pairs, then a child count
    // with the children in the same form. Properties must be read before children because the
    // stream can only be followed from front to back.
    bool readTree (juce::ValueTree& tree, int depth)
    {
        juce::String type;

        if (depth > maxTreeDepth || !readString (type))
            return false;

        // Leaves the tree invalid but reports success at the root, where this is a complete
        // stream. Below the root an empty type is a failure.
        if (type.isEmpty())
            return depth == 0; // the invalid tree's stream

        tree = juce::ValueTree (type);
        int numProperties = 0;

        if (!readCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;
            juce::var value;

            if (!readString (name) || name.isEmpty() || !readVar (value, depth))
                return false;

            // A name given twice keeps its last value. Replacing compares the old value with the
            // new, and the framework compares two empty binary values with a null pointer.
            const juce::Identifier id (name);
            tree.removeProperty (id, nullptr);
            tree.setProperty (id, value, nullptr);
        }

        int numChildren = 0;

        if (!readCount (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;

            if (!readTree (child, depth + 1) || !child.isValid())
                return false;

            tree.appendChild (child, nullptr);
        }

        return true;
    }

    juce::MemoryInputStream in;
};

// Unpacks in steps of up to 8192 bytes. A stream that breaks off ends the loop just like a
// complete one, so true means only that some bytes came out; BoundedReader notices when the tree
// in them is incomplete.
bool inflate (const juce::MemoryBlock& packed, juce::MemoryBlock& unpacked)
{
    juce::MemoryInputStream source (packed, false);
    juce::GZIPDecompressorInputStream zip (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out (unpacked, false);
    char buffer[8192];

    for (;;)
    {
        const auto n = zip.read (buffer, (int) sizeof (buffer));

        if (n <= 0)
            break;

        // Checked before the write, so the output stays within the cap however much the packed
        // data would expand to.
        if (out.getDataSize() + (size_t) n > maxUnpackedBytes)
            return false;

        out.write (buffer, (size_t) n);
    }

    out.flush();
    return out.getDataSize() > 0;
}

// Copies the properties with their values unchanged and ignores the children. Callers that want
// children add them to the returned object themselves.
juce::var objectProperties (const juce::ValueTree& tree)
{
    auto* o = new juce::DynamicObject();

    for (int i = 0; i < tree.getNumProperties(); ++i)
        o->setProperty (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)));

    return juce::var (o);
}
} // namespace

juce::ValueTree convertVarToValueTree (const juce::var& value, const juce::Identifier& treeType)
{
    juce::ValueTree root (treeType);

    if (value.isArray())
    {
        writeArray (value, root, treeType);
        // writeArray needs a parent to append to, so root serves as a temporary holder here. The
        // child survives it because juce::ValueTree is a reference-counted handle. With the type
        // "L", [1, 2] gives L[ L(value=1), L(value=2) ].
        return root.getChild (0);
    }

    writeObject (value, root);
    return root;
}

// An invalid tree gives an empty object, so the result is never void.
juce::var convertValueTreeToDynamicObject (const juce::ValueTree& tree)
{
    juce::var v (new juce::DynamicObject());

    if (tree.isValid())
        readTree (tree, v);

    return v;
}

juce::String convertValueTreeToBase64 (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream packed;

    {
        // The compressor holds data back until it is flushed. The inner scope makes sure it has
        // finished and is gone before the packed bytes are read below.
        juce::GZIPCompressorOutputStream zip (packed, 9);
        tree.writeToStream (zip);
        zip.flush();
    }

    return packed.getMemoryBlock().toBase64Encoding();
}

juce::ValueTree convertBase64ToValueTree (const juce::String& text)
{
    juce::MemoryBlock packed, unpacked;

    // A zlib stream shrinks a tree stream by at most about 1000 to 1.
    if (!readBase64Block (text.trim(), packed, maxUnpackedBytes) || !inflate (packed, unpacked))
        return {};

    BoundedReader reader (unpacked);
    juce::ValueTree tree;

    // On failure the tree may already hold everything read up to that point, so an invalid one is
    // returned in its place.
    if (!reader.readTree (tree, 0))
        return {};

    return tree;
}

juce::ValueTree convertStoredBase64ToValueTree (const juce::String& text)
{
    // An invalid tree is the sign to try the next form, so a stored tree that is itself invalid
    // also runs through all three attempts and ends as invalid.
    if (auto tree = convertBase64ToValueTree (text); tree.isValid())
        return tree;

    juce::MemoryBlock packed;

    if (!readBase64Block (text.trim(), packed, maxUnpackedBytes))
        return {};

    const auto readTree = [] (const juce::MemoryBlock& stream)
    {
        BoundedReader reader (stream);
        juce::ValueTree tree;
        return reader.readTree (tree, 0) ? tree : juce::ValueTree();
    };

    // The frame's claimed size is checked against this reader's cap before anything grows to it.
    const auto claimed = ZSTD_getFrameContentSize (packed.getData(), packed.getSize());
    juce::MemoryBlock unpacked;

    // For data that is no zstd frame, or a frame that does not state its size,
    // ZSTD_getFrameContentSize returns values at the very top of the 64-bit range. They fail this
    // comparison too, so nothing is expanded and the bare stream is tried next.
    if (claimed <= maxUnpackedBytes &&
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expand (packed, unpacked).wasOk())
        if (auto tree = readTree (unpacked); tree.isValid())
            return tree;

    return readTree (packed);
}

// An unreadable text passes through as an invalid tree and arrives as an empty object, which looks
// the same as a stored empty object.
juce::var convertBase64ToDynamicObject (const juce::String& text)
{
    return convertValueTreeToDynamicObject (convertBase64ToValueTree (text));
}

juce::String convertDynamicObjectToBase64 (const juce::var& value, const juce::Identifier& treeType)
{
    return convertValueTreeToBase64 (convertVarToValueTree (value, treeType));
}

bool isLikelyVarArray (const juce::ValueTree& tree)
{
    if (tree.getNumProperties() != 0 || tree.getNumChildren() == 0)
        return false;

    if (tree.getNumChildren() == 1 && tree.getChild (0).getType() == tree.getType())
        return true;

    // A lone child is compared with itself and so passes whatever its type. {p:{x:1}} with the
    // type "T" becomes T[ p(x=1) ] and is read back as [{x:1}], while two children with different
    // types keep the tree an object.
    const auto firstType = tree.getChild (0).getType();

    for (const auto& child : tree)
        if (child.getType() != firstType)
            return false;

    return true;
}

// Counts characters first, converts second and compares last. "-12" has three number characters
// and no other, becomes -12 and matches its text. "1-2" passes the count as well but converts to
// 1, whose text differs, so it stays a text.
juce::var parseNumericString (const juce::var& value)
{
    if (!value.isString())
        return value;

    const auto text = value.toString();
    int numberChars = 0, foreignChars = 0;
    bool foreignDot = false;

    // Two foreign characters already rule out a number, so the scan stops there: "12.5.1" ends at
    // its second dot and takes neither branch below.
    for (auto p = text.getCharPointer(); !p.isEmpty() && foreignChars < 2;)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isDigit (c) || c == '-')
        {
            ++numberChars;
        }
        else
        {
            ++foreignChars;
            foreignDot = foreignDot || c == '.';
        }
    }

    juce::var number;

    if (numberChars > 0 && foreignChars == 0)
    {
        const auto n = text.getLargeIntValue();

        // 2147483647 becomes a 32-bit integer and 2147483648 a 64-bit one. On the negative side
        // the 32-bit form ends at -2147483647.
        if (n > std::numeric_limits<int>::max() || n < -(juce::int64) std::numeric_limits<int>::max())
            number = juce::var (n);
        else
            number = juce::var ((int) n);
    }
    else if (numberChars > 0 && foreignChars == 1 && foreignDot)
    {
        number = juce::var (readDoubleValue (text));
    }

    // A stored number comes back as its own text form; any other text ("007", "1.10", a date)
    // was a text when it was stored.
    if (!number.isVoid() && number.toString() == text)
        return number;

    return value;
}

void copyValueTreePropertiesToObject (const juce::ValueTree& tree, juce::var& object)
{
    if (auto* o = object.getDynamicObject())
        for (int i = 0; i < tree.getNumProperties(); ++i)
            o->setProperty (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)));
}

// Objects and arrays are stored as property values, not as child trees; writeObject is the one
// that unfolds them. Existing properties with other names stay.
void copyObjectPropertiesToValueTree (juce::ValueTree& tree, const juce::var& object)
{
    if (auto* o = object.getDynamicObject())
        for (const auto& nv : o->getProperties())
            tree.setProperty (nv.name, nv.value, nullptr);
}

juce::ValueTree convertArrayToFlatValueTree (const juce::var& array, const juce::Identifier& treeType,
                                             const juce::Identifier& childType)
{
    juce::ValueTree tree (treeType);

    if (auto* elements = array.getArray())
    {
        for (const auto& e : *elements)
        {
            // An element that is no object still gets its child, without properties, so positions
            // in the tree match those in the array.
            juce::ValueTree child (childType);
            copyObjectPropertiesToValueTree (child, e);
            tree.appendChild (child, nullptr);
        }
    }

    return tree;
}

juce::var convertFlatValueTreeToArray (const juce::ValueTree& tree)
{
    juce::Array<juce::var> list;

    for (const auto& child : tree)
        list.add (objectProperties (child));

    return juce::var (list);
}

juce::ValueTree convertDynamicObjectToNodeTree (const juce::var& object)
{
    static const juce::Identifier node ("Node"), parameters ("Parameters"), nodes ("Nodes");
    juce::ValueTree tree (node);
    copyObjectPropertiesToValueTree (tree, object);

    juce::ValueTree nodesTree (nodes), parametersTree (parameters);
    // A missing entry reads as void, which the copy ignores, so the tree still gets an empty child
    // of this type.
    copyObjectPropertiesToValueTree (parametersTree, object.getProperty (parameters, {}));

    // The entries are taken from an object, not an array: each value becomes a node tree in turn,
    // and the key it was stored under is not written.
    if (auto* o = object.getProperty (nodes, {}).getDynamicObject())
        for (const auto& nv : o->getProperties())
            nodesTree.appendChild (convertDynamicObjectToNodeTree (nv.value), nullptr);

    tree.appendChild (nodesTree, nullptr);
    tree.appendChild (parametersTree, nullptr);
    return tree;
}

juce::var convertNodeTreeToDynamicObject (const juce::ValueTree& tree)
{
    static const juce::Identifier parameters ("Parameters"), nodes ("Nodes");
    auto result = objectProperties (tree);
    auto* o = result.getDynamicObject();

    juce::Array<juce::var> parameterList, nodeList;

    // A missing child gives an invalid tree, which has nothing to loop over. Parameters go through
    // readTree, so their number texts become numbers, unlike the node's own properties above.
    for (const auto& p : tree.getChildWithName (parameters))
    {
        juce::var v (new juce::DynamicObject());
        readTree (p, v);
        parameterList.add (v);
    }

    for (const auto& n : tree.getChildWithName (nodes))
        nodeList.add (convertNodeTreeToDynamicObject (n));

    if (!parameterList.isEmpty())
        o->setProperty (parameters, parameterList);

    if (!nodeList.isEmpty())
        o->setProperty (nodes, nodeList);

    return result;
}

// Handles a whole list and a single component alike: an array gives the list tree, an object a
// component tree and anything else an invalid tree, which the loops over elements and children
// leave out.
juce::ValueTree convertContentToValueTree (const juce::var& value)
{
    static const juce::Identifier contentProperties ("ContentProperties"), component ("Component"),
        childComponents ("childComponents"), bounds ("bounds");

    if (auto* elements = value.getArray())
    {
        juce::ValueTree tree (contentProperties);

        for (const auto& e : *elements)
            if (auto child = convertContentToValueTree (e); child.isValid())
                tree.appendChild (child, nullptr);

        return tree;
    }

    auto* o = value.getDynamicObject();

    if (o == nullptr)
        return {};

    juce::ValueTree tree (component);

    for (const auto& nv : o->getProperties())
    {
        if (nv.name == childComponents)
            continue;

        if (nv.name == bounds)
        {
            // [10, 20, 100, 50] is stored as x=10, y=20, width=100 and height=50. A value that is
            // no rectangle gives four zeros, as no error text is asked for.
            const auto area = VarConversions::toRectangleFloat (nv.value);
            tree.setProperty ("x", (double) area.getX(), nullptr);
            tree.setProperty ("y", (double) area.getY(), nullptr);
            tree.setProperty ("width", (double) area.getWidth(), nullptr);
            tree.setProperty ("height", (double) area.getHeight(), nullptr);
            continue;
        }

        tree.setProperty (nv.name, nv.value, nullptr);
    }

    if (auto* children = o->getProperty (childComponents).getArray())
        for (const auto& c : *children)
            if (auto child = convertContentToValueTree (c); child.isValid())
                tree.appendChild (child, nullptr);

    return tree;
}

// The result is an object for a list tree too, with the components under childComponents. The key
// is left out for a tree without children, and the four numbers of a bounds entry stay separate
// properties.
juce::var convertValueTreeToContent (const juce::ValueTree& tree)
{
    auto result = objectProperties (tree);

    if (tree.getNumChildren() > 0)
    {
        juce::Array<juce::var> children;

        for (const auto& c : tree)
            children.add (convertValueTreeToContent (c));

        result.getDynamicObject()->setProperty ("childComponents", children);
    }

    return result;
}

namespace
{
// Writes the raw 32-bit floats in the machine's byte order, four bytes per value, with no count or
// header of its own; decodeFloats works out the count from the size.
juce::String encodeFloats (const juce::Array<float>& values)
{
    return juce::MemoryBlock (values.begin(), sizeof (float) * (size_t) values.size()).toBase64Encoding();
}

juce::Array<float> decodeFloats (const juce::String& text)
{
    juce::MemoryBlock mb;
    juce::Array<float> values;

    // A block whose size is no multiple of four cannot be a list of floats: 6 bytes give an empty
    // list, as does a text that cannot be decoded.
    if (readBase64Block (text, mb, maxUnpackedBytes) && mb.getSize() % sizeof (float) == 0)
        values.addArray (static_cast<const float*> (mb.getData()), (int) (mb.getSize() / sizeof (float)));

    return values;
}
} // namespace

juce::String convertComponentDataToString (const juce::var& value, const juce::var& componentDescription)
{
    const auto type = componentDescription.getProperty ("type", {}).toString();

    // A waveform's data is its file reference, which reading gave as text: it goes back as such.
    if (type == "ScriptAudioWaveform")
        return value.isString() ? value.toString() : juce::String();

    if (!value.isArray())
        return {};
    juce::Array<float> values;

    if (type == "ScriptTable")
        return Table::base64FromPointsVar (value);

    if (type == "ScriptSliderPack")
    {
        // Values are narrowed to 32 bits, so 0.1 is read back as roughly 0.1000000015.
        for (const auto& v : *value.getArray())
            values.add ((float) v);

        return encodeFloats (values);
    }

    return {};
}

juce::var convertStringToComponentData (const juce::String& text, const juce::var& componentDescription)
{
    if (text.isEmpty())
        return {};

    const auto type = componentDescription.getProperty ("type", {}).toString();

    if (type == "ScriptTable")
    {
        const auto values = decodeFloats (text);
        juce::Array<juce::var> points;

        // Three floats in a row make one point. An incomplete group at the end is ignored: 7
        // floats give two points, and the seventh is not read.
        for (int i = 0; i + 2 < values.size(); i += 3)
            points.add (juce::Array<juce::var> ({ values[i], values[i + 1], values[i + 2] }));

        return points;
    }

    if (type == "ScriptSliderPack")
    {
        juce::Array<juce::var> list;

        for (auto v : decodeFloats (text))
            list.add ((double) v);

        return list;
    }

    if (type == "ScriptAudioWaveform")
        return text;

    return {};
}

} // namespace vezu::ValueTreeConverters
