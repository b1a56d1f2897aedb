/*
 * Splits CSS text into coloured tokens and turns the keyword database into completion tokens. The
 * tokeniser settles what it can from the first one or two characters and asks the database about
 * plain words. For the first six entries a keyword category, a CssTokenType and a position in the
 * colour scheme are the same number, so these orders have to change together. An editor's
 * collection gets two providers, one for the words of its document and one for the CSS vocabulary.
 */
#include "ui/css/LanguageManager.h"

#include "scripting/completion/SimpleDocumentTokenProvider.h"

namespace vezu::simple_css
{

namespace
{

// The hyphen counts, so background-color is read as one word. The percent sign does not; the
// number branch of readNextToken accepts it separately.
bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-';
}

void skipWord (juce::CodeDocument::Iterator& source)
{
    while (isWordCharacter (source.peekNextChar()))
        source.skip();
}

juce::String readWord (juce::CodeDocument::Iterator& source)
{
    juce::String word;

    while (isWordCharacter (source.peekNextChar()))
        word << juce::String::charToString (source.nextChar());

    return word;
}

// Both stop at the end of the text when the closing mark is missing.
void skipPast (juce::CodeDocument::Iterator& source, juce::juce_wchar quote)
{
    while (!source.isEOF())
        if (source.nextChar() == quote)
            return;
}

// Expects the opening mark to be consumed already. Because last starts at zero, the star of that
// mark cannot take part in closing the comment, even if a slash follows it directly.
void skipComment (juce::CodeDocument::Iterator& source)
{
    auto last = (juce::juce_wchar) 0;

    while (!source.isEOF())
    {
        const auto c = source.nextChar();

        if (last == '*' && c == '/')
            return;

        last = c;
    }
}

// The rest of a value after "property:": up to the importance mark, a quote, the end of the
// declaration or a comment.
void skipRestOfValue (juce::CodeDocument::Iterator& source)
{
    while (!source.isEOF())
    {
        const auto c = source.peekNextChar();

        if (c == '!' || c == '"' || c == '\'' || c == ';')
            return;

        if (c == '/')
        {
            // The iterator shows only the next character, so a copy steps over the slash to see
            // whether a star follows. The source stays in front of the slash, and the comment
            // becomes a token of its own.
            auto ahead = source;
            ahead.skip();

            if (ahead.peekNextChar() == '*')
                return;
        }

        source.skip();
    }
}

int asInt (CssTokenType t)
{
    return (int) t;
}

} // namespace

LanguageManager::Tokeniser::~Tokeniser() = default;

// Every path moves the source on while text remains, which a loop over the whole text depends on;
// a new branch must do the same. Nothing is remembered between calls, so a word is judged without
// knowing whether it stands in a selector or in a declaration.
int LanguageManager::Tokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();
    const auto c = source.peekNextChar();

    switch (c)
    {
    case '{':
    case '}':
    case ';':
        source.skip();
        return asInt (CssTokenType::SpecialCharacters);

    case '!':
        source.skip();
        // The word must follow the mark directly: with a blank between them readWord returns an
        // empty string and the mark alone becomes a Value.
        return readWord (source) == "important" ? asInt (CssTokenType::Important) : asInt (CssTokenType::Value);

    case '"':
    case '\'':
        source.skip();
        skipPast (source, c);
        return asInt (CssTokenType::String);

    case '*':
        source.skip();
        return asInt (CssTokenType::Type);

    default:
        break;
    }

    // Both record what has been consumed before the word, since the same word means something else
    // after a dot, a hash, an at sign or a colon.
    juce::juce_wchar prefix = 0;
    auto colonRead = false;

    if (c == '/')
    {
        source.skip();

        if (source.peekNextChar() == '*')
        {
            source.skip();
            skipComment (source);
            return asInt (CssTokenType::Comment);
        }
    }
    else if (c == ':')
    {
        source.skip();

        if (source.peekNextChar() == ':')
        {
            source.skip();
            skipWord (source);
            return asInt (CssTokenType::PseudoClass);
        }

        // A single colon can open a pseudo class or a value; the database lookup of the word
        // behind it decides which.
        colonRead = true;
    }
    else if (c == '.' || c == '#' || c == '@')
    {
        source.skip();
        prefix = c;
    }

    const auto next = source.peekNextChar();

    // A name must begin with a letter: "#fff" is an ID, while "#123" goes on to the number branch
    // and becomes a Value.
    if (juce::CharacterFunctions::isLetter (next))
    {
        const auto word = readWord (source);

        switch (prefix)
        {
        case '.':
            return asInt (CssTokenType::Class);
        case '#':
            return asInt (CssTokenType::ID);
        case '@':
            return asInt (CssTokenType::AtRule);
        default:
            break;
        }

        // The keyword categories from Type to Expression are the first six token types.
        const auto category = database->getCategory (word);

        if (category != KeywordCategory::Undefined)
            return (int) category;

        // An unlisted word straight after a colon takes the rest of the value with it. If foo is
        // in no category, "x:foo 2px;" yields ":foo 2px" as one token and the semicolon as the
        // next.
        if (colonRead)
            skipRestOfValue (source);

        return asInt (CssTokenType::Value);
    }

    // In "width:10px" the token is ":10px"; in "width: 10px" it is the colon alone, and the number
    // follows as a second Value.
    if (colonRead)
    {
        skipWord (source);
        return asInt (CssTokenType::Value);
    }

    // "-5px" and "50%" are one token each, while "1.5em" comes as "1" and ".5em", both of them
    // Value.
    if (juce::CharacterFunctions::isDigit (next) || next == '-')
    {
        while (isWordCharacter (source.peekNextChar()) || source.peekNextChar() == '%')
            source.skip();

        return asInt (CssTokenType::Value);
    }

    source.skip();
    return asInt (CssTokenType::SpecialCharacters);
}

