#include "scripting/interpreter/DeclarationPrepass.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
namespace TT = TokenTypes;

void RootObject::DeclarationPrepass::run (ScriptParser& builder, const juce::String& text, const juce::String& fileName)
{
    juce::StringArray visited;
    run (builder, text, fileName, visited);
}

void RootObject::DeclarationPrepass::run (ScriptParser& builder, const juce::String& text, const juce::String& fileName,
                                          juce::StringArray& visited)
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

            if (current != root)
                t.throwError ("Nested namespaces are not allowed");

            if (t.currentType == TT::identifier)
            {
                const juce::Identifier name (t.currentValue.toString());

                if (root->getNamespace (name) != nullptr)
                    t.throwError ("Duplicate namespace " + name.toString());

                JavascriptNamespace::Ptr ns (new JavascriptNamespace (name));
                ns->location = { t.location.externalFile, t.location.position };
                root->namespaces.add (ns.get());
                current = ns.get();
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
            t.expect (TT::openParen);

            juce::String includedText, referenceName;
            builder.loadIncludedScript (t.currentValue, false, includedText, referenceName, &t);

            // A file that includes itself, directly or not, is walked once.
            if (!visited.contains (referenceName))
            {
                visited.add (referenceName);
                run (builder, includedText, referenceName, visited);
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

} // namespace vezu
