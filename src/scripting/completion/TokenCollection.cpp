#include "scripting/completion/TokenCollection.h"

#include <algorithm>

namespace mcl
{

TokenCollection::Token::Token (const juce::String& tokenText) : text (tokenText) {}

bool TokenCollection::Token::matchesInput (const juce::String& input, const juce::String& code)
{
    if (input.isEmpty())
        return true;

    if (input.length() > 2)
        return code.containsIgnoreCase (input);

    return code.startsWithIgnoreCase (input);
}

juce::Array<juce::Range<int>> TokenCollection::Token::findParameterRanges (const juce::String& code)
{
    // Brackets are not counted for nesting: an opening one moves the start, a closing one ends a
    // range without resetting it.
    juce::Array<juce::Range<int>> ranges;
    int start = 0;
    int p = 0;

    for (auto t = code.getCharPointer(); !t.isEmpty(); ++p)
    {
        const auto ch = t.getAndAdvance();

        if (ch == '(' || ch == '<')
        {
            start = p + 1;
        }
        else if (ch == ')' || ch == '>')
        {
            if (p > start)
                ranges.add ({ start, p });
        }
        else if (ch == ',')
        {
            if (p > start)
                ranges.add ({ start, p });

            start = p + 1;

            if (*t == ' ')
                ++start;
        }
    }

    return ranges;
}

bool TokenCollection::Token::matches (const juce::String& input, const juce::String&, int lineNumber) const
{
    const auto inRange = lineRange.isEmpty() || lineRange.contains (lineNumber);
    return inRange && matchesInput (input, text);
}

bool TokenCollection::Token::equals (const Token* other) const
{
    return other != nullptr && other->text == text;
}

juce::Array<juce::Range<int>> TokenCollection::Token::getRangesToSelect (const juce::String& input) const
{
    return findParameterRanges (getCodeToInsert (input));
}

juce::String TokenCollection::Token::getCodeToInsert (const juce::String&) const
{
    return text;
}

TokenCollection::Provider::~Provider() = default;

bool TokenCollection::Provider::shouldAbortRebuild (juce::Thread* thread) const
{
    return thread != nullptr && thread->threadShouldExit();
}

juce::Thread* TokenCollection::Provider::getRebuildThread() const
{
    auto* current = juce::Thread::getCurrentThread();

    if (auto* owner = collection.get())
        if (current != nullptr && current == (juce::Thread*) owner->rebuildThread.get())
            return current;

    return nullptr;
}

void TokenCollection::Provider::requestRebuild()
{
    if (auto* owner = collection.get())
        owner->requestRebuild();
}

void TokenCollection::Provider::requestClear()
{
    if (auto* owner = collection.get())
        owner->clearTokens();
}

TokenCollection::Listener::Listener() : anchor (std::make_shared<Anchor>())
{
    anchor->listener = this;
}

TokenCollection::Listener::~Listener()
{
    anchor->listener = nullptr;
}

// One pass per start: a new request stops it (the providers and the sort look at the exit
// request between tokens) and starts it again. It is never killed: a killed pass would leave
// the collection's locks held for ever.
struct TokenCollection::RebuildThread : public juce::Thread
{
    explicit RebuildThread (TokenCollection& c) : juce::Thread ("TokenRebuildThread"), collection (c) {}

    ~RebuildThread() override { stop(); }

    void stop()
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        restartPending = false;
        collection.tellRebuildState (true);

        // A provider may ask for another pass while this one runs.
        while (!threadShouldExit() && (collection.rebuildPending || !collection.tokensValid))
            collection.rebuildOn (this);

        collection.tellRebuildState (false);
    }

    TokenCollection& collection;
    std::atomic<bool> restartPending{ false };
};

TokenCollection::TokenCollection (const juce::Identifier& languageId, bool threaded) : language (languageId)
{
    if (threaded)
        rebuildThread = std::make_unique<RebuildThread> (*this);
}

