/*
 * Keeps settings as a tree of groups, where a key is a child with a value property, and ties that
 * tree to XML files and to the running engine. Loading reads a group's file, falls back to an
 * empty group, and adds absent keys with defaults taken from the live controller and audio device
 * or, failing that, from fixed values. Reading a setting searches the tree first and the defaults
 * second. Checking a value, applying it to the engine and writing a group are separate steps that
 * do not call one another, so the caller has to combine them. MIDI channels, MIDI inputs and
 * output pairs are matched by list position, so the code that reads them and the code that applies
 * them must build those lists in the same order.
 */
#include "engine/settings/VezuSettings.h"
#include "control/ControlledObject.h"
#include "control/ModuleHost.h"
#include "runtime/text/TextReaders.h"

#include "engine/AutoSaver.h"
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "engine/debug/DebugLogger.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/settings/GlobalSettingManager.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/converters/SemanticVersion.h"
#include "runtime/text/RegexHelpers.h"
#include "runtime/text/XmlFiles.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vezu::VezuSettings
{

namespace
{
juce::Array<juce::Identifier> ids (std::initializer_list<const char*> names)
{
    juce::Array<juce::Identifier> result;

    for (const auto* n : names)
        result.add (juce::Identifier (n));

    return result;
}

const juce::Identifier deviceSetup ("DEVICESETUP");
// These names are also the root tags expected in the files. loadGroupFromFile drops a tree whose
// tag differs, so a renamed group would no longer read what was saved under its old name.
const juce::Identifier otherSettings ("OtherSettings");
const juce::Identifier audioSettings ("AudioSettings");
const juce::Identifier midiSettings ("MidiSettings");
const juce::Identifier generalSettings ("GeneralSettings");
const juce::Identifier projectSettings ("ProjectSettings");

// Switches are stored as these two words and not as booleans; convertYesNo turns them back when a
// setting is read.
juce::var yesNo (bool b)
{
    return b ? "Yes" : "No";
}

// Null without a controller, without global settings, or when the settings object is not an audio
// driver as well, so callers test the result first.
AudioProcessorDriver* getDriver (MainController* mc)
{
    return mc != nullptr ? dynamic_cast<AudioProcessorDriver*> (mc->getGlobalSettings()) : nullptr;
}
} // namespace

namespace GroupIds
{
// Only these groups are loaded into the tree by the constructor and reloadAllGroups. A key that
// none of them holds is answered by getDefaultValue.
juce::Array<juce::Identifier> getRegisteredGroups()
{
    return { otherSettings, audioSettings, midiSettings };
}
} // namespace GroupIds

// Lists the keys that fillMissingKeys guarantees for a group. AudioSettings and MidiSettings have
// no entry here and get an empty list, so their keys are not frozen into the tree on loading and
// getSettingValue can ask the device for the current state instead.
juce::Array<juce::Identifier> getKeysOfGroup (const juce::Identifier& g)
{
    if (g == projectSettings)
        return ids ({ "Name",
                      "Version",
                      "Description",
                      "BundleIdentifier",
                      "PluginCode",
                      "EmbedAudioFiles",
                      "EmbedImageFiles",
                      "SupportFullDynamicsZEVU",
                      "AdditionalDspLibraries",
                      "OSXStaticLibs",
                      "WindowsStaticLibFolder",
                      "ExtraDefinitionsWindows",
                      "ExtraDefinitionsOSX",
                      "ExtraDefinitionsIOS",
                      "ExtraDefinitionsLinux",
                      "ExtraDefinitionsNetworkDll",
                      "AppGroupID",
                      "RedirectSampleFolder",
                      "AAXCategoryFX",
                      "VST3Category",
                      "SupportMonoFX",
                      "EnableMidiInputFX",
                      "EnableMidiOut",
                      "EnableSoundGeneratorsFX",
                      "VST3Support",
                      "UseRawFrontend",
                      "ExpansionType",
                      "LinkExpansionsToProject",
                      "ReadOnlyFactoryPresets",
                      "ForceStereoOutput",
                      "AdminPermissions",
                      "EmbedUserPresets",
                      "OverwriteOldUserPresets",
                      "EnableGlobalPreprocessor",
                      "UseGlobalAppDataFolderWindows",
                      "UseGlobalAppDataFolderMacOS",
                      "DefaultUserPreset",
                      "CompileWithPerfetto",
                      "CompileWithDebugSymbols",
                      "IncludeLorisInFrontend",
                      "ProjectType" });
    if (g == juce::Identifier ("UserSettings"))
        return ids ({ "Company", "CompanyCode", "CompanyURL", "CompanyCopyright", "TeamDevelopmentID" });
    if (g == juce::Identifier ("CompilerSettings"))
        return ids ({ "VezuPath", "VisualStudioVersion", "UseIPP", "LegacyCPUSupport", "RebuildPoolFiles",
                      "Support32BitMacOS", "CustomNodePath", "FaustPath", "FaustExternalEditor", "EnableLoris",
                      "DefaultProjectFolder" });
    if (g == juce::Identifier ("ScriptingSettings"))
        return ids ({ "EnableCallstack", "EnableOptimizations", "GlobalScriptPath", "CompileTimeout", "CodeFontSize",
                      "EnableDebugMode", "SaveConnectedFilesOnCompile", "EnableMousePositioning",
                      "WarnIfUndefinedParameters" });
    if (g == otherSettings)
        return ids ({ "UseOpenGL", "GlobalSamplePath", "EnableAutosave", "AutosaveInterval", "AudioThreadGuardEnabled",
                      "ExternalEditorPath", "AutoShowWorkspace", "EnableShaderLineNumbers", "ShowWelcomeScreen",
                      "GlobalVezuScaleFactor", "MaxUnpackedSize", "MaxUnpackedFiles" });
    if (g == juce::Identifier ("ExpansionSettings"))
        return ids ({ "UUID", "Tags", "Description" });
    if (g == juce::Identifier ("DocSettings"))
        return ids ({ "DocRepository", "RefreshOnStartup" });
    if (g == juce::Identifier ("DizaWorkbenchSettings"))
        return ids ({ "PlayOnRecompile", "AddFade" });

    return {};
}

juce::StringArray getMidiChannelNames()
{
    // The position in this list is the bit number in the channel mask: "All channels" is bit 0 and
    // "Channel 1" to "Channel 16" are bits 1 to 16. getDefaultValue and applySetting both count on
    // that, so entries must not be reordered.
    juce::StringArray names ("All channels");

    for (int i = 1; i <= 16; ++i)
        names.add ("Channel " + juce::String (i));

    return names;
}

juce::ValueTree loadGroupTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& groupId)
{
    // DEVICESETUP is the root tag of the state that the JUCE device manager saves. It is not a
    // settings group, so an empty group stands in for it and the device itself supplies the
    // values.
    if (xml.hasTagName (deviceSetup.toString()))
        return juce::ValueTree (groupId);

    return juce::ValueTree::fromXml (xml);
}

