// The editable settings of the engine as a tree of groups, each holding one child per key with
// a "value" property: the key lists, defaults, options and checks of every key, the files the
// groups live in, and what a changed value does to the running instance.
#pragma once

#include "pools/ids/SharedIdentifiers.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class AudioIODevice;
class AudioDeviceManager;
} // namespace juce

namespace vezu
{

class MainController;
class ControlledObject;

namespace VezuSettings
{

namespace Ids
{
const juce::Identifier value ("value");
const juce::Identifier SettingRoot ("SettingRoot");
// Bounds on what an archive may unpack: megabytes written, and files.
const juce::Identifier MaxUnpackedSize ("MaxUnpackedSize");
const juce::Identifier MaxUnpackedFiles ("MaxUnpackedFiles");
using OtherIds::AutosaveInterval;
using OtherIds::EnableAutosave;
using ScriptingIds::CodeFontSize;
using ScriptingIds::CompileTimeout;
using ScriptingIds::EnableCallstack;
} // namespace Ids

namespace GroupIds
{
juce::Array<juce::Identifier> getRegisteredGroups();
}

/** The keys a group id holds, in the order they go into the group; empty for the device groups
    and unknown ids. */
juce::Array<juce::Identifier> getKeysOfGroup (const juce::Identifier& groupId);

/** "All channels", then "Channel 1" ... "Channel 16". */
juce::StringArray getMidiChannelNames();

/** A group file's document as a group tree; a device manager's own file ("DEVICESETUP") gives
    an empty tree of the group, nothing of it taken over. The settings' own description names the
    group reading and writing loadGroupTreeFromXml, loadGroupFromFile and writeGroupFile; the
    settings rows' description calls them loadSectionFromXml, loadSectionFromFile, saveSection
    and createXmlForSection. The settings own their files, so their names hold. */
juce::ValueTree loadGroupTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& groupId);

class Data : public SafeChangeBroadcaster
{
public:
    /** Builds the registered groups and reads each from its file. mc may be null (defaults
        only, nothing applied). */
    explicit Data (MainController* mc);
    ~Data() override;

    /** The first group's child named by the id gives its "value" (void when it has none); without
        one, the built-in default. "Yes" and "No" read as true and false. Message thread. */
    juce::var getSettingValue (const juce::Identifier& id) const;

    /** The default of a key (void for keys without one). The device keys come from the live
        driver, so they need an instance; the static form gives them as without a device. */
    juce::var getDefaultValue (const juce::Identifier& id) const;
    static juce::var getStaticDefaultValue (const juce::Identifier& id);

    /** "Yes" and "No" as booleans, anything else unchanged. */
    static juce::var convertYesNo (const juce::var& v);

    static juce::StringArray getValueOptions (const juce::Identifier& id);
    static bool isPathKey (const juce::Identifier& id);
    static bool isMidiInputKey (const juce::Identifier& id) { return id == MidiIds::MidiInput; }

    /** Empty when the value is accepted, else the message to show. */
    static juce::String validateValue (const juce::Identifier& id, const juce::var& value);

    /** The value's text as a number is finite and lies in [start, end). */
    static bool isNumberInRange (const juce::var& value, juce::Range<double> range);

    /** Carries a change out on the running instance. Message thread. */
    void applySetting (const juce::Identifier& id, const juce::var& newValue);

    /** Rebuilds one group from its file (defaults for what it lacks). */
    void loadGroupFromFile (const juce::Identifier& groupId);
    void reloadAllGroups();

    /** Adds every key of the group's list that the tree lacks, in list order. */
    void fillMissingKeys (juce::ValueTree groupTree, const juce::Identifier& groupId) const;
    void addKeyWithDefault (juce::ValueTree groupTree, const juce::Identifier& key) const;

    /** The file that keeps a group; an invalid file for groups without one. */
    static juce::File getFileForSetting (const juce::Identifier& groupId);

    /** Writes a group as its file (root element the group id, one child per key with "value").
        The device and global groups are skipped: their owners write those files. False when
        nothing could be written. */
    bool writeGroupFile (const juce::Identifier& groupId, const juce::ValueTree& groupTree) const;

    /** Null without a driver that has one. */
    juce::AudioDeviceManager* getDeviceManager() const;

    /** The name of a stereo pair: the first name, " + ", and what the second adds after the
        part both share up to a word break ("Out 1", "Out 2" give "Out 1 + 2"). */
    static juce::String makeChannelPairName (const juce::String& first, const juce::String& second);

    /** The pair holding the device's highest active output; empty without one. */
    static juce::String getActiveOutputPairName (juce::AudioIODevice* device);

    /** A space before each capital that follows a non-capital ("UseIPP" gives "Use IPP"). */
    static juce::String makeDisplayName (const juce::Identifier& id);

    /** "### " + display name, then the key's help lines; empty for keys without help. */
    static juce::String getHelpMarkdown (const juce::Identifier& id);

    juce::ValueTree& getSettingsTree() noexcept { return root; }
    MainController* getMainController() const noexcept { return mainController; }

private:
    void syncOpenGlFlagIntoTree();

    /** Writes the link file of the folder an installed product finds its expansions in
        (application data / "Company" / "Name" / "Expansions") to name the project's expansion
        folder, or removes it. */
    void linkExpansionsToProject (MainController& mc, bool shouldLink);

    juce::ValueTree root{ Ids::SettingRoot };
    MainController* mainController;
};

/** The device's output channels two at a time, each pair by makeChannelPairName and an odd last
    channel by its own name; none without a device. */
juce::StringArray getChannelPairNames (juce::AudioIODevice* device);

/** The folder of the setting "GlobalScriptPath" of the module's instance, which includes with
    "{GLOBAL_SCRIPT_FOLDER}" resolve against. No folder without a module, and for an unset or
    relative setting: the toolkit's file of a relative path asserts and would resolve the
    includes against the host's working directory. */
juce::File getGlobalScriptFolder (const ControlledObject* module);

} // namespace VezuSettings
} // namespace vezu
