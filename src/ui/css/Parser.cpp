/*
 * Reads CSS text by recursive descent into raw rules. One cursor, position, moves through the
 * text: match() tries a token and steps over it on success, expect() turns a failed try into an
 * error, and the text of the last keyword or value is left in currentToken until the next one
 * replaces it. parse() alternates between a selector list and a block of declarations. Errors
 * travel as exceptions from any depth and become a juce::Result in parse(), so the helpers must be
 * called from inside it.
 */
#include "ui/css/Parser.h"

#include <string>

namespace vezu::simple_css
{

namespace
{
// A digit or hyphen may also come first, since match() applies the same test to the whole word.
bool isKeywordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '_';
}

bool isQuote (juce::juce_wchar c)
{
    return c == '\'' || c == '"';
}
} // namespace

// The two pointers refer to the text held by code, not to the argument. Members are initialised in
// the order of their declaration, so code must stay declared before position and end, and must not
// be changed afterwards.
Parser::Parser (const juce::String& cssCode)
    : code (cssCode), position (code.getCharPointer()), end (position.findTerminatingNull())
{
}

juce::String Parser::getTokenName (TokenType t)
{
    switch (t)
    {
    case TokenType::EndOfFile:
        return "EOF";
    case TokenType::OpenBrace:
        return "{";
    case TokenType::CloseBrace:
        return "}";
    case TokenType::Keyword:
        return "css keyword";
    case TokenType::Colon:
        return ":";
    case TokenType::Semicolon:
        return ";";
    case TokenType::OpenParen:
        return "(";
    case TokenType::CloseParen:
        return ")";
    case TokenType::Value:
        return "value";
    // These are only tried with match(), never demanded with expect(), so no error message needs a
    // name for them. A token that becomes mandatory needs one.
    case TokenType::At:
    case TokenType::Dot:
    case TokenType::Hash:
    case TokenType::Comma:
    case TokenType::Quote:
    case TokenType::Star:
        break;
    }

    return {};
}

bool Parser::atEnd() const noexcept
{
    // The addresses are compared first, so a position at or beyond the end is not read.
    return position.getAddress() >= end.getAddress() || position.isEmpty();
}

// Unlike match() this skips nothing, which lets callers see whether a blank follows. The zero
// returned at the end equals no mark.
juce::juce_wchar Parser::peek() const noexcept
{
    return atEnd() ? juce::juce_wchar() : *position;
}

void Parser::skipWhitespaceAndComments()
{
    while (!atEnd())
    {
        if (juce::CharacterFunctions::isWhitespace (*position))
        {
            ++position;
            continue;
        }

        if (*position == '/' && position[1] == '*')
        {
            // Steps over the whole opening mark, so that its star cannot be taken for the start of
            // the closing one.
            position += 2;

            // An unterminated comment runs to the end.
            while (!atEnd() && !(*position == '*' && position[1] == '/'))
                ++position;

            // At the end there is no closing mark to step over, and two more steps would leave the
            // text.
            if (!atEnd())
                position += 2;

            continue;
        }

        break;
    }
}

// Blanks and comments before the token are consumed even when the match fails. Code to which a
// blank matters must therefore look at it with peek() before calling this. currentToken changes
// only for Keyword and Value.
bool Parser::match (TokenType t)
{
    skipWhitespaceAndComments();

    if (t == TokenType::EndOfFile)
        return atEnd();

    if (t == TokenType::Value)
        return matchValue();

    if (atEnd())
        return false;

    const auto c = *position;

    if (t == TokenType::Keyword)
    {
        if (!isKeywordCharacter (c))
            return false;

        const auto start = position;

        while (!atEnd() && isKeywordCharacter (*position))
            ++position;

        currentToken = juce::String (start, position);
        return true;
    }

    // Translates the token type into the one character it stands for. Quote accepts either mark by
    // returning the character found; zero means that the type has no such character or that the
    // text does not fit.
    auto single = [&]() -> juce::juce_wchar
    {
        switch (t)
        {
        case TokenType::OpenBrace:
            return '{';
        case TokenType::CloseBrace:
            return '}';
        case TokenType::At:
            return '@';
        case TokenType::Dot:
            return '.';
        case TokenType::Hash:
            return '#';
        case TokenType::Colon:
            return ':';
        case TokenType::Comma:
            return ',';
        case TokenType::Semicolon:
            return ';';
        case TokenType::OpenParen:
            return '(';
        case TokenType::CloseParen:
            return ')';
        case TokenType::Star:
            return '*';
        case TokenType::Quote:
            return isQuote (c) ? c : juce::juce_wchar();
        case TokenType::EndOfFile:
        case TokenType::Keyword:
        case TokenType::Value:
            break;
        }

        return {};
    }();

    if (single == 0 || c != single)
        return false;

    ++position;
    return true;
}