// Data ------------------------------------------------------------------------------------------

Data::Data (MainController* mc) : mainController (mc)
{
    const auto groups = GroupIds::getRegisteredGroups();

    // Places an empty tree for each group first, so the loads below replace a child that exists.
    // As each load removes its group and appends it again, one full pass over A, B, C ends in the
    // order A, B, C.
    for (const auto& g : groups)
        root.appendChild (juce::ValueTree (g), nullptr);

    for (const auto& g : groups)
        loadGroupFromFile (g);
}

Data::~Data() = default;

// Replaces one group in the tree with the content of its file. A missing file, unreadable XML or a
// foreign group ends in an empty tree of the right type, which then receives the defaults, so the
// group exists afterwards in each case.
void Data::loadGroupFromFile (const juce::Identifier& groupId)
{
    juce::ValueTree tree;

    // An empty File means that the group has no file. The tree then stays invalid and is replaced
    // below, just as after a failed parse.
    if (const auto file = getFileForSetting (groupId); file != juce::File())
        if (const auto xml = parseXmlFile (file))
            tree = loadGroupTreeFromXml (*xml, groupId);

    // A file that holds some other group (renamed, or hand-made) is not taken for this one.
    if (!tree.isValid() || tree.getType() != groupId)
        tree = juce::ValueTree (groupId);

    // The old group goes first, since getChildWithName returns the first match and would keep
    // finding it in front of the new one.
    root.removeChild (root.getChildWithName (groupId), nullptr);
    root.appendChild (tree, nullptr);
    // A ValueTree is a handle to shared data, so keys added after the append still show up under
    // root.
    fillMissingKeys (tree, groupId);

    // This has to follow fillMissingKeys: the sync changes the UseOpenGL key only if it exists,
    // and a fresh or older file may lack it.
    if (groupId == otherSettings)
        syncOpenGlFlagIntoTree();
}

void Data::syncOpenGlFlagIntoTree()
{
    // The global settings file holds the flag the editor starts with; the tree shows that one.
    if (mainController == nullptr)
        return;

    if (auto* gsm = mainController->getGlobalSettings())
    {
        auto key = root.getChildWithName (otherSettings).getChildWithName (OtherIds::UseOpenGL);

        // The flag overrides whatever the file said, so after a load with a controller the tree
        // agrees with the global settings.
        if (key.isValid())
            key.setProperty (Ids::value, yesNo (gsm->isOpenGlEnabled()), nullptr);
    }
}

