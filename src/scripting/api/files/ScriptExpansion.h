// The script's side of expansions: the handler object ("ExpansionHandler") over the main
// controller's expansion handler with its error, expansion and install callbacks, the
// installation progress record, one reference object per expansion ("Expansion"), and the
// data provider that serves an expansion's public icon.
//
// Threads: methods run on the thread that runs the script. Notifications arrive on the thread
// the expansion handler uses (message thread, or the installation's thread); they never run
// script code themselves but queue jobs for the scripting thread pool.
#pragma once

#include "engine/expansions/ExpansionHandler.h"
#include "pools/pools/PoolDataProvider.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vezu
{

class ScriptExpansionReference final : public ConstScriptingObject
{
public:
    ScriptExpansionReference (JavascriptProcessor* p, Expansion* e);

    juce::Identifier getObjectTypeName() const override { return "Expansion"; }
    bool objectExists() const override { return expansion != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    Expansion* getExpansion() const { return expansion.get(); }

    /** The expansion, or none after reporting "Expansion was deleted". */
    Expansion* getLiveExpansion() const;

    /** The data file below the expansion's "AdditionalSourceCode/" folder; none for an empty
        path or one that leads out of that folder. */
    juce::File resolveDataFile (const juce::String& relativePath) const;

    juce::var loadDataFile (const juce::String& relativePath) const;
    bool writeDataFile (const juce::String& relativePath, const juce::var& data) const;
    juce::var getUserPresetList() const;
    bool setSampleFolder (const juce::var& folder);
    void unloadExpansion();

private:
    juce::WeakReference<Expansion> expansion;
};

class ScriptExpansionHandler final : public ConstScriptingObject,
                                     public ControlledObject,
                                     public ExpansionHandler::Listener
{
public:
    /** Follows one installation from a package: status -1 made, 0 started, 1 running (a tick
        every 300 ms), 2 finished; each change goes to the install callback as a new object. */
    class InstallState final : public juce::Timer, public ExpansionHandler::Listener
    {
    public:
        explicit InstallState (ScriptExpansionHandler& parent);
        ~InstallState() override;

        void expansionPackCreated (Expansion*) override {}
        void expansionInstallStarted (const juce::File& target, const juce::File& package,
                                      const juce::File& sampleFolder) override;
        void expansionInstalled (Expansion* e) override;
        void timerCallback() override;

        juce::var getStateObject() const;
        int getStatus() const noexcept { return status.load(); }

    private:
        void sendStateToCallback();

        ScriptExpansionHandler& parent;
        std::atomic<int> status{ -1 };
        juce::File sourceFile, targetFolder, sampleFolder;
        juce::WeakReference<Expansion> installedExpansion;
        mutable SimpleReadWriteLock lock;
    };

    explicit ScriptExpansionHandler (JavascriptProcessor* p);
    ~ScriptExpansionHandler() override;

    juce::Identifier getObjectTypeName() const override { return "ExpansionHandler"; }
    bool objectExists() const override { return getHandler() != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    void setErrorFunction (const juce::var& f);
    void setErrorMessage (const juce::String& message) { logMessage (message, false); }
    juce::var getExpansionList() const;
    juce::var getExpansion (const juce::String& name) const;
    void setExpansionCallback (const juce::var& f);
    bool setCurrentExpansion (const juce::var& expansionOrName);
    bool refreshExpansions();
    bool installExpansionFromPackage (const juce::var& package, const juce::var& sampleDirectory);
    void setAllowedExpansionTypes (const juce::var& types);
    juce::var getCurrentExpansion() const;
    void setInstallCallback (const juce::var& f);
    juce::var getExpansionForInstallPackage (const juce::var& package);

    void expansionPackLoaded (Expansion* e) override;
    void logMessage (const juce::String& message, bool isCritical) override;

    const InstallState* getInstallState() const noexcept { return installState.get(); }

private:
    friend class InstallState;

    ExpansionHandler* getHandler() const;
    juce::var createReference (Expansion* e) const;

    WeakCallbackHolder errorFunction, expansionCallback, installCallback;
    std::unique_ptr<InstallState> installState;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptExpansionHandler)
};

/** Serves the expansion's public icon (the reference "icon.png", with or without a folder
    prefix) from bytes it owns. */
class PublicIconProvider final : public PoolBase::DataProvider
{
public:
    PublicIconProvider (PoolBase* pool, juce::MemoryBlock iconData);

    std::unique_ptr<juce::InputStream> createInputStream (const juce::String& referenceString) override;

private:
    juce::MemoryBlock icon;
};

} // namespace vezu
