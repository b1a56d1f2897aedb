/*
 * Chooses and builds the display for the module the panel is connected to. An analyser effect gets
 * one of three fixed displays by index, while another module with external data gets the editor of
 * its display buffer at that index. The selection lists name the choices, and buildContent turns
 * the chosen index into a new component.
 */
#include "ui/floatingtiles/AudioAnalyserPanel.h"

#include "modules/effects/AnalyserEffect.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/ComplexDataEditors.h"

namespace vezu
{

AudioAnalyserComponent::Panel::Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff333333 },
                                               { ColourHolder::itemColour1, 0xff888888 },
                                               { ColourHolder::itemColour2, 0xff444444 } });
}

AudioAnalyserComponent::Panel::~Panel() = default;

void AudioAnalyserComponent::Panel::listSelectableIndexes (juce::StringArray& names)
{
    // The order is the meaning: buildContent tests for 0, 1 and 2 in this sequence.
    names.addArray ({ "Goniometer", "Oscilloscope", "Spectral Analyser" });
}

void AudioAnalyserComponent::Panel::listSelectableModules (juce::StringArray& ids)
{
    fillModuleListWithType<AnalyserEffect> (ids);
}

juce::Component* AudioAnalyserComponent::Panel::buildContent (int index)
{
    auto* module = getConnectedProcessor();
    std::unique_ptr<juce::Component> c;

    // Tested before the general data holder, so an analyser with an index outside 0 to 2 yields
    // null and does not fall through to the buffer branch.
    if (dynamic_cast<AnalyserEffect*> (module) != nullptr)
    {
        if (index == 0)
            c = std::make_unique<Goniometer> (module);
        else if (index == 1)
            c = std::make_unique<Oscilloscope> (module);
        else if (index == 2)
            c = std::make_unique<FFTDisplay> (module);
    }
    else if (auto* holder = dynamic_cast<ProcessorWithExternalData*> (module))
    {
        using DataType = diza::ExternalData::DataType;

        if (juce::isPositiveAndBelow (index, holder->getNumDataObjects (DataType::DisplayBuffer)))
        {
            if (auto* rb = holder->getDisplayBuffer (index))
            {
                c.reset (ComplexDataEditors::createEditorFor (rb));

                // Colours go by the plain ids 0, 1 and 2 because the concrete type of the editor
                // is not known here.
                const std::pair<int, int> colours[] = { { 0, ColourHolder::bgColour },
                                                        { 1, ColourHolder::itemColour1 },
                                                        { 2, ColourHolder::itemColour2 } };

                for (auto [id, holderId] : colours)
                    if (c != nullptr)
                        c->setColour (id, getColourHolder().getColour (holderId));
            }
        }
    }

    // JUCE paints nothing behind an opaque component, so the flag is set only when the background
    // colour has no transparency.
    if (c != nullptr && getColourHolder().getColour (ColourHolder::bgColour).isOpaque())
        c->setOpaque (true);

    // The caller receives a raw pointer and with it the ownership; null means there is nothing to
    // show.
    return c.release();
}

} // namespace vezu