// Reads the files again and swaps the groups in the tree for what they hold. Changes made in the
// tree but not yet written are lost.
void Data::reloadAllGroups()
{
    for (const auto& g : GroupIds::getRegisteredGroups())
        loadGroupFromFile (g);
}

// Takes the tree by value, yet changes the caller's group, because the copy refers to the same
// data. That is also why a const method can do it.
void Data::fillMissingKeys (juce::ValueTree groupTree, const juce::Identifier& groupId) const
{
    for (const auto& key : getKeysOfGroup (groupId))
        addKeyWithDefault (groupTree, key);
}

void Data::addKeyWithDefault (juce::ValueTree groupTree, const juce::Identifier& key) const
{
    // A key that is present is left alone whatever its value, so loading does not reset what the
    // user saved.
    if (groupTree.getChildWithName (key).isValid())
        return;

    // A group without AutosaveInterval, for example, gains a child of that name whose value is 5.
    // The default is fixed at this moment: later reads find the child and do not ask
    // getDefaultValue again.
    juce::ValueTree child (key);
    child.setProperty (Ids::value, getDefaultValue (key), nullptr);
    groupTree.appendChild (child, nullptr);
}

juce::File Data::getFileForSetting (const juce::Identifier& groupId)
{
    const auto folder = GlobalSettingManager::getSettingsDirectory();

    // Both groups share one file, so a file written for one of them would replace the content of
    // the other.
    if (groupId == audioSettings || groupId == midiSettings)
        return folder.getChildFile ("DeviceSettings.xml");

    if (groupId == generalSettings)
        return folder.getChildFile ("GeneralSettings.xml");

    // Edited in the settings window; without a file of their own its edits would die with the instance.
    if (groupId == otherSettings)
        return folder.getChildFile ("OtherSettings.xml");

    return {};
}

