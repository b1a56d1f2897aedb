/*
 * Splits script text into tokens for the code editor, one for each call, and gives each a token
 * type that picks its colour. Names are looked up in word lists chosen by length, and other text
 * goes to JUCE's C-family scanner. With scoped statements on, a small state machine runs in front
 * of that path: a point after an opening brace adds a scope, and the top scope then decides how
 * parentheses, points, semicolons and closing braces are coloured. That state lives in the
 * tokeniser between calls, so tokens must be read in document order.
 */
#include "ui/codeeditor/JavascriptTokeniser.h"

namespace vezu
{

namespace
{

// Keywords by length; names outside 2..10 characters are never keywords.
// clang-format off
const char* const jsKeywords2[] = { "if", "in", "do", "or", nullptr };
const char* const jsKeywords3[] = { "for", "reg", "let", "int", "new", "try", "var", "NaN", nullptr };
const char* const jsKeywords4[] = { "void", "this", "true", "JSON", "long", "else", "char", "Math", "enum", "case",
                                    "goto", "byte", "eval", "null", "with", nullptr };
const char* const jsKeywords5[] = { "Synth", "float", "const", "while", "break", "false", "class", "catch", "Array",
                                    "trace", "local", nullptr };
const char* const jsKeywords6[] = { "string", "Engine", "return", "delete", "Buffer", "double", "export", "public",
                                    "static", "switch", "global", "typeof", "inline", "object", "number", "Server",
                                    nullptr };
const char* const jsKeywords7[] = { "Console", "Content", "Colours", "default", "finally", "Message", "private",
                                    "Sampler", "Threads", nullptr };
const char* const jsKeywords8[] = { "continue", "function", "parseInt", "Settings", nullptr };
const char* const jsKeywords9[] = { "namespace", "protected", "undefined", "isDefined", "Rectangle", nullptr };
const char* const jsKeywords10[] = { "FileSystem", nullptr };

// The words accepted after the point or colon of a scoped statement. Any other word of 2 to 16
// characters there is coloured as an error.
const char* const jsScopedWords2[] = { "if", nullptr };
const char* const jsScopedWords3[] = { "set", nullptr };
const char* const jsScopedWords4[] = { "lock", "call", "dump", "noop", nullptr };
const char* const jsScopedWords5[] = { "count", "print", "defer", "after", "trace", nullptr };
const char* const jsScopedWords6[] = { "before", "bypass", "sample", nullptr };
const char* const jsScopedWords7[] = { "profile", nullptr };
// clang-format on

const char* const* jsKeywordsOfLength (int length) noexcept
{
    // The lookup goes by length alone, so a word put in the wrong list never matches: "local"
    // among the six-letter words would be missed, as its length 5 selects another list. A keyword
    // of 11 or more characters needs its own case here, and one above 16 also a higher limit in
    // jsParseIdentifier.
    switch (length)
    {
    case 2:
        return jsKeywords2;
    case 3:
        return jsKeywords3;
    case 4:
        return jsKeywords4;
    case 5:
        return jsKeywords5;
    case 6:
        return jsKeywords6;
    case 7:
        return jsKeywords7;
    case 8:
        return jsKeywords8;
    case 9:
        return jsKeywords9;
    case 10:
        return jsKeywords10;
    default:
        return nullptr;
    }
}

const char* const* jsScopedWordsOfLength (int length) noexcept
{
    switch (length)
    {
    case 2:
        return jsScopedWords2;
    case 3:
        return jsScopedWords3;
    case 4:
        return jsScopedWords4;
    case 5:
        return jsScopedWords5;
    case 6:
        return jsScopedWords6;
    case 7:
        return jsScopedWords7;
    default:
        return nullptr;
    }
}

// Walks the list up to its closing nullptr, so each list must end with one. A null list, given for
// lengths without words, matches nothing. The comparison is case-sensitive.
bool jsIsInWordList (const char* const* words, juce::String::CharPointerType token) noexcept
{
    if (words != nullptr)
        for (int i = 0; words[i] != nullptr; ++i)
            if (token.compare (juce::CharPointer_ASCII (words[i])) == 0)
                return true;

    return false;
}

// JUCE's identifier parsing with this language's word lists: only the first 20 characters are
// kept, so a longer name can never match.
int jsParseIdentifier (juce::CodeDocument::Iterator& source, bool scoped) noexcept
{
    int tokenLength = 0;
    // In JUCE's default UTF-8 a character takes up to 4 bytes, so the 20 kept characters need at
    // most 80 and the terminating null still fits. Raising the 20 means checking this size too.
    juce::String::CharPointerType::CharType possibleIdentifier[100] = {};
    juce::String::CharPointerType possible (possibleIdentifier);

    while (juce::CppTokeniserFunctions::isIdentifierBody (source.peekNextChar()))
    {
        auto c = source.nextChar();

        if (tokenLength < 20)
            possible.write (c);

        // Counts the characters that are not stored as well, so a long name is consumed whole and
        // is judged by its real length, not by its first 20 characters.
        ++tokenLength;
    }

    // This comes before the scoped check, so a single letter or an empty name after a point is an
    // identifier, not an error.
    if (tokenLength < 2 || tokenLength > 16)
        return JavascriptTokeniser::tokenType_identifier;

    possible.writeNull();
    const juce::String::CharPointerType token (possibleIdentifier);

    if (scoped)
        return jsIsInWordList (jsScopedWordsOfLength (tokenLength), token)
                   ? JavascriptTokeniser::tokenType_scopedstatement
                   : JavascriptTokeniser::tokenType_error;

    return jsIsInWordList (jsKeywordsOfLength (tokenLength), token) ? JavascriptTokeniser::tokenType_keyword
                                                                    : JavascriptTokeniser::tokenType_identifier;
}

// The blanks become part of the current token, which leaves the iterator on the next visible
// character. The test for a colon after ")" relies on this, so ") :" works like "):".
void jsSkipCharAndWhitespace (juce::CodeDocument::Iterator& source) noexcept
{
    source.skip();
    source.skipWhitespace();
}

} // namespace

JavascriptTokeniser::JavascriptTokeniser() = default;
JavascriptTokeniser::~JavascriptTokeniser() = default;

bool JavascriptTokeniser::isKeyword (const juce::String& token) noexcept
{
    // Words found only in the scoped lists, such as "lock", are not keywords here, and an empty
    // token gives false because no list has length 0.
    return jsIsInWordList (jsKeywordsOfLength (token.length()), token.getCharPointer());
}

int JavascriptTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    return scopedStatementsEnabled ? readScopedToken (source) : readPlainToken (source);
}

