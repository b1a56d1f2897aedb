#include "scripting/api/files/ScriptExpansion.h"

#include "scripting/api/core/ScriptReports.h"
#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/SharedPool.h"
#include "runtime/text/JSONReader.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

namespace
{
MainController* mainControllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

juce::var toArray (const juce::StringArray& list)
{
    juce::Array<juce::var> a;

    for (const auto& s : list)
        a.add (s);

    return a;
}

template <class T> T& self (ApiClass* o)
{
    return *static_cast<T*> (o);
}

const juce::var undefined = juce::var::undefined();

// Bad arguments answer the neutral result; only a development reader hears why.
void reportScriptError (JavascriptProcessor* p, const juce::String& message)
{
    ScriptReports::report (p, message);
}
} // namespace

// Reference -------------------------------------------------------------------------------------

ScriptExpansionReference::ScriptExpansionReference (JavascriptProcessor* p, Expansion* e)
    : ConstScriptingObject (p, 0), expansion (e)
{
    using R = ScriptExpansionReference;
    using V = const juce::var&;

    addFunction0 ("getSampleMapList",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getLiveExpansion();
                      auto* pool = e != nullptr ? e->getPoolCollection()->getSampleMapPool() : nullptr;

                      if (pool == nullptr)
                          return undefined;

                      auto refs = pool->getReferenceStrings();

                      for (auto& r : refs)
                          if (const auto i = r.indexOfIgnoreCase (".xml"); i != -1)
                              r = r.substring (0, i);

                      return toArray (refs);
                  });
    addFunction0 ("getImageList",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getLiveExpansion();
                      auto* pool = e != nullptr ? e->getPoolCollection()->getImagePool() : nullptr;

                      if (pool == nullptr)
                          return undefined;

                      pool->loadAllFromSubDirectory();
                      return toArray (pool->getReferenceStrings());
                  });
    addFunction0 ("getAudioFileList",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getLiveExpansion();
                      auto* pool = e != nullptr ? e->getPoolCollection()->getAudioSampleBufferPool() : nullptr;

                      if (pool == nullptr)
                          return undefined;

                      pool->loadAllFromSubDirectory();
                      return toArray (pool->getReferenceStrings());
                  });
    addFunction0 ("getMidiFileList",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getLiveExpansion();
                      auto* pool = e != nullptr ? e->getPoolCollection()->getMidiFilePool() : nullptr;
                      return pool != nullptr ? toArray (pool->getReferenceStrings()) : undefined;
                  });
    addFunction0 ("getDataFileList",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getLiveExpansion();
                      auto* pool = e != nullptr ? e->getPoolCollection()->getAdditionalDataPool() : nullptr;
                      return pool != nullptr ? toArray (pool->getReferenceStrings()) : undefined;
                  });
    addFunction0 ("getUserPresetList", [] (ApiClass* o) { return self<R> (o).getUserPresetList(); });
    addFunction0 ("getProperties",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getExpansion();
                      return e != nullptr ? ValueTreeConverters::convertValueTreeToDynamicObject (e->getPropertyTree())
                                          : undefined;
                  });
    addFunction1 ("loadDataFile", [] (ApiClass* o, V path) { return self<R> (o).loadDataFile (path.toString()); });
    addFunction2 ("writeDataFile", [] (ApiClass* o, V path, V data)
                  { return juce::var (self<R> (o).writeDataFile (path.toString(), data)); });
    addFunction0 ("getRootFolder",
                  [] (ApiClass* o)
                  {
                      auto& r = self<R> (o);
                      auto* e = r.getLiveExpansion();
                      return e != nullptr ? juce::var (new ScriptingObjects::ScriptFile (r.getScriptProcessor(),
                                                                                         e->getRootFolder()))
                                          : undefined;
                  });
    addFunction0 ("getExpansionType",
                  [] (ApiClass* o)
                  {
                      auto* e = self<R> (o).getExpansion();
                      return juce::var (e != nullptr ? e->getExpansionType() : -1);
                  });
    addFunction1 ("getWildcardReference",
                  [] (ApiClass* o, V path)
                  {
                      auto* e = self<R> (o).getLiveExpansion();
                      return juce::var (e != nullptr ? e->getWildcard() + path.toString() : juce::String());
                  });
    addFunction1 ("setSampleFolder", [] (ApiClass* o, V f) { return juce::var (self<R> (o).setSampleFolder (f)); });
    addFunction0 ("getSampleFolder",
                  [] (ApiClass* o)
                  {
                      auto& r = self<R> (o);
                      auto* e = r.getExpansion();
                      return e != nullptr ? juce::var (new ScriptingObjects::ScriptFile (
                                                r.getScriptProcessor(), e->getSubDirectory (FileHandlerBase::Samples)))
                                          : undefined;
                  });
    addFunction0 ("rebuildUserPresets",
                  [] (ApiClass* o)
                  {
                      self<R> (o).getLiveExpansion();
                      return juce::var (false);
                  });
    addFunction1 ("setAllowDuplicateSamples",
                  [] (ApiClass* o, V shouldAllow)
                  {
                      if (auto* pool = ModulatorSamplerSoundPool::of (self<R> (o).getExpansion()))
                          pool->setAllowDuplicateSamples ((bool) shouldAllow);

                      return undefined;
                  });
    addFunction0 ("unloadExpansion",
                  [] (ApiClass* o)
                  {
                      self<R> (o).unloadExpansion();
                      return undefined;
                  });
}