// Writes a group to its file and returns false if nothing was written. OtherSettings is the one
// group that has a path and is not refused, so other groups end in false.
bool Data::writeGroupFile (const juce::Identifier& groupId, const juce::ValueTree& groupTree) const
{
    // These groups have paths for reading only. Writing a group tree here would overwrite device
    // or general settings with XML of a different shape.
    if (groupId == audioSettings || groupId == midiSettings || groupId == generalSettings)
        return false;

    const auto file = getFileForSetting (groupId);

    if (file == juce::File() || !groupTree.isValid())
        return false;

    auto copy = groupTree.createCopy();

    if (groupId == projectSettings)
        copy.removeChild (copy.getChildWithName (ProjectIds::RedirectSampleFolder), nullptr);

    const auto xml = copy.createXml();

    // createDirectory also succeeds when the folder is already there, so this stops only if the
    // folder cannot be made or the tree gave no XML.
    if (xml == nullptr || !file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    return xml->writeTo (file, format);
}

// Returns the stored value or, if no group has the key, the default. Both pass through
// convertYesNo, so callers get a boolean for a switch and not the word "Yes".
juce::var Data::getSettingValue (const juce::Identifier& id) const
{
    // The first group that contains the key wins, in the order of the tree, so a key name shared
    // by two loaded groups would hide the later one.
    for (const auto& group : root)
        if (const auto child = group.getChildWithName (id); child.isValid())
            return convertYesNo (child.getProperty (Ids::value));

    return convertYesNo (getDefaultValue (id));
}

// Gives the defaults that need no controller. The two switch lists are searched first and single
// keys after them; an unknown key yields a void var. getValueOptions also relies on the lists to
// recognise switches, so a new switch belongs in one of them.
juce::var Data::getStaticDefaultValue (const juce::Identifier& id)
{
    // Built once, on the first call. A name that stood in both lists would count as "Yes", because
    // this one is searched first.
    static const juce::StringArray yesKeys{ "EmbedAudioFiles",
                                            "EmbedImageFiles",
                                            "EmbedUserPresets",
                                            "EnableAutosave",
                                            "AudioThreadGuardEnabled",
                                            "AutoShowWorkspace",
                                            "ShowWelcomeScreen",
                                            "RefreshOnStartup",
                                            "EnableMousePositioning",
                                            "UseIPP",
                                            "RebuildPoolFiles",
                                            "Support32BitMacOS",
                                            "AddFade",
                                            "PlayOnRecompile",
                                            "WarnIfUndefinedParameters" };

    static const juce::StringArray noKeys{ "OverwriteOldUserPresets",
                                           "SupportFullDynamicsZEVU",
                                           "SupportMonoFX",
                                           "EnableMidiInputFX",
                                           "EnableMidiOut",
                                           "EnableSoundGeneratorsFX",
                                           "ReadOnlyFactoryPresets",
                                           "ForceStereoOutput",
                                           "AdminPermissions",
                                           "VST3Support",
                                           "UseRawFrontend",
                                           "CompileWithPerfetto",
                                           "ExportSetup",
                                           "CompileWithDebugSymbols",
                                           "LinkExpansionsToProject",
                                           "EnableGlobalPreprocessor",
                                           "UseGlobalAppDataFolderWindows",
                                           "UseGlobalAppDataFolderMacOS",
                                           "IncludeLorisInFrontend",
                                           "UseOpenGL",
                                           "EnableCallstack",
                                           "EnableOptimizations",
                                           "SaveConnectedFilesOnCompile",
                                           "LegacyCPUSupport",
                                           "FaustExternalEditor",
                                           "EnableLoris",
                                           "EnableDebugMode" };

    const auto name = id.toString();

    if (yesKeys.contains (name))
        return "Yes";
    if (noKeys.contains (name))
        return "No";

    if (id == ProjectIds::Version)
        return "1.0.0";
    // Fits the pattern in validateValue: "com." followed by two parts made of letters, digits or
    // underscores.
    if (id == ProjectIds::BundleIdentifier)
        return "com.myCompany.product";
    // One capital and three small letters, as validateValue demands for both codes.
    if (id == ProjectIds::PluginCode || id == UserIds::CompanyCode)
        return "Abcd";
    // Must match an entry in getValueOptions letter for letter, as must the other defaults with a
    // list of choices. Otherwise the default would be a value that the list does not offer.
    if (id == ProjectIds::AAXCategoryFX)
        return "AAX_ePlugInCategory_Modulation";
    if (id == ProjectIds::VST3Category || id == OtherIds::GlobalSamplePath || id == OtherIds::ExternalEditorPath ||
        id == DocumentationIds::DocRepository)
        return juce::String();
    if (id == ProjectIds::ExpansionType)
        return "Disabled";
    if (id == ProjectIds::ProjectType)
        return "Instrument";
    if (id == UserIds::Company)
        return "My Company";
    if (id == UserIds::CompanyURL)
        return "https://www.example.com/";
    if (id == UserIds::CompanyCopyright)
        return "(c)2017, Company";
    if (id == CompilerIds::VisualStudioVersion)
        return "Visual Studio 2017";
    if (id == CompilerIds::DefaultProjectFolder)
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("VEZU Projects")
            .getFullPathName();
    // Asking for this default has a side effect: it creates the scripts folder if needed, because
    // validateValue accepts only a folder that exists. The path is returned even if the creation
    // fails.
    if (id == ScriptingIds::GlobalScriptPath)
    {
        const auto folder = GlobalSettingManager::getSettingsDirectory().getChildFile ("scripts");

        if (!folder.isDirectory())
            folder.createDirectory();

        return folder.getFullPathName();
    }
    if (id == ScriptingIds::CompileTimeout)
        return 5.0;
    if (id == ScriptingIds::CodeFontSize)
        return 17.0;
    // Counted in minutes and inside the 1 to 30 that validateValue allows.
    if (id == OtherIds::AutosaveInterval)
        return 5;
    // Archive extraction stops at these: a crafted archive would otherwise fill the disk.
    if (id == Ids::MaxUnpackedSize)
        return 512;
    if (id == Ids::MaxUnpackedFiles)
        return 10000;
    if (id == OtherIds::GlobalVezuScaleFactor)
        return "100%";
    if (id == AudioIds::Driver || id == AudioIds::Output || id == MidiIds::MidiChannels)
        return juce::String();
    if (id == AudioIds::Device)
        return "No Device";
    // Zero stands for no open device, the same answer that getDefaultValue gives when a device
    // manager has none.
    if (id == AudioIds::Samplerate)
        return 0.0;
    if (id == AudioIds::BufferSize)
        return 0;
    // Typed as a 64-bit integer because the value is a bit mask with one bit for each MIDI input;
    // zero means that none is enabled.
    if (id == MidiIds::MidiInput)
        return (juce::int64) 0;

    return {};
}

// Prefers the live state to the fixed default: logging, channel mask, MIDI inputs and audio device
// are asked directly. Without a controller, and for keys with no live source, the static default
// answers.
juce::var Data::getDefaultValue (const juce::Identifier& id) const
{
    if (mainController == nullptr)
        return getStaticDefaultValue (id);

    // The logger knows whether it is running, so its state takes precedence over the static "No".
    if (id == ScriptingIds::EnableDebugMode)
        return yesNo (mainController->getDebugLogger().isLogging());

    if (id == MidiIds::MidiChannels)
    {
        const auto mask =
            mainController->getGlobalSettings() != nullptr ? mainController->getGlobalSettings()->getChannelData() : 0;
        // Turns the mask back into a name: 8 has bit 3 as its highest and gives "Channel 3". With
        // several channels set only the highest is named, and an empty mask gives -1 and so an
        // empty text.
        const int bit = juce::BigInteger (mask).getHighestBit();
        return bit >= 0 ? getMidiChannelNames()[bit] : juce::String();
    }

    auto* driver = getDriver (mainController);
    // Driver, device manager and device may each be absent, so the answers below carry a fallback
    // for null.
    auto* dm = driver != nullptr ? driver->getDeviceManager() : nullptr;

    if (id == MidiIds::MidiInput)
    {
        juce::int64 state = 0;

        if (dm != nullptr)
        {
            const auto inputs = juce::MidiInput::getAvailableDevices();

            // Bit i stands for input i in the current device list, so inputs 0 and 2 give 1 + 4 =
            // 5. Stopping at 63 keeps the sign bit clear. The mask has meaning only while the list
            // keeps its order, which plugging in a device can change.
            for (int i = 0; i < juce::jmin (63, inputs.size()); ++i)
                if (dm->isMidiInputDeviceEnabled (inputs[i].identifier))
                    state |= (juce::int64) 1 << i;
        }

        return state;
    }

    if (id == AudioIds::Driver)
        return dm != nullptr ? dm->getCurrentAudioDeviceType() : juce::String();

    // A manager can exist without an open device, for instance after opening one failed.
    auto* device = dm != nullptr ? dm->getCurrentAudioDevice() : nullptr;

    if (id == AudioIds::Device)
        return device != nullptr ? device->getName() : juce::String ("No Device");
    if (id == AudioIds::Output)
        return getActiveOutputPairName (device);
    if (id == AudioIds::Samplerate)
        return device != nullptr ? device->getCurrentSampleRate() : 0.0;
    if (id == AudioIds::BufferSize)
        return device != nullptr ? device->getCurrentBufferSizeSamples() : 0;

    return getStaticDefaultValue (id);
}

// Returns the fixed choices for a key. An empty list means that there is none and the value is
// free.
juce::StringArray Data::getValueOptions (const juce::Identifier& id)
{
    // Switches are recognised by their default. EnableShaderLineNumbers is in neither default
    // list, so it has to be named here to get its two choices.
    if (getStaticDefaultValue (id).toString() == "Yes" || getStaticDefaultValue (id).toString() == "No" ||
        id == ScriptingIds::EnableDebugMode || id == OtherIds::EnableShaderLineNumbers)
        return { "Yes", "No" };

    if (id == ProjectIds::AAXCategoryFX)
        return { "AAX_ePlugInCategory_EQ",         "AAX_ePlugInCategory_Dynamics",
                 "AAX_ePlugInCategory_PitchShift", "AAX_ePlugInCategory_Reverb",
                 "AAX_ePlugInCategory_Delay",      "AAX_ePlugInCategory_Modulation",
                 "AAX_ePlugInCategory_Harmonic",   "AAX_ePlugInCategory_NoiseReduction",
                 "AAX_ePlugInCategory_Dither",     "AAX_ePlugInCategory_SoundField",
                 "AAX_EPlugInCategory_Effect" };
    if (id == ProjectIds::VST3Category)
        return { "Analyzer",  "Delay",     "Distortion", "Dynamics",    "EQ",          "Filter",
                 "Generator", "Mastering", "Modulation", "Pitch Shift", "Restoration", "Reverb",
                 "Spatial",   "Surround",  "Tools",      "Drum",        "Synth",       "Sampler" };
    if (id == ProjectIds::ExpansionType)
        return { "Disabled", "FilesOnly", "Custom" };
    if (id == ProjectIds::ProjectType)
        return { "Instrument", "FX plugin", "MIDI plugin" };
    if (id == CompilerIds::VisualStudioVersion)
        return { "Visual Studio 2017", "Visual Studio 2022" };
    if (id == OtherIds::GlobalVezuScaleFactor)
        return { "75%", "85%", "100%", "125%", "150%" };
    if (id == MidiIds::MidiChannels)
        return getMidiChannelNames();

    return {};
}

// The keys are listed one by one because their names do not tell: DocRepository and
// RedirectSampleFolder count as paths without having the word in them.
bool Data::isPathKey (const juce::Identifier& id)
{
    return id == CompilerIds::VezuPath || id == ScriptingIds::GlobalScriptPath ||
           id == ProjectIds::RedirectSampleFolder || id == CompilerIds::CustomNodePath ||
           id == CompilerIds::FaustPath || id == CompilerIds::DefaultProjectFolder ||
           id == OtherIds::GlobalSamplePath || id == OtherIds::ExternalEditorPath ||
           id == DocumentationIds::DocRepository;
}

// The range includes its start but not its end, which is why validateValue passes an end one above
// its limit: 1 and 1000000000 are accepted, 0 and 1000000001 are not.
bool Data::isNumberInRange (const juce::var& value, juce::Range<double> range)
{
    const auto v = readDoubleValue (value.toString());
    return std::isfinite (v) && range.contains (v);
}

// Returns an empty string if the value is acceptable and otherwise the message for the user. It
// neither stores nor applies anything, and a key without a rule accepts any value.
juce::String Data::validateValue (const juce::Identifier& id, const juce::var& value)
{
    const auto text = value.toString();

    if (id == Ids::MaxUnpackedSize || id == Ids::MaxUnpackedFiles)
    {
        if (!isNumberInRange (value, { 1.0, 1.0e9 + 1.0 }))
            return "The limit must be a number from 1 to 1000000000";

        return {};
    }

    if (id == OtherIds::AutosaveInterval)
    {
        const auto v = (float) readDoubleValue (text);

        // Both limits are allowed, so 1 and 30 pass while 0.5 fails. The finite test is needed
        // because NaN is neither below 1 nor above 30 and would slip through the comparisons.
        if (!std::isfinite (v) || v < 1.0f || v > 30.0f)
            return "The autosave interval must be between 1 and 30 minutes";

        return {};
    }

    if (id == ProjectIds::Version)
    {
        if (!SemanticVersion (text).valid)
            return "The version number is not a valid semantic version number. Use something like 1.0.0.\n This is "
                   "required for the user presets to detect whether it should ask for updating the presets after "
                   "a version bump.";

        return {};
    }

    if (id == ProjectIds::BundleIdentifier || id == ProjectIds::AppGroupID)
    {
        // Two further parts of letters, digits and underscores must follow the prefix, so
        // "com.myCompany.product" fits and "com.my-company.product" does not.
        const auto pattern =
            id == ProjectIds::BundleIdentifier ? R"(com\.[\w_]+\.[\w_]+$)" : R"(group\.[\w_]+\.[\w_]+$)";

        if (!RegexHelpers::search (pattern, text))
            return text + " doesn't match the required format.";

        return {};
    }

    if (id == ProjectIds::PluginCode || id == UserIds::CompanyCode)
    {
        // With the length fixed at four, the four-letter pattern can only match the whole text:
        // "Abcd" passes, "ABcd" fails on the pattern and "Abcde" on the length.
        if (text.length() != 4 || !RegexHelpers::search ("[A-Z][a-z][a-z][a-z]", text))
            return "The code doesn't match the required formula. Use something like 'Abcd'\nThis is required for "
                   "exported AU plugins to pass the AU validation.";

        return {};
    }

    if (id == ProjectIds::Name || id == UserIds::Company)
    {
        if (text.isEmpty())
            return "The project name / company name must not be empty";

        // linkExpansionsToProject uses both texts as folder names, so path separators must stay
        // out, and so do accented letters and dots.
        if (!text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 _-"))
            return "Illegal Project name\nThe Project name must not contain exotic characters";

        return {};
    }

    if (id == CompilerIds::VezuPath)
    {
        // The path is tested before a File is made from it, because JUCE expects an absolute path
        // there and asserts on a relative one. The empty File used instead fails the directory
        // test below.
        const auto f = juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();

        if (!f.isDirectory())
            return "The VEZU path is not a valid directory";

        // An "engine" subfolder is the sign that the folder holds the source tree; its content is
        // not looked at.
        if (!f.getChildFile ("engine").isDirectory())
            return "The VEZU path does not contain the VEZU source code";

        return {};
    }

    if (id == ScriptingIds::GlobalScriptPath)
    {
        // The order matters: the File is only constructed once the path is known to be absolute.
        if (!juce::File::isAbsolutePath (text) || !juce::File (text).isDirectory())
            return "The global script folder is not a valid directory";

        return {};
    }

    return {};
}

void Data::linkExpansionsToProject (MainController& mc, bool shouldLink)
{
    auto* expansions = mc.getExpansionHandler();

    if (expansions == nullptr)
        return;

    // The product's expansion folder as an installed copy would find it redirects here.
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile (getSettingValue (UserIds::Company).toString())
                            .getChildFile (getSettingValue (ProjectIds::Name).toString())
                            .getChildFile ("Expansions");

    // Stays an empty File when the link is switched off; in that case the folder above is not
    // created either.
    juce::File target;

    if (shouldLink)
    {
        target = expansions->getExpansionFolder();
        folder.createDirectory();
    }

    // The callback lets the link step put a question to the user through the controller. A failure
    // is only reported on the console, so applySetting and its caller do not learn of it.
    const auto r =
        FileHandlerBase::createLinkFile (folder, target,
                                         [&mc] (const juce::String& title, const juce::String& message, int iconKind)
                                         { return mc.askOkCancel (title, message, iconKind); });

    if (r.failed())
        mc.writeToConsole (r.getErrorMessage(), 1);
}

// Passes a new value on to the part of the engine it concerns. It does not check the value, store
// it in the tree or write a file, and keys without a branch have no immediate effect.
void Data::applySetting (const juce::Identifier& id, const juce::var& newValue)
{
    auto* mc = mainController;

    // Handled before the null check because the desktop scale needs no controller.
    if (id == OtherIds::GlobalVezuScaleFactor)
    {
        // getIntValue stops at the percent sign, so "125%" gives 125 and then 1.25. Text without a
        // leading number gives 0 and fails the range test below.
        const auto x = newValue.toString().getIntValue() / 100.0;
        auto& desktop = juce::Desktop::getInstance();

        // Compared as float, the type the desktop holds, so an unchanged scale does not trigger a
        // new layout of the windows.
        if (x >= 0.75 && x <= 1.5 && (float) x != desktop.getGlobalScaleFactor())
            desktop.setGlobalScaleFactor ((float) x);

        return;
    }

    if (mc == nullptr)
        return;

    if (id == ScriptingIds::EnableCallstack)
        mc->updateCallstackSetting();
    else if (id == ScriptingIds::CodeFontSize)
        mc->setCodeFontSize ((float) (double) newValue);
    else if (id == ScriptingIds::EnableOptimizations)
    {
        // The scripts are compiled again here so that the changed option reaches scripts that are
        // already loaded.
        if (auto* chain = mc->getMainSynthChain())
            chain->compileAllScripts();
    }
    else if (id == ProjectIds::LinkExpansionsToProject)
        linkExpansionsToProject (*mc, (bool) convertYesNo (newValue));
    else if (id == OtherIds::UseOpenGL)
    {
        // One flag: the global settings file and this tree must not disagree.
        if (auto* gsm = mc->getGlobalSettings())
            gsm->setOpenGlEnabled ((bool) convertYesNo (newValue));

        mc->showMessageWindow ("Reopen VEZU window",
                               "Restart VEZU (or reopen this window) in order to apply the new Graphics setting", 0);
    }
    else if (id == OtherIds::EnableAutosave || id == OtherIds::AutosaveInterval)
        mc->getAutoSaver().updateAutoSaving();
    else if (id == OtherIds::AudioThreadGuardEnabled)
        mc->getKillStateHandler().setAudioThreadGuardEnabled ((bool) convertYesNo (newValue));
    else if (id == ScriptingIds::EnableDebugMode)
    {
        auto& logger = mc->getDebugLogger();
        const bool on = (bool) convertYesNo (newValue);

        // The state is compared first, so applying the same value twice neither restarts a running
        // log nor stops one that is off.
        if (on && !logger.isLogging())
            logger.startLogging();
        else if (!on && logger.isLogging())
            logger.stopLogging();
    }
    else if (id == MidiIds::MidiChannels)
    {
        // Reverses the lookup in getDefaultValue: "Channel 3" is at index 3 and gives 1 << 3 = 8,
        // "All channels" gives 1, and an unknown name gives an empty mask.
        const int index = getMidiChannelNames().indexOf (newValue.toString());
        const int mask = index >= 0 ? (1 << index) & 0x7fffffff : 0;

        if (auto* chain = mc->getMainSynthChain())
            chain->restoreChannelsFromBits (mask);
    }
    else if (auto* driver = getDriver (mc))
    {
        // The remaining keys need an audio driver. If the global settings are not one, the whole
        // chain ends here and the value is ignored without a message.
        const auto text = newValue.toString();

        if (id == AudioIds::Samplerate)
            driver->setCurrentSampleRate (readDoubleValue (text));
        else if (id == AudioIds::BufferSize)
            driver->setCurrentBlockSize (text.getIntValue());
        else if ((id == AudioIds::Driver || id == AudioIds::Device) && text.isNotEmpty())
        {
            if (id == AudioIds::Driver)
                driver->setAudioDeviceType (text);
            else
                driver->selectAudioDevice (text);

            // A switch can leave the manager without an open device. The user is told and the
            // driver returns to its defaults, so that a failed choice does not leave the engine
            // without audio.
            if (driver->getDeviceManager() != nullptr && driver->getDeviceManager()->getCurrentAudioDevice() == nullptr)
            {
                mc->showMessageWindow ("Error initialising driver",
                                       "The audio driver could not be opened. The default settings will be loaded.", 3);
                driver->resetToDefault();
            }

            // Sent after a successful switch as well as after a reset, because sample rate, buffer
            // size and outputs depend on the device and listeners may need to read them again. The
            // other branches do not send it.
            sendAsyncChangeMessage();
        }
        else if (id == AudioIds::Output && text.isNotEmpty() && driver->getDeviceManager() != nullptr)
        {
            // Finds the pair by its displayed name, so the text must come from the same device's
            // list. With no open device the list is empty, the index is -1 and nothing changes.
            const auto index = getChannelPairNames (driver->getDeviceManager()->getCurrentAudioDevice()).indexOf (text);

            if (index >= 0)
                driver->setOutputChannelPair (index);
        }
        else if (id == MidiIds::MidiInput)
        {
            const auto mask = (juce::int64) newValue;
            const auto inputs = juce::MidiInput::getAvailableDevices();

            // Sets each input to the state of its bit, so a cleared bit switches a device off:
            // mask 5 enables inputs 0 and 2 and disables input 1. Unnamed inputs are skipped
            // because the driver is addressed by name.
            for (int i = 0; i < juce::jmin (63, inputs.size()); ++i)
                if (inputs[i].name.isNotEmpty())
                    driver->toggleMidiInput (inputs[i].name, (mask >> i) & 1);
        }
    }
}

// Null if there is no controller or its global settings are not an audio driver, so callers must
// check.
juce::AudioDeviceManager* Data::getDeviceManager() const
{
    auto* driver = getDriver (mainController);
    return driver != nullptr ? driver->getDeviceManager() : nullptr;
}

// Only the exact words "Yes" and "No" become booleans. Other text, numbers and real booleans come
// back unchanged, so applySetting can take a switch either as a word or as a boolean.
juce::var Data::convertYesNo (const juce::var& v)
{
    if (v.isString())
    {
        if (v.toString() == "Yes")
            return true;

        if (v.toString() == "No")
            return false;
    }

    return v;
}

// Joins two channel names and leaves out the words that the second repeats: "Output 1" and "Output
// 2" become "Output 1 + 2", while "Left" and "Right" share nothing and become "Left + Right".
juce::String Data::makeChannelPairName (const juce::String& first, const juce::String& second)
{
    // The longest proper prefix of the first name that the second shares.
    int common = 0;

    // The loop needs no early exit: once a prefix fails, longer ones fail too, so the last hit is
    // the longest. Stopping before the full length leaves at least one character that belongs to
    // the first name alone.
    for (int length = 1; length < first.length(); ++length)
        if (second.startsWith (first.substring (0, length)))
            common = length;

    // Back to a word break, so "Out 1" / "Out 12" share "Out " and not "Out 1".
    while (common > 0 && !juce::CharacterFunctions::isWhitespace (first[common - 1]))
        --common;

    return first.trim() + " + " + second.substring (common).trim();
}

juce::String Data::getActiveOutputPairName (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return {};

    const auto names = getChannelPairNames (device);
    // With channels 2 and 3 active the highest bit is 3, and (3 - 1) / 2 picks pair 1. With none
    // active it is -1, the index becomes -1 as well, and the range check turns that into an empty
    // name.
    const int highest = device->getActiveOutputChannels().getHighestBit();
    const int index = (highest - 1) / 2;
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

juce::String Data::makeDisplayName (const juce::Identifier& id)
{
    const auto text = id.toString();
    juce::String result;

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];

        // A space goes before a capital only if the character ahead of it is not one, which keeps
        // abbreviations together: "BufferSize" becomes "Buffer Size", "UseOpenGL" becomes "Use
        // Open GL" and "VST3Support" becomes "VST3 Support".
        if (i > 0 && juce::CharacterFunctions::isUpperCase (c) && !juce::CharacterFunctions::isUpperCase (text[i - 1]))
            result << ' ';

        result << juce::String::charToString (c);
    }

    return result;
}

// Finds the folder through the module's host and not through a Data object. An empty File comes
// back for a null module, a missing host or a path that is not absolute; whether the folder exists
// is left to the caller.
juce::File getGlobalScriptFolder (const ControlledObject* module)
{
    const auto* host = module != nullptr ? module->getModuleHost() : nullptr;

    if (host == nullptr)
        return {};

    const auto path = host->getSettingValue (ScriptingIds::GlobalScriptPath).toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Entry n names output channels 2n and 2n + 1, the numbering that getActiveOutputPairName and the
// output branch of applySetting both use. No device gives an empty list.
juce::StringArray getChannelPairNames (juce::AudioIODevice* device)
{
    juce::StringArray result;

    if (device == nullptr)
        return result;

    const auto names = device->getOutputChannelNames();

    for (int i = 0; i < names.size(); i += 2)
    {
        // An odd last channel stands alone under its own name, so five outputs give three entries.
        if (i + 1 < names.size())
            result.add (Data::makeChannelPairName (names[i], names[i + 1]));
        else
            result.add (names[i].trim());
    }

    return result;
}

} // namespace vezu::VezuSettings
