/*
 * Supplies the completion list for a script: include files, code templates, interface content
 * methods, the names the script engine holds with their methods, constants and children, and
 * keywords. A rebuild calls addTokens, which holds the script lock while it gathers;
 * addObjectTokens and addChildTokens call each other to walk nested values. The token classes turn
 * API tree entries and debug entries into insert text, description, priority and colour. A
 * compilation of the provider's own source requests a new rebuild, and an abort signal clears the
 * collection's list.
 */
#include "scripting/completion/TokenProvider.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/core/ApiHelpers.h"

#include "control/ModuleHost.h"
#include "runtime/scripting/ApiClass.h"

namespace vezu::completion
{

namespace
{
// A property the entry lacks comes back as an empty string, so a method without "arguments" simply
// adds nothing to its insert text.
juce::String property (const juce::ValueTree& entry, const char* name)
{
    return entry.getProperty (name).toString();
}

// The "\t \n" in the body is also a marker: ObjectMethodToken::getRangesToSelect looks for exactly
// these characters to find a function body, so the two must change together.
juce::String functionTemplate (const juce::String& arguments)
{
    return "function(" + arguments + ")\n{\n\t \n}";
}

// The current thread is null when it was not started as a juce::Thread, such as the message
// thread; a rebuild run there by its owner is not stopped by this test.
bool currentThreadShouldExit()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}
} // namespace

//==============================================================================
TokenProvider::KeywordToken::KeywordToken (const juce::String& keyword) : Token (keyword)
{
    description = "ZidiDoredo keyword";
    priority = 50;
    colour = juce::Colour (0x88EE55CCu);
}

// Keywords are offered only while there is no previous token. The line number is ignored, so a
// line range set on a keyword has no effect. Through matchesInput, "re" finds "return" by its
// start, and "tur" finds it too because three characters may match anywhere.
bool TokenProvider::KeywordToken::matches (const juce::String& input, const juce::String& previousToken, int) const
{
    return previousToken.isEmpty() && matchesInput (input, text);
}

TokenProvider::ApiToken::ApiToken (const juce::String& className, const juce::ValueTree& methodEntry)
    : TokenWithDot (createInsertText (className, methodEntry), className),
      link (createApiLink (className, property (methodEntry, "name")))
{
    description = withDocReference (property (methodEntry, "description"), link);
    priority = 100;
    colour = juce::Colour (0xFF66AACCu);
}

// The arguments bring their own brackets: class "A", name "f" and arguments "(int x)" give
// "A.f(int x)", from which the base class later selects "int x" as the placeholder.
juce::String TokenProvider::ApiToken::createInsertText (const juce::String& className,
                                                        const juce::ValueTree& methodEntry)
{
    return className + "." + property (methodEntry, "name") + property (methodEntry, "arguments");
}

// The object must not be null, as its name is read at once. It is moved into objectEntry, so the
// body must not use the parameter. The link takes its class name from the entry's parent, which
// means the entry has to be still attached to its class in the API tree.
TokenProvider::ObjectMethodToken::ObjectMethodToken (const juce::ValueTree& entry, DebugInformationBase::Ptr object)
    : TokenWithDot (createMethodInsertText (entry, object->getTextForName()), object->getTextForName()),
      link (createApiLink (entry.getParent().getType().toString(), property (entry, "name"))), methodEntry (entry),
      objectEntry (std::move (object))
{
    description = withDocReference (property (entry, "description"), link);
    priority = 100;
    colour = juce::Colour (0xFFEE88CCu);
}

juce::Array<juce::Range<int>> TokenProvider::ObjectMethodToken::getRangesToSelect (const juce::String& input) const
{
    const auto code = getCodeToInsert (input);

    // A function body goes before the argument names: for "p.f(function(g)...)" the base class
    // would select the "g" of the template instead of the place where the code is to be written.
    if (code.contains ("\t \n"))
        return functionBodySelection (code);

    return Token::getRangesToSelect (input);
}

