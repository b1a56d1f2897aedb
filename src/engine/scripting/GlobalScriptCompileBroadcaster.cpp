/*
 * Keeps the objects that the scripts of one instance share and tells listeners about compilations.
 * The script file and web view lookups search linearly and add an entry when none matches, so
 * repeated requests reach the same object. A compilation passes through notifyScriptCompiled,
 * first to the interface hook and then to the two listener lists in order. The web view entries
 * and their root text are guarded by webViewLock, while the file and listener lists rely on the
 * caller's thread.
 */
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"

#include "engine/webview/WebViewData.h"

namespace vezu
{

GlobalScriptCompileBroadcaster::GlobalScriptCompileBroadcaster()
    : globalVariableObject (new juce::DynamicObject()),
      editBroadcaster (std::make_unique<ScriptComponentEditBroadcaster>())
{
}

GlobalScriptCompileBroadcaster::~GlobalScriptCompileBroadcaster()
{
    clearWebViewData();
    clearExternalScriptFiles();
    pendingObject = nullptr;
    currentScriptLookAndFeel = nullptr;
}

ExternalScriptFile::Ptr GlobalScriptCompileBroadcaster::getExternalScriptFile (int index) const
{
    return externalScriptFiles[index];
}

ExternalScriptFile::Ptr GlobalScriptCompileBroadcaster::getExternalScriptFile (const juce::File& f,
                                                                               bool createIfMissing)
{
    // juce::File compares as the platform does: case-insensitive where the file system is, so
    // two different files on Linux never share one record (saving one would overwrite the other).
    for (auto* e : externalScriptFiles)
        if (!e->isEmbeddedScript() && e->getFile() == f)
            return e;

    if (!createIfMissing)
        return nullptr;

    ExternalScriptFile::Ptr created (new ExternalScriptFile (f));
    externalScriptFiles.add (created);
    return created;
}

ExternalScriptFile::Ptr GlobalScriptCompileBroadcaster::getEmbeddedScriptFile (const juce::String& reference)
{
    for (auto* e : externalScriptFiles)
        if (e->isEmbeddedScript() && e->getPath() == reference)
            return e;

    auto created = ExternalScriptFile::forEmbeddedScript (reference);
    externalScriptFiles.add (created);
    return created;
}

void GlobalScriptCompileBroadcaster::removeExternalScriptFile (int index)
{
    if (!juce::isPositiveAndBelow (index, externalScriptFiles.size()))
        return;

    // Shrinks its storage when fewer than half of it is used.
    externalScriptFiles.remove (index);
}

void GlobalScriptCompileBroadcaster::clearExternalScriptFiles()
{
    externalScriptFiles.clear();
}

WebViewData& GlobalScriptCompileBroadcaster::findOrAddWebViewData (const juce::String& id)
{
    const juce::ScopedLock sl (webViewLock);

    // Search and insertion share one lock, so two threads asking for the same id get the same
    // data. The returned reference is to the heap object, not to the vector's slot, and survives
    // later growth of the vector.
    for (auto& [entryId, data] : webViewData)
        if (entryId == id)
            return *data;

    webViewData.emplace_back (id, new WebViewData (storedText));
    return *webViewData.back().second;
}

void GlobalScriptCompileBroadcaster::clearWebViewData()
{
    WebViewEntries released;

    {
        const juce::ScopedLock sl (webViewLock);
        std::swap (released, webViewData);
    }

    // Outside the lock: a data object's server waits for its threads when it goes.
    released.clear();
}

void GlobalScriptCompileBroadcaster::setWebViewRoot (const juce::String& t)
{
    const juce::ScopedLock sl (webViewLock);
    // Entries that exist already keep the text they were made with; only data created afterwards
    // gets the new one.
    storedText = t;
}

void GlobalScriptCompileBroadcaster::addScriptCompileListener (GlobalScriptCompileListener* l, bool firstList)
{
    if (l == nullptr)
        return;

    auto& list = compileListeners[firstList ? 0 : 1];

    // The check covers the chosen list only. A listener added to both lists is told twice per
    // compilation.
    if (!list.contains (l))
        list.add (l);
}

void GlobalScriptCompileBroadcaster::removeScriptCompileListener (GlobalScriptCompileListener* l)
{
    for (auto& list : compileListeners)
        list.removeAllInstancesOf (l);
}

void GlobalScriptCompileBroadcaster::notifyScriptCompiled (CompilableScript* script)
{
    // Runs before the sendCompileMessages test, so the interface hook is called even while
    // listener messages are off.
    if (script != nullptr && script->isFrontInterfaceScript())
        interfaceScriptCompiled();

    if (!sendCompileMessages)
        return;

    for (auto& list : compileListeners)
    {
        // A copy: a listener may add or remove listeners while it is told.
        const auto listeners = list;

        // The weak references are resolved one by one, so a listener deleted by an earlier one in
        // this round is skipped. The second list is copied only after the first has been told, so
        // additions made to it meanwhile still count.
        for (const auto& w : listeners)
            if (auto* l = w.get())
                l->onScriptCompiled (script);

        list.removeIf ([] (const juce::WeakReference<GlobalScriptCompileListener>& r) { return r.get() == nullptr; });
    }
}

void GlobalScriptCompileBroadcaster::setPendingObject (juce::ReferenceCountedObject* o)
{
    // Replacing the object drops this reference to the old one, which deletes it if nothing else
    // holds it.
    if (o != pendingObject.get())
        pendingObject = o;
}

} // namespace vezu
