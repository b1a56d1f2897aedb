// The expansion list, the current expansion and the notifications about both.

#include "engine/expansions/ExpansionHandler.h"
#include "runtime/converters/SemanticVersion.h"
#include "pools/ids/SharedIdentifiers.h"
#include "pools/references/PoolEntryReference.h"
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "engine/expansions/Expansion.h"
#include "engine/files/FrontendHandler.h"
#include "runtime/ProjectInfo.h"
#include "pools/pools/PoolCollection.h"
#include "pools/files/ProjectHandler.h"
#include "runtime/text/JSONReader.h"
#include "runtime/threading/LockedListenerCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
namespace
{

// Keeps the active, failed and removed expansions in three owning lists and tells listeners about
// changes to the active list and the current expansion. A scan turns each new pack folder into an
// object through the creation function, initialises it, checks its type and puts it in the active
// or the failed list; later scans and type checks try the failed ones again. Changes of list or
// selection pass through requestNotification, which merges what is waiting, while messages go
// straight to the listeners. A package installation reads the target name from the package, runs
// on the sample-loading thread, and ends in the same scan. The expansion type must be set before
// the first scan, because without a creation function no object is made.
struct NameComparator
{
    static int compareElements (const Expansion* a, const Expansion* b) { return Expansion::compareByName (a, b); }
};

} // namespace

ExpansionHandler::Listener::~Listener()
{
    // Turns the weak references in the handler's listener array into null, so a listener destroyed
    // without removeListener leaves no dangling pointer there.
    masterReference.clear();
}

void ExpansionHandler::Notifier::handleAsyncUpdate()
{
    // The exchange takes the merged kind and resets it in one step, so a request arriving during
    // delivery starts a new round instead of being lost.
    handler.tellListeners (pending.exchange (NoNotification));
}

ExpansionHandler::ExpansionHandler (MainController* mc) : ControlledObject (mc)
{
    // Both lists are still empty here, so this only stores the types: nothing is initialised and
    // no notification goes out.
    setAllowedExpansionTypes ({ Expansion::FileBased });
}

ExpansionHandler::~ExpansionHandler()
{
    // Cleared directly and not through setCurrentExpansion, which would request a notification
    // from a handler that is being torn down.
    currentExpansion = nullptr;
    removedExpansions.clear();
    uninitialisedExpansions.clear();
    expansions.clear();
    notifier.cancelPendingUpdate();
}

void ExpansionHandler::setExpansionType (const juce::String& typeName)
{
    if (typeName == "FilesOnly")
    {
        enabled = true;
        // The lambda holds a plain this pointer; it lives in a member of the same handler and must
        // not be copied to anything that outlives it.
        creationFunction = [this] (const juce::File& folder)
        { return std::make_unique<Expansion> (getMainController(), folder); };
        return;
    }

    enabled = false;
    // Returns null instead of leaving the function empty. Scans still walk the folders, but
    // createExpansionForFile gives up on each one.
    creationFunction = [] (const juce::File&) { return std::unique_ptr<Expansion>(); };
}

juce::String ExpansionHandler::getExpansionTypeName() const
{
    return enabled ? "FilesOnly" : "Disabled";
}

juce::File ExpansionHandler::getExpansionFolder()
{
    // The resolved folder is cached for as long as it exists on disk. If it vanishes, or the
    // link's target is not a directory, the next call resolves it again.
    if (!expansionFolder.isDirectory())
    {
        auto folder = ProjectHandler::getAppDataDirectory().getChildFile ("Expansions");

        if (!folder.isDirectory())
            folder.createDirectory();

        // The link file is outside input: only one clean absolute path redirects.
        if (auto target = FileHandlerBase::readLinkTarget (FileHandlerBase::getLinkFile (folder)))
            folder = *target;

        expansionFolder = folder;
    }

    return expansionFolder;
}

int ExpansionHandler::getNumExpansions() const
{
    // Reports 0 while disabled whatever the list holds; getExpansion and
    // getListOfAvailableExpansions take their bounds from here and so come out empty too.
    return enabled ? expansions.size() : 0;
}

Expansion* ExpansionHandler::getExpansion (int index) const
{
    return juce::isPositiveAndBelow (index, getNumExpansions()) ? expansions[index] : nullptr;
}