Expansion* ScriptExpansionReference::getLiveExpansion() const
{
    auto* e = getExpansion();

    if (e == nullptr)
        reportScriptError (getScriptProcessor(), "Expansion was deleted");

    return e;
}

juce::File ScriptExpansionReference::resolveDataFile (const juce::String& relativePath) const
{
    auto* e = getExpansion();

    if (e == nullptr || relativePath.isEmpty() || juce::File::isAbsolutePath (relativePath))
        return {};

    // A script's path stays inside the data folder: ".." and the like that lead out give none.
    const auto folder = e->getSubDirectory (FileHandlerBase::AdditionalSourceCode);
    const auto f = folder.getChildFile (relativePath);
    return f.isAChildOf (folder) ? f : juce::File();
}

juce::var ScriptExpansionReference::loadDataFile (const juce::String& relativePath) const
{
    if (getLiveExpansion() == nullptr)
        return undefined;

    const auto f = resolveDataFile (relativePath);

    if (!f.existsAsFile())
        return undefined;

    // Damaged JSON, or a file past the reader's limits, reads as nothing.
    juce::var result;
    const auto parsed = JSONReader::parseFile (f, result);

    if (!parsed.wasOk())
    {
        reportScriptError (getScriptProcessor(), "Error at parsing JSON: " + parsed.message);
        return undefined;
    }

    return result;
}

bool ScriptExpansionReference::writeDataFile (const juce::String& relativePath, const juce::var& data) const
{
    if (getLiveExpansion() == nullptr)
        return false;

    const auto f = resolveDataFile (relativePath);

    if (f == juce::File() || f.isDirectory())
        return false;

    const auto text = juce::JSON::toString (data, false, 15).removeCharacters ("\r");
    juce::TemporaryFile temp (f);

    return temp.getFile().replaceWithText (text, false, false, "\n") && temp.overwriteTargetFileWithTemporary();
}

juce::var ScriptExpansionReference::getUserPresetList() const
{
    auto* e = getLiveExpansion();

    if (e == nullptr)
        return undefined;

    const auto folder = e->getSubDirectory (FileHandlerBase::UserPresets);
    juce::Array<juce::var> list;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.preset"))
    {
        auto path = f.getRelativePathFrom (folder);

        if (const auto i = path.indexOfIgnoreCase (".preset"); i != -1)
            path = path.substring (0, i);

        list.add (path.replace ("\\", "/"));
    }

    return list;
}

bool ScriptExpansionReference::setSampleFolder (const juce::var& folder)
{
    auto* e = getLiveExpansion();
    const auto* file = ScriptingObjects::ScriptFile::fromVar (folder);

    if (e == nullptr || file == nullptr)
        return false;

    if (file->getFile() == e->getSubDirectory (FileHandlerBase::Samples))
        return false;

    // The user chose the folder: a missing one is said on the console, not only to a developer.
    if (const auto r = e->createSampleFolderLink (file->getFile()); r.failed())
    {
        if (auto* mc = mainControllerOf (getScriptProcessor()))
            hostOf (mc)->writeToConsole (r.getErrorMessage(), CodeHandler::Error,
                                         getScriptProcessor()->getScriptModule());
        return false;
    }

    e->updateSubDirectories();
    return true;
}

void ScriptExpansionReference::unloadExpansion()
{
    auto* e = getExpansion();
    auto* mc = mainControllerOf (getScriptProcessor());

    if (e != nullptr && mc != nullptr && hostOf (mc)->getExpansionHandler() != nullptr)
        hostOf (mc)->getExpansionHandler()->removeExpansion (e);
}