TokenProvider::DebugInformationToken::DebugInformationToken (DebugInformationBase::Ptr e, const juce::ValueTree& tree,
                                                             juce::Colour tokenColour, DebugInformationBase::Ptr parent)
    : TokenWithDot (e->getCodeToken(), parent != nullptr ? parent->getTextForName() : juce::String()),
      entry (std::move (e)), apiTree (tree)
{
    static const juce::String parentMarker ("%PARENT%");

    // Everything up to the last marker is replaced by the parent's name: with parent "list",
    // "%PARENT%[0]" becomes "list[0]". Without a parent the marker stays in the text, and the last
    // step of addTokens removes such a token.
    if (parent != nullptr && text.contains (parentMarker))
        text = parent->getTextForName() + text.fromLastOccurrenceOf (parentMarker, false, false);

    // From here on the entry member has to be used, since the parameter was moved from in the
    // initialiser list.
    const auto dataType = entry->getTextForDataType();
    const auto isGlobalApiObject = dataType.isNotEmpty() && getGlobalApiClassNames().contains (dataType);

    if (dataType.isNotEmpty())
        link = "/scripting/scripting-api/" + toUrlForm (dataType);

    // Higher priorities sort first, so these names (110) come before methods (100), named colours
    // (60) and keywords (50).
    priority = 110;
    colour = tokenColour;

    if (isGlobalApiObject)
    {
        description = " [Doc Reference](" + documentationBaseAddress() + link + ")";
    }
    else
    {
        // Two spaces before the line break make it a hard break in markdown, which keeps the type
        // on its own line above the description.
        description = "**Type:** `" + entry->getTextForType() + "`  \n";

        const auto entryDescription = entry->getDescription().getText();

        if (entryDescription.isNotEmpty())
            description << entryDescription;
    }
}

//==============================================================================
TokenProvider::TokenProvider (Source& s, MainController* mc)
    : scriptLock (s.getScriptLock()), source (&s), host (hostOf (mc))
{
    // The host may be null; then no compile notification is registered here.
    if (auto* h = host.get())
        h->getScriptCompileBroadcaster().addScriptCompileListener (this);

    s.getAbortBroadcaster().addListener (
        this, [] (TokenProvider& p, bool) { p.abortCallback(); }, false);
}

TokenProvider::~TokenProvider()
{
    if (auto* h = host.get())
        h->getScriptCompileBroadcaster().removeScriptCompileListener (this);

    // The source is looked up only once the lock is held, and it may be gone by then, in which
    // case there is no broadcaster left to leave.
    const juce::ScopedLock sl (scriptLock);

    if (auto* s = source.get())
        s->getAbortBroadcaster().removeListener (this);
}

void TokenProvider::onScriptCompiled (CompilableScript* script)
{
    // A script of another kind turns into null in this cast, and scriptWasCompiled ignores null.
    scriptWasCompiled (dynamic_cast<Source*> (script));
}

const juce::StringArray& TokenProvider::getKeywords()
{
    static const juce::StringArray keywords{ "var",      "if",      "else",     "do",        "null",     "while",
                                             "for",      "break",   "continue", "undefined", "function", "return",
                                             "true",     "false",   "new",      "typeof",    "switch",   "case",
                                             "default",  "reg",     "in",       "inline",    "const",    "global",
                                             "local",    "include", "readLock", "writeLock", "extern",   "namespace",
                                             "isDefined" };

    return keywords;
}

const juce::StringArray& TokenProvider::getGlobalApiClassNames()
{
    static const auto names = ApiHelpers::getGlobalApiClassNames();
    return names;
}

void TokenProvider::scriptWasCompiled (Source* compiled)
{
    // The null test is needed besides the comparison: with the source gone, two null pointers
    // would count as a match. On a background collection requestRebuild can wait for the running
    // pass to end, and that pass may be waiting for the script lock in addTokens, so the caller
    // must not hold that lock here.
    if (compiled != nullptr && compiled == source.get())
        requestRebuild();
}

// Besides the calls in addTokens, the collection's sort asks this before every comparison, so it
// has to stay cheap and must not block. Answering true there ends the sort, and the tokens are
// published unsorted. A null thread only skips the exit test.
bool TokenProvider::shouldAbortRebuild (juce::Thread* thread) const
{
    if (thread != nullptr && thread->threadShouldExit())
        return true;

    // A compilation holds the lock: stop now, its notification starts a fresh rebuild.
    const juce::ScopedTryLock sl (scriptLock);

    if (!sl.isLocked())
        return true;

    // The source is read after the lock has been taken. Within addTokens the same thread already
    // holds that lock, and as it is re-entrant the try succeeds; the answer then rests on the
    // thread, the source and the API state.
    auto* s = source.get();
    return s == nullptr || s->isApiRebuilding();
}

