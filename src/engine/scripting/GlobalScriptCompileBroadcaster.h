// What the script modules of one instance share through the main controller (its first base):
// the external script files, the web views' data, the compile listeners with the compile
// notification, the shared
// "Globals" object, the pending object released at a reset, the switches of the full
// recompilation and a hold on the process-wide registry of script DSP libraries.
#pragma once

#include "control/CompilableScript.h"
#include "engine/scripting/ExternalScriptFile.h"
#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "engine/scripting/SharedRegistrySlot.h"

#include <utility>
#include <vector>

namespace vezu
{

class WebViewData;

/** Told after a script module has been compiled. Message or scripting thread. */
class GlobalScriptCompileListener
{
public:
    virtual ~GlobalScriptCompileListener() { masterReference.clear(); }
    virtual void onScriptCompiled (CompilableScript* script) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalScriptCompileListener)
};

/** The lists and registries change only on the message thread or the scripting thread; none of
    these operations takes a lock. */
class GlobalScriptCompileBroadcaster
{
public:
    GlobalScriptCompileBroadcaster();
    virtual ~GlobalScriptCompileBroadcaster();

    // External script files ---------------------------------------------------------------------

    int getNumExternalScriptFiles() const noexcept { return externalScriptFiles.size(); }

    /** None when the index is out of range. */
    ExternalScriptFile::Ptr getExternalScriptFile (int index) const;

    /** The record of the file (files compared as the platform compares paths); without one, a
        new record is kept and returned when createIfMissing is set, else none. */
    ExternalScriptFile::Ptr getExternalScriptFile (const juce::File& f, bool createIfMissing = true);
    /** The record of a script of the embedded collection, by the reference scripts include it
        by; created and kept when there is none. */
    ExternalScriptFile::Ptr getEmbeddedScriptFile (const juce::String& reference);

    ExternalScriptFile::Ptr findOrAddExternalScriptFile (const juce::File& f)
    {
        return getExternalScriptFile (f, true);
    }

    /** Ignored when out of range. */
    void removeExternalScriptFile (int index);
    void clearExternalScriptFiles();

    // Web views --------------------------------------------------------------------------------

    /** The web view data registered under the id; without one, a new one made with the stored
        text as its project root, registered at the end. It stays until clearWebViewData.
        Any thread. The broadcaster's own description names it so; the web view's summary
        calls it getOrCreateWebViewData. */
    WebViewData& findOrAddWebViewData (const juce::String& id);

    /** Drops every entry (their servers stop). Any thread. */
    void clearWebViewData();

    /** The text a new web view data gets: the main controller stores its root folder there,
        against which the relative paths of web view resources resolve. Empty at first. */
    void setWebViewRoot (const juce::String& t);

    // Compile listeners ------------------------------------------------------------------------

    /** Appends to the first list (or the second) unless that list holds the listener already. */
    void addScriptCompileListener (GlobalScriptCompileListener* l, bool firstList = true);

    /** Removes the listener from both lists. */
    void removeScriptCompileListener (GlobalScriptCompileListener* l);

    /** The interface hook first (for the front interface script), then, while sending is on,
        every listener of the first list and then of the second; dead entries are dropped. The
        broadcaster's own description names it so; the script processors' summary calls it
        sendScriptCompileMessage. */
    void notifyScriptCompiled (CompilableScript* script);

    void setShouldSendCompileMessages (bool b) noexcept { sendCompileMessages = b; }
    bool shouldSendCompileMessages() const noexcept { return sendCompileMessages; }

    /** Off: compiling every script of a restored tree does nothing. On by default. */
    void setEnableCompileAllScripts (bool b) noexcept { compileAllScriptsEnabled = b; }
    bool isCompileAllScriptsEnabled() const noexcept { return compileAllScriptsEnabled; }

    // Shared objects ---------------------------------------------------------------------------

    /** The selection of interface components for editing; every compilation clears it. */
    ScriptComponentEditBroadcaster* getScriptComponentEditBroadcaster() noexcept { return editBroadcaster.get(); }

    /** The object scripts reach as "Globals". */
    juce::DynamicObject* getGlobalVariableObject() noexcept { return globalVariableObject.get(); }

    /** An object the next reset releases; no change when it is the same object. */
    void setPendingObject (juce::ReferenceCountedObject* o);
    juce::ReferenceCountedObject* getPendingObject() const noexcept { return pendingObject.get(); }

    // The controller's own description names these so; the summaries call them
    // installScriptLookAndFeel and getGlobalScriptLookAndFeel. This one only stores the object:
    // the main controller also installs a main look-and-feel for it.
    virtual void setCurrentScriptLookAndFeel (juce::ReferenceCountedObject* laf) { exchangeScriptLookAndFeel (laf); }

    /** Any thread. The object stays alive while the thread that releases it (the message
        thread, in a main controller) is the caller's. */
    juce::ReferenceCountedObject* getCurrentScriptLookAndFeel() const noexcept
    {
        const juce::SpinLock::ScopedLockType sl (scriptLookAndFeelLock);
        return currentScriptLookAndFeel.get();
    }

protected:
    /** Called before the listeners when the front interface script has been compiled. */
    virtual void interfaceScriptCompiled() {}

    /** Stores the object and hands back the one it replaces, for the caller to release. */
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject>
    exchangeScriptLookAndFeel (juce::ReferenceCountedObject* laf)
    {
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> next (laf);
        const juce::SpinLock::ScopedLockType sl (scriptLookAndFeelLock);
        std::swap (next, currentScriptLookAndFeel);
        return next;
    }

private:
    using ListenerList = juce::Array<juce::WeakReference<GlobalScriptCompileListener>>;
    using WebViewEntries = std::vector<std::pair<juce::String, juce::ReferenceCountedObjectPtr<WebViewData>>>;

    // Guards the stored text and the web view entries: scripts, the interface and the
    // restore reach them from their threads.
    juce::CriticalSection webViewLock;
    juce::String storedText;
    WebViewEntries webViewData;

    // Libraries opened by any script stay loaded while this instance lives.
    SharedDspFactoryRegistry::Ptr dspFactoryRegistry;

    // Scripts set it while they compile, resets from the loading thread; paints read it.
    mutable juce::SpinLock scriptLookAndFeelLock;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> currentScriptLookAndFeel;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> pendingObject;
    bool sendCompileMessages = true;
    bool compileAllScriptsEnabled = true;
    juce::DynamicObject::Ptr globalVariableObject;
    std::unique_ptr<ScriptComponentEditBroadcaster> editBroadcaster;
    juce::ReferenceCountedArray<ExternalScriptFile> externalScriptFiles;
    ListenerList compileListeners[2];

    JUCE_DECLARE_NON_COPYABLE (GlobalScriptCompileBroadcaster)
};

} // namespace vezu
