// The identifiers that name the trees and properties of network descriptions and the
// capability flags of node types, with the defaults of the properties that have one.
//
// Each unit that includes this holds its own constants (static); they compare equal across
// units because identifiers are pooled strings, and nothing relies on their build order.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace radedodade
{

namespace PropertyIds
{

// clang-format off
static const juce::Identifier wr ("wr");
// Compare these constants with ==, never by address: every including unit has its own object, and
// only the pooled text behind it is shared.
static const juce::Identifier one ("one");
static const juce::Identifier multi ("multi");
// A different key from Bypassed below; the whole text counts, case included.
static const juce::Identifier bypass ("bypass");
static const juce::Identifier Coallescated ("Coallescated");
static const juce::Identifier Network ("Network");
static const juce::Identifier Node ("Node");
static const juce::Identifier Name ("Name");
// One letter apart from Node and still unrelated to it in a lookup: a misspelt key raises no error
// in a value tree, it just finds nothing.
static const juce::Identifier Nodes ("Nodes");
// Defaults to the integer 0.
static const juce::Identifier NodeColour ("NodeColour");
static const juce::Identifier Comment ("Comment");
static const juce::Identifier Parameter ("Parameter");
static const juce::Identifier Parameters ("Parameters");
static const juce::Identifier Connections ("Connections");
static const juce::Identifier Connection ("Connection");
static const juce::Identifier Properties ("Properties");
static const juce::Identifier Property ("Property");
// The interval in range id set 0. Its default 0.0 means no snapping in a juce::NormalisableRange,
// so a range without this property is continuous.
static const juce::Identifier StepSize ("StepSize");
static const juce::Identifier MidPoint ("MidPoint");
// Carries the inversion in range id sets 1 to 3 only. Set 0 expresses it through the order of
// MinValue and MaxValue instead, so this flag alone doesn't tell whether a network parameter is
// inverted.
static const juce::Identifier Inverted ("Inverted");
static const juce::Identifier Bookmark ("Bookmark");
static const juce::Identifier Bookmarks ("Bookmarks");
// Can lie above MaxValue, so don't take it for the lower end. MinValue 100 with MaxValue 20 is the
// range 20 to 100, inverted, and isInvertedRange() reports it because 20 is below 100.
static const juce::Identifier MinValue ("MinValue");
static const juce::Identifier MaxValue ("MaxValue");
static const juce::Identifier UpperLimit ("UpperLimit");
// Defaults to 1.0, a linear range. A juce::NormalisableRange raises the proportion to this power:
// with 0.5, a value a quarter of the way up lands at the middle, as 0.25 to the power of 0.5 is
// 0.5.
static const juce::Identifier SkewFactor ("SkewFactor");
static const juce::Identifier ShowParameters ("ShowParameters");
static const juce::Identifier ShowComments ("ShowComments");
static const juce::Identifier ShowClones ("ShowClones");
static const juce::Identifier DisplayedClones ("DisplayedClones");
static const juce::Identifier Bypassed ("Bypassed");
static const juce::Identifier Debug ("Debug");
static const juce::Identifier NumParameters ("NumParameters");
// Also the text getRangePropertyIds() appends to the four range ids on request.
static const juce::Identifier Value ("Value");
// A key for a default held in the data itself, separate from the built-in defaults of getAllIds()'
// properties. getDefaultValueFromObject() tries this spelling before "defaultValue".
static const juce::Identifier DefaultValue ("DefaultValue");
static const juce::Identifier ID ("ID");
static const juce::Identifier Index ("Index");
static const juce::Identifier NodeId ("NodeId");
static const juce::Identifier NumClones ("NumClones");
static const juce::Identifier LocalId ("LocalId");
static const juce::Identifier ParameterId ("ParameterId");
static const juce::Identifier Type ("Type");
static const juce::Identifier Folded ("Folded");
static const juce::Identifier Locked ("Locked");
static const juce::Identifier FactoryPath ("FactoryPath");
static const juce::Identifier Frozen ("Frozen");
// Defaults to -1, so an index of 0 stays distinct from a property that was never set.
static const juce::Identifier EmbeddedData ("EmbeddedData");
static const juce::Identifier SwitchTargets ("SwitchTargets");
static const juce::Identifier SwitchTarget ("SwitchTarget");
static const juce::Identifier ModulationTargets ("ModulationTargets");
static const juce::Identifier ModulationTarget ("ModulationTarget");
static const juce::Identifier Automated ("Automated");
static const juce::Identifier SmoothingTime ("SmoothingTime");
static const juce::Identifier ModulationChain ("ModulationChain");
static const juce::Identifier SplitSignal ("SplitSignal");
static const juce::Identifier ValueTarget ("ValueTarget");
static const juce::Identifier Expression ("Expression");
static const juce::Identifier Callback ("Callback");
// An ordinary key with this text, not JavaScript's undefined value. It also differs from
// "Undefined", the default of TextToValueConverter, by its capital.
static const juce::Identifier undefined ("undefined");
static const juce::Identifier FillMode ("FillMode");
static const juce::Identifier AddToSignal ("AddToSignal");
static const juce::Identifier UseFreqDomain ("UseFreqDomain");
static const juce::Identifier IsVertical ("IsVertical");
static const juce::Identifier ResetValue ("ResetValue");
static const juce::Identifier UseResetValue ("UseResetValue");
static const juce::Identifier RoutingMatrix ("RoutingMatrix");
static const juce::Identifier SampleIndex ("SampleIndex");
// Shares its name with juce::File: where both namespaces are opened with using directives, a bare
// File is ambiguous and needs its qualifier.
static const juce::Identifier File ("File");
static const juce::Identifier PublicComponent ("PublicComponent");
static const juce::Identifier Code ("Code");
static const juce::Identifier ComplexData ("ComplexData");
static const juce::Identifier Table ("Table");
static const juce::Identifier SliderPack ("SliderPack");
static const juce::Identifier AudioFile ("AudioFile");
static const juce::Identifier CodeLibrary ("CodeLibrary");
static const juce::Identifier ClassId ("ClassId");
static const juce::Identifier AllowSubBlocks ("AllowSubBlocks");
static const juce::Identifier Mode ("Mode");
static const juce::Identifier Model ("Model");
static const juce::Identifier BlockSize ("BlockSize");
// The key under which polyphonic_base lists a node type when a node is constructed.
static const juce::Identifier IsPolyphonic ("IsPolyphonic");
static const juce::Identifier UseRingBuffer ("UseRingBuffer");
static const juce::Identifier IsProcessingVezuEvent ("IsProcessingVezuEvent");
static const juce::Identifier IsControlNode ("IsControlNode");
static const juce::Identifier HasModeTemplateArgument ("HasModeTemplateArgument");
static const juce::Identifier ModeNamespaces ("ModeNamespaces");
static const juce::Identifier IsOptionalDizaNode ("IsOptionalDizaNode");
static const juce::Identifier TemplateArgumentIsPolyphonic ("TemplateArgumentIsPolyphonic");
static const juce::Identifier IsCloneCableNode ("IsCloneCableNode");
static const juce::Identifier IsRoutingNode ("IsRoutingNode");
static const juce::Identifier IsFixRuntimeTarget ("IsFixRuntimeTarget");
static const juce::Identifier IsDynamicRuntimeTarget ("IsDynamicRuntimeTarget");
static const juce::Identifier NeedsModConfig ("NeedsModConfig");
static const juce::Identifier IsPublicMod ("IsPublicMod");
static const juce::Identifier UseUnnormalisedModulation ("UseUnnormalisedModulation");
// Off by default, like AllowCompilation: a network has to opt in.
static const juce::Identifier AllowPolyphonic ("AllowPolyphonic");
static const juce::Identifier AllowCompilation ("AllowCompilation");
static const juce::Identifier UncompileableNode ("UncompileableNode");
// Defaults to 2.
static const juce::Identifier CompileChannelAmount ("CompileChannelAmount");
// Defaults to true, unlike the other flags with a default, so leaving it out is not the same as
// setting it to false.
static const juce::Identifier HasTail ("HasTail");
static const juce::Identifier SourceId ("SourceId");
static const juce::Identifier SuspendOnSilence ("SuspendOnSilence");
// Holds text; the default is the string "Undefined", not a void var.
static const juce::Identifier TextToValueConverter ("TextToValueConverter");
static const juce::Identifier ModulationBlockSize ("ModulationBlockSize");
// Holds text, so compare it as text: juce::var turns both "Disabled" and "Enabled" into false when
// cast to bool.
static const juce::Identifier ExternalModulation ("ExternalModulation");
// clang-format on

/** The number of identifiers above. */
static constexpr int numIds = 105;

/** All identifiers in declaration order. */
juce::Array<juce::Identifier> getAllIds();

/** The default of a property, a new value on every call; undefined for keys without one.
    The node property registry's description, which gives this table beside the registry's
    own operations, names it so; the identifiers' list calls it getDefaultValue. */
juce::var getDefaultPropertyValue (const juce::Identifier& id);

} // namespace PropertyIds

/** The names of the code generator's optimisation passes, in their order: plain texts, not
    pooled identifiers. */
namespace OptimisationIds
{

// clang-format off
static const juce::String SmallObjectOptimisation ("SmallObjectOptimisation");
// Being plain strings, these compare character by character and have no pooled pointer to rely on.
static const juce::String ConstantFolding ("ConstantFolding");
static const juce::String Inlining ("Inlining");
static const juce::String AutoVectorisation ("AutoVectorisation");
static const juce::String DeadCodeElimination ("DeadCodeElimination");
static const juce::String BinaryOpOptimisation ("BinaryOpOptimisation");
static const juce::String LoopOptimisation ("LoopOptimisation");
static const juce::String AsmOptimisation ("AsmOptimisation");
static const juce::String NoSafeChecks ("NoSafeChecks");
// clang-format on

} // namespace OptimisationIds

/** Command names of the graph editor's keyboard shortcuts, in the order it tests them. */
namespace ShortcutIds
{

// clang-format off
static const juce::Identifier sn_deselect_all ("sn_deselect_all");
// The "sn_" prefix matters because identifiers share one pool: equal texts would compare equal
// even across namespaces.
static const juce::Identifier sn_duplicate ("sn_duplicate");
static const juce::Identifier sn_new_node ("sn_new_node");
static const juce::Identifier sn_fold ("sn_fold");
static const juce::Identifier sn_add_bookmark ("sn_add_bookmark");
static const juce::Identifier sn_zoom_in ("sn_zoom_in");
static const juce::Identifier sn_zoom_out ("sn_zoom_out");
static const juce::Identifier sn_zoom_fit ("sn_zoom_fit");
static const juce::Identifier sn_zoom_reset ("sn_zoom_reset");
static const juce::Identifier sn_edit_property ("sn_edit_property");
static const juce::Identifier sn_toggle_bypass ("sn_toggle_bypass");
// The shortcut names are not part of getAllIds() and don't count towards numIds.
static const juce::Identifier sn_toggle_cables ("sn_toggle_cables");
// clang-format on

} // namespace ShortcutIds

} // namespace radedodade