int JavascriptTokeniser::readPlainToken (juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();

    // Names are taken out first because JUCE's scanner would match them against the C++ keywords
    // instead of this language's.
    if (juce::CppTokeniserFunctions::isIdentifierStart (source.peekNextChar()))
        return jsParseIdentifier (source, false);

    // Everything but names is scanned exactly as JUCE scans C-family text; its token numbers
    // are this tokeniser's.
    return juce::CppTokeniserFunctions::readNextToken (source);
}

// For "{.lock(x);}" the calls return bracket for "{", scoped statement for ".lock" and "(",
// identifier for "x", scoped statement for ")" and ";", and bracket for "}".
int JavascriptTokeniser::readScopedToken (juce::CodeDocument::Iterator& source)
{
    if (source.getPosition() == 0)
        scopes.clearQuick();

    source.skipWhitespace();
    const auto c = source.peekNextChar();

    if (!scopes.isEmpty())
    {
        auto& s = scopes.getReference (scopes.size() - 1);

        if (s.active)
        {
            switch (c)
            {
            case '(':
                // Only the outermost parenthesis belongs to the statement. In ".set((a))" the
                // second "(" raises the depth from 1 to 2 and is coloured as ordinary code.
                if (s.parenthesisDepth++ == 0)
                {
                    jsSkipCharAndWhitespace (source);
                    s.inParentheses = true;
                    return tokenType_scopedstatement;
                }
                return readUnscopedToken (source, c);

            case ')':
                // The depth is tested before it is lowered, so 1 means that this one closes the
                // statement's own parentheses.
                if (s.parenthesisDepth-- == 1)
                {
                    jsSkipCharAndWhitespace (source);
                    s.inParentheses = false;

                    if (source.peekNextChar() != ':')
                        return tokenType_scopedstatement;

                    // The ")", the colon and the word after it form a single token, so an unknown
                    // word colours all three as an error.
                    jsSkipCharAndWhitespace (source);
                    return jsParseIdentifier (source, true);
                }
                return readUnscopedToken (source, c);

            case '.':
                // Outside the parentheses a point leads to a further scoped word; inside them it
                // is ordinary code, as in "a.b".
                if (!s.inParentheses)
                {
                    jsSkipCharAndWhitespace (source);
                    return jsParseIdentifier (source, true);
                }
                return readUnscopedToken (source, c);

            case ';':
                jsSkipCharAndWhitespace (source);
                // Ends only the statement's header. The scope stays in the list so that its
                // closing brace can still be found.
                s.active = false;
                return tokenType_scopedstatement;

            default:
                break;
            }
        }

        if (c == '}')
        {
            for (auto& scope : scopes)
                --scope.braceDepth;

            // A scope is added after its opening brace was read, so that brace is not in its own
            // count: the matching "}" takes the depth from 0 to -1, which removes the scope.
            if (scopes.getReference (scopes.size() - 1).braceDepth < 0)
            {
                scopes.removeLast();
                jsSkipCharAndWhitespace (source);
                return tokenType_bracket;
            }

            return readUnscopedToken (source, c);
        }
    }

    if (c == '{')
    {
        jsSkipCharAndWhitespace (source);

        // Counts a block inside the innermost scope, so that the block's "}" does not end the
        // scope.
        if (!scopes.isEmpty())
            ++scopes.getReference (scopes.size() - 1).braceDepth;

        afterOpeningBrace = true;
        return tokenType_bracket;
    }

    return readUnscopedToken (source, c);
}