TokenCollection::~TokenCollection()
{
    // Stopped before the pointer goes: a running pass still asks for its thread.
    if (rebuildThread != nullptr)
    {
        const juce::ScopedLock sl (threadLock);
        rebuildThread->stop();
        rebuildThread = nullptr;
    }

    cancelPendingUpdate();

    for (auto* p : providers)
        p->collection = nullptr;
}

void TokenCollection::requestRebuild()
{
    rebuildPending = true;

    if (rebuildThread == nullptr || juce::Thread::getCurrentThread() == rebuildThread.get())
        return;

    // The start still to come picks this request up.
    if (rebuildThread->restartPending.exchange (true))
        return;

    const juce::ScopedLock sl (threadLock);

    if (rebuildThread != nullptr)
    {
        rebuildThread->stop();
        rebuildThread->startThread();
    }
}

void TokenCollection::addProvider (Provider* provider)
{
    if (provider == nullptr)
        return;

    bool first = false;

    {
        const juce::ScopedLock sl (rebuildLock);
        first = providers.isEmpty();
        providers.addIfNotAlreadyThere (provider);
        provider->collection = this;
    }

    // A background collection gets its thread going with its first provider; started after the
    // provider is in, so that the first pass never misses its tokens.
    if (first && rebuildThread != nullptr)
        requestRebuild();
}

void TokenCollection::addProvider (std::unique_ptr<Provider> provider)
{
    if (provider != nullptr)
    {
        Provider* p = nullptr;

        {
            const juce::ScopedLock sl (rebuildLock);
            p = ownedProviders.add (provider.release());
        }

        // Outside the lock: adding may restart the thread, which waits for a pass that needs it.
        addProvider (p);
    }
}

void TokenCollection::removeTokenProvider (Provider* provider)
{
    {
        const juce::ScopedLock sl (rebuildLock);
        providers.removeFirstMatchingValue (provider);
        provider->collection = nullptr;
        ownedProviders.removeObject (provider);
    }

    // Its tokens are still in the list.
    requestRebuild();
}

int TokenCollection::getNumTokenProviders() const
{
    const juce::ScopedLock sl (rebuildLock);
    return providers.size();
}

void TokenCollection::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> sl (listenerLock);
    listeners.erase (std::remove_if (listeners.begin(), listeners.end(), [] (const auto& w) { return w.expired(); }),
                     listeners.end());

    for (const auto& w : listeners)
        if (w.lock() == l->anchor)
            return;

    listeners.push_back (l->anchor);
}

