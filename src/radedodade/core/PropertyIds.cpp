/*
 * Gives the identifiers of PropertyIds as one array and looks up the value a property has when
 * nothing sets it. Both functions build their result afresh from the constants of this unit, so
 * they keep no state and a caller may change what it gets. Those constants are built during static
 * initialisation, so a static initialiser in another unit must not call in here: it could run
 * first.
 */
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

namespace PropertyIds
{

// Kept by hand in step with the header: a new constant needs an entry here, at the same position,
// and numIds raised by one.
juce::Array<juce::Identifier> getAllIds()
{
    // clang-format off
    return {
        wr,
        one,
        multi,
        bypass,
        Coallescated,
        Network,
        Node,
        Name,
        Nodes,
        NodeColour,
        Comment,
        Parameter,
        Parameters,
        Connections,
        Connection,
        Properties,
        Property,
        StepSize,
        MidPoint,
        Inverted,
        Bookmark,
        Bookmarks,
        MinValue,
        MaxValue,
        UpperLimit,
        SkewFactor,
        ShowParameters,
        ShowComments,
        ShowClones,
        DisplayedClones,
        Bypassed,
        Debug,
        NumParameters,
        Value,
        DefaultValue,
        ID,
        Index,
        NodeId,
        NumClones,
        LocalId,
        ParameterId,
        Type,
        Folded,
        Locked,
        FactoryPath,
        Frozen,
        EmbeddedData,
        SwitchTargets,
        SwitchTarget,
        ModulationTargets,
        ModulationTarget,
        Automated,
        SmoothingTime,
        ModulationChain,
        SplitSignal,
        ValueTarget,
        Expression,
        Callback,
        undefined,
        FillMode,
        AddToSignal,
        UseFreqDomain,
        IsVertical,
        ResetValue,
        UseResetValue,
        RoutingMatrix,
        SampleIndex,
        File,
        PublicComponent,
        Code,
        ComplexData,
        Table,
        SliderPack,
        AudioFile,
        CodeLibrary,
        ClassId,
        AllowSubBlocks,
        Mode,
        Model,
        BlockSize,
        IsPolyphonic,
        UseRingBuffer,
        IsProcessingVezuEvent,
        IsControlNode,
        HasModeTemplateArgument,
        ModeNamespaces,
        IsOptionalDizaNode,
        TemplateArgumentIsPolyphonic,
        IsCloneCableNode,
        IsRoutingNode,
        IsFixRuntimeTarget,
        IsDynamicRuntimeTarget,
        NeedsModConfig,
        IsPublicMod,
        UseUnnormalisedModulation,
        AllowPolyphonic,
        AllowCompilation,
        UncompileableNode,
        CompileChannelAmount,
        HasTail,
        SourceId,
        SuspendOnSilence,
        TextToValueConverter,
        ModulationBlockSize,
        ExternalModulation,
    };
    // clang-format on
}

// Walks the table from the top and copies out the first match; SkewFactor gives 1.0, MinValue has
// no row and gives a void var.
juce::var getDefaultValue (const juce::Identifier& id)
{
    struct Entry
    {
        // Binds to this unit's constant, which outlives the table.
        const juce::Identifier& id;
        // The literal sets the var's type: 1.0 is stored as a double, 2 as an int, false as a
        // bool.
        juce::var value;
    };

    // A table, so the order of the lookup is the order of the list.
    const Entry defaults[] = {
        { Comment, juce::String() },
        { NodeColour, 0 },
        { Folded, false },
        { Expression, juce::String() },
        { SkewFactor, 1.0 },
        { StepSize, 0.0 },
        { Inverted, false },
        { EmbeddedData, -1 },
        { Automated, false },
        { HasTail, true },
        { SuspendOnSilence, false },
        { AllowCompilation, false },
        { AllowPolyphonic, false },
        { CompileChannelAmount, 2 },
        { TextToValueConverter, "Undefined" },
        { ModulationBlockSize, 0 },
        { ExternalModulation, "Disabled" },
    };

    // Identifiers compare by their pooled text pointer, so each step is cheap.
    for (const auto& e : defaults)
        if (e.id == id)
            return e.value;

    // Void, so a caller can tell a key without a default from one whose default is 0 or false.
    return {};
}

} // namespace PropertyIds

} // namespace radedodade
