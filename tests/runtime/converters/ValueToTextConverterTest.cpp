/*
 * Checks ValueToTextConverter in three directions: numbers to display text, typed text back to
 * numbers, and a converter to its stored text and back. A converter is made from a mode name, an
 * item list or a custom object, or formats by step size and suffix. The custom object comes before
 * the item list for as long as it lives. The stored form is base64 text around a zstd-compressed
 * ValueTree, and the last tests feed it damaged data, which must give an inactive converter rather
 * than a crash.
 */
#include <gtest/gtest.h>

#include <zstd.h>
#include <limits>

#include "runtime/converters/ValueToTextConverter.h"

using vezu::ValueToTextConverter;

namespace
{

struct ToTextCase
{
    const char* mode;
    double value;
    const char* text;
};

struct ToValueCase
{
    const char* mode;
    const char* text;
    double value;
};

// Answers in ways no built-in format would: a "custom" prefix, and the text's length as its value,
// so "abcd" gives 4.
struct FixedConverter : ValueToTextConverter::CustomConverter
{
    juce::String getText (double v) const override { return "custom " + juce::String (v); }
    double getValue (const juce::String& t) const override { return t.length(); }
};

} // namespace

TEST (ValueToTextConverter, ModesFormatValues)
{
    // The number of decimals follows the raw value, not the rounded one: 29.96 Hz still gets one
    // and shows as 30.0, while 440 gets none. 1000 ms stays in milliseconds and 1500 turns into
    // seconds. Semitones show two decimals for fractions and none for whole numbers, and TempoSync
    // rounds to an index, so 18.4 reads entry 18.
    const ToTextCase cases[] = {
        { "Frequency", 12.34, "12.3 Hz" },
        { "Frequency", 440.0, "440 Hz" },
        { "Frequency", 29.96, "30.0 Hz" },
        { "Frequency", 999.4, "999 Hz" },
        { "Frequency", 1500.0, "1.5 kHz" },
        { "Frequency", 20000.0, "20.0 kHz" },
        { "Time", 1000.0, "1000ms" },
        { "Time", 1500.0, "1.5s" },
        { "Time", 20.4, "20ms" },
        { "TempoSync", 5.0, "1/4" },
        { "TempoSync", 18.4, "1/64T" },
        { "TempoSync", 19.0, "Invalid" },
        { "TempoSync", -1.0, "Invalid" },
        { "Pan", 0.0, "C" },
        { "Pan", -50.0, "50L" },
        { "Pan", 12.6, "13R" },
        { "NormalizedPercentage", 0.506, "51%" },
        { "NormalizedPercentage", 1.0, "100%" },
        { "Decibel", -120.0, "-INF dB" },
        { "Decibel", -200.0, "-INF dB" },
        { "Decibel", 0.0, "+0.0 dB" },
        { "Decibel", 24.0, "+24 dB" },
        { "Decibel", 17.94, "+17.9 dB" },
        { "Decibel", -6.02, "-6.0 dB" },
        { "Semitones", 12.0, "+12 st" },
        { "Semitones", -0.5, "-0.50 st" },
        { "Semitones", 0.0, "0 st" },
        { "Semitones", -3.0, "-3 st" },
        { "Semitones", 2.25, "+2.25 st" },
    };

    for (const auto& c : cases)
    {
        const auto conv = ValueToTextConverter::createForMode (c.mode);
        EXPECT_TRUE (conv.active);
        EXPECT_EQ (juce::String (c.text), conv.getTextForValue (c.value)) << c.mode << " " << c.value;
        // The call operator with a number must agree with getTextForValue.
        EXPECT_EQ (juce::String (c.text), conv (c.value));
    }
}