Expansion* ExpansionHandler::getExpansionFromRootFile (const juce::File& folder) const
{
    // Searches the active list only. A folder whose expansion failed or was removed gives null,
    // which is why the scan looks through the failed ones separately.
    for (auto* e : expansions)
        if (e->getRootFolder().getFullPathName() == folder.getFullPathName())
            return e;

    return nullptr;
}

// The match on the name is exact and case-sensitive: "{EXP::Strings}a.wav" finds the expansion
// called "Strings" but not "strings". With two of the same name the first in list order wins.
Expansion* ExpansionHandler::getExpansionForWildcardReference (const juce::String& reference) const
{
    if (!enabled || !reference.startsWith ("{EXP::"))
        return nullptr;

    const auto name = getExpansionIdFromReference (reference);

    if (name.isEmpty())
        return nullptr;

    for (auto* e : expansions)
        if (e->getName() == name)
            return e;

    return nullptr;
}

FileHandlerBase* ExpansionHandler::getFileHandler (const juce::String& reference) const
{
    if (auto* e = getExpansionForWildcardReference (reference))
        return e;

    // Any reference that names no active expansion ends up here, including a wildcard with an
    // unknown name, so a caller can't tell from the result that the expansion was not found.
    return getProjectFileHandler (const_cast<MainController*> (getMainController()));
}

FileHandlerBase* ExpansionHandler::getProjectFileHandler (MainController* mc)
{
    return mc->getFrontendHandler();
}

// The reference's prefix decides whose image pool is asked; without a handler or an image pool the
// result is an empty handle.
PoolEntryHandle<juce::Image> ExpansionHandler::loadImageFromReference (const PoolEntryReference& reference,
                                                                       PoolLoadMode mode)
{
    if (auto* handler = getFileHandler (reference.getReferenceString()))
        if (auto* images = handler->getPoolCollection()->getImagePool())
            return images->loadEntryFromReference (reference, mode);

    return {};
}

bool ExpansionHandler::setCurrentExpansion (const juce::String& name)
{
    // An empty name deselects. When nothing is selected, it falls through to the search like any
    // other name.
    if (currentExpansion != nullptr && name.isEmpty())
    {
        currentExpansion = nullptr;
        requestNotification (CurrentExpansionChanged, juce::sendNotificationAsync);
        return true;
    }

    // Reset first so that the pointer overload sees a change even when the same expansion is
    // chosen again, and notifies. An unknown name leaves nothing selected and returns false
    // without a notification.
    currentExpansion = nullptr;

    for (auto* e : expansions)
        if (e->getName() == name)
        {
            setCurrentExpansion (e, juce::sendNotificationAsync);
            return true;
        }

    return false;
}

// Null is returned after a change, but also when null is passed while nothing is selected, so the
// result can't serve as a success flag.
Expansion* ExpansionHandler::setCurrentExpansion (Expansion* e, juce::NotificationType n)
{
    if (currentExpansion.get() == e)
        return e;

    currentExpansion = e;

    if (e != nullptr)
    {
        const auto version = e->getProperty (ExpansionIds::VezuVersion).toString();

        // A warning only: the expansion is already current and the change is still announced
        // below.
        if (isNewerThanEngine (version))
            notifyListeners ("The expansion " + e->getName() + " was made with VEZU version " + version +
                                 " but the player was compiled with the VEZU version " +
                                 project::getFrameworkVersion() +
                                 ". Please upgrade the player to ensure full compatibility.",
                             false);
    }

    requestNotification (CurrentExpansionChanged, n);
    return nullptr;
}

// The comparison is strict: for an engine at 4.1.0, "4.2.0" is newer while "4.1.0" and "4.0.9" are
// not.
bool ExpansionHandler::isNewerThanEngine (const juce::String& version)
{
    // A text that is no version of three parts reads as 0.0.0: never newer.
    return SemanticVersion (project::getFrameworkVersion()) < SemanticVersion (version);
}