// Expects c to be the next unread character, with the blanks before it already skipped.
int JavascriptTokeniser::readUnscopedToken (juce::CodeDocument::Iterator& source, juce::juce_wchar c)
{
    // A point that opens a block starts a scoped statement; the flag stays for the next one.
    if (afterOpeningBrace && c == '.')
    {
        jsSkipCharAndWhitespace (source);
        scopes.add ({});
        return jsParseIdentifier (source, true);
    }

    const auto result = readPlainToken (source);

    if (result != tokenType_comment && result != tokenType_preprocessor)
        afterOpeningBrace = false;

    return result;
}

juce::CodeEditorComponent::ColourScheme JavascriptTokeniser::getDefaultColourScheme()
{
    struct Entry
    {
        const char* name;
        juce::uint32 colour;
    };

    // In token type order: the scheme's index is the token type.
    static const Entry entries[] = { { "Error", 0xffbb3333 },
                                     { "Comment", 0xff77cc77 },
                                     { "Keyword", 0xffbbbbff },
                                     { "Operator", 0xffcccccc },
                                     { "Identifier", 0xffddddff },
                                     { "Integer", 0xffddaadd },
                                     { "Float", 0xffeeaa00 },
                                     { "String", 0xffddaaaa },
                                     { "Bracket", 0xffffffff },
                                     { "Punctuation", 0xffcccccc },
                                     { "Preprocessor Text", 0xffcc7777 },
                                     { "ScopedStatement", 0xff88bec5 },
                                     { "Preprocessor Deactive", 0xff444444 } };

    juce::CodeEditorComponent::ColourScheme scheme;

    // ColourScheme::set overwrites an entry whose name exists already, so a repeated name would
    // shift the later colours to the wrong token types.
    for (const auto& e : entries)
        scheme.set (e.name, juce::Colour (e.colour));

    return scheme;
}

} // namespace vezu