// Reads one value, so "10px 20px;" takes two calls. It ends before a blank, a semicolon or the end
// of the text, or just after a closed bracket. The semicolon is left for the caller to match.
bool Parser::matchValue()
{
    // Gathered as UTF-8 bytes: a juce::String measures itself again on every append, which made
    // a long value cost the square of its length.
    std::string token;

    const auto append = [&token] (juce::CharPointer_UTF8 from, juce::CharPointer_UTF8 to)
    { token.append (from.getAddress(), (size_t) (to.getAddress() - from.getAddress())); };

    const auto toString = [&token] { return juce::String::fromUTF8 (token.data(), (int) token.size()); };

    for (;;)
    {
        // Line breaks, tabs and comments inside a value are dropped; a blank ends it.
        while (!atEnd() && *position != ' ' &&
               (juce::CharacterFunctions::isWhitespace (*position) || (*position == '/' && position[1] == '*')))
        {
            if (*position == '/')
            {
                position += 2;

                while (!atEnd() && !(*position == '*' && position[1] == '/'))
                    ++position;

                if (!atEnd())
                    position += 2;
            }
            else
            {
                ++position;
            }
        }

        if (atEnd() || *position == ' ' || *position == ';')
            break;

        const auto c = *position;

        if (isQuote (c))
        {
            ++position;
            const auto start = position;

            while (!atEnd() && *position != c)
                ++position;

            append (start, position);

            if (!atEnd())
                ++position;

            // A quoted value keeps its blanks and may be empty.
            if (!atEnd() && *position == ';')
            {
                currentToken = toString();
                return true;
            }

            // A quoted part followed by anything but a semicolon is joined to what comes next
            // without its marks: "a"b gives ab.
            continue;
        }

        if (c == '}')
        {
            // A brace here means that the last declaration lacks its semicolon, as in "a { color:
            // red }". The cursor moves first, so the column reported is the one after the brace.
            ++position;
            fail ("Expected ;");
        }

        // A bracket is copied unchanged, with its blanks, line breaks and semicolons, up to its
        // partner. For "((1px + 2px) * 2)" the depth runs 1, 2, 1, 0, and the value ends there.
        // Without a partner the rest of the text is taken.
        if (c == '(')
        {
            const auto start = position;
            auto depth = 0;

            while (!atEnd())
            {
                const auto b = *position;
                ++position;

                if (b == '(')
                    ++depth;
                else if (b == ')' && --depth == 0)
                    break;
            }

            append (start, position);
            break;
        }

        // Stepping the pointer passes one whole character, which may be several bytes in UTF-8;
        // append copies the bytes in between.
        const auto start = position;
        ++position;
        append (start, position);
    }

    // An empty result counts as no match, so "color: ;" ends in an error from expect().
    currentToken = toString().trim();
    return currentToken.isNotEmpty();
}

void Parser::expect (TokenType t)
{
    if (!match (t))
        fail ("Expected token: " + getTokenName (t));
}

// The location is taken from the cursor at this moment. As match() has already skipped the blanks,
// it points at the offending token rather than at the gap before it.
void Parser::fail (const juce::String& detail)
{
    throw Error{ getLocationText() + detail };
}

juce::String Parser::getLocationText() const
{
    auto line = 1;
    auto column = 1;

    for (auto p = code.getCharPointer(); p.getAddress() < position.getAddress() && !p.isEmpty(); ++p)
    {
        if (*p == '\n')
        {
            ++line;
            column = 1;
        }
        else
        {
            ++column;
        }
    }

    return "Line " + juce::String (line) + ", column " + juce::String (column) + ": ";
}

// Collects everything attached to one simple selector. States add up, so ":hover:active" sets both
// flags, while of several pseudo elements the last known one stays. An element name outside the
// four leaves the element as it was.
PseudoState Parser::parsePseudoState()
{
    PseudoState s;

    // Looked at directly: a blank before ":" belongs to a descendant step.
    while (peek() == ':')
    {
        ++position;

        if (peek() == ':')
        {
            ++position;
            expect (TokenType::Keyword);

            if (currentToken == "before")
                s.element = PseudoElementType::Before;
            else if (currentToken == "after")
                s.element = PseudoElementType::After;
            else if (currentToken == "before2")
                s.element = PseudoElementType::Before2;
            else if (currentToken == "after2")
                s.element = PseudoElementType::After2;

            continue;
        }

        expect (TokenType::Keyword);

        s.state |= getPseudoClassFlag (currentToken);
    }

    return s;
}

Selector Parser::parseSimpleSelector()
{
    if (match (TokenType::Star))
        return { SelectorType::Universal, "*" };

    if (match (TokenType::At))
    {
        expect (TokenType::Keyword);
        return { SelectorType::AtRule, currentToken };
    }

    // Reached when a step begins with a colon, as in "a ::before"; colons directly behind a
    // selector have been taken by parsePseudoState(). The colons stay part of the name.
    if (match (TokenType::Colon))
    {
        expect (TokenType::Colon);
        expect (TokenType::Keyword);
        return { SelectorType::Class, "::" + currentToken };
    }

    if (match (TokenType::Dot))
    {
        expect (TokenType::Keyword);
        return { SelectorType::Class, currentToken };
    }

    if (match (TokenType::Hash))
    {
        expect (TokenType::Keyword);
        return { SelectorType::ID, currentToken };
    }

    // Whatever begins with none of the marks above must be a word, so a character such as ">" is
    // reported as an error here.
    expect (TokenType::Keyword);

    if (currentToken == "element")
    {
        expect (TokenType::OpenParen);
        expect (TokenType::Keyword);
        const auto name = currentToken;
        expect (TokenType::CloseParen);
        return { SelectorType::Element, name };
    }

    return { SelectorType::Type, currentToken };
}

