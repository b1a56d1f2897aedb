#include "ui/floatingtiles/SampleMapBrowser.h"

#include "processors/core/Processor.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

SampleMapBrowser::SampleMapBrowser (FloatingTile* parent) : FloatingTileContent (parent)
{
    if (parent != nullptr)
        if (auto* content = parent->findParentComponentOfClass<ScriptContentComponent>())
            scriptProcessor = content->getProcessor();

    const std::pair<int, juce::uint32> colours[] = { { ColourHolder::bgColour, 0xf7000000 },
                                                     { ColourHolder::itemColour1, 0xff90ffb1 } };

    for (const auto& [index, argb] : colours)
    {
        getColourHolder().setColour (index, juce::Colour (argb));
        getColourHolder().setDefaultColour (index, juce::Colour (argb));
    }
}

SampleMapBrowser::~SampleMapBrowser() = default;

Processor* SampleMapBrowser::getScriptProcessor() const
{
    return scriptProcessor.get();
}

void SampleMapBrowser::addColumn (juce::Component* c)
{
    addAndMakeVisible (columns.add (c));
    resized();
}

juce::var SampleMapBrowser::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (obj, SamplerId, samplerId, getDefaultPropertyValue (SamplerId));

    if (!sampleList.isEmpty())
        storePropertyUnlessDefault (obj, SampleList, juce::var (sampleList));
    return obj;
}

juce::var SampleMapBrowser::getDefaultPropertyValue (int index) const
{
    switch (index)
    {
    case SamplerId:
        return juce::String();
    case SampleList:
        return juce::var (juce::Array<juce::var>());
    default:
        return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultPropertyValue (index)
                                                           : juce::var();
    }
}

juce::Identifier SampleMapBrowser::getDefaultPropertyIdAt (int index) const
{
    switch (index)
    {
    case SamplerId:
        return "SamplerId";
    case SampleList:
        return "SampleList";
    default:
        return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultPropertyIdAt (index)
                                                           : juce::Identifier();
    }
}

void SampleMapBrowser::resized()
{
    if (columns.isEmpty())
        return;

    const int w = getWidth() / columns.size();

    for (int i = 0; i < columns.size(); ++i)
        columns[i]->setBounds (3 + i * w, 3, juce::jmax (0, w - 6), juce::jmax (0, getHeight() - 6));
}

} // namespace vezu
