// The "AudioAnalyser" panel: the goniometer, oscilloscope or spectrum of an analyser effect, or
// the display of one of the display buffers of any other module with complex data.
#pragma once

#include "ui/complexdata/AudioAnalyserComponent.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

/** Message thread only. */
class AudioAnalyserComponent::Panel : public PanelWithProcessorConnection
{
public:
    explicit Panel (FloatingTile* parent);
    ~Panel() override;

    static juce::Identifier getPanelId() { return "AudioAnalyser"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::Identifier getAcceptedModuleType() const override { return "Analyser"; }

    /** "Goniometer", "Oscilloscope", "Spectral Analyser". */
    void listSelectableIndexes (juce::StringArray& names) override;

    /** The ids of the analyser effects of the module tree. */
    void listSelectableModules (juce::StringArray& ids) override;

    /** Analyser: 0 goniometer, 1 oscilloscope, 2 spectrum. Another module: the display of its
        display buffer at the index. Null for anything else. */
    juce::Component* buildContent (int index) override;

    bool usesIndexList() const override { return true; }
};

} // namespace vezu
