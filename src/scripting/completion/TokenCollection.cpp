#include "scripting/completion/TokenCollection.h"

namespace mcl
{

TokenCollection::Token::Token (const juce::String& text) : tokenContent (text) {}

bool TokenCollection::Token::matchesInput (const juce::String& input, const juce::String& code)
{
    if (input.isEmpty())
        return true;

    if (input.length() > 2)
        return code.containsIgnoreCase (input);

    return code.startsWithIgnoreCase (input);
}

bool TokenCollection::Token::matches (const juce::String& input, const juce::String&, int lineNumber) const
{
    const auto inRange = tokenRange.isEmpty() || tokenRange.contains (lineNumber);
    return inRange && matchesInput (input, tokenContent);
}

bool TokenCollection::Token::equals (const Token* other) const
{
    return other != nullptr && other->tokenContent == tokenContent;
}

juce::Array<juce::Range<int>> TokenCollection::Token::getSelectionRanges (const juce::String& input) const
{
    juce::Array<juce::Range<int>> ranges;
    const auto code = getCodeToInsert (input);
    int start = -1;

    for (int i = 0; i < code.length(); ++i)
    {
        const auto ch = code[i];

        if ((ch == ',' || ch == ')' || ch == '>') && start >= 0)
        {
            if (i > start)
                ranges.add ({ start, i });

            start = -1;
        }

        if (ch == '(' || ch == '<' || ch == ',')
        {
            start = i + 1;

            while (start < code.length() && code[start] == ' ')
                ++start;
        }
    }

    return ranges;
}

juce::String TokenCollection::Token::getCodeToInsert (const juce::String&) const
{
    return tokenContent;
}

TokenCollection::Provider::~Provider() = default;

bool TokenCollection::Provider::shouldAbortTokenRebuild (juce::Thread* thread) const
{
    return thread != nullptr && thread->threadShouldExit();
}

void TokenCollection::Provider::signalRebuild()
{
    if (auto* collection = assignedCollection.get())
        collection->requestRebuild();
}

TokenCollection::TokenCollection (const juce::String& languageId) : language (languageId) {}

TokenCollection::~TokenCollection()
{
    for (auto* p : providers)
        p->assignedCollection = nullptr;
}

void TokenCollection::addTokenProvider (Provider* provider)
{
    providers.addIfNotAlreadyThere (provider);
    provider->assignedCollection = this;
}

void TokenCollection::addTokenProvider (std::unique_ptr<Provider> provider)
{
    if (provider != nullptr)
        addTokenProvider (ownedProviders.add (provider.release()));
}

void TokenCollection::removeTokenProvider (Provider* provider)
{
    providers.removeFirstMatchingValue (provider);
    provider->assignedCollection = nullptr;
    ownedProviders.removeObject (provider);
}

void TokenCollection::rebuild()
{
    rebuildPending = false;
    List newTokens;

    for (auto* p : providers)
        p->addTokens (newTokens);

    std::stable_sort (newTokens.begin(), newTokens.end(),
                      [] (const Token* a, const Token* b) { return a->priority > b->priority; });

    {
        const juce::ScopedWriteLock sl (lock);
        tokens.swapWith (newTokens);
        tokensValid = true;
    }

    tellListeners();
}

void TokenCollection::clearTokens()
{
    {
        const juce::ScopedWriteLock sl (lock);
        tokensValid = false;
        tokens.clear();
    }

    tellListeners();
}

void TokenCollection::tellListeners()
{
    // A copy, so that a listener may remove itself.
    for (auto* l : juce::Array<Listener*> (listeners))
        l->tokenListWasRebuilt();
}

TokenCollection::List TokenCollection::getTokens() const
{
    const juce::ScopedReadLock sl (lock);
    return tokens;
}

} // namespace mcl
