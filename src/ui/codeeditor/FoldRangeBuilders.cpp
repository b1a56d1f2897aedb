/*
 * Scans a document's text and returns its foldable line ranges as trees, one builder per kind of
 * syntax. The brace builder works in a single pass with a pointer to the innermost open range,
 * while the Markdown and XML builders first collect marks or tags and then pair them up. All three
 * attach ranges through TreeBuilder, whose roots they return. Line numbers count from 0, and
 * nothing is kept between calls.
 */
#include "ui/codeeditor/FoldRangeBuilders.h"

#include <vector>

namespace mcl
{

namespace
{
struct TreeBuilder
{
    explicit TreeBuilder (const juce::CodeDocument& d) : doc (d) {}

    // A null parent makes a root. The raw pointer stays usable after r goes out of scope because
    // the parent or the roots list holds the range.
    FoldableLineRange* add (int startLine, int endLine, FoldableLineRange* parent)
    {
        FoldableLineRange::Ptr r = new FoldableLineRange (doc, { startLine, endLine });

        if (parent != nullptr)
            parent->addChild (r);
        else
            roots.add (r);

        return r.get();
    }

    const juce::CodeDocument& doc;
    FoldableLineRange::List roots;
};

bool isSpace (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}
} // namespace

FoldableLineRange::List buildBraceRanges (const juce::CodeDocument& doc, bool skipHashLines)
{
    TreeBuilder tree (doc);
    juce::CodeDocument::Iterator it (doc);
    FoldableLineRange* current = nullptr;
    // afterBrace holds until the first text after a "{"; blankLine holds while only blanks have
    // been read on the current line.
    auto afterBrace = false, blankLine = false;

    while (!it.isEOF())
    {
        // Read before nextChar(), which may move the iterator on to the next line.
        const auto line = it.getLine();
        const auto c = it.nextChar();

        if (c == '\n')
        {
            blankLine = true;
            continue;
        }

        switch (c)
        {
        case '\t':
        case '\r':
        case ' ':
            break;
        case '"':
        {
            // Consumes the text up to the next quote, so that braces in it open no range. Only a
            // string that crosses lines can be folded.
            while (!it.isEOF() && it.nextChar() != '"')
            {
            }

            if (it.getLine() > line)
                tree.add (line, it.getLine(), current);
            break;
        }
        case '#':
        case '/':
        {
            if (c == '#' && skipHashLines)
            {
                // The skip also consumes the line break, so the '\n' branch never sees it and
                // blankLine has to be set here. The same holds for "//" comments below.
                it.skipToEndOfLine();
                blankLine = true;
                continue;
            }

            if (it.peekNextChar() == '*')
            {
                it.skip();

                while (!it.isEOF())
                {
                    if (it.nextChar() == '*' && it.peekNextChar() == '/')
                    {
                        it.skip();
                        break;
                    }
                }

                if (it.getLine() > line)
                    tree.add (line, it.getLine(), current);
            }
            else if (it.peekNextChar() == '/')
            {
                it.skipToEndOfLine();
                blankLine = true;
                continue;
            }
            break;
        }
        case '.':
            // Marks a range whose first text after the brace is a '.', as in "{ .a = 1 }".
            if (current != nullptr && afterBrace)
                current->marked = true;

            afterBrace = false;
            break;
        case '{':
        {
            // A brace that opens its line belongs to the statement on the line before.
            const auto startLine = blankLine ? juce::jmax (0, line - 1) : line;
            auto crossedLine = false;

            // nextChar() has to stay on the left of ||: in the other order it would no longer be
            // called once a line break was found, and the loop would never end.
            while (isSpace (it.peekNextChar()))
                crossedLine = it.nextChar() == '\n' || crossedLine;

            // The end is provisional until the matching "}" sets it; a brace that is never closed
            // keeps a one-line range.
            current = tree.add (startLine, startLine, current);
            afterBrace = true;
            blankLine = crossedLine;
            // Skips the update at the bottom of the loop, which would clear blankLine. With it
            // kept, a "{" that opens the next line still starts its range one line earlier.
            continue;
        }
        case '}':
            // A "}" with no open range is ignored.
            if (current != nullptr)
            {
                current->setEnd (it.getPosition());
                current = current->getParent().get();
            }

            afterBrace = false;
            break;
        default:
            afterBrace = false;
            break;
        }

        blankLine = blankLine && isSpace (c);
    }

    return tree.roots;
}

FoldableLineRange::List buildMarkdownRanges (const juce::CodeDocument& doc)
{
    // Far above any real heading level, so the search for a heading's end passes over fences.
    constexpr int fenceLevel = 9000;

    struct Mark
    {
        int line, level;
    };

    std::vector<Mark> marks;
    auto inFence = false;

    // Headings inside a fenced block are code, not headings; a "###" line there ends the block
    // as a fence does.
    for (int i = 0; i < doc.getNumLines(); ++i)
    {
        const auto text = doc.getLine (i);

        if (text.startsWith ("```") || text.startsWith ("---") || (inFence && text.startsWith ("###")))
        {
            marks.push_back ({ i, fenceLevel });
            inFence = !inFence;
        }
        else if (!inFence && text.startsWithChar ('#'))
        {
            // The level is the number of leading '#': "## Title" gives 2.
            marks.push_back ({ i, text.length() - text.trimCharactersAtStart ("#").length() });
        }
    }

    TreeBuilder tree (doc);
    std::vector<std::pair<FoldableLineRange*, int>> headings; // the open heading ranges and levels
    const auto lastLine = juce::jmax (0, doc.getNumLines() - 1);
    inFence = false;

    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto [line, level] = marks[i];
        auto* parent = headings.empty() ? nullptr : headings.back().first;

        if (level == fenceLevel)
        {
            if (inFence)
            {
                inFence = false;
                continue;
            }

            // No headings are recorded inside a fence, so the mark after an opening fence is its
            // closing one. A fence left open gets no range.
            if (i + 1 < marks.size() && marks[i + 1].level == fenceLevel)
                tree.add (line, juce::jmax (line, marks[i + 1].line), parent);

            inFence = true;
            continue;
        }

        // Deeper headings get no range, and they do not end the range of a higher one either.
        if (level > 3)
            continue;

        auto end = lastLine;

        for (auto j = i + 1; j < marks.size(); ++j)
        {
            if (marks[j].level <= level)
            {
                end = marks[j].line - 1;
                break;
            }
        }

        while (!headings.empty() && headings.back().second >= level)
            headings.pop_back();

        // Chosen again after the pops: in that example C removes B from the stack and becomes a
        // child of A.
        parent = headings.empty() ? nullptr : headings.back().first;
        headings.push_back ({ tree.add (line, juce::jmax (line, end), parent), level });
    }

