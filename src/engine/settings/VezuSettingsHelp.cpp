// The help texts the settings window shows behind the help button of each key.

#include "engine/settings/VezuSettings.h"

#include <map>

namespace vezu::VezuSettings
{

namespace
{
using Lines = std::vector<const char*>;

// Gives getHelpMarkdown one table from a key's text to its help lines. The keys are compared
// exactly and with case, so an entry is found only when it is spelled like the setting's
// Identifier. A misspelled entry still compiles, and its key then has no help. The defaults and
// ranges named in the texts, such as the 17 of CodeFontSize or the 1 to 30 of AutosaveInterval,
// are plain words: nothing ties them to getStaticDefaultValue or validateValue, so a change there
// has to be repeated here by hand.
const std::map<juce::String, Lines>& getHelpTexts()
{
    // Built on the first call and kept until the program ends. The language runs this initialiser
    // once even when several threads arrive first together, and afterwards the map is only read.
    // Each inner list holds the lines of one text. Neighbouring literals without a comma between
    // them are joined by the compiler into a single line, as in PluginCode, so a forgotten comma
    // merges two lines silently. The lists keep bare pointers, which stay valid because string
    // literals live as long as the program; text built at run time must not be put here. A key
    // entered twice keeps only one of its texts, without an error.
    static const std::map<juce::String, Lines> texts{
        { "Name", { "The name of the project. This will be also the name of the plugin binaries" } },
        { "Version",
          { "The version number of the project. Try using semantic versioning (`1.0.0`) for this.  ",
            "The version number will be used to handle the user preset backward compatibility.",
            "> Be aware that some hosts (eg. Logic) are very picky when they detect different plugin binaries "
            "with the same version." } },
        { "BundleIdentifier",
          { "A unique identifier of the plugin in the reverse domain form, for example:", "> `com.myCompany.product`",
            "It must start with `com.` and have two more parts." } },
        { "PluginCode",
          { "The code used to identify the plugins. This has to be four characters with the first one being "
            "uppercase like this:",
            "> `Abcd`" } },
        { "EmbedAudioFiles",
          { "If **enabled**, the audio files of the pool are embedded into the plugin binary.",
            "Disable it when the samples are shipped as separate monolith files." } },
        { "CompileWithPerfetto",
          { "Builds the plugin with the tracing profiler so it can be profiled in the field." } },
        { "CompileWithDebugSymbols", { "Keeps the debug symbols in the exported binary, so crash logs can be read." } },
        { "EmbedImageFiles", { "If **enabled**, the images of the project are embedded into the plugin binary." } },
        { "ProjectType",
          { "The kind of plugin this project exports:", "- `Instrument`", "- `FX plugin`", "- `MIDI plugin`" } },
        { "SupportFullDynamicsZEVU",
          { "Enables the full dynamic range of compressed sample monoliths. Leave it off unless the samples "
            "need it." } },
        { "AdditionalDspLibraries", { "A comma separated list of static DSP libraries that are linked in." } },
        { "WindowsStaticLibFolder", { "The folder that holds the static libraries for Windows builds." } },
        { "OSXStaticLibs", { "Additional static libraries for macOS builds (full paths, one per line)." } },
        { "ExtraDefinitionsWindows",
          { "Additional preprocessor definitions for Windows builds, one per line:", "```cpp", "MY_FLAG=1", "```" } },
        { "ExtraDefinitionsLinux", { "Additional preprocessor definitions for Linux builds, one per line." } },
        { "ExtraDefinitionsOSX", { "Additional preprocessor definitions for macOS builds, one per line." } },
        { "ExtraDefinitionsIOS", { "Additional preprocessor definitions for iOS builds, one per line." } },
        { "EmbedUserPresets",
          { "If **enabled**, the user presets of the project are embedded and installed on "
            "the first start." } },
        { "OverwriteOldUserPresets",
          { "If **enabled**, the installed factory presets are replaced when a newer version is installed." } },
        { "AppGroupID",
          { "The app group for sharing data between the plugin and a standalone app, in this form:",
            "> `group.myCompany.product`" } },
        { "ExpansionType",
          { "How expansions are handled:", "| Type | Description |", "| ------ | ---- |",
            "| Disabled | No expansions |", "| FilesOnly | Expansions that hold sample and image files |",
            "| Custom | Expansions with a custom data model |" } },
        { "LinkExpansionsToProject",
          { "Points the expansion folder of the plugin to the expansions of this project while you develop." } },
        { "IncludeLorisInFrontend", { "Ships the Loris toolkit with the exported plugin." } },
        { "RedirectSampleFolder",
          { "Redirects the sample folder of the project to another location. This setting is never saved "
            "with the project settings." } },
        { "EnableGlobalPreprocessor", { "Runs the script preprocessor over every script of the project." } },
        { "VST3Category",
          { "The category a VST3 host lists the plugin under (for example `Distortion` or `Filter`)." } },
        { "AAXCategoryFX",
          { "If you export an effect plugin, you can specify the category it will show up in ProTools here",
            "| ID | Description |", "| ------ | ---- |", "| AAX_ePlugInCategory_EQ | Equalization |",
            "| AAX_ePlugInCategory_Dynamics | Compressor, expander, limiter, etc. |",
            "| AAX_ePlugInCategory_PitchShift | Pitch processing |",
            "| AAX_ePlugInCategory_Reverb | Reverberation "
            "and room/space simulation |",
            "| AAX_ePlugInCategory_Delay | Delay and echo |",
            "| AAX_ePlugInCategory_Modulation | Phasing, flanging, chorus, etc. |",
            "| AAX_ePlugInCategory_Harmonic | Distortion, saturation, and harmonic enhancement |",
            "| AAX_ePlugInCategory_NoiseReduction | Noise reduction |",
            "| AAX_ePlugInCategory_Dither | Dither, noise shaping, etc. |",
            "| AAX_ePlugInCategory_SoundField | Pan, auto-pan, upmix and downmix, and surround handling |",
            "| AAX_EPlugInCategory_Effect | Special effects |",
            "> This setting will have no effect for virtual instruments." } },
        { "SupportMonoFX", { "If **enabled**, the effect plugin also accepts mono channel layouts." } },
        { "EnableMidiInputFX", { "If **enabled**, the effect plugin receives MIDI messages from the host." } },
        { "EnableMidiOut", { "If **enabled**, the plugin can send MIDI messages to the host." } },
        { "EnableSoundGeneratorsFX",
          { "Lets an effect plugin hold sound generators (for example a sidechain "
            "synth)." } },
        { "ReadOnlyFactoryPresets", { "If **enabled**, the factory presets cannot be overwritten or deleted." } },
        { "WarnIfUndefinedParameters",
          { "Shows a warning when a script calls a function with fewer arguments than it declares." } },
        { "VST3Support", { "If **enabled**, a VST3 plugin is exported." } },
        { "UseRawFrontend", { "Exports the plugin with a C++ frontend instead of the scripted interface." } },
        { "ForceStereoOutput",
          { "If **enabled**, the plugin offers only a stereo output even when the project has more channels." } },
        { "AdminPermissions", { "Asks for administrator rights when the standalone app starts (Windows only)." } },
        { "UseGlobalAppDataFolderWindows",
          { "Keeps the application data in the global folder instead of the user's folder on Windows." } },
        { "UseGlobalAppDataFolderMacOS",
          { "Keeps the application data in the global folder instead of the user's folder on macOS." } },
        { "DefaultUserPreset", { "The user preset loaded at the first start and by the reset button." } },
        { "Company", { "The name of your company. It must not contain exotic characters." } },
        { "CompanyCode",
          { "The code of your company. Like the plugin code, four characters with the first one upper case:",
            "> `Abcd`" } },
        { "TeamDevelopmentID", { "The ID of your developer team, used for code signing on macOS." } },
        { "VisualStudioVersion",
          { "The installed compiler version used to export Windows binaries: `Visual Studio 2017` or "
            "`Visual Studio 2022`." } },
        { "VezuPath",
          { "The folder of the engine's source code. It must hold the folder `engine`, otherwise the export "
            "fails." } },
        { "CustomNodePath", { "A folder of additional DSP nodes that are compiled into the plugin." } },
        { "DefaultProjectFolder",
          { "The folder in which new projects are created (by default `VEZU Projects` in "
            "your documents folder)." } },
        { "UseIPP", { "If **enabled**, the Intel IPP routines are used for the FFT (Windows and Intel only)." } },
        { "FaustPath", { "The folder of the Faust installation." } },
        { "ExportSetup", { "Whether the export setup has been completed." } },
        { "FaustExternalEditor", { "Edits Faust sources in an external editor instead of the built-in one." } },
        { "EnableLoris", { "Enables the Loris toolkit for the analysis and resynthesis of samples." } },
        { "LegacyCPUSupport", { "Replaces newer SSE instructions so the plugin runs on older CPUs." } },
        { "ShowWelcomeScreen", { "Shows the welcome screen when the application starts." } },
        { "RebuildPoolFiles", { "Rebuilds the pool files on every export, so changed resources are always taken." } },
        { "CodeFontSize", { "The font size of the code editor (17 by default)." } },
        { "EnableOptimizations",
          { "Enables the script optimizations. Every script is compiled again when you change it." } },
        { "EnableMousePositioning", { "Lets you move components of the interface with the mouse in edit mode." } },
        { "Support32BitMacOS", { "Also builds 32-bit macOS binaries." } },
        { "EnableCallstack", { "Records the call stack of a script error. This slows the scripts down a little." } },
        { "CompileTimeout",
          { "The time in seconds a script compilation may take before it is stopped (5 by default)." } },
        { "SaveConnectedFilesOnCompile", { "Saves every external script file when the scripts are compiled." } },
        { "UUID", { "The unique identifier of the expansion." } },
        { "Tags", { "The tags of the expansion, separated by commas." } },
        { "Description", { "A short description that is shown to the user." } },
        { "GlobalScriptPath",
          { "The folder of scripts that every project can include. It must be an existing folder." } },
        { "EnableDebugMode", { "Records a debug log of the audio processing while enabled." } },
        { "UseOpenGL",
          { "Draws the interface with OpenGL.", "> You have to reopen the window to apply this setting." } },
        { "GlobalSamplePath", { "A folder of samples that every project can refer to." } },
        { "ExternalEditorPath", { "The program used to edit script files outside the application." } },
        { "EnableAutosave", { "Saves a backup of the current project in regular intervals." } },
        { "AutosaveInterval",
          { "The interval for the autosaver in minutes. This must be a number between `1` and `30`." } },
        { "MaxUnpackedSize",
          { "The megabytes an archive or an audio file may unpack to (512 by default). Raise it to install a "
            "larger archive." } },
        { "MaxUnpackedFiles", { "The files an archive may unpack to (10000 by default)." } },
        { "GlobalVezuScaleFactor", { "The zoom factor of the whole window, from `75%` to `150%`." } },
        { "AutoShowWorkspace", { "Shows the workspace of a module when you select it." } },
        { "AudioThreadGuardEnabled",
          { "Watches for illegal calls in the audio thread. Use this during script development to catch "
            "allocations etc." } },
        { "EnableShaderLineNumbers", { "Adds line numbers to the shader code, so compile errors point to a line." } },
        { "DocRepository", { "The local folder of the documentation repository." } },
        { "RefreshOnStartup", { "Updates the documentation when the application starts." } },
        { "BufferSize", { "The block size of the audio device in samples." } },
        { "Device", { "The audio device that plays the output." } },
        { "Driver", { "The audio driver type." } },
        { "Output", { "The output channel if your audio interface has multple outputs" } },
        { "Samplerate", { "The sample rate of the audio device." } },
        { "MidiChannels", { "The MIDI channel the instrument listens to (`All channels` for every one)." } },
        { "MidiInput", { "The MIDI input devices that are enabled." } },
        { "PlayOnRecompile", { "Plays a test signal whenever the network is compiled again." } },
    };

    // The static outlives every caller, so a reference is enough, and iterators into the map stay
    // valid after the function has returned.
    return texts;
}
} // namespace

// Looks the key up by its raw id and uses the spaced display name only for the heading.
// PluginCode, for example, gives three lines: "### Plugin Code", then the sentence about the four
// characters, then the quoted `Abcd`. It touches no settings tree and no instance, so help is
// available without a Data object.
juce::String Data::getHelpMarkdown (const juce::Identifier& id)
{
    // Bound as a reference: a plain auto would copy the whole map with all its line lists on every
    // call.
    const auto& texts = getHelpTexts();
    // The Identifier is turned into a juce::String because that is the key type of the map. find
    // is used since the map is const and a miss must not add an entry. The display name would not
    // work here: "Use IPP" finds nothing, "UseIPP" does.
    const auto it = texts.find (id.toString());

    // An id without an entry, such as "value" or "SettingRoot", ends here with an empty string,
    // not with a lone heading, so a caller can test for emptiness to learn whether there is any
    // help. The check also has to come before it->second is read below, because the end iterator
    // refers to no entry.
    if (it == texts.end())
        return {};

    // Starts empty and grows by appending, so the order of the statements below is the order of
    // the text.
    juce::String s;
    // The newline closes the heading. Without it the first help line would run on in the same line
    // and become part of the title.
    s << "### " << makeDisplayName (id) << "\n";

    // The lines go out in the order of the table, each closed by its own newline, because Markdown
    // recognises quotes, list items, code fences and table rows by how a line begins.
    // ExpansionType, for example, adds six lines: the sentence, the table's header, its separator
    // row and three type rows. Their order matters, since the separator has to follow the header
    // directly. Two plain sentences on neighbouring lines flow together into one paragraph, which
    // is why the first line of Version ends in two spaces, Markdown's sign for a forced line
    // break.
    for (const auto* line : it->second)
        s << line << "\n";

    // The text ends in a newline, as each append above adds one. An entry with an empty list of
    // lines would return the heading alone.
    return s;
}

} // namespace vezu::VezuSettings
