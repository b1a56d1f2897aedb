// The converter node's editor: the mode box, the input and its conversion with their units,
// and the drag source. Choosing a mode gives the node's "Value" the range that mode expects.
//
// Message thread only.
#pragma once

#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <optional>

namespace radedodade::conversion_logic
{

class dynamic::editor : public RadedodadeExtraComponent<mothernode>, private juce::ComboBox::Listener
{
public:
    struct Units
    {
        const char* input;
        const char* output;
    };

    editor (mothernode* node, vezu::PooledUIUpdater* updater);
    ~editor() override;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater);

    /** Empty units for a name outside the list. */
    static Units getUnits (const juce::String& mode);

    /** The range "Value" takes for the mode; none for a name outside the list. */
    static std::optional<ParameterRange> getPresetRange (const juce::String& mode);

    /** "100.0ms -> 4410.0 smp" for the enclosing node box's node. */
    juce::String getText() const;

    /** Sets the box up for the node the first time, then repaints. */
    void timerCallback() override;

    /** Sets the box up as soon as the editor sits in its node's box. */
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void bindModes();

    ModulationSourceBaseComponent dragger;
    ComboBoxWithModeProperty modeSelector;
    juce::Rectangle<int> textArea;
};

} // namespace radedodade::conversion_logic
