// The script engine's completion token provider: include files, API methods, the names that
// the compiled engine holds and the language keywords, rebuilt after each compilation of the
// one script module it serves. Nothing here runs while audio is processed.
//
// The provider reads its module through TokenProvider::Source, which the script processor
// implements; tests use a fake.

#pragma once

#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/completion/CompletionTokens.h"
#include "scripting/completion/DebugInformationBase.h"
#include "runtime/updaters/LambdaBroadcaster.h"

namespace vezu
{
class MainController;
class ModuleHost;
} // namespace vezu

namespace vezu::completion
{

/** The API documentation: one child per class (type = class name), whose children are its
    methods with the properties "name", "arguments" and "description". */
using ApiDocumentationTree = juce::ValueTree;

class TokenProvider : public mcl::TokenCollection::Provider, public GlobalScriptCompileListener
{
public:
    /** What the provider needs of the script module it serves. */
    class Source
    {
    public:
        virtual ~Source() = default;

        /** The "ScriptLock", held for a whole token run. */
        virtual juce::CriticalSection& getScriptLock() = 0;

        /** The project's scripts folder and the script files the module already watches. */
        virtual juce::File getScriptsFolder() const = 0;
        virtual juce::Array<juce::File> getWatchedScriptFiles() const = 0;

        /** The API documentation tree (classes with their method entries) and whether it is
            being rebuilt. */
        virtual ApiDocumentationTree getApiTree() const = 0;
        virtual bool isApiRebuilding() const = 0;

        /** (variable name, class name) pairs that get code templates. */
        virtual juce::StringPairArray getTemplateVariables() const { return {}; }

        /** Whether the module has a compiled engine, and its debug information. */
        virtual bool hasEngine() const = 0;
        virtual int getNumDebugObjects() const = 0;
        virtual DebugInformationBase::Ptr getDebugInformation (int index) const = 0;

        /** Sends true, on the aborting thread, when the module's engine aborts or is destroyed. */
        virtual LambdaBroadcaster<bool>& getAbortBroadcaster() = 0;

        /** The token colour of a debug-entry type. */
        virtual juce::Colour getColourForType (int type) const = 0;

        /** Set while the module asks running rebuilds to stop. */
        virtual bool shouldStopTokenRebuild() const { return false; }

    protected:
        /** The module's teardown calls this under the "ScriptLock" before anything goes, so a
            rebuild that holds the lock either sees the module whole or not at all. */
        void detachFromTokenProviders() noexcept { masterReference.clear(); }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Source)
    };

    struct KeywordToken : public mcl::TokenCollection::Token
    {
        explicit KeywordToken (const juce::String& keyword);
        bool matches (const juce::String& input, const juce::String& previousToken, int lineNumber) const override;
    };

    struct ApiToken : public TokenWithDot
    {
        ApiToken (const juce::String& className, const juce::ValueTree& methodEntry);
        juce::String getDocumentationLink() const override { return link; }

        static juce::String createInsertText (const juce::String& className, const juce::ValueTree& methodEntry);

        juce::String link;
    };

    struct ObjectMethodToken : public TokenWithDot
    {
        ObjectMethodToken (const juce::ValueTree& methodEntry, DebugInformationBase::Ptr objectEntry);
        juce::Array<juce::Range<int>> getRangesToSelect (const juce::String& input) const override;
        juce::String getDocumentationLink() const override { return link; }

        juce::String link;
        juce::ValueTree methodEntry;
        DebugInformationBase::Ptr objectEntry;
    };

    struct DebugInformationToken : public TokenWithDot
    {
        DebugInformationToken (DebugInformationBase::Ptr entry, const ApiDocumentationTree& apiTree,
                               juce::Colour tokenColour, DebugInformationBase::Ptr parent = nullptr);
        juce::String getDocumentationLink() const override { return link; }

        juce::String link;
        DebugInformationBase::Ptr entry;
        ApiDocumentationTree apiTree;
    };

    /** With a main controller the provider hears of every compilation it reports. The source's
        "ScriptLock" must outlive the provider (it is the main controller's). */
    explicit TokenProvider (Source& source, MainController* mainController = nullptr);
    ~TokenProvider() override;

    /** Called on the thread that reports compilations: only the provider's own module makes
        the collection rebuild. */
    void scriptWasCompiled (Source* compiled);

    void onScriptCompiled (CompilableScript* script) override;

    /** Any thread: true when the thread should exit, the module is gone or its API rebuilds.
        The interpreter's description calls it shouldAbortTokenRebuild; it overrides the code
        editor's token-collection provider, whose own description names it shouldAbortRebuild,
        and an override takes its base's name. */
    bool shouldAbortRebuild (juce::Thread* thread) const override;

    /** Runs on the collection's rebuild thread, under the "ScriptLock". */
    void addTokens (mcl::TokenCollection::List& tokens) override;

    /** Runs on the thread that aborts or destroys the engine (through the module's abort
        broadcaster): empties the collection. */
    void abortCallback();

    // The helpers behind the object and member tokens.
    static bool methodTakesFunction (const juce::ValueTree& methodEntry);
    static juce::String createMethodInsertText (const juce::ValueTree& methodEntry, const juce::String& objectName);
    bool addObjectTokens (mcl::TokenCollection::List& tokens, DebugInformationBase::Ptr entry,
                          const ApiDocumentationTree& apiTree, bool includeStringMethods) const;
    void addChildTokens (mcl::TokenCollection::List& tokens, DebugInformationBase::Ptr entry, juce::Colour colour,
                         const ApiDocumentationTree& apiTree, bool includeStringMethods) const;

    /** The 31 keywords, in the order they are offered. */
    static const juce::StringArray& getKeywords();

    /** The thirteen global API objects, whose data types link to their reference pages. */
    static const juce::StringArray& getGlobalApiClassNames();

private:
    bool shouldStop() const;

    // The module is read on the rebuild thread only under its "ScriptLock", which its teardown
    // takes too: the weak reference alone could turn stale between the check and the use.
    juce::CriticalSection& scriptLock;
    juce::WeakReference<Source> source;
    juce::WeakReference<ModuleHost> host;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TokenProvider)
};

} // namespace vezu::completion