// The counterpart of shouldAbortRebuild for the nested walks: it finds the thread itself and asks
// the source whether the token rebuild should stop, rather than whether the API is being rebuilt.
bool TokenProvider::shouldStop() const
{
    if (currentThreadShouldExit())
        return true;

    const juce::ScopedTryLock sl (scriptLock);

    if (!sl.isLocked())
        return true;

    auto* s = source.get();
    return s == nullptr || s->shouldStopTokenRebuild();
}

bool TokenProvider::methodTakesFunction (const juce::ValueTree& methodEntry)
{
    const auto name = property (methodEntry, "name");

    // These parts match anywhere in the name and by case: "setTimerCallback" counts, "callback"
    // does not. "setOn" must stay in the list for the method templates of createMethodInsertText
    // to be reached.
    for (auto* part : { "Callback", "setPaintRoutine", "setErrorFunction", "setOn" })
        if (name.contains (part))
            return true;

    // Compared as whole names, so that "findIndex" or "mapping" is not taken for a method with a
    // function argument.
    return name == "find" || name == "filter" || name == "map" || name == "some";
}

// Builds the call with a ready function body in place of a callback argument. For object "p",
// method "setPaintRoutine" and arguments "(var paintFunction)" the result is
// "p.setPaintRoutine(function(g) {...});", with the body on lines of its own. Methods that take no
// function, by methodTakesFunction, get no closing semicolon.
juce::String TokenProvider::createMethodInsertText (const juce::ValueTree& methodEntry, const juce::String& objectName)
{
    const auto name = property (methodEntry, "name");
    const auto text = objectName + "." + name;
    auto arguments = property (methodEntry, "arguments");

    if (!methodTakesFunction (methodEntry))
        return text + arguments.replace ("var callback", "function()\n{\t \n}");

    static const std::pair<const char*, const char*> parameterTemplates[] = {
        { "timerCallback", "" },
        { "paintFunction", "g" },
        { "mouseCallbackFunction", "event" },
        { "loadingCallback", "isPreloading" },
        { "loadCallback", "obj" },
        { "saveCallback", "" },
        { "loadingFunction", "" },
        { "displayFunction", "displayValue" },
        { "contentFunction", "changedIndex" },
        { "testFunction", "currentValue, index, arr" },
        { "errorCallback", "state, message" },
        { "playbackCallback", "timestamp, playState" },
        { "updateCallback", "index, value" },
        { "presetPreCallback", "presetData" },
        { "presetPostCallback", "presetFile" },
        { "newProcessFunction", "fftData, startIndex" },
        { "backgroundTaskFunction", "thread" },
        { "newFinishCallback", "isFinished, wasCancelled" },
    };

    // Only a parameter written with "var " before its name is replaced; other arguments keep their
    // text. The template's argument list gives the names the inserted function receives.
    for (const auto& [parameter, templateArguments] : parameterTemplates)
        if (arguments.contains (parameter))
            arguments = arguments.replace ("var " + juce::String (parameter), functionTemplate (templateArguments));

    static const std::pair<const char*, const char*> methodTemplates[] = {
        { "setOnBeatChange", "beatIndex, isNewBar" },
        { "setOnSignatureChange", "nom, denom" },
        { "setOnTempoChange", "newTempo" },
        { "setOnTransportChange", "isPlaying" },
    };

    // These methods name their parameter just "f", which says nothing about its arguments, so the
    // method name picks the template: "(var f)" of "setOnTempoChange" becomes a function with the
    // argument "newTempo".
    for (const auto& [method, templateArguments] : methodTemplates)
        if (text.contains (method))
            arguments = arguments.replace ("var f", functionTemplate (templateArguments));

    return text + arguments + ";";
}