    return tree.roots;
}

FoldableLineRange::List buildXmlRanges (const juce::CodeDocument& doc)
{
    struct Tag
    {
        juce::String name;
        bool closing = false, selfClosing = false, ignored = false;
        int line = 0;
    };

    std::vector<Tag> tags;
    Tag tag;
    auto inTag = false, nameOpen = false;
    juce::CodeDocument::Iterator it (doc);

    while (!it.isEOF())
    {
        const auto line = it.getLine();
        const auto c = it.nextChar();

        if (!inTag)
        {
            if (c == '<')
            {
                tag = {};
                tag.line = line;
                // Processing instructions, comments and declarations are no elements.
                tag.ignored = it.peekNextChar() == '?' || it.peekNextChar() == '!';
                inTag = nameOpen = true;
            }

            continue;
        }

        // Skips quoted attribute values, so that a ">" inside one does not end the tag.
        if (c == '"' || c == '\'')
        {
            while (!it.isEOF() && it.nextChar() != c)
            {
            }
        }
        else if (c == '/')
        {
            // A slash before the name means "</a>", one after it "<a/>".
            if (tag.name.isEmpty())
                tag.closing = true;
            else
                tag.selfClosing = true;
        }
        else if (c == '>')
        {
            if (!tag.ignored)
                tags.push_back (tag);

            inTag = nameOpen = false;
        }
        else if (isSpace (c))
        {
            // The first blank after the name closes it, which keeps attribute names out of it.
            if (tag.name.isNotEmpty())
                nameOpen = false;
        }
        // Letters and digits make the name; "-", ":" and the like are skipped ("my-tag" reads
        // as "mytag"), which matches the closing tags of well-formed documents all the same.
        else if (nameOpen && juce::CharacterFunctions::isLetterOrDigit (c))
        {
            tag.name << juce::String::charToString (c);
        }
    }

    TreeBuilder tree (doc);
    FoldableLineRange* current = nullptr;

    for (size_t i = 0; i < tags.size(); ++i)
    {
        const auto& t = tags[i];

        if (t.selfClosing)
        {
            // An empty element spans the lines up to the next tag.
            const auto end = i + 1 < tags.size() ? juce::jmax (t.line, tags[i + 1].line - 1) : t.line;

            if (current != nullptr && end > t.line)
                tree.add (t.line, end, current);
        }
        else if (t.closing)
        {
            // Relies on proper nesting: the name is not compared, the innermost open range simply
            // ends.
            if (current != nullptr)
                current = current->getParent().get();
        }
        else
        {
            // Counts tags of the same name to find the partner: in "<a><a></a></a>" the outer tag
            // goes 1, 2, 1, 0 and so matches the last one. Without a partner there is no range.
            int depth = 1;

            for (auto j = i + 1; j < tags.size(); ++j)
            {
                if (tags[j].selfClosing || tags[j].name != t.name)
                    continue;

                depth += tags[j].closing ? -1 : 1;

                if (depth == 0)
                {
                    // One-line elements get a range too, because their closing tag moves current
                    // up a level and would otherwise leave the parent too early.
                    current = tree.add (t.line, juce::jmax (t.line, tags[j].line), current);
                    break;
                }
            }
        }
    }

    return tree.roots;
}

} // namespace mcl
