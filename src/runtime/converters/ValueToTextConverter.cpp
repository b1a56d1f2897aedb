/*
 * Turns a number into display text and back by a custom converter, a list of items, a pair of mode
 * functions or plain number formatting, tried in that order. A mode is recognised by comparing
 * function pointers with one table, which also serves creation by name and the stored form.
 * Storing writes a value tree, compresses it with zstd and encodes it as text; reading runs these
 * steps backwards and checks size and byte layout before JUCE's tree reader sees the data. When
 * reading fails, the result is an inactive converter, which treats values and texts as plain
 * numbers.
 */
#include "runtime/converters/ValueToTextConverter.h"

#include <cmath>

#include <zstd.h>

#include "runtime/converters/TempoSyncer.h"
#include "runtime/text/TextReaders.h"

namespace vezu
{

namespace
{

struct Mode
{
    const char* name;
    ValueToTextConverter::ToTextFunction toText;
    ValueToTextConverter::ToValueFunction toValue;
    bool stored; // whether the stored form names the mode
};

// Each to-text function may appear only once, since getModeName and toString find the mode by that
// pointer alone.
const Mode modes[] = {
    { "Frequency", ValueToTextConverter::frequencyToText, ValueToTextConverter::textToFrequency, true },
    { "Time", ValueToTextConverter::timeToText, ValueToTextConverter::textToTime, true },
    { "TempoSync", ValueToTextConverter::tempoSyncToText, ValueToTextConverter::textToTempoSync, true },
    { "Pan", ValueToTextConverter::panToText, ValueToTextConverter::textToPan, true },
    { "NormalizedPercentage", ValueToTextConverter::normalizedPercentageToText,
      ValueToTextConverter::textToNormalizedPercentage, true },
    { "Decibel", ValueToTextConverter::decibelToText, ValueToTextConverter::textToDecibel, false },
    { "Semitones", ValueToTextConverter::semitonesToText, ValueToTextConverter::textToSemitones, false },
};

const juce::Identifier valueConverterId ("ValueConverter");
const juce::Identifier itemsId ("items");
const juce::Identifier activeId ("active");
const juce::Identifier suffixId ("suffix");
const juce::Identifier functionId ("function");

constexpr int compressionLevel = 19;

// A stored converter is a handful of short properties; anything far larger is not one.
constexpr unsigned long long maxStoredTreeSize = 1 << 20;

juce::MemoryBlock compress (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream raw;
    tree.writeToStream (raw);

    // ZSTD_compressBound gives the largest size the output can take, so the call cannot run out of
    // room; the block is cut to the real size afterwards.
    juce::MemoryBlock compressed (ZSTD_compressBound (raw.getDataSize()));
    const auto size =
        ZSTD_compress (compressed.getData(), compressed.getSize(), raw.getData(), raw.getDataSize(), compressionLevel);

    if (ZSTD_isError (size))
        return {};

    compressed.setSize (size);
    return compressed;
}

// JUCE's tree reader trusts the counts it reads: a corrupt count reserves that many children
// or loops over that many entries. Walk the layout first and accept it only when every count
// fits into the bytes that are left. Arrays never appear in a stored converter.
class TreeLayoutCheck
{
public:
    TreeLayoutCheck (const void* d, size_t n) : data (static_cast<const uint8_t*> (d)), size (n) {}

    // Bytes left over after the root tree also count as a bad layout.
    bool isPlausible() { return tree (0) && pos == size; }

private:
    bool string()
    {
        while (pos < size)
            if (data[pos++] == 0)
                return true;
        return false;
    }

    // Reads JUCE's compressed integer: a size byte whose top bit is the sign, then up to four
    // bytes, lowest first. The bytes 02 2C 01 give 0x2C + 0x100 = 300, and 82 2C 01 gives -300.
    bool compressedInt (int& value)
    {
        if (pos >= size)
            return false;

        const uint8_t sizeByte = data[pos++];
        const int numBytes = sizeByte & 0x7F;

        // pos never exceeds size, so the subtraction cannot wrap around.
        if (numBytes > 4 || size - pos < (size_t) numBytes)
            return false;

        uint32_t v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (uint32_t) data[pos++] << (8 * i);

        if (v > 0x7FFFFFFFu)
            return false;

        value = (sizeByte & 0x80) ? -(int) v : (int) v;
        return true;
    }

    // Each property and child takes at least one byte, so a count above the bytes left cannot be
    // true. The same test keeps a property's byte length inside the data and refuses negative
    // numbers.
    bool fits (int count) const { return count >= 0 && (size_t) count <= size - pos; }

