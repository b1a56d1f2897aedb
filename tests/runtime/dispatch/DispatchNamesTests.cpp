// Names, paths and slot sets of the dispatch library.

#include "runtime/dispatch/DispatchPath.h"
#include "runtime/dispatch/VoiceBitMap.h"

#include <gtest/gtest.h>

namespace vezu::dispatch
{
namespace
{

// The hash starts at zero and takes each byte as hash * 31 + byte, so "ab" gives 97 * 31 + 98 =
// 3105. Zero length leaves the starting value.
TEST (DispatchNames, HashIsThirtyOneFoldOverSignedBytes)
{
    struct Case
    {
        const char* text;
        size_t length;
        int32_t hash;
    };

    const Case cases[] = {
        { "", 0, 0 },
        { "a", 1, 97 },
        { "ab", 2, 97 * 31 + 98 },
        { "\xff", 1, -1 }, // bytes are signed
        { "modules", 7, static_cast<int32_t> (1227433863u) },
        { "zzzzzzzzzzzz", 12, HashedCharPtr::hashOf ("zzzzzzzzzzzz", 12) }, // wraps, no overflow trap
    };

    for (const auto& c : cases)
        EXPECT_EQ (HashedCharPtr::hashOf (c.text, c.length), c.hash) << c.text;

    // The same text hashes alike whichever way the name was built.
    const juce::String s ("bypassed");
    EXPECT_EQ (HashedCharPtr (juce::Identifier ("bypassed")).getHash(), HashedCharPtr ("bypassed").getHash());
    // Only the first eight bytes count here, so the two dashes must not enter the hash. A name can
    // thus be a slice of longer text that has no terminator where the name ends.
    EXPECT_EQ (HashedCharPtr (s).getHash(), HashedCharPtr ("bypassed--", 8).getHash());
}

TEST (DispatchNames, MatchingFailsOnEmptyAndPassesOnWildcard)
{
    // The two names with the text "a" are built from different kinds of string, so their match
    // below has to rest on the text and not on where it is stored.
    const HashedCharPtr empty, star ("*"), a ("a"), a2 (juce::String ("a")), b ("b");

    EXPECT_TRUE (star.isWildcard());
    // 42 is the character code of the asterisk: a wildcard hashes as ordinary one-character text,
    // with no reserved value.
    EXPECT_EQ (star.getHash(), 42);
    // The origin follows from the counted characters alone. With length 1 the "x" is outside the
    // name and a plain wildcard remains.
    EXPECT_EQ (HashedCharPtr ("*x", 1).getOrigin(), HashedCharPtr::Wildcard);

    struct Case
    {
        // The rows refer to the names declared above, so those must outlive the table.
        const HashedCharPtr& l;
        const HashedCharPtr& r;
        bool matches;
    };

    // Emptiness outranks the wildcard: an empty name matches neither a star nor another empty
    // name, whichever side it is on. A star on either side then accepts any of the non-empty names
    // tried here.
    const Case cases[] = {
        { empty, empty, false }, { empty, star, false }, { star, empty, false }, { star, a, true },
        { a, star, true },       { a, a2, true },        { a, b, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.l.matches (c.r), c.matches) << c.l.toString() << " / " << c.r.toString();
}

TEST (DispatchNames, PathsParseUpToFourTokens)
{
    {
        DispatchPath p ("modules.*.bypassed.*");
        EXPECT_EQ (p[0].getHash(), HashedCharPtr ("modules").getHash());
        EXPECT_TRUE (p[1].isWildcard());
        EXPECT_EQ (p[2].toString(), "bypassed");
        EXPECT_TRUE (p[3].isWildcard());
    }
    {
        // The fifth token is dropped without an error, so "e" leaves no trace in the path.
        DispatchPath p ("a.b.c.d.e");
        EXPECT_EQ (p.getNumTokens(), 4);
        EXPECT_EQ (p[3].toString(), "d");
    }
    {
        // A trailing dot is tolerated and adds no token, and reading past the last token gives an
        // empty name. A leading dot, by contrast, throws.
        DispatchPath p ("a.");
        EXPECT_EQ (p.getNumTokens(), 1);
        EXPECT_TRUE (p[1].isEmpty());
    }
    {
        // A star that ends a token turns the whole token into a wildcard, and the "ab" before it
        // does not narrow the match.
        DispatchPath p ("ab*.c");
        EXPECT_TRUE (p[0].isWildcard());
        EXPECT_EQ (p[1].toString(), "c");
    }
    {
        DispatchPath all;
        EXPECT_TRUE (all.isAllWildcard());
        EXPECT_TRUE (DispatchPath ("*.*.*.*").isAllWildcard());
    }
    {
        // Longer than the inline buffer of the text builder.
        const juce::String longText = juce::String::repeatedString ("x", 100) + ".y";
        DispatchPath p (longText.toRawUTF8());
        EXPECT_EQ (p[0].length(), 100u);
        EXPECT_EQ (p[1].toString(), "y");
    }
}

TEST (DispatchNames, APathsTextLivesInTheSmallBufferInlineBelowItsSize)
{
    // The bytes counted with the terminator: below the buffer's inline size nothing is allocated.
    const struct
    {
        // The text adds ".slot42", seven characters, to the name. With 55 that makes 62 plus the
        // terminator, 63 bytes, which stay inline; with 56 it makes 64 bytes, which go to the
        // heap. The inline size is therefore 64, and reaching it exactly already allocates.
        int nameLength;
        bool onHeap;
    } cases[] = { { 0, false }, { 50, false }, { 55, false }, { 56, true }, { 200, true } };

    for (const auto& c : cases)
    {
        const auto name = juce::String::repeatedString ("n", c.nameLength);
        SmallStringBuilder b;
        b << name.toRawUTF8() << "." << HashedCharPtr ("slot") << 42;

        const auto expected = name + ".slot42";
        EXPECT_EQ (juce::String (b.get()), expected) << c.nameLength;
        EXPECT_EQ (b.length(), (size_t) expected.length()) << c.nameLength;
        EXPECT_EQ (b.isUsingHeap(), c.onHeap) << c.nameLength;
        EXPECT_EQ (b.isUsingHeap(), b.length() + 1 >= SmallBufferStorage::inlineSize) << c.nameLength;
    }
}

TEST (DispatchNames, MalformedPathsThrowWithTheReason)
{
    // After a star the parser accepts only a dot or the end of the text, so both "*x" and "*a"
    // fail on the letter. An empty first token fails earlier, where a name should begin.
    const std::pair<const char*, const char*> cases[] = {
        { ".modules", "expected token" },
        { "modules.*x", "expected '.'" },
        { "*a", "expected '.'" },
    };

    for (const auto& [text, message] : cases)
    {
        try
        {
            DispatchPath p (text);
            ADD_FAILURE() << text << " parsed";
        }
        catch (const PathError& e)
        {
            EXPECT_EQ (e.result.getErrorMessage(), message) << text;
        }
    }
}

TEST (SlotBitMap, BoundsAreCheckedOnlyOnceABitIsSet)
{
    SlotBitMap m;
    EXPECT_TRUE (m.isEmpty());
    // An empty map answers before it looks at the index, so 40 gives false here and throws once
    // bit 31 is set.
    EXPECT_FALSE (m.isSet (40));

    m.setBit (31);
    EXPECT_FALSE (m.isEmpty());
    EXPECT_TRUE (m.isSet (31));
    EXPECT_FALSE (m.isSet (30));
    EXPECT_THROW (m.isSet (40), std::out_of_range);
    EXPECT_THROW (m.setBit (32), std::out_of_range);

    try
    {
        m.setBit (99);
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "out of bounds");
    }

    // The two rejected setBit calls must leave the mask as it was, with bit 31 alone.
    EXPECT_EQ (m.toMask(), 1u << 31);
    m.clear();
    EXPECT_TRUE (m.isEmpty());
    EXPECT_EQ (SlotBitMap::fromMask (0x11).toMask(), 0x11u);
    // Sharing one bit is enough: 0x10 and 0x30 have bit 4 in common, while 0x10 and 0x20 have
    // none.
    EXPECT_TRUE (SlotBitMap::fromMask (0x10).intersects (SlotBitMap::fromMask (0x30)));
    EXPECT_FALSE (SlotBitMap::fromMask (0x10).intersects (SlotBitMap::fromMask (0x20)));
}

} // namespace
} // namespace vezu::dispatch
