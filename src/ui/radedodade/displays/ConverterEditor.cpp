#include "ui/radedodade/displays/ConverterEditor.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/ValueToCodeString.h"
#include "radedodade/nodes/control/ValueNodes.h"
#include "ui/radedodade/NodeComponent.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>

namespace radedodade::conversion_logic
{

namespace
{
NodeBase* converterEditorNode (const juce::Component& c)
{
    auto* nc = c.findParentComponentOfClass<NodeComponent>();
    return nc != nullptr ? nc->getNode() : nullptr;
}
} // namespace

dynamic::editor::editor (mothernode* node, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (node, updater), dragger (updater), modeSelector ("Ms2Freq", PropertyIds::Mode)
{
    addAndMakeVisible (modeSelector);
    addAndMakeVisible (dragger);
    modeSelector.addListener (this);
    setSize (128, 82);
}

dynamic::editor::~editor()
{
    modeSelector.removeListener (this);
}

juce::Component* dynamic::editor::createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
{
    return new editor (static_cast<mothernode*> (object), updater);
}

dynamic::editor::Units dynamic::editor::getUnits (const juce::String& mode)
{
    // clang-format off
    static const std::pair<const char*, Units> units[] = {
        { "Ms2Freq", { "ms", "Hz" } },     { "Freq2Ms", { "Hz", "ms" } },   { "Freq2Samples", { "Hz", "smp" } },
        { "Ms2Samples", { "ms", " smp" } }, { "Samples2Ms", { "smp", "ms" } }, { "Ms2BPM", { "ms", "BPM" } },
        { "Pitch2St", { "", "st" } },      { "St2Pitch", { "st", "" } },    { "Pitch2Cent", { "", "ct" } },
        { "Cent2Pitch", { "ct", "" } },    { "Midi2Freq", { "", "Hz" } },   { "Freq2Norm", { "Hz", "" } },
        { "Gain2dB", { "", "dB" } },       { "db2Gain", { "dB", "" } },
    };
    // clang-format on

    for (const auto& [name, u] : units)
        if (mode == name)
            return u;

    return { "", "" };
}

std::optional<ParameterRange> dynamic::editor::getPresetRange (const juce::String& mode)
{
    struct Preset
    {
        const char* modes[2];
        double start, end, interval, centre;
        bool hasCentre;
    };

    // clang-format off
    static const Preset presets[] = {
        { { "Freq2Ms", "Freq2Samples" }, 20.0, 20000.0, 0.1, 1000.0, true },
        { { "Samples2Ms", nullptr }, 0.0, 44100.0, 1.0, 0.0, false },
        { { "Ms2BPM", nullptr }, 0.0, 2000.0, 1.0, 0.0, false },
        { { "Pitch2St", "Pitch2Cent" }, 0.5, 2.0, 0.0, 1.0, true },
        { { "St2Pitch", nullptr }, -12.0, 12.0, 1.0, 0.0, false },
        { { "Cent2Pitch", nullptr }, -100.0, 100.0, 0.0, 0.0, false },
        { { "Midi2Freq", nullptr }, 0.0, 127.0, 1.0, 0.0, false },
        { { "Freq2Norm", nullptr }, 0.0, 20000.0, 0.0, 0.0, false },
        { { "Gain2dB", nullptr }, 0.0, 1.0, 0.0, 0.0, false },
        { { "db2Gain", nullptr }, -100.0, 0.0, 0.1, -12.0, true },
        { { "Ms2Freq", "Ms2Samples" }, 0.0, 1000.0, 1.0, 0.0, false },
    };
    // clang-format on

    for (const auto& p : presets)
    {
        if (mode != p.modes[0] && (p.modes[1] == nullptr || mode != p.modes[1]))
            continue;

        const double skew = p.hasCentre ? vezu::RangeSkew::fromMiddle (p.start, p.end, p.centre) : 1.0;
        return ParameterRange (p.start, p.end, p.interval, skew);
    }

    return std::nullopt;
}

juce::String dynamic::editor::getText() const
{
    auto* node = converterEditorNode (*this);
    auto* value = node != nullptr ? node->getParameterFromIndex (0) : nullptr;

    if (value == nullptr)
        return {};

    const auto mode = modeSelector.getText();
    const auto modes = dynamic::getModes();
    auto* network = node->getRootNetwork();
    const double rate =
        network != nullptr && network->getPreparedSampleRate() > 0.0 ? network->getPreparedSampleRate() : 44100.0;
    const double in = value->getValue();
    const double out = control::converter::convert (modes.indexOf (mode), in, rate);
    const auto units = getUnits (mode);

    auto text = [] (double x) { return valueToCodeString (x, diza::Types::ID::Double); };
    return text (in) + units.input + " -> " + text (out) + units.output;
}

void dynamic::editor::timerCallback()
{
    bindModes();
    repaint();
}

// The ticks pause while the instance shows no window; placing the editor fills the box as well.
void dynamic::editor::parentHierarchyChanged()
{
    bindModes();
}

void dynamic::editor::bindModes()
{
    if (auto* node = converterEditorNode (*this))
        modeSelector.initModes (dynamic::getModes(), node);
}

void dynamic::editor::resized()
{
    auto b = getLocalBounds();
    const int c = juce::jmin (b.getHeight(), 24);
    modeSelector.setBounds (b.removeFromTop (c));
    dragger.setBounds (b.removeFromBottom (juce::jmin (b.getHeight(), 28)));
    textArea = b;
}

void dynamic::editor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.setFont (juce::Font (14.0f));
    g.drawText (getText(), textArea, juce::Justification::centred);
}

void dynamic::editor::comboBoxChanged (juce::ComboBox*)
{
    auto* node = converterEditorNode (*this);
    auto* value = node != nullptr ? node->getParameterFromIndex (0) : nullptr;
    const auto range = getPresetRange (modeSelector.getText());

    if (value == nullptr || !range.has_value())
        return;

    writeRangeToTree (value->getTreeData(), *range, node->getUndoManager());
}

} // namespace radedodade::conversion_logic