    bool tree (int depth)
    {
        // The depth limit bounds the recursion, so deeply nested data cannot use up the stack; the
        // root has depth 0.
        if (depth > 32 || !string())
            return false;

        int numProps = 0;
        if (!compressedInt (numProps) || !fits (numProps))
            return false;

        for (int i = 0; i < numProps; ++i)
        {
            int numBytes = 0;
            if (!string() || !compressedInt (numBytes) || !fits (numBytes))
                return false;

            if (numBytes > 0 && data[pos] == 7) // array
                return false;

            // Nor empty binary values: with a name given twice, the framework's reader would
            // compare two of them through null pointers.
            if (numBytes == 1 && data[pos] == 8)
                return false;

            pos += (size_t) numBytes;
        }

        int numChildren = 0;
        if (!compressedInt (numChildren) || !fits (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (!tree (depth + 1))
                return false;

        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

juce::ValueTree expand (const juce::MemoryBlock& compressed)
{
    const auto contentSize = ZSTD_getFrameContentSize (compressed.getData(), compressed.getSize());

    // ZSTD_compress writes the content size into the frame, so a frame without one did not come
    // from compress(). The limit is tested before the allocation, which keeps a false size from
    // reserving a huge block.
    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN || contentSize == 0 ||
        contentSize > maxStoredTreeSize)
        return {};

    juce::MemoryBlock raw ((size_t) contentSize);
    const auto size = ZSTD_decompress (raw.getData(), raw.getSize(), compressed.getData(), compressed.getSize());

    if (ZSTD_isError (size) || size != contentSize)
        return {};

    if (!TreeLayoutCheck (raw.getData(), raw.getSize()).isPlausible())
        return {};

    return juce::ValueTree::readFromData (raw.getData(), raw.getSize());
}

juce::String sign (bool plus)
{
    return plus ? "+" : "";
}

} // namespace

const juce::StringArray& ValueToTextConverter::getModeNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray n;
        for (const auto& m : modes)
            n.add (m.name);
        return n;
    }();

