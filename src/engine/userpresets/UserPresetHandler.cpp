#include "engine/userpresets/UserPresetHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/files/FrontendHandler.h"

namespace vezu
{

UserPresetHandler::Listener::~Listener() = default;

UserPresetHandler::UserPresetHandler (MainController* mc) : ControlledObject (mc) {}

UserPresetHandler::~UserPresetHandler() = default;

juce::File UserPresetHandler::getUserPresetFolder() const
{
    {
        const juce::ScopedLock sl (lock);

        if (folderOverride != juce::File())
            return folderOverride;
    }

    if (auto* fh = getMainController()->getFrontendHandler())
        return fh->getPresetRootFolder();

    return {};
}

void UserPresetHandler::setUserPresetFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (lock);
    folderOverride = folder;
}

bool UserPresetHandler::isInsidePresetFolder (const juce::File& file) const
{
    const auto folder = getUserPresetFolder();
    return folder != juce::File() && file.isAChildOf (folder);
}

juce::File UserPresetHandler::getCurrentlyLoadedFile() const
{
    const juce::ScopedLock sl (lock);
    return currentFile;
}

void UserPresetHandler::setCurrentlyLoadedFile (const juce::File& f)
{
    const juce::ScopedLock sl (lock);
    currentFile = f;
}

juce::Array<juce::File> UserPresetHandler::getPresetFiles() const
{
    const auto folder = getUserPresetFolder();
    auto files = folder.isDirectory()
                     ? folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + fileExtension)
                     : juce::Array<juce::File>();
    files.sort();
    return files;
}

void UserPresetHandler::setTagList (const juce::StringArray& tags)
{
    const juce::ScopedLock sl (lock);
    tagList = tags;
}

juce::StringArray UserPresetHandler::getTagList() const
{
    const juce::ScopedLock sl (lock);
    return tagList;
}

void UserPresetHandler::addStateManager (UserPresetStateManager* m)
{
    const juce::ScopedLock sl (lock);
    stateManagers.addIfNotAlreadyThere (m);
}

void UserPresetHandler::removeStateManager (UserPresetStateManager* m)
{
    const juce::ScopedLock sl (lock);
    stateManagers.removeAllInstancesOf (m);
}

int UserPresetHandler::getNumStateManagers() const
{
    const juce::ScopedLock sl (lock);
    return stateManagers.size();
}

// Loading ------------------------------------------------------------------------------------------

juce::Result UserPresetHandler::loadUserPreset (const juce::File& presetFile)
{
    if (!presetFile.existsAsFile())
        return juce::Result::fail ("User preset " + presetFile.getFullPathName() + " doesn't exist");

    // A damaged file is refused whole: JUCE's parser returns what it read up to the damage, and
    // takes a file cut inside its first tag for a complete element.
    const auto text = presetFile.loadFileAsString();
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    if (xml == nullptr || document.getLastParseError().isNotEmpty() || !xml->hasTagName ("Preset") ||
        !text.trimEnd().endsWithChar ('>'))
        return juce::Result::fail ("User preset " + presetFile.getFullPathName() + " is not a valid preset file");

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (!tree.isValid())
        return juce::Result::fail ("User preset " + presetFile.getFullPathName() + " is not a valid preset file");

    loadUserPresetFromValueTree (tree, presetFile);
    return juce::Result::ok();
}

void UserPresetHandler::loadUserPresetFromValueTree (const juce::ValueTree& preset, const juce::File& presetFile)
{
    setCurrentlyLoadedFile (presetFile);

    auto* mc = getMainController();
    auto* root = mc->getMainSynthChainModule();
    const juce::WeakReference<UserPresetHandler> safeThis (this);
    const auto copy = preset.createCopy();

    auto apply = [safeThis, copy] (Processor*)
    {
        if (auto* h = safeThis.get())
            h->applyPreset (copy);

        return SafeFunctionCall::OK;
    };

    if (root != nullptr && mc->getKillStateHandler().isAudioRunning())
        mc->killVoicesAndCall (root, apply, KillStateTypes::SampleLoadingThread);
    else
        apply (nullptr);

    notifyListenersAsync (presetFile);
}

void UserPresetHandler::applyPreset (const juce::ValueTree& preset)
{
    juce::Array<juce::WeakReference<UserPresetStateManager>> managers;
    ModuleLoader loader;

    {
        const juce::ScopedLock sl (lock);
        managers = stateManagers;
        loader = moduleLoader;
    }

    if (loader)
        loader (preset);

    for (auto& m : managers)
    {
        if (auto* manager = m.get())
        {
            const auto child = preset.getChildWithName (manager->getUserPresetStateId());

            if (child.isValid())
                manager->restoreFromValueTree (child);
            else
                manager->resetUserPresetState();
        }
    }

    ++loadsApplied;
}