bool ExpansionHandler::createAvailableExpansions()
{
    const auto folder = getExpansionFolder();
    bool changed = false;

    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
    {
        // Active folders are skipped, so a repeated scan neither duplicates nor reinitialises
        // them.
        if (!isExpansionFolder (sub) || getExpansionFromRootFile (sub) != nullptr)
            continue;

        // A folder that failed before is tried again: it may have been mended since, and a
        // failure is reported at every scan. Its old object takes the new attempt, so the
        // failure list holds each folder once.
        Expansion* failed = nullptr;
        for (auto* e : uninitialisedExpansions)
            if (e->getRootFolder() == sub)
                failed = e;

        if (failed != nullptr)
        {
            if (const auto r = checkAllowedType (failed->initialise(), *failed); r.isNotEmpty())
            {
                // Overwrites the stored error instead of adding one, since the reason may differ
                // from the last attempt.
                for (auto& p : initialisationErrors)
                    if (p.first.get() == failed)
                        p.second = r;

                notifyListeners (r, false);
                continue;
            }

            for (int j = initialisationErrors.size(); --j >= 0;)
                if (initialisationErrors.getReference (j).first.get() == failed)
                    initialisationErrors.remove (j);

            // The false keeps the object alive: ownership moves from the failed list to the active
            // one, and the error entry's weak reference was dropped above.
            uninitialisedExpansions.removeObject (failed, false);
            expansions.add (failed);
            changed = true;
            continue;
        }

        // A failed expansion is also returned non-null, but the failed list owns it already.
        // Adding it here as well would give it two owners and delete it twice.
        if (auto* e = createExpansionForFile (sub); e != nullptr && !uninitialisedExpansions.contains (e))
        {
            expansions.add (e);
            changed = true;
        }
    }

    if (changed)
    {
        NameComparator comparator;
        expansions.sort (comparator);
        // Off the message thread the notice goes through the async updater, so the listeners are
        // called on the message thread.
        requestNotification (ExpansionListChanged, MainController::isMessageThread() ? juce::sendNotificationSync
                                                                                     : juce::sendNotificationAsync);
    }

    return changed;
}

// Passes an existing error through unchanged and turns a success into an error when the type is
// not allowed. An empty result therefore means both initialised and allowed.
juce::String ExpansionHandler::checkAllowedType (const juce::String& result, const Expansion& e) const
{
    if (result.isEmpty() && !allowedTypes.contains (e.getExpansionType()))
        return "Trying to load a FileBased expansion";

    return result;
}

Expansion* ExpansionHandler::createExpansionForFile (const juce::File& folder)
{
    if (!creationFunction)
        return nullptr;

    // The object exists before it is known to be usable, because its type and its errors can only
    // be asked of an instance.
    auto created = creationFunction (folder);

    if (created == nullptr)
        return nullptr;

    const auto r = checkAllowedType (created->initialise(), *created);
    // From here the raw pointer has no owner until a list takes it: the failed list below, or the
    // active list in the caller.
    auto* e = created.release();

    if (r.isNotEmpty())
    {
        initialisationErrors.add ({ e, r });
        uninitialisedExpansions.add (e);
        notifyListeners (r, false);
        return e;
    }

    // Initialised: the caller adds it to the active list, which owns it from then on.
    return e;
}

// Does nothing for a folder that already is an expansion. Otherwise the folder must be a direct
// child of the expansion folder, as scans don't look deeper: "Expansions/A" is accepted,
// "Expansions/A/B" is not.
void ExpansionHandler::createNewExpansion (const juce::File& folder)
{
    if (isExpansionFolder (folder))
        return;

    if (folder.getParentDirectory().getFullPathName() != getExpansionFolder().getFullPathName())
    {
        if (auto* host = getModuleHost())
            host->showMessageWindow ("Invalid location", "An expansion must be a child folder of the expansion folder",
                                     3);
        return;
    }

    folder.createDirectory();
    // An empty file is enough to mark the folder; it reads as an empty info tree, so the
    // properties start from their defaults.
    folder.getChildFile ("expansion_info.xml").create();

    if (auto* e = createExpansionForFile (folder); e != nullptr && !uninitialisedExpansions.contains (e))
    {
        // Appended at the end; the name order returns with the next sort, which a scan or a type
        // check does when it adds an expansion.
        expansions.add (e);
        requestNotification (ExpansionListChanged, juce::sendNotificationAsync);
    }
}

