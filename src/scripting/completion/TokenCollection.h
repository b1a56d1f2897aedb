// The completion token collection that code editors ask for suggestions, as far as the script
// engine's token provider needs it: tokens with their matching rules, providers that add
// tokens, and a rebuild that collects them. The code editor builds its popup on top of this.

#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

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
        static constexpr juce::uint32 defaultColour = 0xFFBBBBBBu;

        /** The text match: case-insensitive; an empty input matches; an input of more than two
            characters matches anywhere in the code, a shorter one only at its start. */
        static bool matchesInput (const juce::String& input, const juce::String& code);

        /** The text match, and the line inside the token's line range (empty: everywhere). */
        virtual bool matches (const juce::String& input, const juce::String& previousToken, int lineNumber) const;
        virtual bool equals (const Token* other) const;

        /** The argument names between "(" or "<" and "," or ")" or ">" of the inserted code:
            what the editor selects after inserting. */
        virtual juce::Array<juce::Range<int>> getSelectionRanges (const juce::String& input) const;

        /** The path of the token's documentation page; empty for none. */
        virtual juce::String getLink() const { return {}; }

        virtual juce::String getCodeToInsert (const juce::String& input) const;

        juce::String markdownDescription;
        juce::String tokenContent;
        juce::Colour c{ defaultColour };
        int priority = 0;
        juce::Range<int> tokenRange;
    };

    using List = juce::ReferenceCountedArray<Token>;

    struct Provider
    {
        virtual ~Provider();

        /** Adds the provider's tokens; called by the rebuild, possibly on a background thread. */
        virtual void addTokens (List& tokens) = 0;

        /** Asked between items: true ends the provider's part of the rebuild early. */
        virtual bool shouldAbortTokenRebuild (juce::Thread* thread) const;

        /** Asks the owning collection to rebuild. */
        void signalRebuild();

        juce::WeakReference<TokenCollection> assignedCollection;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tokenListWasRebuilt() = 0;
    };

    /** The language the collection completes ("CSS", ...); empty for none. A collection that
        builds in the background rebuilds on its own thread whenever it is marked dirty, so a
        big token set never stalls the editor; the others rebuild when their owner asks. */
    explicit TokenCollection (const juce::String& languageId = {}, bool buildInBackground = false);
    ~TokenCollection() override;

    const juce::String& getLanguage() const noexcept { return language; }
    bool buildsInBackground() const noexcept { return rebuildThread != nullptr; }

    /** The collection does not own these providers; they must outlive it or be removed. */
    void addTokenProvider (Provider* provider);

    /** This one the collection owns: it lives until the collection goes. */
    void addTokenProvider (std::unique_ptr<Provider> provider);
    void removeTokenProvider (Provider* provider);
    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    /** When the collection is dirty (a rebuild was requested, or it has no valid tokens):
        collects the tokens of every provider, highest priority first, and tells the listeners.
        Listeners of a background rebuild are told on the message thread. */
    void rebuild();

    /** Set by a provider's rebuild signal until the next rebuild. */
    bool isRebuildPending() const noexcept { return rebuildPending; }

    /** Marks the collection dirty; a background collection starts rebuilding. */
    void requestRebuild() noexcept;

    /** Under the write lock: marks the tokens invalid and empties them; then tells the listeners. */
    void clearTokens();

    bool hasValidTokens() const noexcept { return tokensValid; }

    /** A copy of the token list, taken under the lock. */
    List getTokens() const;

private:
    struct RebuildThread;

    void rebuildOn (juce::Thread* thread);
    void handleAsyncUpdate() override;

    juce::String language;
    juce::Array<Provider*> providers;
    juce::OwnedArray<Provider> ownedProviders;
    juce::Array<Listener*> listeners;

    void tellListeners();
    mutable juce::ReadWriteLock lock;
    List tokens;
    std::atomic<bool> tokensValid{ false }, rebuildPending{ false };

    // Keeps a background rebuild and changes of the provider list apart.
    juce::CriticalSection rebuildLock;
    std::unique_ptr<RebuildThread> rebuildThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TokenCollection)
};

} // namespace mcl