juce::Result UserPresetHandler::stepPreset (bool next, bool stayInFolder)
{
    const auto current = getCurrentlyLoadedFile();
    juce::Array<juce::File> files;

    if (stayInFolder && current.existsAsFile())
    {
        files = current.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                             juce::String ("*") + fileExtension);
        files.sort();
    }
    else
    {
        files = getPresetFiles();
    }

    if (files.isEmpty())
        return juce::Result::fail ("No user presets found");

    const auto index = files.indexOf (current);
    juce::File target;

    if (index < 0)
        target = files.getFirst();
    else if (next)
        target = files[(index + 1) % files.size()];
    else
        target = files[(index + files.size() - 1) % files.size()];

    return loadUserPreset (target);
}

// Saving -------------------------------------------------------------------------------------------

juce::ValueTree UserPresetHandler::createPresetTree() const
{
    juce::ValueTree preset ("Preset");
    juce::Array<juce::WeakReference<UserPresetStateManager>> managers;

    {
        const juce::ScopedLock sl (lock);
        managers = stateManagers;
    }

    for (auto& m : managers)
    {
        if (auto* manager = m.get())
        {
            auto state = manager->exportAsValueTree();

            if (state.isValid())
                preset.addChild (state, -1, nullptr);
        }
    }

    return preset;
}

juce::Result UserPresetHandler::savePreset (const juce::String& presetName)
{
    const auto folder = getUserPresetFolder();

    if (presetName.trim().isEmpty())
        return juce::Result::fail ("The user preset name is empty");

    const auto file = folder.getChildFile (presetName + fileExtension);

    if (!isInsidePresetFolder (file))
        return juce::Result::fail ("User preset " + file.getFullPathName() + " is outside the user preset folder");

    return saveUserPresetToFile (file, true);
}

juce::Result UserPresetHandler::saveUserPresetToFile (const juce::File& file, bool makeCurrent)
{
    auto preset = createPresetTree();

    if (file.existsAsFile())
    {
        if (overwriteCheck && !overwriteCheck (file))
            return juce::Result::ok();

        // The notes and tags a user gave the preset stay with it.
        if (auto old = juce::parseXML (file))
        {
            for (auto* id : { "Notes", "Tags" })
                if (old->hasAttribute (id))
                    preset.setProperty (id, old->getStringAttribute (id), nullptr);
        }
    }

    if (!file.getParentDirectory().createDirectory())
        return juce::Result::fail ("Cannot create the folder of " + file.getFullPathName());

    auto xml = preset.createXml();

    if (xml == nullptr || !xml->writeTo (file))
        return juce::Result::fail ("Cannot write the user preset " + file.getFullPathName());

    if (makeCurrent)
    {
        setCurrentlyLoadedFile (file);
        notifyListenersAsync (file);
    }

    return juce::Result::ok();
}

void UserPresetHandler::exportStateManagers (juce::ValueTree& target, const juce::Identifier& id) const
{
    juce::Array<juce::WeakReference<UserPresetStateManager>> managers;

    {
        const juce::ScopedLock sl (lock);
        managers = stateManagers;
    }

    for (auto& m : managers)
        if (auto* manager = m.get(); manager != nullptr && manager->getUserPresetStateId() == id)
            if (auto v = manager->exportAsValueTree(); v.isValid())
                target.addChild (v, -1, nullptr);
}

void UserPresetHandler::restoreStateManagers (const juce::ValueTree& source, const juce::Identifier& id)
{
    juce::Array<juce::WeakReference<UserPresetStateManager>> managers;

    {
        const juce::ScopedLock sl (lock);
        managers = stateManagers;
    }

    for (auto& m : managers)
    {
        if (auto* manager = m.get(); manager != nullptr && manager->getUserPresetStateId() == id)
        {
            const auto child = source.getChildWithName (id);

            if (child.isValid())
                manager->restoreFromValueTree (child);
            else
                manager->resetUserPresetState();
        }
    }
}

void UserPresetHandler::addListener (Listener* l)
{
    const juce::ScopedLock sl (lock);
    listeners.addIfNotAlreadyThere (l);
}

void UserPresetHandler::removeListener (Listener* l)
{
    const juce::ScopedLock sl (lock);
    listeners.removeAllInstancesOf (l);
}

void UserPresetHandler::notifyListenersAsync (const juce::File& f)
{
    const juce::WeakReference<UserPresetHandler> safeThis (this);

    juce::MessageManager::callAsync (
        [safeThis, f]
        {
            if (auto* h = safeThis.get())
            {
                juce::Array<juce::WeakReference<Listener>> copy;

                {
                    const juce::ScopedLock sl (h->lock);
                    copy = h->listeners;
                }

                for (auto& l : copy)
                    if (auto* listener = l.get())
                        listener->presetChanged (f);
            }
        });
}

} // namespace vezu
