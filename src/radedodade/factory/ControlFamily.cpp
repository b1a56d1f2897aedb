#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/control/SmoothedParameter.h"

namespace radedodade::control
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair ("bipolar", createNothing, createNothing);
    addPolyPair ("blend", createNothing, createNothing);
    addPolyPair ("intensity", createNothing, createNothing);
    addPolyPair ("pma", createNothing, createNothing);
    addPolyPair ("pma_unscaled", createNothing, createNothing);
    addPolyPair ("minmax", createNothing, createNothing);
    addPolyPair ("logic_op", createNothing, createNothing);
    addPolyPair ("bang", createNothing, createNothing);
    addPolyPair ("compare", createNothing, createNothing);
    addPolyPair ("change", createNothing, createNothing);
    addPolyPair ("delay_cable", createNothing, createNothing);
    addMonoEntry ("pack_resizer", createNothing);
    for (int slots = 2; slots <= 8; ++slots)
        addMonoEntry (juce::Identifier ("pack" + juce::String (slots) + "_writer"), createNothing);
    addMonoEntry ("sliderbank", createNothing);
    addMonoEntry ("cable_pack", createNothing);
    addMonoEntry ("cable_table", createNothing);
    addMonoEntry ("normaliser", createNothing);
    addMonoEntry ("unscaler", createNothing);
    addMonoEntry ("locked_mod", createNothing);
    addMonoEntry ("locked_mod_unscaled", createNothing);
    addMonoEntry ("random", createNothing);
    addPolyPair ("input_toggle", createNothing, createNothing);
    addMonoEntry ("converter", createNothing);
    addMonoEntry ("clone_forward", createNothing);
    addMonoEntry ("clone_cable", createNothing);
    addMonoEntry ("clone_pack", createNothing);
    addMonoEntry ("xfader", createNothing);
    addMonoEntry ("xy", createNothing);
    addMonoEntry ("resetter", createNothing);
    addPolyPair ("smoothed_parameter", InterpretedModNode::createNode<smoothed_parameter<256>>,
                 InterpretedModNode::createNode<smoothed_parameter<1>>);
    addPolyPair ("smoothed_parameter_unscaled", InterpretedModNode::createNode<smoothed_parameter_unscaled<256>>,
                 InterpretedModNode::createNode<smoothed_parameter_unscaled<1>>);
    addMonoEntry ("midi", createNothing);
    addPolyPair ("timer", createNothing, createNothing);
    addMonoEntry ("midi_cc", createNothing);
    addMonoEntry ("voice_bang", createNothing);
    addMonoEntry ("file_analyser", createNothing);
    addPolyPair ("tempo_sync", createNothing, createNothing);
    addPolyPair ("transport", createNothing, createNothing);
    addPolyPair ("ppq", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("control");
    return id;
}

} // namespace radedodade::control