bool ExpansionHandler::isExpansionFolder (const juce::File& folder)
{
    // A package installation leaves its metadata as "info.hxi" and then scans again: the
    // installed expansion must be found by it.
    for (auto name : { "expansion_info.xml", "info.hxi", "info.hxp" })
        if (folder.getChildFile (name).existsAsFile())
            return true;

    return false;
}

void ExpansionHandler::removeExpansion (Expansion* e)
{
    if (!expansions.contains (e))
        return;

    // Moved, not deleted, so that pointers and references still held elsewhere stay valid until
    // the handler itself goes.
    expansions.removeObject (e, false);
    removedExpansions.add (e);

    if (currentExpansion.get() == e)
        setCurrentExpansion (nullptr, MainController::isMessageThread() ? juce::sendNotificationSync
                                                                        : juce::sendNotificationAsync);
}

// Takes effect at once: active expansions of a type no longer allowed are moved out, and failed
// ones that now pass come back. True when either happened.
bool ExpansionHandler::setAllowedExpansionTypes (const juce::Array<int>& types)
{
    allowedTypes = types;
    return checkAllowedExpansions();
}

bool ExpansionHandler::checkAllowedExpansions()
{
    bool changed = false;

    // The index advances only past an expansion that stays; after a removal the next one has moved
    // into the same slot. Each call runs initialise again on every active expansion.
    for (int i = 0; i < expansions.size();)
    {
        auto* e = expansions[i];
        const auto r = checkAllowedType (e->initialise(), *e);

        if (r.isEmpty())
        {
            ++i;
            continue;
        }

        expansions.removeObject (e, false);

        bool listed = false;
        // Keeps one error entry per expansion, which the update loops rely on to replace the text.
        for (const auto& p : initialisationErrors)
            listed = listed || p.first.get() == e;

        if (!listed)
            initialisationErrors.add ({ e, r });

        uninitialisedExpansions.add (e);
        changed = true;
    }

    bool grew = false;

    // Also visits the expansions the first loop has just moved here, so those get a second
    // attempt, and their error reaches the listeners from this loop.
    for (int i = 0; i < uninitialisedExpansions.size();)
    {
        auto* e = uninitialisedExpansions[i];
        const auto r = checkAllowedType (e->initialise(), *e);

        if (r.isNotEmpty())
        {
            for (auto& p : initialisationErrors)
                if (p.first.get() == e)
                    p.second = r;

            notifyListeners (r, false);
            ++i;
            continue;
        }

        // Runs backwards so that a removal doesn't shift entries still to be visited.
        for (int j = initialisationErrors.size(); --j >= 0;)
            if (initialisationErrors.getReference (j).first.get() == e)
                initialisationErrors.remove (j);

        uninitialisedExpansions.removeObject (e, false);
        expansions.add (e);
        grew = true;
    }

    if (grew)
    {
        NameComparator comparator;
        expansions.sort (comparator);
        requestNotification (ExpansionListChanged, juce::sendNotificationAsync);
    }

    if (changed || grew)
    {
        // After any move the selection is dropped, even if the current expansion itself was not
        // affected; the user of the handler has to select it again.
        setCurrentExpansion (nullptr, juce::sendNotificationAsync);
        return true;
    }

    return false;
}

juce::Array<std::pair<juce::String, juce::String>> ExpansionHandler::getInitialisationErrors() const
{
    juce::Array<std::pair<juce::String, juce::String>> result;

    for (const auto& [e, message] : initialisationErrors)
        if (e != nullptr)
            result.add ({ e->getName(), message });

    return result;
}

juce::var ExpansionHandler::getListOfAvailableExpansions() const
{
    juce::Array<juce::var> names;

    for (int i = 0; i < getNumExpansions(); ++i)
        names.add (expansions[i]->getName());

    return names;
}

void ExpansionHandler::addListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // Adding the same listener twice has no effect, so it gets each notification once and a single
    // removal is enough.
    for (const auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void ExpansionHandler::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);

    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference (i).get() == l)
            listeners.remove (i);
}

void ExpansionHandler::notifyListeners (const juce::String& message, bool isCritical)
{
    forEachListener ([&] (Listener& l) { l.logMessage (message, isCritical); });
}

void ExpansionHandler::archiveStatusMessage (const juce::String& text)
{
    if (auto* mc = getMainController())
        mc->getSampleManager().setPreloadMessage (text);

    notifyListeners (text, false);
}

