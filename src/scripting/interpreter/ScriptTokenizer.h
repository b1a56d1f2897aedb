// The tokenizer: reads one program's UTF-8 text one token ahead.

#pragma once

#include "scripting/interpreter/CodeLocation.h"
#include "scripting/interpreter/TokenTypes.h"

namespace vezu
{

/** The text that messages use for a token kind: special kinds without their "$", any other
    kind between single quotes. */
juce::String getTokenName (TokenType kind);

struct VezuJavascriptEngine::RootObject::ScriptTokenizer
{
    /** Starts at the beginning of the text and reads the first token. */
    ScriptTokenizer (const juce::String& programText, const juce::String& externalFile);
    virtual ~ScriptTokenizer() = default;

    /** Skips space and comments, moves the location to the next token and reads it. */
    void advance();

    /** Advances over the current token when it has the given kind, else raises the
        wrong-token message. */
    void expect (TokenType expected);

    /** Advances and gives true when the current token has the given kind. */
    bool accept (TokenType kind);

    /** The current identifier (the null identifier for other kinds), then expects one. */
    juce::Identifier readIdentifier();

    /** Skips an optional ": Type" annotation; always gives false. */
    bool skipTypeAnnotation();

    /** Raises a located error at the current location. */
    [[noreturn]] void throwError (const juce::String& message) const;

    /** A string literal's parse error, whose own location counts from the literal's start. */
    [[noreturn]] void throwLiteralError (juce::String::CharPointerType literal, const juce::String& message) const;

    /** Byte offset of the current token from the start of the program text. */
    int getCharacterOffset() const noexcept { return location.position; }

    CodeLocation location;
    TokenType currentType = TokenTypes::eof;
    juce::var currentValue;
    juce::String docComment;

protected:
    const char* getCursor() const noexcept { return location.program.toRawUTF8() + cursor; }

private:
    void skipSpaceAndComments();
    TokenType readToken();
    bool readHexNumber();
    bool readFloatNumber();
    bool readOctalNumber();
    void readDecimalNumber();
    bool matchesAtCursor (const char* text) const noexcept;

    int cursor = 0;
};

} // namespace vezu