void TokenCollection::removeListener (Listener* l)
{
    if (l == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> sl (listenerLock);
    listeners.erase (std::remove_if (listeners.begin(), listeners.end(),
                                     [l] (const auto& w)
                                     {
                                         const auto a = w.lock();
                                         return a == nullptr || a == l->anchor;
                                     }),
                     listeners.end());
}

std::vector<std::shared_ptr<TokenCollection::Listener::Anchor>> TokenCollection::copyListeners() const
{
    std::vector<std::shared_ptr<Listener::Anchor>> copy;
    const std::lock_guard<std::recursive_mutex> sl (listenerLock);

    for (const auto& w : listeners)
        if (auto a = w.lock())
            copy.push_back (std::move (a));

    return copy;
}

void TokenCollection::tellListeners()
{
    // A copy, so that a listener may remove itself.
    for (const auto& a : copyListeners())
        if (auto* l = a->listener.load())
            l->tokenListChanged();
}

void TokenCollection::tellRebuildState (bool isRunning)
{
    const std::lock_guard<std::recursive_mutex> sl (listenerLock);

    for (const auto& a : copyListeners())
        if (auto* l = a->listener.load())
            l->rebuildStateChanged (isRunning);
}

juce::int64 TokenCollection::getHash (const List& list)
{
    juce::int64 hash = 0;

    for (auto* t : list)
        hash += (juce::int64) t->text.hashCode();

    return hash;
}

int TokenCollection::compareTokens (const Token* a, const Token* b)
{
    if (a->priority != b->priority)
        return a->priority > b->priority ? -1 : 1;

    return a->text.compare (b->text);
}

void TokenCollection::rebuild()
{
    rebuildOn (nullptr);
}

void TokenCollection::rebuildOn (juce::Thread* thread)
{
    const juce::ScopedLock sl (rebuildLock);

    // Only a dirty collection rebuilds: the editor asks an owner-rebuilt collection at every
    // keystroke, and a full pass each time would read every provider (snippet files on disk
    // among them) on the message thread per key.
    if (!rebuildPending.exchange (false) && tokensValid)
        return;

    rebuilding = true;

    const auto stopped = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    // A pass stopped while the providers add publishes nothing: its list may lack tokens. The
    // collection stays dirty for the pass that follows.
    const auto abandon = [this]
    {
        rebuildPending = true;
        rebuilding = false;
    };

    List newTokens;

    for (auto* p : providers)
    {
        if (stopped())
            return abandon();

        p->addTokens (newTokens);
    }

    if (stopped())
        return abandon();

    // The sort works on pointers that own nothing: an abort may leave that array in any state,
    // while the list keeps every token.
    std::vector<Token*> order (newTokens.begin(), newTokens.end());
    bool sorted = true;

    try
    {
        const Sorter sorter{ *this, thread };
        std::stable_sort (order.begin(), order.end(),
                          [&sorter] (const Token* a, const Token* b) { return sorter.compareElements (a, b) < 0; });
    }
    catch (const Sorter::AbortException&)
    {
        sorted = false;
    }

    // An aborted sort, also one stopped by a restart, still publishes every token.
    List published;

    if (sorted)
        for (auto* t : order)
            published.add (t);
    else
        published = newTokens;

    // An unsorted list is published with no hash, so that the next sorted one replaces it: the
    // hash does not depend on the order, so the sorted list of the same texts would count as
    // unchanged and never be published.
    const auto hash = sorted ? getHash (published) : 0;
    bool changed = false;

    // Only the swap holds the write lock, not the whole pass: a pass may walk a scripts folder
    // or wait for the script lock, and the popup's copyTokens on the message thread would wait
    // for all of it, freezing the interface. The rebuildLock keeps passes and provider changes
    // apart instead.
    {
        const vezu::SimpleReadWriteLock::ScopedWriteLock wl (lock);
        changed = !tokensValid || !sorted || hash != tokenHash;

        if (changed)
        {
            tokens.swapWith (published);
            tokenHash = hash;
        }

        tokensValid = true;
    }

    rebuilding = false;

    if (!changed)
        return;

    // Listeners are editors: whichever thread rebuilt, they hear of it on the message thread.
    triggerAsyncUpdate();
}

int TokenCollection::Sorter::compareElements (const Token* a, const Token* b) const
{
    for (auto* p : collection.providers)
        if (p->shouldAbortRebuild (thread))
            throw AbortException();

    return compareTokens (a, b);
}

void TokenCollection::handleAsyncUpdate()
{
    tellListeners();
}

void TokenCollection::clearTokens()
{
    {
        const vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        tokensValid = false;
        tokens.clear();
        tokenHash = 0;
    }

    cancelPendingUpdate();
    tellListeners();
}

TokenCollection::List TokenCollection::copyTokens() const
{
    const vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return tokens;
}

bool TokenCollection::hasMatch (const juce::String& input, const juce::String& previousToken, int lineNumber) const
{
    if (juce::CharacterFunctions::isDigit (input[0]))
        return false;

    if (rebuilding)
        return false;

    const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // On the writer's own thread the read passes without counting in.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return false;

    for (auto* t : tokens)
    {
        if (rebuilding || (rebuildThread != nullptr && rebuildThread->isThreadRunning()))
            return false;

        if (t->matches (input, previousToken, lineNumber))
            return true;
    }

    return false;
}

} // namespace mcl
