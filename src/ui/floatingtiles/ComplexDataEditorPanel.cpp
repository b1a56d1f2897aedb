/*
 * Fills the module and index lists of the data-bound panels and builds their editors or graphs
 * from the connected module. Each panel walks the module tree for its list, then buildContent
 * casts the connected module to the interface it needs and hands the caller a new component, or
 * null where the module does not fit. The plotter is the exception: it is built even without a
 * modulator. createModulePanel makes the plotter and the two envelope panels by id and gives them
 * their starting colours from a table.
 */
#include "ui/floatingtiles/ComplexDataEditorPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/modulators/Modulation.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "ui/complexdata/AhdsrGraph.h"
#include "ui/complexdata/FlexAhdsrGraph.h"
#include "ui/complexdata/Plotter.h"
#include "ui/look/ScriptedLookAndFeel.h"

namespace vezu
{

ComplexDataEditorPanel::ComplexDataEditorPanel (FloatingTile* parent, DataType type)
    : PanelWithProcessorConnection (parent), dataType (type)
{
}

void ComplexDataEditorPanel::listSelectableModules (juce::StringArray& ids)
{
    // Modules that could hold the data but have no object of this kind at the moment are left out.
    if (auto* root = getRootModule())
        for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (root))
            if (auto* holder = dynamic_cast<diza::ExternalDataHolder*> (p.get()))
                if (holder->getNumDataObjects (dataType) > 0)
                    ids.add (p->getId());
}

void ComplexDataEditorPanel::listSelectableIndexes (juce::StringArray& names)
{
    if (auto* holder = dynamic_cast<ProcessorWithExternalData*> (getConnectedProcessor()))
    {
        const auto name = diza::ExternalData::getDataTypeName (dataType, false);

        // The names count from 1 and the indexes from 0, so the entry ending in 1 belongs to index
        // 0.
        for (int i = 0; i < holder->getNumDataObjects (dataType); ++i)
            names.add (name + juce::String (i + 1));
    }
}

juce::Component* ComplexDataEditorPanel::buildContent (int index)
{
    // The range check covers an index kept from a module with more objects: with two tables, index
    // 2 gives null and the data object is never asked for.
    if (auto* holder = dynamic_cast<ProcessorWithExternalData*> (getConnectedProcessor()))
        if (juce::isPositiveAndBelow (index, holder->getNumDataObjects (dataType)))
            return ComplexDataUIBase::createEditor (holder->getComplexBaseType (dataType, index));

    return nullptr;
}

// Plotter ---------------------------------------------------------------------------------------

PlotterPanel::PlotterPanel (FloatingTile* parent) : PanelWithProcessorConnection (parent) {}

void PlotterPanel::listSelectableModules (juce::StringArray& ids)
{
    if (auto* root = getRootModule())
        for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (root))
            if (dynamic_cast<TimeModulation*> (p.get()) != nullptr)
                ids.add (p->getId());
}

// The index is ignored, as a modulator has one plot. With no modulator connected the plotter comes
// back with its own colours and font and no source.
juce::Component* PlotterPanel::buildContent (int)
{
    auto* host = getModuleHost();
    // The plotter takes the host's shared UI updater, or null when the panel has no host.
    auto plotter = std::make_unique<Plotter> (host != nullptr ? host->getGlobalUIUpdater() : nullptr);

    if (auto* m = dynamic_cast<Modulation*> (getConnectedProcessor()))
    {
        plotter->connectTo (*m);

        const std::pair<int, int> colours[] = { { Plotter::backgroundColour, ColourHolder::bgColour },
                                                { Plotter::pathColour, ColourHolder::itemColour1 },
                                                { Plotter::pathColour2, ColourHolder::itemColour2 },
                                                { 0x10, ColourHolder::itemColour3 },
                                                { Plotter::textColour, ColourHolder::textColour } };

        for (auto [id, holderId] : colours)
            plotter->setColour (id, getColourHolder().getColour (holderId));

        plotter->setFont (getFont());
    }

    return plotter.release();
}

// AHDSR envelope -------------------------------------------------------------------------------

void AhdsrEnvelope::Panel::listSelectableModules (juce::StringArray& ids)
{
    // Compares the module's type id and not its C++ class, with the same test that buildContent
    // repeats on the connected module.
    if (auto* root = getRootModule())
        for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (root))
            if (p != nullptr && p->getType() == getAcceptedModuleType())
                ids.add (p->getId());
}

juce::Component* AhdsrEnvelope::Panel::buildContent (int)
{
    auto* p = getConnectedProcessor();

    // Only the envelope the panel is for: other modules hold display buffers of their own.
    if (p == nullptr || p->getType() != getAcceptedModuleType())
        return nullptr;

    // A module can have the right type and still offer no buffer, so the cast and the pointer are
    // both tested before a graph is made.
    auto* holder = dynamic_cast<radedodade::data::display_buffer_base<1>*> (p);
    auto* buffer = holder != nullptr ? holder->getRingBuffer() : nullptr;

    if (buffer == nullptr)
        return nullptr;

    // The panel's colours draw the shape, not the global style.
    auto graph = std::make_unique<AhdsrGraph>();
    graph->enableFlatLook();

    const int holderIds[] = { ColourHolder::bgColour, ColourHolder::itemColour1, ColourHolder::itemColour2,
                              ColourHolder::itemColour3 };

    // Position i in holderIds is the graph's colour id, so reordering that array would swap the
    // background and the shape colours.
    for (int i = 0; i < 4; ++i)
        graph->setColour (i, getColourHolder().getColour (holderIds[i]));

    // Reads colour 0 back from the graph, so it has to come after the loop that sets it.
    graph->setOpaque (graph->findColour (0).isOpaque());

    // A script's look-and-feel object draws the graph where it registers the AHDSR functions.
    if (auto* mc = getMainController();
        mc != nullptr && hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() != nullptr)
    {
        auto laf = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);

        // The graph gets the script's object only if it implements the AHDSR drawing methods;
        // otherwise the unique_ptr deletes it at the end of the block and the flat look stays.
        // After release() nothing here owns the object any more, so the graph has to.
        if (dynamic_cast<AhdsrGraph::LookAndFeelMethods*> (laf.get()) != nullptr)
            graph->setSpecialLookAndFeel (laf.release(), true);
    }

    // The buffer is attached last, when colours, opacity and look are already in place.
    graph->setComplexDataUIBase (buffer);
    return graph.release();
}