// True means the object's type was found in the API tree and its members were handled here;
// addChildTokens then does not walk the children. False sends it on to them. Look-and-feel
// function names are added in either case, as they do not depend on the API tree.
bool TokenProvider::addObjectTokens (mcl::TokenCollection::List& tokens, DebugInformationBase::Ptr entry,
                                     const juce::ValueTree& apiTree, bool includeStringMethods) const
{
    auto* object = entry->getObject();

    if (auto* lookAndFeel = dynamic_cast<LookAndFeelFunctionNames*> (object))
        for (const auto& functionName : lookAndFeel->getLookAndFeelFunctionNames())
            tokens.add (new LookAndFeelToken (entry->getTextForName(), functionName));

    const auto typeName = object != nullptr ? object->getObjectTypeName().toString() : juce::String();

    if (typeName.isEmpty())
        return false;

    const auto classEntry = apiTree.getChildWithName (typeName);

    if (!classEntry.isValid())
        return false;

    if (!includeStringMethods && typeName == "String")
        return false;

    for (const auto& method : classEntry)
    {
        if (shouldStop())
            break;

        tokens.add (new ObjectMethodToken (method, entry));
    }

    if (auto* api = dynamic_cast<ApiClass*> (object))
    {
        for (int i = 0; i < api->getNumConstants(); ++i)
        {
            const auto name = api->getConstantName (i).toString();
            const auto value = api->getConstantValue (i);

            if (value.getDynamicObject() != nullptr)
            {
                // The lambda shares ownership of the object, so the entry stays usable for as long
                // as a token refers to it, and it asks for the constant's value at each call
                // instead of keeping a copy.
                juce::ReferenceCountedObjectPtr<ApiClass> holder (api);
                DebugInformationBase::Ptr constantEntry (new LambdaValueInformation (
                    [holder, i] { return holder->getConstantValue (i); }, entry->getTextForName() + "." + name));
                tokens.add (new DebugInformationToken (
                    constantEntry, apiTree, juce::Colour (mcl::TokenCollection::Token::defaultColour), entry));
                addChildTokens (tokens, constantEntry, juce::Colour (mcl::TokenCollection::Token::defaultColour),
                                apiTree, includeStringMethods);
            }
            else
            {
                tokens.add (new ObjectConstantToken (entry->getTextForName(), name, value));
            }
        }
    }

    return true;
}

// Adds the children of an entry, each with its own members below it; the entry itself is the
// caller's to add. An entry that is not autocompleteable therefore still appears, but nothing
// beneath it does.
void TokenProvider::addChildTokens (mcl::TokenCollection::List& tokens, DebugInformationBase::Ptr entry,
                                    juce::Colour colour, const juce::ValueTree& apiTree,
                                    bool includeStringMethods) const
{
    juce::ignoreUnused (colour);

    if (!entry->isAutocompleteable())
        return;

    auto* s = source.get();

    for (int i = 0; i < entry->getNumChildElements(); ++i)
    {
        if (shouldStop())
            return;

        auto child = entry->getChildElement (i);

        // A null child ends the walk of this entry; the siblings after it are not visited.
        if (child == nullptr)
            return;

        // Children of "Colours" are shown in the colour their own value describes, all others in
        // the colour of their type. With the source gone the default colour stands in.
        const auto isColour = entry->getTextForName() == "Colours";
        const auto childColour = isColour ? juce::Colour (VarConversions::toColour (child->getTextForValue()))
                                          : (s != nullptr ? s->getColourForType (child->getType())
                                                          : juce::Colour (mcl::TokenCollection::Token::defaultColour));

        auto* token = new DebugInformationToken (child, apiTree, childColour, entry);

        // Lowered from 110 to 60, so that the long list of named colours sorts below variables and
        // methods but still above the keywords.
        if (isColour)
            token->priority = 60;

        tokens.add (token);

        if (!addObjectTokens (tokens, child, apiTree, includeStringMethods))
            addChildTokens (tokens, child, childColour, apiTree, includeStringMethods);
    }
}

