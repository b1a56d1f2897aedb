#include "scripting/interpreter/DeclarationPrepass.h"

#include <regex>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
namespace TT = TokenTypes;

void RootObject::DeclarationPrepass::preprocessCode (ScriptParser& builder, const juce::String& text,
                                                     const juce::String& fileName)
{
    juce::StringArray visited;
    preprocessCode (builder, text, fileName, visited);
}

void RootObject::DeclarationPrepass::preprocessCode (ScriptParser& builder, const juce::String& text,
                                                     const juce::String& fileName, juce::StringArray& visited)
{
    if (text.isEmpty())
        return;

    auto* root = builder.rootData;
    ScriptTokenizer t (text, fileName);
    JavascriptNamespace* current = root;
    int depth = 0;

    while (t.currentType != TT::eof)
    {
        const auto type = t.currentType;

        if (type == TT::namespace_)
        {
            t.advance();

            // Refused, though the pass's description lets it go on: the main parse goes back to
            // the root after an inner block, while the pass would keep the inner namespace, so the
            // outer block's later constants, registers and inline functions would be registered
            // where the parser never looks for them (a constant read as "undeclared", a register
            // refused at its definition).
            if (current != root)
                t.throwError ("Nested namespaces are not allowed");

            if (t.currentType == TT::identifier)
            {
                const juce::Identifier name (t.currentValue.toString());

                // A second block of a name continues the namespace, as the main parse does; the
                // root would get its declarations otherwise, and the parser would meet its
                // registers and inline functions in a namespace that has none of them.
                if (auto* existing = root->findNamespace (name))
                {
                    current = existing;
                }
                else
                {
                    JavascriptNamespace::Ptr ns (new JavascriptNamespace (name));
                    ns->location = { t.location.externalFile, t.location.position };
                    root->namespaces.add (ns.get());
                    current = ns.get();
                }
            }

            t.advance();
        }
        else if (type == TT::extern_)
        {
            for (;;)
            {
                if (t.currentType == TT::eof || (t.currentType == TT::closeBrace && depth == 1))
                    break;

                if (t.currentType == TT::openBrace)
                    ++depth;
                else if (t.currentType == TT::closeBrace)
                    --depth;

                t.advance();
            }
        }
        else if (type == TT::include)
        {
            t.advance();

            // Not followed by "(": no reference to load, and nothing said here. The main parse
            // reports the statement where it stands.
            if (t.currentType != TT::openParen)
                continue;

            t.advance();

            juce::String includedText, referenceName;
            builder.loadIncludedScript (t.currentValue, false, includedText, referenceName, &t);

            // A file that includes itself, directly or not, is walked once.
            if (!visited.contains (referenceName))
            {
                visited.add (referenceName);
                preprocessCode (builder, includedText, referenceName, visited);
            }
        }
        else if (type == TT::openBrace)
        {
            t.advance();
            ++depth;
        }
        else if (type == TT::closeBrace)
        {
            t.advance();

            if (--depth == 0)
                current = root;
        }
        else if (type == TT::inline_)
        {
            t.advance();
            builder.parseInlineFunction (current, &t);
        }
        else if (type == TT::reg)
        {
            t.advance();
            builder.parseRegisterDeclaration (current, &t);
        }
        else if (type == TT::const_)
        {
            t.advance();
            t.accept (TT::var);

            if (t.currentType == TT::identifier)
            {
                const juce::Identifier name (t.currentValue.toString());
                current->constObjects.set (name, "undeclared");
                current->constLocations.add ({ t.location.externalFile, t.location.position });
            }

            t.advance();
        }
        else
        {
            t.advance();
        }
    }
}

namespace
{

/** The bytes [start, end) of a UTF-8 text. */
juce::String prepassTextBetween (const juce::String& text, int start, int end)
{
    const auto* utf8 = text.toRawUTF8();
    return juce::String::fromUTF8 (utf8 + start, juce::jmax (0, end - start));
}

/** True when a token of the text is an identifier with that name. */
bool prepassUsesIdentifier (const juce::String& text, const juce::String& name)
{
    if (name.isEmpty())
        return false;

    try
    {
        RootObject::ScriptTokenizer t (text, {});

        for (; t.currentType != TT::eof; t.advance())
            if (t.currentType == TT::identifier && t.currentValue.toString() == name)
                return true;
    }
    catch (const RootObject::Error&)
    {
        return true; // what can't be read is kept
    }

    return false;
}

} // namespace

juce::String RootObject::DeclarationPrepass::removeUnusedNamespaces (const juce::String& text, int& counter)
{
    juce::StringArray blocks;

    try
    {
        const auto numBytes = (int) text.getNumBytesAsUTF8();
        ScriptTokenizer t (text, {});

        while (t.currentType != TT::eof)
        {
            if (t.currentType != TT::namespace_)
            {
                t.advance();
                continue;
            }

            const int start = t.getCharacterOffset();
            t.advance();

            if (t.currentType == TT::identifier)
                t.advance();

            if (t.currentType == TT::openBrace)
            {
                int depth = 0;

                while (t.currentType != TT::eof)
                {
                    if (t.currentType == TT::openBrace)
                        ++depth;
                    else if (t.currentType == TT::closeBrace && --depth == 0)
                        break;

                    t.advance();
                }

                t.advance();
            }

            if (t.currentType == TT::semicolon)
                t.advance();

            const int end = t.currentType == TT::eof ? numBytes : t.getCharacterOffset();
            blocks.add (prepassTextBetween (text, start, juce::jmin (end, numBytes)));
        }
    }
    catch (const Error&)
    {
        // The blocks found so far are still looked at.
    }

    static const std::regex namePattern (R"(namespace\s+(\w+))");
    auto copy = text;

    for (int i = blocks.size(); --i >= 0;)
    {
        const auto& block = blocks[i];
        const auto utf8 = block.toStdString();
        std::smatch match;
        const auto name = std::regex_search (utf8, match, namePattern) ? juce::String (match[1].str()) : juce::String();

        const auto index = copy.indexOf (block);

        if (index < 0 || block.isEmpty())
            continue;

        if (prepassUsesIdentifier (copy.substring (index + block.length()), name))
            continue;

        copy = copy.replace (block, {});
        ++counter;
    }

    return copy;
}

} // namespace vezu