void ExpansionHandler::archiveCriticalError (const juce::String& text)
{
    // Lets runPackageInstallation see that the listeners have this error, so that the extractor's
    // failed result isn't reported a second time.
    archiveErrorReported.store (true);
    notifyListeners (text, true);
}

void ExpansionHandler::requestNotification (int kind, juce::NotificationType n)
{
    if (!notifier.enabledFlag)
        return;

    auto pending = notifier.pending.load();
    // Raises the pending kind but never lowers it: with 2 waiting, a request for 1 leaves 2. A
    // failed exchange reloads the value, so a larger kind set meanwhile by another thread ends the
    // loop.
    while (pending < kind && !notifier.pending.compare_exchange_weak (pending, kind))
    {
    }

    // A synchronous request delivers the merged kind, which may be larger than its own. With any
    // other type than these two the kind just stays pending and joins the next request.
    if (n == juce::sendNotificationSync)
        tellListeners (notifier.pending.exchange (NoNotification));
    else if (n == juce::sendNotificationAsync)
        notifier.triggerAsyncUpdate();
}

void ExpansionHandler::tellListeners (int kind)
{
    forEachListener (
        [this, kind] (Listener& l)
        {
            // A list change calls expansionPackCreated, which by default forwards to
            // expansionPackLoaded, so a listener that overrides only the latter hears both. Both
            // receive the current expansion, possibly null, not the one that was added.
            if (kind == CurrentExpansionChanged)
                l.expansionPackLoaded (currentExpansion.get());
            else
                l.expansionPackCreated (currentExpansion.get());
        });
}

Expansion* ExpansionHandler::findExpansionWithName (const juce::String& name) const
{
    for (auto* e : expansions)
        if (e->getName() == name)
            return e;

    return nullptr;
}

// For the text {"HxiName":"Strings"} of 21 bytes the block takes 4 + 21 + 1 + 4 = 30 bytes.
// Whatever follows it in the file is not looked at.
juce::var ExpansionHandler::readPackageMetadata (const juce::File& package)
{
    juce::FileInputStream in (package);

    if (!in.openedOk() || in.readInt() != 0)
        return {};

    // The text is read up to its terminating zero, within the limit: a package is outside input.
    juce::MemoryOutputStream text;
    bool terminated = false;

    // The terminator must be found before the limit is reached, so the longest text accepted is
    // 1048575 bytes; one more ends the loop unterminated and gives void.
    while (!in.isExhausted() && text.getDataSize() < (size_t) maxPackageMetadataSize)
    {
        const auto c = in.readByte();

        if (c == 0)
        {
            terminated = true;
            break;
        }

        text.writeByte (c);
    }

    // The remaining length is checked first so that a file cut off after the text is refused
    // instead of being read past its end.
    if (!terminated || in.getNumBytesRemaining() < 4 || in.readInt() != 1)
        return {};

    juce::var result;

    if (JSONReader::parse (text.toUTF8(), result).failed())
        return {};

    return result;
}

juce::File ExpansionHandler::getTargetFolderForPackage (const juce::File& package, juce::String* unsafeName)
{
    const auto metadata = readPackageMetadata (package);
    // Void metadata has no properties and yields the empty default, so an unreadable package and
    // one without a name both return an empty path and leave unsafeName untouched.
    const auto name = metadata.getProperty ("HxiName", juce::var()).toString();

    if (name.isEmpty())
        return {};

    // The name becomes one folder below the expansion folder, and nothing else: no control
    // characters, and no longer than a file name may be.
    const auto hasControlCharacter = [&name]
    {
        for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
            if (*p < 0x20 || (*p >= 0x7f && *p < 0xa0))
                return true;

        return false;
    };

    // The length counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and
    // are refused. Comparing with the trimmed text refuses leading or trailing whitespace.
    const bool safe = name.trim() == name && name != "." && name != ".." && !name.containsAnyOf ("/\\:") &&
                      !juce::File::isAbsolutePath (name) && name.getNumBytesAsUTF8() <= 255 && !hasControlCharacter();

    if (!safe)
    {
        if (unsafeName != nullptr)
            *unsafeName = name;

        return {};
    }

    return getExpansionFolder().getChildFile (name);
}

