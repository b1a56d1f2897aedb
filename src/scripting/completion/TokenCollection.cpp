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

struct TokenCollection::RebuildThread : public juce::Thread
{
    explicit RebuildThread (TokenCollection& c) : juce::Thread ("TokenRebuildThread"), collection (c) {}

    ~RebuildThread() override { stopThread (5000); }

    void run() override
    {
        while (!threadShouldExit())
        {
            if (collection.isRebuildPending())
                collection.rebuildOn (this);

            wait (-1);
        }
    }

    TokenCollection& collection;
};

TokenCollection::TokenCollection (const juce::String& languageId, bool buildInBackground) : language (languageId)
{
    if (buildInBackground)
    {
        rebuildThread = std::make_unique<RebuildThread> (*this);
        rebuildThread->startThread();
    }
}

TokenCollection::~TokenCollection()
{
    // The thread stops before the providers go; a provider that runs long asks threadShouldExit.
    if (rebuildThread != nullptr)
    {
        rebuildThread->signalThreadShouldExit();
        rebuildThread->notify();
        rebuildThread = nullptr;
    }

    cancelPendingUpdate();

    for (auto* p : providers)
        p->assignedCollection = nullptr;
}

void TokenCollection::requestRebuild() noexcept
{
    rebuildPending = true;

    if (rebuildThread != nullptr)
        rebuildThread->notify();
}

void TokenCollection::addTokenProvider (Provider* provider)
{
    const juce::ScopedLock sl (rebuildLock);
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
    {
        const juce::ScopedLock sl (rebuildLock);
        providers.removeFirstMatchingValue (provider);
        provider->assignedCollection = nullptr;
        ownedProviders.removeObject (provider);
    }

    // Its tokens are still in the list.
    requestRebuild();
}

void TokenCollection::rebuild()
{
    rebuildOn (nullptr);
}

void TokenCollection::rebuildOn (juce::Thread* thread)
{
    const juce::ScopedLock sl (rebuildLock);

    if (!rebuildPending.exchange (false) && tokensValid)
        return;

    List newTokens;

    for (auto* p : providers)
    {
        // A collection going away drops its half-built list and keeps the old tokens.
        if (thread != nullptr && thread->threadShouldExit())
            return;

        p->addTokens (newTokens);
    }

    std::stable_sort (newTokens.begin(), newTokens.end(),
                      [] (const Token* a, const Token* b) { return a->priority > b->priority; });

    {
        const juce::ScopedWriteLock sl (lock);
        tokens.swapWith (newTokens);
        tokensValid = true;
    }

    if (thread != nullptr)
        triggerAsyncUpdate();
    else
        tellListeners();
}

void TokenCollection::handleAsyncUpdate()
{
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
