/*
 * Builds the Lottie developer component around the module host's Lottie manager when there is a
 * host, and keeps it at the tile's content bounds; without a host the tile just paints its
 * background colour.
 */
#include "ui/floatingtiles/RLottieDevPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"

namespace vezu
{

RLottieFloatingTile::RLottieFloatingTile (FloatingTile* parent) : FloatingTileContent (parent)
{
    if (auto* host = getModuleHost())
    {
        devComponent = std::make_unique<RLottieDevComponent> (host->obtainLottieManager());
        addAndMakeVisible (*devComponent);
    }
}

void RLottieFloatingTile::paint (juce::Graphics& g)
{
    g.setColour (getColourHolder().getColour (ColourHolder::bgColour));
    g.fillRect (getParentContentBounds());
}

void RLottieFloatingTile::resized()
{
    if (devComponent != nullptr)
        devComponent->setBounds (getParentContentBounds());
}

} // namespace vezu