// Handler ---------------------------------------------------------------------------------------

ScriptExpansionHandler::ScriptExpansionHandler (JavascriptProcessor* p)
    : ConstScriptingObject (p, 2), ControlledObject (mainControllerOf (p)), errorFunction (p, this, juce::var(), 2),
      expansionCallback (p, this, juce::var(), 1), installCallback (p, this, juce::var(), 1)
{
    // The expansion handlers' own description gives "FileBased" alone; the script entry table
    // gives "Intermediate" = 1 as well. It stays: scripts written against that table read it,
    // and without it they would get undefined where they expect a type number.
    addConstant ("FileBased", 0);
    addConstant ("Intermediate", 1);

    if (auto* h = getHandler())
        h->addListener (this);

    using H = ScriptExpansionHandler;
    using V = const juce::var&;

    addFunction1 ("setErrorFunction",
                  [] (ApiClass* o, V f)
                  {
                      self<H> (o).setErrorFunction (f);
                      return undefined;
                  });
    addFunction1 ("setErrorMessage",
                  [] (ApiClass* o, V m)
                  {
                      self<H> (o).setErrorMessage (m.toString());
                      return undefined;
                  });
    addFunction0 ("getExpansionList", [] (ApiClass* o) { return self<H> (o).getExpansionList(); });
    addFunction1 ("getExpansion", [] (ApiClass* o, V name) { return self<H> (o).getExpansion (name.toString()); });
    addFunction1 ("setExpansionCallback",
                  [] (ApiClass* o, V f)
                  {
                      self<H> (o).setExpansionCallback (f);
                      return undefined;
                  });
    addFunction1 ("setCurrentExpansion",
                  [] (ApiClass* o, V e) { return juce::var (self<H> (o).setCurrentExpansion (e)); });
    addFunction1 ("setInstallFullDynamics",
                  [] (ApiClass* o, V b)
                  {
                      if (auto* h = self<H> (o).getHandler())
                          h->setInstallFullDynamics ((bool) b);

                      return undefined;
                  });
    addFunction0 ("refreshExpansions", [] (ApiClass* o) { return juce::var (self<H> (o).refreshExpansions()); });
    addFunction2 ("installExpansionFromPackage", [] (ApiClass* o, V package, V samples)
                  { return juce::var (self<H> (o).installExpansionFromPackage (package, samples)); });
    addFunction1 ("setAllowedExpansionTypes",
                  [] (ApiClass* o, V types)
                  {
                      self<H> (o).setAllowedExpansionTypes (types);
                      return undefined;
                  });
    addFunction0 ("getCurrentExpansion", [] (ApiClass* o) { return self<H> (o).getCurrentExpansion(); });
    addFunction1 ("setInstallCallback",
                  [] (ApiClass* o, V f)
                  {
                      self<H> (o).setInstallCallback (f);
                      return undefined;
                  });
    addFunction1 ("getExpansionForInstallPackage",
                  [] (ApiClass* o, V package) { return self<H> (o).getExpansionForInstallPackage (package); });
}

ScriptExpansionHandler::~ScriptExpansionHandler()
{
    if (auto* h = getHandler())
        h->removeListener (this);

    masterReference.clear();
    installState = nullptr;
}

ExpansionHandler* ScriptExpansionHandler::getHandler() const
{
    auto* mc = const_cast<MainController*> (getMainController());
    return mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr;
}

juce::var ScriptExpansionHandler::createReference (Expansion* e) const
{
    return e != nullptr ? juce::var (new ScriptExpansionReference (getScriptProcessor(), e)) : undefined;
}

void ScriptExpansionHandler::setErrorFunction (const juce::var& f)
{
    // Held weakly: once the script drops the function, errors are no longer delivered.
    if (WeakCallbackHolder candidate (getScriptProcessor(), this, f, 1); candidate.isValid())
        errorFunction = std::move (candidate);

    errorFunction.setHighPriority (true);
}

void ScriptExpansionHandler::setExpansionCallback (const juce::var& f)
{
    if (WeakCallbackHolder candidate (getScriptProcessor(), this, f, 1); candidate.isValid())
    {
        expansionCallback = std::move (candidate);
        expansionCallback.incRefCount();
        expansionCallback.addAsSource (this, "onExpansionLoad");
    }

    expansionCallback.setHighPriority (true);
}