void TokenProvider::addTokens (mcl::TokenCollection::List& tokens)
{
    // Held until the method returns, so whoever else needs the script lock waits for the whole
    // gathering; the stop tests between items keep that wait short. The collection's rebuild lock
    // is already held by the caller, so the order is rebuild lock first, script lock second.
    const juce::ScopedLock sl (scriptLock);
    auto* s = source.get();

    if (s == nullptr)
        return;

    auto* thread = juce::Thread::getCurrentThread();

    // 1. Script files that an include statement could name.
    const auto folder = s->getScriptsFolder();

    if (folder.isDirectory())
    {
        const auto watched = s->getWatchedScriptFiles();

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.js", juce::File::findFiles))
        {
            const auto& file = entry.getFile();
            const auto directory = file.getParentDirectory().getFullPathName();

            // The two folder names are searched for in the full path of the file's directory, so
            // they also exclude files when they occur further up, above the scripts folder.
            if (entry.isHidden() || watched.contains (file) || directory.contains ("ScriptProcessors") ||
                directory.contains ("ConnectedScripts"))
                continue;

            tokens.add (new IncludeFileToken (folder, file));
        }
    }

    const auto apiTree = s->getApiTree();

    // 2. Code templates need a template entry per class; the API tree has them when it has any.
    auto variables = s->getTemplateVariables();
    // "g" is the argument name that createMethodInsertText writes into a paint function, so the
    // Graphics methods complete inside the inserted body.
    variables.set ("g", "Graphics");

    for (int i = 0; i < variables.size(); ++i)
    {
        const auto variable = variables.getAllKeys()[i];
        // A class the tree does not know gives an invalid entry, and the loop over it runs zero
        // times.
        const auto classEntry = apiTree.getChildWithName (variables.getAllValues()[i]);

        if (variable.isEmpty())
            continue;

        for (const auto& templateEntry : classEntry)
        {
            auto* t = new TemplateToken (
                variable + "." + property (templateEntry, "name") + property (templateEntry, "arguments"), variable);
            t->description = property (templateEntry, "description");
            t->priority = variable == "g" ? 110 : 100;
            t->colour = juce::Colour (0xFFAAAA66u);
            tokens.add (t);
        }
    }

    if (s->hasEngine())
    {
        // 3. The interface content methods.
        for (const auto& method : apiTree.getChildWithName ("Content"))
        {
            if (currentThreadShouldExit() || s->isApiRebuilding())
                return;

            tokens.add (new ApiToken ("Content", method));
        }

        // 4. The names the engine holds.
        for (int i = 0; i < s->getNumDebugObjects(); ++i)
        {
            if (shouldAbortRebuild (thread))
                return;

            auto entry = s->getDebugInformation (i);

            if (entry == nullptr)
                return;

            tokens.add (new DebugInformationToken (entry, apiTree, s->getColourForType (entry->getType())));

            if (auto* object = entry->getObject())
            {
                const auto typeName = object->getObjectTypeName().toString();

                // Methods of global API classes are offered under the class name, those of other
                // objects under the name of the entry that holds them.
                if (getGlobalApiClassNames().contains (typeName))
                {
                    for (const auto& method : apiTree.getChildWithName (typeName))
                    {
                        if (shouldAbortRebuild (thread))
                            return;

                        tokens.add (new ApiToken (typeName, method));
                    }
                }
                else
                {
                    addObjectTokens (tokens, entry, apiTree, true);
                }
            }

            // Unlike in addChildTokens, the result of addObjectTokens is not consulted: a
            // top-level entry offers its children as well as its methods.
            addChildTokens (tokens, entry, s->getColourForType (entry->getType()), apiTree, true);

            // The engine is asked for again after each entry; once it has gone, the names gathered
            // from it are dropped. The list is shared by the providers of a pass, so tokens added
            // before this call go too.
            if (!s->hasEngine())
            {
                tokens.clear();
                return;
            }
        }
    }

    // 5. Keywords.
    for (const auto& keyword : getKeywords())
        tokens.add (new KeywordToken (keyword));

    // 6. Watch-table children and per-callback entries are not offered.
    for (int i = tokens.size(); --i >= 0;)
    {
        // Walking from the end keeps the remaining indices valid while tokens are removed. The
        // text is a reference into the token, so it must not be used after the removal.
        const auto& text = tokens.getUnchecked (i)->text;

        // Examples are "list[0]" and "onNote.args"; the marker test catches debug entries that
        // were added without a parent.
        if (text.contains ("[") || text.contains ("%PARENT%") || text.endsWith (".args") || text.endsWith (".locals"))
            tokens.remove (i);
    }
}

void TokenProvider::abortCallback()
{
    // The list empties at once and the listeners are told on the calling thread. Clearing starts
    // no new pass by itself; the next compilation of the source requests one.
    if (auto* owner = collection.get())
        owner->clearTokens();
}

} // namespace vezu::completion