    return names;
}

ValueToTextConverter::ValueToTextConverter (const juce::StringArray& items) : active (true), itemList (items) {}

ValueToTextConverter::ValueToTextConverter (CustomConverter* custom) : active (true), customConverter (custom) {}

ValueToTextConverter ValueToTextConverter::createForMode (const juce::String& modeName)
{
    ValueToTextConverter c;

    for (const auto& m : modes)
    {
        if (modeName == m.name)
        {
            c.active = true;
            c.valueToText = m.toText;
            c.textToValue = m.toValue;
            break;
        }
    }

    return c;
}

juce::String ValueToTextConverter::getModeName() const
{
    for (const auto& m : modes)
        if (valueToText == m.toText)
            return m.name;

    return {};
}

juce::String ValueToTextConverter::toString() const
{
    // Only the item list, the active flag, the suffix and the name of a stored mode are written;
    // stepSize and the custom converter are not part of the text.
    juce::ValueTree tree (valueConverterId);

    // One item per line, which is how fromString splits them again, so an item must not contain a
    // line break itself.
    if (!itemList.isEmpty())
        tree.setProperty (itemsId, itemList.joinIntoString ("\n"), nullptr);

    tree.setProperty (activeId, active, nullptr);

    if (suffix.isNotEmpty())
        tree.setProperty (suffixId, suffix, nullptr);

    for (const auto& m : modes)
        if (m.stored && valueToText == m.toText)
            tree.setProperty (functionId, juce::String (m.name), nullptr);

    return compress (tree).toBase64Encoding();
}

ValueToTextConverter ValueToTextConverter::fromString (const juce::String& stored)
{
    ValueToTextConverter c;

    if (stored.isEmpty())
        return c;

    juce::MemoryBlock compressed;

    if (!readBase64Block (stored, compressed) || compressed.getSize() == 0)
        return c;

    const auto tree = expand (compressed);

    if (!tree.isValid())
        return c;

    c.active = (bool) tree.getProperty (activeId, false);

    auto items = juce::StringArray::fromLines (tree.getProperty (itemsId).toString().trim());
    items.removeEmptyStrings (true);
    c.itemList = items;

    c.suffix = tree.getProperty (suffixId).toString();

    const auto function = tree.getProperty (functionId).toString();

    // Without a known function name both pointers stay null, and getTextForValue falls through to
    // number formatting when there are no items.
    for (const auto& m : modes)
    {
        if (m.stored && function == m.name)
        {
            c.valueToText = m.toText;
            c.textToValue = m.toValue;
        }
    }

    return c;
}

juce::String ValueToTextConverter::getTextForValue (double v) const
{
    if (!active)
        return juce::String (v);

    // The reference is weak: once the custom converter is deleted, get() returns null and the next
    // kind of conversion takes over. Ownership stays outside this type.
    if (auto* custom = customConverter.get())
        return custom->getText (v);

    // The converter's own description limits the index to the item count, where there is no
    // item, so a value at or past it reads empty; the summary its users are given says "clamped
    // to the list" (the last item).
    if (!itemList.isEmpty())
        return itemList[juce::jlimit (0, itemList.size(), juce::roundToInt (v))];

    if (valueToText != nullptr)
        return valueToText (v);

    // The decimals follow the step: 0.01 gives 2, 0.1 gives 1 and 1 gives 0. Steps finer than
    // 0.0001 are held at 4, which is also used when the step is 0 or less.
    const int decimals = stepSize > 0.0 ? juce::jlimit (0, 4, juce::roundToInt (-std::log10 (stepSize))) : 4;

    if (decimals == 0)
        return juce::String (v) + suffix;

    return juce::String (v, decimals) + suffix;
}

double ValueToTextConverter::getValueForText (const juce::String& text) const
{
    if (active)
    {
        if (auto* custom = customConverter.get())
            return custom->getValue (text);

        // The match is exact, and a text that is not in the list gives -1.
        if (!itemList.isEmpty())
            return itemList.indexOf (text);

        if (textToValue != nullptr)
            return textToValue (text);
    }

    return readDoubleValue (text);
}

juce::String ValueToTextConverter::frequencyToText (double v)
{
    // 25 shows as "25.0 Hz", 440.4 as "440 Hz" and 2500 as "2.5 kHz".
    if (v < 30.0)
        return juce::String (v, 1) + " Hz";

    if (v < 1000.0)
        return juce::String (juce::roundToInt (v)) + " Hz";

    return juce::String (v / 1000.0, 1) + " kHz";
}

double ValueToTextConverter::textToFrequency (const juce::String& t)
{
    return readDoubleValue (t) * (t.containsChar ('k') ? 1000.0 : 1.0);
}

juce::String ValueToTextConverter::timeToText (double v)
{
    // 1500 shows as "1.5s", while exactly 1000 still shows as "1000ms".
    if (v > 1000.0)
        return juce::String (v * 0.001, 1) + "s";

    return juce::String (juce::roundToInt (v)) + "ms";
}

double ValueToTextConverter::textToTime (const juce::String& t)
{
    // "ms" contains an s too, so seconds are assumed only when there is no m.
    return readDoubleValue (t) * ((t.containsChar ('s') && !t.containsChar ('m')) ? 1000.0 : 1.0);
}

juce::String ValueToTextConverter::tempoSyncToText (double v)
{
    // The value is an index into the tempo table; outside it the text is "Invalid", which
    // textToTempoSync reads as the quarter note.
    return TempoSyncer::getTempoName (juce::roundToInt (v));
}

double ValueToTextConverter::textToTempoSync (const juce::String& t)
{
    return TempoSyncer::getTempoIndex (t);
}

juce::String ValueToTextConverter::panToText (double v)
{
    if (v == 0.0)
        return "C";

    // The side comes from the sign and the number from the magnitude: -30 gives "30L" and 30 gives
    // "30R".
    return juce::String (juce::roundToInt (std::abs (v))) + (v > 0.0 ? "R" : "L");
}

double ValueToTextConverter::textToPan (const juce::String& t)
{
    if (t == "C")
        return 0.0;

    const double v = readDoubleValue (t);
    return t.containsChar ('L') ? -v : v;
}

juce::String ValueToTextConverter::normalizedPercentageToText (double v)
{
    return juce::String (juce::roundToInt (v * 100.0)) + "%";
}

double ValueToTextConverter::textToNormalizedPercentage (const juce::String& t)
{
    return readDoubleValue (t) * 0.01;
}

juce::String ValueToTextConverter::decibelToText (double v)
{
    if (v <= -120.0)
        return "-INF dB";

    // One decimal below 18, none from there on: -6 gives "-6.0 dB" and 20 gives "+20 dB". A minus
    // comes with the number itself, so only the plus has to be added.
    const auto number = v < 18.0 ? juce::String (v, 1) : juce::String (juce::roundToInt (v));
    return sign (v >= 0.0) + number + " dB";
}

double ValueToTextConverter::textToDecibel (const juce::String& t)
{
    // The shown text "-INF dB" must read back like "-INF", not as minus infinity.
    return t.trim().startsWith ("-INF") ? -100.0 : readDoubleValue (t);
}

juce::String ValueToTextConverter::semitonesToText (double v)
{
    const double magnitude = std::abs (v);
    // The tolerance hides small floating-point remainders: 7.0004 shows as "+7 st", while 7.5
    // shows as "+7.50 st".
    const bool whole = magnitude - std::floor (magnitude) < 0.001;
    const auto number = whole ? juce::String (juce::roundToInt (v)) : juce::String (v, 2);
    return sign (v > 0.0) + number + " st";
}

double ValueToTextConverter::textToSemitones (const juce::String& t)
{
    return readDoubleValue (t);
}

} // namespace vezu
