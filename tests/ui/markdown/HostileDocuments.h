// Documents that once took minutes or crashed: each parses, lays out and draws in work linear
// in its length. The sizes are those that were found to hang.

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vezu::test
{

// Builds markdown texts so long that a step slower than linear shows as a hang: runs of marks that
// open and never close, uneven lists, and single huge lines or blocks. Each text is paired with a
// name by which a test can report it.
struct HostileDocument
{
    const char* name;
    juce::String text;
};

// Writes into one stream instead of joining strings, which keeps the building itself linear; a
// count of zero or less gives an empty text.
inline juce::String repeated (const char* piece, int times)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < times; ++i)
        out << piece;

    return out.toUTF8();
}

inline std::vector<HostileDocument> hostileDocuments()
{
    juce::MemoryOutputStream nested;

    // The indent climbs from 0 to 63 spaces and drops back to 0, which happens 78 times in 5000
    // lines.
    for (int i = 0; i < 5000; ++i)
        nested << juce::String::repeatedString (" ", i % 64) << "- item " << i << "\n";

    juce::MemoryOutputStream indented;

    // Two list marks on one line, up to 2 * 199 = 398 spaces apart.
    for (int i = 0; i < 5000; ++i)
        indented << "- " << juce::String::repeatedString ("  ", i % 200) << "- deeper\n";

    return {
        { "300k unclosed italics", repeated ("*a", 300000) },
        { "300k unclosed bold marks", repeated ("**a", 300000) },
        { "300k unclosed code marks", repeated ("`a", 300000) },
        { "300k unclosed links", repeated ("[a", 300000) },
        { "5000 nested list lines", nested.toUTF8() },
        { "5000 indented list lines", indented.toUTF8() },
        { "a 16M-character line", juce::String::repeatedString ("x", 1 << 24) },
        { "50,000 links", repeated ("[link](target) ", 50000) },
        { "50,000 images", repeated ("![a](b)\n", 50000) },
        { "50,000 code spans", repeated ("`c` ", 50000) },
        { "a 4M-character code block", "```" + juce::String::repeatedString ("y", 1 << 22) + "```" },
        { "155,000 list items and tables (3.1 MB)", repeated ("- a\n| h |\n|-|\n| c |\n", 155000) },
    };
}

} // namespace vezu::test
