// The "SampleMapBrowser" panel: lays out its columns side by side and remembers the sampler and
// sample list it was given, for the script interface that contains it.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class Processor;

/** Message thread. */
class SampleMapBrowser : public juce::Component, public FloatingTileContent
{
public:
    enum SpecialPanelIds
    {
        SamplerId = FloatingTileContent::numPropertyIds,
        SampleList,
        numSpecialPanelIds
    };

    explicit SampleMapBrowser (FloatingTile* parent);
    ~SampleMapBrowser() override;

    static juce::Identifier getPanelId() { return "SampleMapBrowser"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;

    /** Reads nothing back: the panel keeps what it was made with. */
    void fromDynamicObject (const juce::var&) override {}

    juce::var getDefaultPropertyValue (int index) const override;
    int getDefaultPropertyCount() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultPropertyIdAt (int index) const override;

    void resized() override;

    /** The script module whose interface holds the panel (null outside one). */
    Processor* getScriptProcessor() const;

    /** Takes ownership; the columns are laid out in the order they were added. */
    void addColumn (juce::Component* c);
    int getNumColumns() const noexcept { return columns.size(); }

private:
    juce::String samplerId;
    juce::Array<juce::var> sampleList;
    juce::WeakReference<Processor> scriptProcessor;
    juce::OwnedArray<juce::Component> columns;
};

} // namespace vezu