void ScriptExpansionHandler::setInstallCallback (const juce::var& f)
{
    if (WeakCallbackHolder candidate (getScriptProcessor(), this, f, 1); candidate.isValid())
    {
        installCallback = std::move (candidate);
        installCallback.incRefCount();
        installCallback.addAsSource (this, "onExpansionInstall");
        installCallback.setHighPriority (false);
    }
}

juce::var ScriptExpansionHandler::getExpansionList() const
{
    juce::Array<juce::var> list;
    auto* h = getHandler();

    if (h != nullptr && h->isEnabled())
        for (int i = 0; i < h->getNumExpansions(); ++i)
            list.add (createReference (h->getExpansion (i)));

    return list;
}

juce::var ScriptExpansionHandler::getExpansion (const juce::String& name) const
{
    auto* h = getHandler();
    return h != nullptr ? createReference (h->findExpansionWithName (name)) : undefined;
}

bool ScriptExpansionHandler::setCurrentExpansion (const juce::var& expansionOrName)
{
    auto* h = getHandler();

    if (h == nullptr)
        return false;

    auto switched = false;

    if (expansionOrName.isString())
        switched = h->setCurrentExpansion (expansionOrName.toString());
    else if (auto* r = dynamic_cast<ScriptExpansionReference*> (expansionOrName.getObject()))
        switched = r->getExpansion() != nullptr && h->setCurrentExpansion (r->getExpansion()->getName());

    if (!switched && !(expansionOrName.isString() && expansionOrName.toString().isEmpty()))
        reportScriptError (getScriptProcessor(), "can't find expansion");

    return switched;
}

bool ScriptExpansionHandler::refreshExpansions()
{
    auto* h = getHandler();
    return h != nullptr && h->createAvailableExpansions();
}

void ScriptExpansionHandler::setAllowedExpansionTypes (const juce::var& types)
{
    auto* h = getHandler();
    auto* a = types.getArray();

    if (a == nullptr)
        reportScriptError (getScriptProcessor(), "Argument must be an array");

    if (h == nullptr || a == nullptr)
        return;

    juce::Array<int> list;

    for (const auto& t : *a)
        list.add ((int) t);

    h->setAllowedExpansionTypes (list);
}

juce::var ScriptExpansionHandler::getCurrentExpansion() const
{
    auto* h = getHandler();
    return h != nullptr ? createReference (h->getCurrentExpansion()) : undefined;
}

bool ScriptExpansionHandler::installExpansionFromPackage (const juce::var& package, const juce::var& sampleDirectory)
{
    auto* h = getHandler();
    const auto* file = ScriptingObjects::ScriptFile::fromVar (package);

    if (file == nullptr)
        reportScriptError (getScriptProcessor(), "argument is not a file");

    if (h == nullptr || file == nullptr)
        return false;

    // The sample folder is passed on unchecked: the expansion handlers' own description holds
    // (the folder is made by the installation); the script objects' summary would report "The
    // sample directory does not exist".
    juce::File samples;

    if (const auto* folder = ScriptingObjects::ScriptFile::fromVar (sampleDirectory))
        samples = folder->getFile();
    else if (sampleDirectory.isInt() || sampleDirectory.isInt64() || sampleDirectory.isDouble())
    {
        const auto kind = (int) sampleDirectory;

        if (kind == 1)
            samples = h->getExpansionFolder();
        else if (kind == 2)
            if (auto* project = ExpansionHandler::getProjectFileHandler (ControlledObject::getMainController()))
                samples = project->getSubDirectory (FileHandlerBase::Samples);
    }

    if (installCallback.isValid())
        installState = std::make_unique<InstallState> (*this);

    return h->installFromPackage (file->getFile(), samples);
}

juce::var ScriptExpansionHandler::getExpansionForInstallPackage (const juce::var& package)
{
    auto* h = getHandler();
    const auto* file = ScriptingObjects::ScriptFile::fromVar (package);

    if (file == nullptr)
        reportScriptError (getScriptProcessor(), "getExpansionForInstallPackage requires a file as parameter");

    if (h == nullptr || file == nullptr)
        return undefined;

    const auto target = h->getTargetFolderForPackage (file->getFile());

    if (target == juce::File())
    {
        // To the error function, as the expansion handlers' own description gives it; the script
        // objects' summary sends it to the script error report.
        logMessage ("Can't read metadata of package", false);
        return undefined;
    }

    auto* e = h->getExpansionFromRootFile (target);

    if (e == nullptr || e->getExpansionType() == Expansion::FileBased)
        return undefined;

    return createReference (e);
}