// Flexible envelope -----------------------------------------------------------------------------

void FlexAhdsrEnvelope::Panel::listSelectableModules (juce::StringArray& ids)
{
    // Wider than what buildContent accepts: a listed module may have no display buffer, or buffers
    // of another type, and then shows nothing.
    if (auto* root = getRootModule())
        for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (root))
            if (dynamic_cast<ProcessorWithExternalData*> (p.get()) != nullptr)
                ids.add (p->getId());
}

void FlexAhdsrEnvelope::Panel::listSelectableIndexes (juce::StringArray& names)
{
    if (auto* holder = dynamic_cast<ProcessorWithExternalData*> (getConnectedProcessor()))
        for (int i = 0; i < holder->getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer); ++i)
            names.add ("DisplayBuffer #" + juce::String (i + 1));
}

juce::Component* FlexAhdsrEnvelope::Panel::buildContent (int index)
{
    // A negative index, as from an unset selection, means the first buffer.
    index = juce::jmax (0, index);
    auto* holder = dynamic_cast<ProcessorWithExternalData*> (getConnectedProcessor());

    if (holder == nullptr || holder->getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer) <= index)
        return nullptr;

    auto* buffer = holder->getDisplayBuffer (index);

    // Other modules' display buffers carry a different property type. Without this test their
    // contents would be drawn as if they described a flexible envelope.
    if (buffer == nullptr || buffer->getPropertyTypeId() != flex_ahdsr_base::displayTypeId)
        return nullptr;

    auto graph = std::make_unique<FlexAhdsrGraph>();

    const std::pair<int, int> colours[] = { { RingBufferComponentBase::bgColour, ColourHolder::bgColour },
                                            { RingBufferComponentBase::fillColour, ColourHolder::itemColour1 },
                                            { RingBufferComponentBase::lineColour, ColourHolder::itemColour2 },
                                            { FlexAhdsrGraph::textColourId, ColourHolder::textColour } };

    for (auto [colourId, holderId] : colours)
        graph->setColour (colourId, getColourHolder().getColour (holderId));

    graph->setOpaque (getColourHolder().getColour (ColourHolder::bgColour).getAlpha() == 255);
    graph->setComplexDataUIBase (buffer);
    return graph.release();
}

namespace
{
using CH = FloatingTileContent::ColourHolder;

// One row of the start-up table: the panel id and pairs of colour index and ARGB value.
struct ModulePanelType
{
    const char* id;
    std::vector<std::pair<int, juce::uint32>> colours;
};

const std::vector<ModulePanelType>& getModulePanelTypes()
{
    // The top byte is the opacity: 0x1affffff is white at 26 / 255, about 10 %, and 0x80ffffff is
    // white at about 50 %. The two graph entries list no text colour, so that one keeps the value
    // the colour holder already has.
    static const std::vector<ModulePanelType> types = {
        { "Plotter",
          { { CH::bgColour, 0x00000000 },
            { CH::textColour, 0xffffffff },
            { CH::itemColour1, 0x88ffffff },
            { CH::itemColour2, 0x44ffffff },
            { CH::itemColour3, 0x00ffffff } } },
        { "AHDSRGraph",
          { { CH::bgColour, 0x00000000 },
            { CH::itemColour1, 0x1affffff },
            { CH::itemColour2, 0x80ffffff },
            { CH::itemColour3, 0x0dffffff } } },
        { "FlexAHDSRGraph",
          { { CH::bgColour, 0xff000000 },
            { CH::itemColour1, 0x1affffff },
            { CH::itemColour2, 0x80ffffff },
            { CH::itemColour3, 0x0dffffff } } },
    };

    return types;
}
} // namespace

std::unique_ptr<FloatingTileContent> ComplexDataPanels::createModulePanel (const juce::Identifier& id,
                                                                           FloatingTile* tile)
{
    for (const auto& type : getModulePanelTypes())
    {
        // Only ids in the table get past this line; an id known to a panel class but absent from
        // the table ends in the null at the bottom.
        if (id != juce::Identifier (type.id))
            continue;

        std::unique_ptr<PanelWithProcessorConnection> p;

        // The AHDSR panel is the fallback branch, so a fourth table entry needs a branch of its
        // own here or it would become an AHDSR panel.
        if (id == PlotterPanel::getPanelId())
            p = std::make_unique<PlotterPanel> (tile);
        else if (id == FlexAhdsrEnvelope::Panel::getPanelId())
            p = std::make_unique<FlexAhdsrEnvelope::Panel> (tile);
        else
            p = std::make_unique<AhdsrEnvelope::Panel> (tile);

        for (auto [index, argb] : type.colours)
        {
            // Current and default colour are set together, so a panel nobody has recoloured counts
            // as being at its defaults and a reset returns to these values.
            p->getColourHolder().setColour (index, juce::Colour (argb));
            p->getColourHolder().setDefaultColour (index, juce::Colour (argb));
        }

        return p;
    }

    return nullptr;
}

} // namespace vezu