TEST (ValueToTextConverter, ModesParseTexts)
{
    // Units scale the result: kHz and s multiply by 1000, % divides by 100, and L negates. Note
    // names are case-sensitive, so 1/8t misses and gives the quarter's index 5, and text without a
    // number gives 0.
    const ToValueCase cases[] = {
        { "Frequency", "1.5 kHz", 1500.0 },
        { "Frequency", "440 Hz", 440.0 },
        { "Frequency", "abc", 0.0 },
        { "Time", "1.5s", 1500.0 },
        { "Time", "20ms", 20.0 },
        { "Time", "300", 300.0 },
        { "TempoSync", "1/8T", 9.0 },
        { "TempoSync", "1/3", 5.0 },
        { "TempoSync", "1/8t", 5.0 },
        { "Pan", "C", 0.0 },
        { "Pan", "50L", -50.0 },
        { "Pan", "20R", 20.0 },
        { "NormalizedPercentage", "51%", 0.51 },
        { "Decibel", "-INF", -100.0 },
        { "Decibel", "-INF dB", -100.0 },
        { "Decibel", "+3.5 dB", 3.5 },
        { "Semitones", "-0.50 st", -0.5 },
        { "Semitones", "+12 st", 12.0 },
        // Exponents whose digits overflow an int (JUCE's own reader wraps them to 1 and -1).
        { "Decibel", "1e4294967297 dB", std::numeric_limits<double>::infinity() },
        { "Frequency", "2e-4294967297 Hz", 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto conv = ValueToTextConverter::createForMode (c.mode);
        EXPECT_DOUBLE_EQ (c.value, conv.getValueForText (c.text)) << c.mode << " '" << c.text << "'";
        // Wrapping the text in a juce::String selects the call operator that parses.
        EXPECT_DOUBLE_EQ (c.value, conv (juce::String (c.text)));
    }
}

TEST (ValueToTextConverter, ShownTextsReadBackAsTheirValues)
{
    const struct
    {
        const char* mode;
        // The values are picked to survive the rounding of their display text: 2500 Hz shows as
        // 2.5 kHz and reads back exactly.
        double value;
    } cases[] = {
        { "Frequency", 440.0 }, { "Frequency", 2500.0 }, { "Time", 250.0 },    { "Time", 2500.0 },
        { "TempoSync", 7.0 },   { "Pan", -30.0 },        { "Pan", 30.0 },      { "NormalizedPercentage", 0.25 },
        { "Decibel", -12.5 },   { "Decibel", -150.0 },   { "Semitones", -7.0 }
    };

    for (const auto& c : cases)
    {
        const auto conv = ValueToTextConverter::createForMode (c.mode);
        // Decibels do not round-trip at the bottom: from -120 down the text is -INF dB, which
        // reads back as -100, so -150 becomes -100.
        const double expected = (juce::String (c.mode) == "Decibel" && c.value <= -120.0) ? -100.0 : c.value;
        EXPECT_DOUBLE_EQ (expected, conv.getValueForText (conv.getTextForValue (c.value))) << c.mode << " " << c.value;
    }
}

TEST (ValueToTextConverter, UnknownModesAreInactive)
{
    // Mode names must match exactly, case included. An inactive converter still works: it prints
    // the bare number and reads the leading number of a text, ignoring the unit.
    for (const char* name : { "", "frequency", "Decibels", "Hz" })
    {
        const auto conv = ValueToTextConverter::createForMode (name);
        EXPECT_FALSE (conv.active) << name;
        EXPECT_EQ (juce::String ("0.5"), conv.getTextForValue (0.5));
        EXPECT_DOUBLE_EQ (12.5, conv.getValueForText ("12.5 dB"));
    }

    EXPECT_EQ (7, ValueToTextConverter::getModeNames().size());
}

TEST (ValueToTextConverter, ItemListsIndexByRoundedValue)
{
    // The two ends differ: a value below 0 is held at the first item, while one past the last item
    // gives an empty text. 2.4 rounds to 2 and shows "High".
    const ValueToTextConverter conv (juce::StringArray{ "Low", "Mid", "High" });

    const struct
    {
        double value;
        const char* text;
    } cases[] = { { 2.4, "High" }, { 3.0, "" }, { -2.0, "Low" }, { 0.6, "Mid" }, { 1e9, "" } };

    for (const auto& c : cases)
        EXPECT_EQ (juce::String (c.text), conv.getTextForValue (c.value)) << c.value;

    EXPECT_DOUBLE_EQ (1.0, conv.getValueForText ("Mid"));
    // Items are matched with case, and -1 means not found, so callers must check for it before
    // using the result as an index.
    EXPECT_DOUBLE_EQ (-1.0, conv.getValueForText ("mid"));
    EXPECT_DOUBLE_EQ (-1.0, conv.getValueForText ("Top"));
}

TEST (ValueToTextConverter, DefaultFormatFollowsTheStepSize)
{
    const struct
    {
        // The step sets the decimals: 0.001 gives three and 0.01 gives two. A tiny step is capped
        // at four, so 0.123456 shows as 0.1235, and steps of 1 or more still show one decimal for
        // a fraction such as 2.5.
        double step;
        const char* suffix;
        double value;
        const char* text;
    } cases[] = {
        { 0.001, " %", 0.5, "0.500 %" },    { 1.0, "", 0.5, "0.5" },
        { 1.0, " Hz", 440.0, "440 Hz" },    { 0.01, "", 1.0 / 3.0, "0.33" },
        { 1.0e-9, "", 0.123456, "0.1235" }, { 100.0, "", 2.5, "2.5" },
    };

    for (const auto& c : cases)
    {
        ValueToTextConverter conv;
        // A default-constructed converter is inactive, so formatting by step and suffix is
        // switched on by hand.
        conv.active = true;
        conv.stepSize = c.step;
        conv.suffix = c.suffix;
        EXPECT_EQ (juce::String (c.text), conv.getTextForValue (c.value)) << c.step;
    }
}

TEST (ValueToTextConverter, CustomConvertersWinWhileTheyLive)
{
    auto custom = std::make_unique<FixedConverter>();
    // The converter does not own the custom object: the unique_ptr does, and it may delete it
    // first.
    ValueToTextConverter conv (custom.get());
    // A second source of texts, hidden while the custom object lives: value 1 gives "custom 1"
    // first and "B" once it is gone.
    conv.itemList = { "A", "B" };

    EXPECT_EQ (juce::String ("custom 1"), conv.getTextForValue (1.0));
    EXPECT_DOUBLE_EQ (4.0, conv.getValueForText ("abcd"));

    // From here a plain pointer would dangle; the converter has to notice the deletion and fall
    // through to the item list.
    custom.reset();
    EXPECT_EQ (juce::String ("B"), conv.getTextForValue (1.0)) << "a dead custom converter is skipped";
    EXPECT_DOUBLE_EQ (0.0, conv.getValueForText ("A"));

    // The cast names the custom-converter constructor, which a bare nullptr would not single out.
    // A null object still gives an active converter.
    const ValueToTextConverter empty (static_cast<ValueToTextConverter::CustomConverter*> (nullptr));
    EXPECT_TRUE (empty.active);
}

TEST (ValueToTextConverter, StoredFormRestoresItemsSuffixAndStoredModes)
{
    for (const char* mode : { "Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage" })
    {
        const auto original = ValueToTextConverter::createForMode (mode);
        const auto restored = ValueToTextConverter::fromString (original.toString());
        EXPECT_TRUE (restored.active) << mode;
        EXPECT_EQ (juce::String (mode), restored.getModeName());
        EXPECT_EQ (original.getTextForValue (0.75), restored.getTextForValue (0.75));
    }

    // Decibel and Semitones come back active but without their functions. The default step of 0.01
    // then gives two decimals and no unit, so -6 shows as -6.00.
    for (const char* mode : { "Decibel", "Semitones" })
    {
        const auto restored = ValueToTextConverter::fromString (ValueToTextConverter::createForMode (mode).toString());
        EXPECT_TRUE (restored.active) << mode;
        EXPECT_EQ (nullptr, restored.valueToText) << "these modes store no function";
        EXPECT_EQ (juce::String ("-6.00"), restored.getTextForValue (-6.0)) << "the default format applies";
    }

    ValueToTextConverter items (juce::StringArray{ "One", "Two", "Three" });
    items.suffix = " x";
    const auto text = items.toString();
    EXPECT_TRUE (text.containsChar ('.')) << "byte count, point, six-bit data";

    const auto restored = ValueToTextConverter::fromString (text);
    EXPECT_EQ (items.itemList, restored.itemList);
    EXPECT_EQ (juce::String (" x"), restored.suffix);
    // The step was never set above, so this is the default value surviving the trip.
    EXPECT_DOUBLE_EQ (0.01, restored.stepSize);

    // The inactive state has to survive too; a changed step size alone must not bring the
    // converter back as active.
    ValueToTextConverter inactive;
    inactive.stepSize = 1.0;
    EXPECT_FALSE (ValueToTextConverter::fromString (inactive.toString()).active);
}

TEST (ValueToTextConverter, StoredItemsDropBlankLines)
{
    // Dropping blank entries moves the later ones up: "B" is at index 3 before storing and at
    // index 1 afterwards, so a value saved against the old list picks another item.
    ValueToTextConverter items (juce::StringArray{ "  ", "A", "", "B", "\t" });
    EXPECT_EQ ((juce::StringArray{ "A", "B" }), ValueToTextConverter::fromString (items.toString()).itemList);
}

TEST (ValueToTextConverter, UnreadableStoredTextsGiveAnInactiveConverter)
{
    // Encoded below as proper base64, so the decoding succeeds and the failure comes from the
    // decompression step.
    juce::MemoryBlock notCompressed ("hello world", 11);
    juce::MemoryBlock truncated;
    truncated.fromBase64Encoding (ValueToTextConverter::createForMode ("Pan").toString());
    // Half of a real stored converter: the compressed data starts correctly and ends too early.
    truncated.setSize (truncated.getSize() / 2);

    // The number before the point is the decoded byte count, so "12." promises twelve bytes
    // without data, and the last text claims nearly a gigabyte for three characters.
    const juce::String texts[] = {
        "", "garbage", "12.", "5.AAAA", notCompressed.toBase64Encoding(), truncated.toBase64Encoding(), "999999999.abc"
    };

    for (const auto& t : texts)
    {
        const auto c = ValueToTextConverter::fromString (t);
        EXPECT_FALSE (c.active) << t;
        // Nothing half-read may remain in the result.
        EXPECT_TRUE (c.itemList.isEmpty());
        EXPECT_EQ (nullptr, c.valueToText);
    }

    // Compressed trees whose counts promise more than the data holds.
    auto compressedTree = [] (const juce::MemoryBlock& raw)
    {
        // Allocated for the worst case, then cut to the size zstd really wrote, since spare bytes
        // would end up in the encoded text.
        juce::MemoryBlock out (ZSTD_compressBound (raw.getSize()));
        out.setSize (ZSTD_compress (out.getData(), out.getSize(), raw.getData(), raw.getSize(), 3));
        return out.toBase64Encoding();
    };

    // These follow the binary layout of a juce::ValueTree: type name, property count, properties,
    // child count. The count 0x7FFFFFFF is the largest int, so a reader that reserves space or
    // loops by it before looking at the remaining data would exhaust memory or time.
    juce::MemoryOutputStream hugeChildren, hugeProps, hugeArray;
    hugeChildren.writeString ("ValueConverter");
    hugeChildren.writeCompressedInt (0);
    hugeChildren.writeCompressedInt (0x7FFFFFFF);
    hugeProps.writeString ("ValueConverter");
    hugeProps.writeCompressedInt (0x7FFFFFFF);
    hugeArray.writeString ("ValueConverter");
    hugeArray.writeCompressedInt (1);
    hugeArray.writeString ("items");
    // Byte length of the property value: one marker byte plus the five bytes that the compressed
    // count takes.
    hugeArray.writeCompressedInt (6);
    hugeArray.writeByte (7);
    hugeArray.writeCompressedInt (0x7FFFFFFF);
    hugeArray.writeCompressedInt (0);

    // A name given twice, each time with an empty binary value.
    juce::MemoryOutputStream twiceEmpty;
    twiceEmpty.writeString ("ValueConverter");
    twiceEmpty.writeCompressedInt (2);
    for (int i = 0; i < 2; ++i)
    {
        twiceEmpty.writeString ("items");
        // A length of 1 covers the marker byte alone, so the binary value has no data.
        twiceEmpty.writeCompressedInt (1);
        twiceEmpty.writeByte (8);
    }
    twiceEmpty.writeCompressedInt (0);

    for (auto* raw : { &hugeChildren, &hugeProps, &hugeArray, &twiceEmpty })
        EXPECT_FALSE (ValueToTextConverter::fromString (compressedTree (raw->getMemoryBlock())).active);

    // The fixed seed makes each run try the same 500 blocks, 1 to 64 bytes long, so a crash can be
    // repeated.
    juce::Random rng (42);
    for (int i = 0; i < 500; ++i)
    {
        juce::MemoryBlock noise;
        noise.setSize ((size_t) rng.nextInt (64) + 1);
        rng.fillBitsRandomly (noise.getData(), noise.getSize());
        ValueToTextConverter::fromString (noise.toBase64Encoding()); // must not crash
    }
}
