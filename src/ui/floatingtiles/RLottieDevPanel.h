// The tile of the Lottie developer panel. It shows the panel with the main controller's Lottie
// manager; a tile without a main controller has no manager to give and stays an empty panel.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/lottie/RLottieDevComponent.h"

namespace vezu
{

class RLottieFloatingTile : public juce::Component, public FloatingTileContent
{
public:
    explicit RLottieFloatingTile (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "RLottieDevPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** Null in a tile without a main controller. */
    RLottieDevComponent* getDevComponent() const noexcept { return devComponent.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<RLottieDevComponent> devComponent;
};

} // namespace vezu
