// Conversions between script values and property trees, and the base-64 text form of trees.

#include "runtime/containers/ComplexDataTypes.h"
#include "scripting/api/core/ValueTreeConverters.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace VTC = ValueTreeConverters;

namespace
{
// A text that does not parse gives a void var, so a slip in a case's JSON shows up as a mismatch
// in the comparison.
juce::var json (const juce::String& text)
{
    return juce::JSON::parse (text);
}

// Puts the type in front of the value, so that the number 42 and the text "42" differ in a
// comparison. Values of other types are written as JSON on one line.
juce::String kinds (const juce::var& v)
{
    if (v.isInt64())
        return "int64 " + v.toString();
    if (v.isInt())
        return "int " + v.toString();
    if (v.isDouble())
        return "double " + v.toString();
    if (v.isString())
        return "string " + v.toString();

    return juce::JSON::toString (v, true);
}

// Sends the value through a tree of type "T" and back, then writes it as one line of JSON. Because
// texts are compared, the order of an object's properties counts too.
juce::String roundTrip (const juce::var& v)
{
    return juce::JSON::toString (VTC::convertValueTreeToDynamicObject (VTC::convertVarToValueTree (v, "T")), true);
}
} // namespace

// A text comes back as a number only when it is that number's own text form, as a stored number
// is written: texts an author stored (a code, a version, a date) stay texts.
TEST (ValueTreeConverters, NumericTextsBecomeNumbersAndOthersStayTexts)
{
    // The input is a var, so a real number can be given beside the texts: 2.5 comes through as the
    // double it was. "1.10" stays a text because the number would be written 1.1, and "007"
    // because it would be written 7. "2147483647" is the largest value that fits an int;
    // "3000000000" is above it and becomes an int64.
    const std::pair<juce::var, const char*> cases[] = {
        { "007", "string 007" },
        { "0042", "string 0042" },
        { "42", "int 42" },
        { "0", "int 0" },
        { "-0", "string -0" },
        { "-", "string -" },
        { "--5", "string --5" },
        { "5-", "string 5-" },
        { "0049-30", "string 0049-30" },
        { "2027-01-03", "string 2027-01-03" },
        { "1.10", "string 1.10" },
        { "1.0", "double 1.0" },
        { ".5", "string .5" },
        { "0.699999988079071", "double 0.699999988079071" },
        { "-12", "int -12" },
        { "1.5", "double 1.5" },
        { "1e5", "string 1e5" },
        { "1.2.3", "string 1.2.3" },
        { "", "string " },
        { "abc", "string abc" },
        { "3000000000", "int64 3000000000" },
        { "2147483647", "int 2147483647" },
        { 2.5, "double 2.5" },
        { "x1", "string x1" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (kinds (VTC::parseNumericString (input)), expected) << input.toString();
}

TEST (ValueTreeConverters, ValuesComeBackThroughATreeWithTheirNesting)
{
    // Two rows come back changed. The text "42" returns as the number 42, as its text form is that
    // of the number, while "1.10" and "-" beside it stay texts. In the row with "list" and "n",
    // the array comes back behind the plain value although it was given first.
    const std::pair<const char*, const char*> cases[] = {
        { "[5]", "[5]" },
        { "[1, \"x\", 2.5]", "[1, \"x\", 2.5]" },
        { "[[1, 2]]", "[[1, 2]]" },
        { "[[[1, 2]]]", "[[[1, 2]]]" },
        { "[[1], [2, 3]]", "[[1], [2, 3]]" },
        { "[{\"x\": 1}, {\"x\": 2}]", "[{\"x\": 1}, {\"x\": 2}]" },
        { "{\"a\": 1, \"b\": \"t\", \"o\": {\"p\": \"007\"}}", "{\"a\": 1, \"b\": \"t\", \"o\": {\"p\": \"007\"}}" },
        { "{\"n\": \"42\", \"v\": \"1.10\", \"d\": \"-\"}", "{\"n\": 42, \"v\": \"1.10\", \"d\": \"-\"}" },
        { "{\"list\": [1, 2], \"n\": 3}", "{\"n\": 3, \"list\": [1, 2]}" },
        { "[]", "[]" },
        { "{\"empty\": [], \"o\": {}}", "{\"empty\": [], \"o\": {}}" },
        { "[[], [1]]", "[[], [1]]" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (roundTrip (json (input)), expected) << input;

    // The written form of a nested array stays as stored trees have it: a wrapper per element.
    const auto tree = VTC::convertVarToValueTree (json ("[[1, 2]]"), "T");
    // For [[1, 2]] the child of T stands for the inner array, the single child below it is the
    // wrapper, and the wrapper holds one child each for 1 and 2.
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getChild (0).getNumChildren(), 2);
}

TEST (ValueTreeConverters, TreesWithoutAnArrayFormReadAsObjects)
{
    // A plain number has no properties or elements to store, yet the result is a valid, empty tree
    // of the requested type, not an invalid one.
    EXPECT_FALSE (VTC::convertVarToValueTree (5, "T").isValid() == false);
    EXPECT_EQ (VTC::convertVarToValueTree (5, "T").getType(), juce::Identifier ("T"));
    EXPECT_EQ (VTC::convertVarToValueTree (5, "T").getNumChildren(), 0);

    juce::ValueTree t ("Root");
    // The property is set as the text "1" and is expected back as the number 1, by the same rule
    // as in the numeric texts above.
    t.setProperty ("k", "1", nullptr);
    juce::ValueTree a ("Child"), b ("Child"), c ("Other");
    a.setProperty ("n", 1, nullptr);
    b.setProperty ("n", 2, nullptr);
    t.appendChild (a, nullptr);
    // b goes in after a under the same type name, which is why the object below shows n as 2 and
    // the 1 from a is gone.
    t.appendChild (b, nullptr);
    t.appendChild (c, nullptr);

    // Children of one type overwrite each other.
    EXPECT_EQ (juce::JSON::toString (VTC::convertValueTreeToDynamicObject (t), true),
               "{\"k\": 1, \"Child\": {\"n\": 2}, \"Other\": {}}");
    // At this point the tree has a property of its own and a child of another type. Both are
    // removed before the second check, which leaves two "Child" trees and nothing else: that reads
    // as an array. The test does not tell which of the two alone would be enough to prevent it.
    EXPECT_FALSE (VTC::isLikelyVarArray (t));
    t.removeProperty ("k", nullptr);
    t.removeChild (c, nullptr);
    EXPECT_TRUE (VTC::isLikelyVarArray (t));
}

TEST (ValueTreeConverters, Base64TextsRoundTripAndBrokenTextsGiveAnInvalidTree)
{
    const auto value = json ("{\"name\": \"preset\", \"values\": [1, 2, 3], \"nested\": {\"k\": 1, \"deep\": [[4]]}}");
    const auto text = VTC::convertDynamicObjectToBase64 (value, "Data");
    // The dot belongs to JUCE's base-64 form of a memory block: the byte count stands in front of
    // it, the encoded data behind it.
    EXPECT_TRUE (text.containsChar ('.'));
    EXPECT_EQ (juce::JSON::toString (VTC::convertBase64ToDynamicObject (text), true),
               "{\"name\": \"preset\", \"values\": [1, 2, 3], \"nested\": {\"k\": 1, \"deep\": [[4]]}}");

    // The text form of this block is correct and decodes to its 20 bytes, so it is the unpacking
    // that has to fail, not the decoding.
    juce::MemoryBlock notZlib ("plain bytes, no zlib", 20);

    // The texts break at different places: nothing at all, no dot, a full byte count in front of
    // data cut in half, a count far above what four characters can hold, a negative count, and
    // bytes that are not packed. Each must give an invalid tree, so a caller can rely on isValid()
    // alone.
    for (const auto& broken :
         { juce::String(), juce::String ("not base64"), juce::String ("12"), text.substring (0, text.length() / 2),
           juce::String ("999999999.ABCD"), juce::String ("-4.ABCD"), notZlib.toBase64Encoding() })
        EXPECT_FALSE (VTC::convertBase64ToValueTree (broken).isValid()) << broken;

    // An empty or invalid tree writes the invalid tree's stream and reads back as invalid.
    EXPECT_FALSE (VTC::convertBase64ToValueTree (VTC::convertValueTreeToBase64 ({})).isValid());
}

TEST (ValueTreeConverters, StreamsThatClaimMoreThanTheyHoldAreRefused)
{
    // Packs a hand-written stream the way the reader expects it, zlib first and base-64 after
    // that, so that the lies in the stream reach the code that reads the tree and are not stopped
    // earlier.
    auto pack = [] (const juce::MemoryBlock& stream)
    {
        juce::MemoryOutputStream packed;
        {
            // The scope ends the compressor before packed is read. Its destructor writes out what
            // is still buffered; without that the block would hold an unfinished stream, and the
            // refusals below would be down to that.
            juce::GZIPCompressorOutputStream zip (packed, 9);
            zip.write (stream.getData(), stream.getSize());
        }
        return packed.getMemoryBlock().toBase64Encoding();
    };

    // A type, no properties and a billion children that are not there.
    juce::MemoryOutputStream lying;
    // A stored tree is its type name, the number of properties, the properties, the number of
    // children and then the children. This stream ends right after the count of 1 << 30, which is
    // 1073741824.
    lying.writeString ("T");
    lying.writeCompressedInt (0);
    lying.writeCompressedInt (1 << 30);
    EXPECT_FALSE (VTC::convertBase64ToValueTree (pack (lying.getMemoryBlock())).isValid());

    // A property whose array claims a billion elements.
    juce::MemoryOutputStream bigArray;
    bigArray.writeString ("T");
    bigArray.writeCompressedInt (1);
    bigArray.writeString ("p");
    // A stored value starts with its length, counted from the type byte on. Here that is 6: one
    // byte for the type, and five for the compressed element count, which takes a length byte and
    // four bytes for 1 << 30. The length is therefore truthful and only the element count lies.
    bigArray.writeCompressedInt (6);
    bigArray.writeByte (7);
    bigArray.writeCompressedInt (1 << 30);
    EXPECT_FALSE (VTC::convertBase64ToValueTree (pack (bigArray.getMemoryBlock())).isValid());

    // More than the cap once unpacked.
    juce::MemoryBlock zeros (VTC::maxUnpackedBytes + 1024, true);
    EXPECT_FALSE (VTC::convertBase64ToValueTree (pack (zeros)).isValid());

    // A name given twice keeps its last value, also when both are empty binary values.
    juce::MemoryOutputStream twice;
    twice.writeString ("T");
    twice.writeCompressedInt (3);
    // Writes the same name with values of 0, 0 and 2 bytes. The length is bytes + 1 because the
    // type byte, 8 for binary data, counts too. The first repeat meets an equal empty value, the
    // second one a different value, and "xy" has to be what remains.
    for (const int bytes : { 0, 0, 2 })
    {
        twice.writeString ("bin");
        twice.writeCompressedInt (bytes + 1);
        twice.writeByte (8);
        twice.write ("xy", (size_t) bytes);
    }
    twice.writeCompressedInt (0);
    const auto once = VTC::convertBase64ToValueTree (pack (twice.getMemoryBlock()));
    // Has to stop the test on failure, as the pointer from getBinaryData() is used without a check
    // below.
    ASSERT_TRUE (once.isValid());
    EXPECT_EQ (1, once.getNumProperties());
    EXPECT_EQ (juce::MemoryBlock ("xy", 2), *once["bin"].getBinaryData());

    // A well-formed stream reads.
    juce::ValueTree good ("T");
    good.setProperty ("bin", juce::var (juce::MemoryBlock ("ab", 2)), nullptr);
    // The cast applies before the shift, so 1 << 40 is worked out in 64 bits. The value does not
    // fit an int, so it would be damaged if the stream narrowed it.
    good.setProperty ("i64", (juce::int64) 1 << 40, nullptr);
    good.appendChild (juce::ValueTree ("C"), nullptr);
    const auto back = VTC::convertBase64ToValueTree (VTC::convertValueTreeToBase64 (good));
    EXPECT_TRUE (back.isEquivalentTo (good));
}

TEST (ValueTreeConverters, NetworkAndContentDescriptionsKeepTheirShape)
{
    const auto network = json ("{\"ID\": \"main\", \"Parameters\": {\"Gain\": 0.5}, "
                               "\"Nodes\": {\"a\": {\"ID\": \"a\"}, \"b\": {\"ID\": \"b\"}}}");
    const auto nodeTree = VTC::convertDynamicObjectToNodeTree (network);
    EXPECT_EQ (nodeTree.getType(), juce::Identifier ("Node"));
    // "Nodes" is the first child and the parameters are the second, although the JSON names the
    // parameters first. Code that goes by child index depends on this order.
    EXPECT_EQ (nodeTree.getChild (0).getType(), juce::Identifier ("Nodes"));
    EXPECT_EQ (nodeTree.getChild (0).getNumChildren(), 2);
    EXPECT_EQ ((double) nodeTree.getChild (1).getProperty ("Gain"), 0.5);
    const auto back = VTC::convertNodeTreeToDynamicObject (nodeTree);
    // The nodes were given as an object keyed by "a" and "b" but come back as an array, so they
    // are reached by index from here on and their names survive only in "ID".
    EXPECT_EQ (back["Nodes"].size(), 2);
    EXPECT_EQ (back["Nodes"][1]["ID"].toString(), "b");

    const auto content = json ("[{\"id\": \"Knob\", \"bounds\": [1, 2, 30, 40], "
                               "\"childComponents\": [{\"id\": \"Inner\"}]}]");
    const auto tree = VTC::convertContentToValueTree (content);
    EXPECT_EQ (tree.getType(), juce::Identifier ("ContentProperties"));
    const auto knob = tree.getChild (0);
    // The four numbers of "bounds" are taken apart into single properties; the third of [1, 2, 30,
    // 40] is the width. The array itself must not stay behind, or the tree would hold the same
    // area twice.
    EXPECT_EQ ((double) knob.getProperty ("width"), 30.0);
    EXPECT_FALSE (knob.hasProperty ("bounds"));
    EXPECT_EQ (knob.getChild (0).getProperty ("id").toString(), "Inner");
    // The way back starts at the knob, not at the root, so the result is one component's object,
    // with its child trees gathered under "childComponents" again.
    EXPECT_EQ (VTC::convertValueTreeToContent (knob)["childComponents"][0]["id"].toString(), "Inner");
    EXPECT_FALSE (VTC::convertContentToValueTree (3).isValid());

    // The element 2 is no object, so it has nothing to store as properties. It still gets an
    // "Item" tree, which keeps the count and positions, but its value is lost and it reads back as
    // {}.
    const auto flat = VTC::convertArrayToFlatValueTree (json ("[{\"a\": 1}, 2]"), "List", "Item");
    EXPECT_EQ (flat.getNumChildren(), 2);
    EXPECT_EQ (juce::JSON::toString (VTC::convertFlatValueTreeToArray (flat), true), "[{\"a\": 1}, {}]");
}

TEST (ValueTreeConverters, ComponentDataTextsFollowTheComponentType)
{
    // The conversions get the component's description as their second argument, and its type alone
    // is given here, so it is all they can choose the text form by.
    const auto pack = json ("{\"type\": \"ScriptSliderPack\"}");
    const auto table = json ("{\"type\": \"ScriptTable\"}");
    const auto other = json ("{\"type\": \"ScriptButton\"}");

    const auto packText = VTC::convertComponentDataToString (json ("[0.25, 0.5]"), pack);
    EXPECT_EQ (juce::JSON::toString (VTC::convertStringToComponentData (packText, pack), true), "[0.25, 0.5]");

    const auto tableText = VTC::convertComponentDataToString (json ("[[0, 0, 0.5], [1, 1, 0.5]]"), table);
    EXPECT_EQ (VTC::convertStringToComponentData (tableText, table).size(), 2);

    // A table's points are written exactly as the table writes them: entries that are no point
    // are passed over and missing coordinates are 0.
    for (const auto* points : { "[[0, 0, 0.5], [1, 1, 0.5]]", "[[0.25], 3, [1, 0.5, 0.75]]", "[]" })
    {
        SCOPED_TRACE (points);
        // Compares with the text the table class makes from the same points, so a change to either
        // writer that the other does not follow fails here.
        EXPECT_EQ (VTC::convertComponentDataToString (json (points), table),
                   Table::base64FromPointsVar (json (points)));
    }

    // Traces one text through both directions: [0.25] lacks two coordinates and is filled up to
    // [0.25, 0.0, 0.0], while 3 is dropped, so one point remains out of two entries.
    EXPECT_EQ (juce::JSON::toString (VTC::convertStringToComponentData (
                                         VTC::convertComponentDataToString (json ("[[0.25], 3]"), table), table),
                                     true),
               "[[0.25, 0.0, 0.0]]");

    // A component type without such data and a value that is no array both give an empty text. In
    // the other direction an empty text gives a void value, and a text with an impossible byte
    // count gives one without elements.
    EXPECT_TRUE (VTC::convertComponentDataToString (json ("[1]"), other).isEmpty());
    EXPECT_TRUE (VTC::convertComponentDataToString (5, pack).isEmpty());
    EXPECT_TRUE (VTC::convertStringToComponentData ({}, pack).isVoid());
    EXPECT_EQ (VTC::convertStringToComponentData ("999999999.AB", pack).size(), 0);
}

} // namespace vezu