// Reads up to the opening brace without consuming it. For ".a .b, .c{" the groups are .a,
// Descendant, .b and then .c; in ".a.b" no Descendant stands between the two. Each pass consumes a
// selector or throws, so the loop ends.
std::vector<std::vector<ComplexSelector::Item>> Parser::parseSelectorList()
{
    std::vector<std::vector<ComplexSelector::Item>> groups;
    std::vector<ComplexSelector::Item> current;

    auto closeGroup = [&]()
    {
        // An empty group is never stored, which lets parse() take the front item of any group.
        if (!current.empty())
            groups.push_back (std::move (current));

        // A moved-from vector has no guaranteed content, so it is emptied before the next group
        // uses it.
        current.clear();
    };

    skipWhitespaceAndComments();

    while (!atEnd() && *position != '{')
    {
        if (match (TokenType::Comma))
        {
            closeGroup();

            // Checked at the comma, after the group before it is stored: 1024 selectors pass, and
            // the comma announcing another one fails.
            if ((int) groups.size() >= maximumSelectorsPerRule)
                fail ("A rule has more than " + juce::String (maximumSelectorsPerRule) + " selectors");
        }

        const auto selector = parseSimpleSelector();
        const auto state = parsePseudoState();
        current.emplace_back (selector, state);

        // What follows an at-rule is a value or a block, not another selector, so the list ends
        // here and gets no Descendant item.
        if (selector.type == SelectorType::AtRule)
            break;

        // Must come before the skipping below, which would remove the evidence. A blank before the
        // brace or a comma counts too, so ".a {" gives .a followed by Descendant.
        if (juce::CharacterFunctions::isWhitespace (peek()))
            current.emplace_back (Selector (SelectorType::Descendant, " "));

        skipWhitespaceAndComments();
    }

    closeGroup();
    return groups;
}

// Nothing is reset at the start, so a parser reads its text once. An empty text succeeds without
// rules.
juce::Result Parser::parse()
{
    try
    {
        while (!atEnd())
        {
            auto selectors = parseSelectorList();

            // No selectors means that only blanks and comments were left, or that a brace stands
            // without a selector; the second case fails in expect().
            if (selectors.empty())
            {
                expect (TokenType::EndOfFile);
                break;
            }

            if ((int) rules.size() >= maximumRules)
                fail ("The style sheet has more than " + juce::String (maximumRules) + " rules");

            RawRule rule;
            rule.selectors = std::move (selectors);

            if (!match (TokenType::OpenBrace))
            {
                // Only an import may go without a block. It is stored as a rule with one
                // declaration, so '@import "theme.css";' gives src with the value theme.css.
                if (rule.selectors.front().front().selector.toString() != "@import")
                    fail ("Expected token: " + getTokenName (TokenType::OpenBrace));

                expect (TokenType::Value);
                rule.declarations.push_back ({ "src", { currentToken } });
                expect (TokenType::Semicolon);
                rules.push_back (std::move (rule));
                continue;
            }

            while (match (TokenType::Keyword))
            {
                // A rule with 3 selectors and 10 declarations adds 30. Checking after each
                // addition stops the count soon after the limit, long before an int could
                // overflow.
                numDeclarations += (int) rule.selectors.size();

                if (numDeclarations > maximumDeclarations)
                    fail ("The style sheet has more than " + juce::String (maximumDeclarations) +
                          " declarations (counted once per selector of their rule)");

                RawDeclaration d;
                d.name = currentToken;
                expect (TokenType::Colon);

                // At least one value is required. The end of the text also closes a declaration,
                // so in "a{color:red" the error reported is the missing closing brace.
                do
                {
                    if ((int) d.values.size() >= maximumValuesPerDeclaration)
                        fail ("A declaration has more than " + juce::String (maximumValuesPerDeclaration) + " values");

                    expect (TokenType::Value);
                    d.values.push_back (currentToken);
                } while (!match (TokenType::Semicolon) && !match (TokenType::EndOfFile));

                rule.declarations.push_back (std::move (d));
            }

            expect (TokenType::CloseBrace);
            // A rule is stored only once its brace has been read, so an error inside a block drops
            // that rule and keeps the earlier ones.
            rules.push_back (std::move (rule));
        }
    }
    catch (const Error& e)
    {
        return juce::Result::fail (e.detail);
    }

    return juce::Result::ok();
}

} // namespace vezu::simple_css