void ScriptExpansionHandler::expansionPackLoaded (Expansion* e)
{
    if (!expansionCallback.isValid())
        return;

    expansionCallback.callWithVar (createReference (e));
}

void ScriptExpansionHandler::logMessage (const juce::String& message, bool isCritical)
{
    if (!errorFunction.isValid())
        return;

    juce::var args[2] = { message, isCritical };
    errorFunction.callWithArgs (args, 2);
}

// Installation progress -------------------------------------------------------------------------

ScriptExpansionHandler::InstallState::InstallState (ScriptExpansionHandler& p) : parent (p)
{
    if (auto* h = parent.getHandler())
        h->addListener (this);
}

ScriptExpansionHandler::InstallState::~InstallState()
{
    stopTimer();

    if (auto* h = parent.getHandler())
        h->removeListener (this);
}

void ScriptExpansionHandler::InstallState::expansionInstallStarted (const juce::File& target, const juce::File& package,
                                                                    const juce::File& samples)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        targetFolder = target;
        sourceFile = package;
        sampleFolder = samples;
        status.store (0);
        installedExpansion = nullptr;
    }

    sendStateToCallback();

    // The timer lives on the message thread; the start notice may come from the loading thread.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<ScriptExpansionHandler> (&parent), this]
        {
            if (weak != nullptr && weak->installState.get() == this && status.load() == 0)
                startTimer (300);
        });
}

void ScriptExpansionHandler::InstallState::timerCallback()
{
    {
        SimpleReadWriteLock::ScopedTryReadLock sl (lock);

        if (!sl.holdsLock() || status.load() == 2)
            return;

        status.store (1);
    }

    // The installation may have ended in between: its own notice is the last word.
    if (status.load() == 1)
        sendStateToCallback();
}

void ScriptExpansionHandler::InstallState::expansionInstalled (Expansion* e)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        status.store (2);

        if (e != nullptr && e->getRootFolder() == targetFolder)
            installedExpansion = e;
    }

    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<ScriptExpansionHandler> (&parent), this]
        {
            if (weak != nullptr && weak->installState.get() == this)
                stopTimer();
        });

    sendStateToCallback();
}

juce::var ScriptExpansionHandler::InstallState::getStateObject() const
{
    auto* p = parent.getScriptProcessor();
    auto* h = parent.getHandler();
    auto* mc = const_cast<MainController*> (parent.getMainController());

    juce::File source, target, samples;
    Expansion* installed = nullptr;
    int currentStatus = -1;

    // One snapshot: a status read apart from the expansion could say "installed" without it.
    {
        SimpleReadWriteLock::ScopedReadLock sl (lock);
        currentStatus = status.load();
        source = sourceFile;
        target = targetFolder;
        samples = sampleFolder;
        installed = installedExpansion.get();
    }

    auto* o = new juce::DynamicObject();
    o->setProperty ("Status", currentStatus);
    o->setProperty ("Progress", mc != nullptr ? hostOf (mc)->getSampleManager().getPreloadProgress() : 0.0);
    o->setProperty ("TotalProgress", h != nullptr ? h->getTotalProgress() : 0.0);
    o->setProperty ("SourceFile", new ScriptingObjects::ScriptFile (p, source));
    o->setProperty ("TargetFolder", new ScriptingObjects::ScriptFile (p, target));
    o->setProperty ("SampleFolder", new ScriptingObjects::ScriptFile (p, samples));
    o->setProperty ("Expansion", parent.createReference (installed));
    return juce::var (o);
}

void ScriptExpansionHandler::InstallState::sendStateToCallback()
{
    if (parent.installCallback.isValid())
        parent.installCallback.callWithVar (getStateObject());
}

// Icon ------------------------------------------------------------------------------------------

PublicIconProvider::PublicIconProvider (PoolBase* pool, juce::MemoryBlock iconData)
    : PoolBase::DataProvider (pool), icon (std::move (iconData))
{
}

std::unique_ptr<juce::InputStream> PublicIconProvider::createInputStream (const juce::String& referenceString)
{
    const auto i = referenceString.indexOfChar ('}');
    const auto name = i != -1 ? referenceString.substring (i + 1) : referenceString;

    if (name.toUpperCase() != "ICON.PNG")
        return nullptr;

    return std::make_unique<juce::MemoryInputStream> (icon, false);
}

} // namespace vezu
