// The completion token collection that code editors ask for suggestions: tokens with their
// matching rules, providers that add tokens, and a rebuild that gathers them into one sorted,
// published list, on the collection's own thread or on its owner's.

#pragma once

#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <exception>
#include <memory>
#include <mutex>

namespace mcl
{

class TokenCollection : public juce::ReferenceCountedObject, private juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TokenCollection>;

    struct Token : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Token>;

        explicit Token (const juce::String& text);

        /** The default colour of tokens that set none. */
        static constexpr juce::uint32 defaultColour = 0xFFFFFFFFu;

        /** The text match: case-insensitive; an empty input matches; an input of more than two
            characters matches anywhere in the code, a shorter one only at its start. */
        static bool matchesInput (const juce::String& input, const juce::String& code);

        /** The argument names between "(" or "<" and "," or ")" or ">" of a code: what the
            editor selects after inserting it. */
        static juce::Array<juce::Range<int>> findParameterRanges (const juce::String& code);

        /** The text match, and the line inside the token's line range (empty: everywhere). */
        virtual bool matches (const juce::String& input, const juce::String& previousToken, int lineNumber) const;
        virtual bool equals (const Token* other) const;

        /** Ranges inside getCodeToInsert (input) that become placeholders after inserting.
            The token's names here are the code editor's, whose type it is; the interpreter's
            description of its tokens calls these two getSelectionRanges and getLink. */
        virtual juce::Array<juce::Range<int>> getRangesToSelect (const juce::String& input) const;

        /** The path of the token's documentation page; empty for none. A path, not a markdown
            link: the link type belongs to the interface layer above the completion. */
        virtual juce::String getDocumentationLink() const { return {}; }

        virtual juce::String getCodeToInsert (const juce::String& input) const;

        juce::String description;
        juce::String text;
        juce::Colour colour{ defaultColour };
        int priority = 0;
        juce::Range<int> lineRange;
    };

    using List = juce::ReferenceCountedArray<Token>;

    struct Provider
    {
        virtual ~Provider();

        /** Adds the provider's tokens; called by the rebuild, possibly on the rebuild thread.
            A provider that adds many asks shouldAbortRebuild between them, so that a
            restart or the collection going away never waits for a whole pass. */
        virtual void addTokens (List& tokens) = 0;

        /** Asked between items and before every comparison of the sort: true ends the
            rebuild early. */
        virtual bool shouldAbortRebuild (juce::Thread* thread) const;

        /** The thread the owning collection rebuilds on now (null for an owner's rebuild). */
        juce::Thread* getRebuildThread() const;

        /** Asks the owning collection to rebuild. */
        void requestRebuild();

        /** Empties the owning collection's list. */
        void requestClear();

        juce::WeakReference<TokenCollection> collection;
    };

    /** Held weakly: a listener that has gone is skipped. One that may go while a background
        rebuild runs removes itself first: removeListener waits for a rebuildStateChanged call
        in progress. */
    struct Listener
    {
        Listener();
        virtual ~Listener();

        /** The published list was replaced or cleared; on the message thread after any
            rebuild (through an async update), on the clearing thread after clearTokens. */
        virtual void tokenListChanged() = 0;

        /** On the rebuild thread, before (true) and after (false) a background rebuild. */
        virtual void rebuildStateChanged (bool /*isRunning*/) {}

        struct Anchor
        {
            std::atomic<Listener*> listener{ nullptr };
        };

        std::shared_ptr<Anchor> anchor;
        JUCE_DECLARE_NON_COPYABLE (Listener)
    };

    /** The language the collection completes ("CSS", ...); null for none. A threaded
        collection rebuilds on its own thread ("TokenRebuildThread"), started afresh for each
        request, so a big token set never stalls the editor; the others rebuild when their
        owner asks. */
    explicit TokenCollection (const juce::Identifier& languageId = {}, bool threaded = true);
    ~TokenCollection() override;

    const juce::Identifier& getLanguage() const noexcept { return language; }
    bool buildsInBackground() const noexcept { return rebuildThread != nullptr; }

    /** The collection does not own these providers; they must outlive it or be removed. The
        first provider of a background collection starts its rebuild thread. */
    void addProvider (Provider* provider);

    /** This one the collection owns: it lives until the collection goes. The token collection's
        own description names both addProvider; the style sheets' summary calls it addTokenProvider. */
    void addProvider (std::unique_ptr<Provider> provider);
    void removeTokenProvider (Provider* provider);
    int getNumTokenProviders() const;

    /** Any thread. */
    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** When the collection is dirty (a rebuild was requested, or it has no valid tokens):
        gathers the tokens of every provider on the calling thread, sorted by priority (higher
        first) and text, and publishes them when their texts differ from the published ones;
        the listeners hear of it later, on the message thread. */
    void rebuild();

    /** Set by a provider's rebuild signal until the next rebuild starts. */
    bool isRebuildPending() const noexcept { return rebuildPending; }

    /** True from the moment a rebuild is marked until it has ended. */
    bool isRebuilding() const noexcept { return rebuilding; }

    /** Marks the collection dirty; a background collection stops a running rebuild (waiting
        until its thread has ended) and starts a new one. */
    void requestRebuild();

    /** Under the write lock: marks the tokens invalid and empties them; then tells the
        listeners on the calling thread. */
    void clearTokens();

    bool hasValidTokens() const noexcept { return tokensValid; }

    // The collection's own description names this copyTokens; the editor tooltips' description calls
    // it getTokens. The collection's holds: it owns the list.
    /** A copy of the published token list, taken under the read lock (waits only while a
        rebuild swaps its list in, never for a whole rebuild). */
    List copyTokens() const;

    /** Whether any published token matches; never waits: false while a rebuild runs or is
        about to, and for an input that starts with a digit. */
    bool hasMatch (const juce::String& input, const juce::String& previousToken, int lineNumber) const;

    /** The sum of the texts' hash codes: equal for lists of the same texts. */
    static juce::int64 getHash (const List& list);

    /** Priority first (higher first), then text in code-point order. */
    static int compareTokens (const Token* a, const Token* b);

private:
    struct RebuildThread;

    /** Compares two tokens for the rebuild's sort, and throws AbortException to abandon the
        sort when a provider asks for the rebuild to stop. */
    struct Sorter
    {
        struct AbortException : std::exception
        {
        };

        int compareElements (const Token* a, const Token* b) const;

        const TokenCollection& collection;
        juce::Thread* thread;
    };

    void rebuildOn (juce::Thread* thread);
    void handleAsyncUpdate() override;
    void tellListeners();
    void tellRebuildState (bool isRunning);
    std::vector<std::shared_ptr<Listener::Anchor>> copyListeners() const;

    juce::Identifier language;
    juce::Array<Provider*> providers;
    juce::OwnedArray<Provider> ownedProviders;

    // The listeners change on the message thread while a rebuild reads them: readers take a
    // copy under this lock, and the rebuild thread holds it while it calls them (a listener
    // may change the list from inside a call).
    mutable std::recursive_mutex listenerLock;
    std::vector<std::weak_ptr<Listener::Anchor>> listeners;

    mutable vezu::SimpleReadWriteLock lock;
    List tokens;
    juce::int64 tokenHash = 0;
    std::atomic<bool> tokensValid{ false }, rebuildPending{ false }, rebuilding{ false };

    // Keeps rebuilds and changes of the provider list apart.
    juce::CriticalSection rebuildLock;

    // Restarts of the thread come from any thread; one at a time.
    juce::CriticalSection threadLock;
    std::unique_ptr<RebuildThread> rebuildThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TokenCollection)
};

} // namespace mcl