juce::CodeEditorComponent::ColourScheme LanguageManager::Tokeniser::getDefaultColourScheme()
{
    return getColourScheme();
}

juce::String LanguageManager::getCategoryLabel (int category)
{
    static const char* const labels[] = { "Type",    "Property",         "PseudoClass",
                                          "AtRules", "ReservedKeywords", "Expression operator" };

    return juce::isPositiveAndBelow (category, (int) std::size (labels)) ? juce::String (labels[category])
                                                                         : juce::String();
}

juce::CodeEditorComponent::ColourScheme LanguageManager::getColourScheme()
{
    const juce::Colour valueColour (0xFFCCCCEE);

    const std::pair<const char*, juce::Colour> entries[] = {
        { "Type", juce::Colour (0xFFDDAADD) },
        { "Properties", juce::Colour (0xFFBBBBFF) },
        { "PseudoClass", juce::Colour (0xFFEEAA00) },
        { "AtRule", juce::Colour (0xFFB474C1) },
        { "Keyword", juce::Colour (0xFFFFA500) },
        { "Expression", juce::Colour (0xFFF787F5) },
        { "Class", juce::Colour (0xFF88BEC5) },
        { "ID", juce::Colour (0xFFDDAAAA) },
        { "SpecialCharacters", juce::Colour (0xFFFFFFFF) },
        { "Value", valueColour },
        { "Comment", juce::Colour (0xFF77CC77) },
        { "Important", juce::Colour (0xFFBB3333) },
        { "String", valueColour.withMultipliedBrightness (0.8f).withAlpha ((juce::uint8) 255) },
    };

    // Checks the number of entries only. Their order must be kept by hand, because colours are
    // looked up by position.
    static_assert (std::size (entries) == (size_t) CssTokenType::numTokenTypes);

    juce::CodeEditorComponent::ColourScheme scheme;

    // set() replaces an entry of the same name, so a repeated name would shift the position of the
    // entries after it.
    for (const auto& [name, colour] : entries)
        scheme.set (name, colour);

    return scheme;
}

LanguageManager::CssTokens::~CssTokens() = default;

void LanguageManager::CssTokens::addTokens (mcl::TokenCollection::List& tokens)
{
    const auto scheme = getColourScheme();
    const auto grave = juce::String::charToString ((juce::juce_wchar) 0x60);
    const auto quoted = [&grave] (const juce::String& s) { return grave + s + grave; };

    const auto add =
        [&tokens] (const juce::String& text, const juce::String& description, juce::Colour colour, int priority)
    {
        auto* t = new mcl::TokenCollection::Token (text);
        t->description = description;
        t->colour = colour;
        t->priority = priority;
        tokens.add (t);
    };

    // The category number serves as colour index and as priority, from 0 for Type to 5 for
    // Expression; the words of the properties below get -8.
    for (int category = 0; category < (int) KeywordCategory::NumKeywords; ++category)
    {
        const auto colour = scheme.types.getReference (category).colour;

        for (const auto& word : database.keywords[category])
        {
            const auto text = category == (int) KeywordCategory::Expression ? word + "(op1, op2)" : word;
            add (text, quoted (word) + " (" + getCategoryLabel (category) + ")", colour, category);
        }
    }

    const auto valueColour = scheme.types.getReference (asInt (CssTokenType::SpecialCharacters)).colour;

    // A word listed for several properties gives one token for each of them, told apart by the
    // description.
    for (const auto& [property, words] : database.valueLists)
        for (const auto& word : words)
            add (word, word + " (property value for " + quoted (property) + ")", valueColour, -8);

    for (const auto& [property, words] : database.expressionLists)
        for (const auto& word : words)
            add (word + "(expr)", word + " (property expression for " + quoted (property) + ")", valueColour, -8);
}

LanguageManager::LanguageManager (juce::CodeDocument& editedDocument) : document (editedDocument) {}

std::unique_ptr<juce::CodeTokeniser> LanguageManager::createCodeTokeniser()
{
    return std::make_unique<Tokeniser>();
}

void LanguageManager::addTokenProviders (mcl::TokenCollection& collection)
{
    collection.addProvider (std::make_unique<mcl::SimpleDocumentTokenProvider> (document));
    collection.addProvider (std::make_unique<CssTokens>());

    // Asked for only after both providers are in place, so that the build covers the two of them.
    collection.requestRebuild();

    // Without a thread of its own the collection would keep no tokens until someone asks.
    if (!collection.buildsInBackground())
        collection.rebuild();
}

// An existing collection keeps what it has and gains the two providers; a new one is handed back
// through the reference.
void LanguageManager::setupEditor (mcl::TokenCollection::Ptr& editorTokens)
{
    if (editorTokens == nullptr)
        editorTokens = new mcl::TokenCollection (languageId, true);

    addTokenProviders (*editorTokens);
}

} // namespace vezu::simple_css
