// The keys that settings trees, preset files, pool metadata, expansions and module states share,
// declared once. Inline constants: every unit sees the same pooled identifiers, and equal texts
// of different families are one identifier.
#pragma once

#include <juce_core/juce_core.h>

// clang-format off
#define VEZU_DECLARE_ID(name) inline const juce::Identifier name (#name);
// clang-format on

namespace vezu
{

namespace VezuSettings
{

namespace GroupIds
{
// The macro takes the text from the constant's own name, so ProjectSettings is the key
// "ProjectSettings". Renaming a constant therefore changes the key, and data stored under the old
// text is no longer found by it.
VEZU_DECLARE_ID (ProjectSettings)
VEZU_DECLARE_ID (UserSettings)
VEZU_DECLARE_ID (CompilerSettings)
VEZU_DECLARE_ID (GeneralSettings)
VEZU_DECLARE_ID (ExpansionSettings)
VEZU_DECLARE_ID (AudioSettings)
VEZU_DECLARE_ID (MidiSettings)
VEZU_DECLARE_ID (ScriptingSettings)
VEZU_DECLARE_ID (OtherSettings)
VEZU_DECLARE_ID (DocSettings)
VEZU_DECLARE_ID (DizaWorkbenchSettings)
} // namespace GroupIds

namespace ProjectIds
{
// Name, Version and Description also exist in ExpansionIds. They are separate constants with equal
// text, so ProjectIds::Name == ExpansionIds::Name is true. Keep the namespace in front: with using
// directives for both, a plain Name is ambiguous.
VEZU_DECLARE_ID (Name)
VEZU_DECLARE_ID (Version)
VEZU_DECLARE_ID (Description)
VEZU_DECLARE_ID (BundleIdentifier)
VEZU_DECLARE_ID (PluginCode)
VEZU_DECLARE_ID (EmbedAudioFiles)
VEZU_DECLARE_ID (EmbedImageFiles)
VEZU_DECLARE_ID (SupportFullDynamicsZEVU)
VEZU_DECLARE_ID (AdditionalDspLibraries)
VEZU_DECLARE_ID (OSXStaticLibs)
VEZU_DECLARE_ID (WindowsStaticLibFolder)
VEZU_DECLARE_ID (ExtraDefinitionsWindows)
VEZU_DECLARE_ID (ExtraDefinitionsOSX)
VEZU_DECLARE_ID (ExtraDefinitionsIOS)
VEZU_DECLARE_ID (ExtraDefinitionsLinux)
VEZU_DECLARE_ID (ExtraDefinitionsNetworkDll)
VEZU_DECLARE_ID (AppGroupID)
VEZU_DECLARE_ID (RedirectSampleFolder)
VEZU_DECLARE_ID (AAXCategoryFX)
VEZU_DECLARE_ID (VST3Category)
VEZU_DECLARE_ID (SupportMonoFX)
VEZU_DECLARE_ID (EnableSoundGeneratorsFX)
VEZU_DECLARE_ID (EnableMidiInputFX)
VEZU_DECLARE_ID (EnableMidiOut)
VEZU_DECLARE_ID (EnableGlobalPreprocessor)
VEZU_DECLARE_ID (UseRawFrontend)
VEZU_DECLARE_ID (VST3Support)
VEZU_DECLARE_ID (ExpansionType)
VEZU_DECLARE_ID (LinkExpansionsToProject)
VEZU_DECLARE_ID (ReadOnlyFactoryPresets)
VEZU_DECLARE_ID (ForceStereoOutput)
VEZU_DECLARE_ID (AdminPermissions)
VEZU_DECLARE_ID (EmbedUserPresets)
VEZU_DECLARE_ID (OverwriteOldUserPresets)
VEZU_DECLARE_ID (UseGlobalAppDataFolderWindows)
VEZU_DECLARE_ID (UseGlobalAppDataFolderMacOS)
VEZU_DECLARE_ID (DefaultUserPreset)
VEZU_DECLARE_ID (CompileWithPerfetto)
VEZU_DECLARE_ID (CompileWithDebugSymbols)
VEZU_DECLARE_ID (IncludeLorisInFrontend)
VEZU_DECLARE_ID (ProjectType)
} // namespace ProjectIds

namespace CompilerIds
{
// A key declared this way has to be a valid C++ name: digits may stand inside it, as in
// Support32BitMacOS, but not at the start, and spaces or dashes cannot occur.
VEZU_DECLARE_ID (VezuPath)
VEZU_DECLARE_ID (VisualStudioVersion)
VEZU_DECLARE_ID (UseIPP)
VEZU_DECLARE_ID (LegacyCPUSupport)
VEZU_DECLARE_ID (RebuildPoolFiles)
VEZU_DECLARE_ID (Support32BitMacOS)
VEZU_DECLARE_ID (CustomNodePath)
VEZU_DECLARE_ID (FaustPath)
VEZU_DECLARE_ID (FaustExternalEditor)
VEZU_DECLARE_ID (EnableLoris)
VEZU_DECLARE_ID (ExportSetup)
VEZU_DECLARE_ID (DefaultProjectFolder)
} // namespace CompilerIds

namespace ExpansionSettingIds
{
// All three texts return in ExpansionIds, so a value can be carried from one tree to the other
// under the same key without a translation table.
VEZU_DECLARE_ID (UUID)
VEZU_DECLARE_ID (Tags)
VEZU_DECLARE_ID (Description)
} // namespace ExpansionSettingIds

namespace UserIds
{
// Company and CompanyURL share their text with ExpansionIds; the other three are declared in this
// group only.
VEZU_DECLARE_ID (Company)
VEZU_DECLARE_ID (CompanyCode)
VEZU_DECLARE_ID (CompanyURL)
VEZU_DECLARE_ID (CompanyCopyright)
VEZU_DECLARE_ID (TeamDevelopmentID)
} // namespace UserIds

namespace ScriptingIds
{
// These constants are built at start-up, not at compile time. A static object defined after this
// header's include in its own source file is initialised later and may use them.
VEZU_DECLARE_ID (EnableCallstack)
VEZU_DECLARE_ID (GlobalScriptPath)
VEZU_DECLARE_ID (CompileTimeout)
VEZU_DECLARE_ID (CodeFontSize)
VEZU_DECLARE_ID (EnableOptimizations)
VEZU_DECLARE_ID (EnableDebugMode)
VEZU_DECLARE_ID (WarnIfUndefinedParameters)
VEZU_DECLARE_ID (SaveConnectedFilesOnCompile)
VEZU_DECLARE_ID (EnableMousePositioning)
} // namespace ScriptingIds

namespace OtherIds
{
VEZU_DECLARE_ID (GlobalSamplePath)
VEZU_DECLARE_ID (UseOpenGL)
VEZU_DECLARE_ID (ShowWelcomeScreen)
VEZU_DECLARE_ID (GlobalVezuScaleFactor)
VEZU_DECLARE_ID (EnableShaderLineNumbers)
VEZU_DECLARE_ID (EnableAutosave)
VEZU_DECLARE_ID (AutosaveInterval)
VEZU_DECLARE_ID (AudioThreadGuardEnabled)
VEZU_DECLARE_ID (ExternalEditorPath)
VEZU_DECLARE_ID (AutoShowWorkspace)
} // namespace OtherIds

namespace DocumentationIds
{
VEZU_DECLARE_ID (DocRepository)
VEZU_DECLARE_ID (RefreshOnStartup)
} // namespace DocumentationIds

namespace AudioIds
{
// Samplerate here and SampleRate in AudioFileIds differ in one letter's case. Identifiers are
// case-sensitive, so the two are different keys and a lookup with the wrong one finds nothing.
VEZU_DECLARE_ID (Driver)
VEZU_DECLARE_ID (Device)
VEZU_DECLARE_ID (Output)
VEZU_DECLARE_ID (Samplerate)
VEZU_DECLARE_ID (BufferSize)
} // namespace AudioIds

namespace MidiIds
{
VEZU_DECLARE_ID (MidiInput)
VEZU_DECLARE_ID (MidiChannels)
} // namespace MidiIds

namespace WorkbenchIds
{
VEZU_DECLARE_ID (PlayOnRecompile)
VEZU_DECLARE_ID (AddFade)
} // namespace WorkbenchIds

} // namespace VezuSettings

namespace UserPresetIds
{
// Comparing identifiers compares pooled pointers, so testing a node's type or looking up a
// property with these costs no text comparison. Building an identifier from a literal at each use
// would search the pool every time.
VEZU_DECLARE_ID (MPEData)
VEZU_DECLARE_ID (MidiAutomation)
VEZU_DECLARE_ID (Modules)
VEZU_DECLARE_ID (Preset)
VEZU_DECLARE_ID (CustomJSON)
VEZU_DECLARE_ID (AdditionalStates)
} // namespace UserPresetIds

namespace AudioFileIds
{
VEZU_DECLARE_ID (SampleRate)
VEZU_DECLARE_ID (LoopEnabled)
VEZU_DECLARE_ID (LoopStart)
VEZU_DECLARE_ID (LoopEnd)
} // namespace AudioFileIds

namespace ExpansionIds
{
// VezuVersion, ProjectVersion and Version are three independent keys; a lookup of one never falls
// back to another.
VEZU_DECLARE_ID (ExpansionInfo)
VEZU_DECLARE_ID (VezuVersion)
VEZU_DECLARE_ID (Name)
VEZU_DECLARE_ID (ProjectName)
VEZU_DECLARE_ID (ProjectVersion)
VEZU_DECLARE_ID (Version)
VEZU_DECLARE_ID (Tags)
VEZU_DECLARE_ID (URL)
VEZU_DECLARE_ID (UUID)
VEZU_DECLARE_ID (Description)
VEZU_DECLARE_ID (Company)
VEZU_DECLARE_ID (CompanyURL)
} // namespace ExpansionIds

namespace MatrixIds
{
// Declaring a constant here does not make it watched. getConnectionPropertyIds below names seven
// of these by hand, so a new connection property has to be added there as well.
VEZU_DECLARE_ID (Connection)
VEZU_DECLARE_ID (TargetId)
VEZU_DECLARE_ID (SourceIndex)
VEZU_DECLARE_ID (Intensity)
VEZU_DECLARE_ID (Mode)
VEZU_DECLARE_ID (AuxIndex)
VEZU_DECLARE_ID (AuxIntensity)
VEZU_DECLARE_ID (Inverted)
VEZU_DECLARE_ID (MatrixData)
VEZU_DECLARE_ID (IsNormalized)
VEZU_DECLARE_ID (ValueRange)
VEZU_DECLARE_ID (IsModulator)
VEZU_DECLARE_ID (InputRange)
VEZU_DECLARE_ID (OutputRange)
VEZU_DECLARE_ID (TextConverter)
VEZU_DECLARE_ID (UseMidPositionAsZero)
VEZU_DECLARE_ID (DefaultInitValues)
VEZU_DECLARE_ID (SelectableSources)
VEZU_DECLARE_ID (RangeProperties)

namespace Helpers
{
/** The properties of a "Connection" that the matrix rows, headers and targets watch, in order.
    The target properties' description names it getConnectionPropertyIds; the matrix's summary
    calls it getWatchableIds. */
inline juce::Array<juce::Identifier> getConnectionPropertyIds()
{
    // Builds a new array on each call, so a caller may change its copy. The order differs from the
    // declarations: SourceIndex is at 0, TargetId at 1 and AuxIntensity at 6. Code that goes by
    // position depends on it, so inserting in the middle shifts the later ones.
    return { SourceIndex, TargetId, Mode, Inverted, Intensity, AuxIndex, AuxIntensity };
}
} // namespace Helpers
} // namespace MatrixIds

namespace TimeSignatureIds
{
// LoopStart and LoopEnd have the same text as those in AudioFileIds. If both families were written
// to one node, the later value would replace the earlier one.
VEZU_DECLARE_ID (Nominator)
VEZU_DECLARE_ID (Denominator)
VEZU_DECLARE_ID (NumBars)
VEZU_DECLARE_ID (LoopStart)
VEZU_DECLARE_ID (LoopEnd)
VEZU_DECLARE_ID (Tempo)
} // namespace TimeSignatureIds

namespace ShortcutIds
{
// Lower case with underscores, unlike the groups above, and the spelling is part of the key. The
// macro is undefined after this group, so further groups have to go above that line.
VEZU_DECLARE_ID (fold_editor)
VEZU_DECLARE_ID (fold_interface)
VEZU_DECLARE_ID (fold_browser)
VEZU_DECLARE_ID (focus_editor)
VEZU_DECLARE_ID (fold_watch)
VEZU_DECLARE_ID (fold_map)
VEZU_DECLARE_ID (fold_list)
VEZU_DECLARE_ID (fold_console)
VEZU_DECLARE_ID (fold_properties)
VEZU_DECLARE_ID (focus_interface)
VEZU_DECLARE_ID (focus_browser)
VEZU_DECLARE_ID (cycle_editor)
VEZU_DECLARE_ID (cycle_browser)
VEZU_DECLARE_ID (save_hip)
VEZU_DECLARE_ID (save_xml)
} // namespace ShortcutIds

} // namespace vezu

#undef VEZU_DECLARE_ID