// True means the installation was handed over, not that it succeeded. The outcome arrives through
// expansionInstalled, with null when no active expansion has the target folder.
bool ExpansionHandler::installFromPackage (const juce::File& package, const juce::File& sampleFolder)
{
    juce::String unsafeName;
    const auto target = getTargetFolderForPackage (package, &unsafeName);

    if (target == juce::File())
    {
        if (unsafeName.isNotEmpty())
            notifyListeners ("The package names an invalid expansion folder: " + unsafeName, false);

        return false;
    }

    auto* mc = getMainController();
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return false;

    // Done before the voices are killed, so a folder that can't be created is reported without
    // interrupting the sound.
    if (const auto r = target.createDirectory(); r.failed())
    {
        notifyListeners ("Can't create the expansion folder " + target.getFullPathName() + ": " + r.getErrorMessage(),
                         false);
        return false;
    }

    // The call may run later on another thread, so it holds the handler weakly and does nothing if
    // that is gone by then. The files are captured by value for the same reason.
    juce::WeakReference<ExpansionHandler> weak (this);
    mc->getKillStateHandler().killVoicesAndCall (
        root,
        [weak, target, package, sampleFolder] (Processor*)
        {
            if (auto* h = weak.get())
                h->runPackageInstallation (target, package, sampleFolder);

            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);

    return true;
}

void ExpansionHandler::runPackageInstallation (const juce::File& target, const juce::File& package,
                                               const juce::File& sampleFolder)
{
    auto* mc = getMainController();
    const auto samples = target.getChildFile ("Samples");
    target.createDirectory();
    samples.createDirectory();

    auto* project = getProjectFileHandler (mc);
    const auto projectSamples = project != nullptr ? project->getSubDirectory (FileHandlerBase::Samples) : juce::File();

    // Samples kept in a folder of their own are reached through a link file. In the other case a
    // link from an earlier installation is deleted, or it would go on redirecting to the old
    // place.
    if (sampleFolder != getExpansionFolder() && sampleFolder != projectSamples)
        FileHandlerBase::writeLinkFile (samples, sampleFolder);
    else
        FileHandlerBase::getLinkFile (samples).deleteFile();

    forEachListener ([&] (Listener& l) { l.expansionInstallStarted (target, package, sampleFolder); });

    totalProgress.store (0.0);

    if (archiveExtractor != nullptr)
    {
        ArchiveExtraction x;
        x.source = package;
        x.target = sampleFolder;
        x.fullDynamics = installFullDynamics.load();
        x.partProgress = mc != nullptr ? &mc->getSampleManager().getPreloadProgressValue() : nullptr;
        x.totalProgress = &totalProgress;
        x.showStatus = [this] (const juce::String& text) { archiveStatusMessage (text); };
        x.reportError = [this] (const juce::String& text) { archiveCriticalError (text); };
        // Cleared before each extraction; a flag left from an earlier one would silence this one's
        // failure.
        archiveErrorReported.store (false);

        // An error the extraction reported was sent as critical already.
        if (const auto r = archiveExtractor (x); r.failed() && !archiveErrorReported.load())
            notifyListeners (r.getErrorMessage(), false);
    }
    else
    {
        notifyListeners ("Sample archives can't be extracted in this version", false);
    }

    const auto info = target.getChildFile ("info.hxi");
    const auto header = sampleFolder.getChildFile ("header.dat");

    // The old metadata has to go before the header can take its name. The conditions run left to
    // right, so the move is tried only when info.hxi is out of the way and header.dat exists.
    if ((info.existsAsFile() && !info.deleteFile()) || !header.existsAsFile() || !header.moveFileTo (info))
        notifyListeners ("Can't override expansion metadata file", false);
    else
        createAvailableExpansions();

    checkAllowedExpansions();

    // Looked up again by folder, because the scan may have created the object and the type check
    // may have moved it between the lists.
    auto* installed = getExpansionFromRootFile (target);

    if (installed != nullptr)
        installed->initialise();

    forEachListener ([installed] (Listener& l) { l.expansionInstalled (installed); });
}

void ExpansionHandler::forEachListener (const std::function<void (Listener&)>& f)
{
    callEachLockedListener (listenerLock, listeners, f);
}

} // namespace vezu
