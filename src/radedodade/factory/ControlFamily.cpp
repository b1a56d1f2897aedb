#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/control/ClockNodes.h"
#include "radedodade/nodes/control/CloneNodes.h"
#include "radedodade/nodes/control/EventNodes.h"
#include "radedodade/nodes/control/FaderNodes.h"
#include "radedodade/nodes/control/FileAnalyser.h"
#include "radedodade/nodes/control/MultiParameter.h"
#include "radedodade/nodes/control/PackNodes.h"
#include "radedodade/nodes/control/SmoothedParameter.h"
#include "radedodade/nodes/control/ValueNodes.h"

namespace radedodade::control
{

namespace
{

template <typename T> using SliderPackNode = wrap::data<T, data::dynamic::sliderpack>;

template <int N> NodeBase* createPackWriter (DspNetwork* n, juce::ValueTree d)
{
    return InterpretedCableNode::createNode<SliderPackNode<pack_writer<N>>> (n, d);
}

NodeFactory::CreateFunction packWriterCreator (int numSlots)
{
    switch (numSlots)
    {
    case 2:
        return createPackWriter<2>;
    case 3:
        return createPackWriter<3>;
    case 4:
        return createPackWriter<4>;
    case 5:
        return createPackWriter<5>;
    case 6:
        return createPackWriter<6>;
    case 7:
        return createPackWriter<7>;
    default:
        return createPackWriter<8>;
    }
}

} // namespace

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair (
        "bipolar",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::bipolar>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::bipolar>>);
    addPolyPair (
        "blend",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::blend>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::blend>>);
    addPolyPair (
        "intensity",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::intensity>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::intensity>>);
    addPolyPair (
        "pma", InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::pma>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::pma>>);
    addPolyPair (
        "pma_unscaled",
        InterpretedCableNode::createNode<
            multi_parameter<256, parameter::dynamic_base_holder, multilogic::pma_unscaled>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::pma_unscaled>>);
    addPolyPair (
        "minmax",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::minmax>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::minmax>>);
    addPolyPair (
        "logic_op",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::logic_op>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::logic_op>>);
    addPolyPair (
        "bang",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::bang>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::bang>>);
    addPolyPair (
        "compare",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::compare>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::compare>>);
    addPolyPair (
        "change",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::change>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::change>>);
    addPolyPair (
        "delay_cable",
        InterpretedCableNode::createNode<multi_parameter<256, parameter::dynamic_base_holder, multilogic::delay_cable>>,
        InterpretedCableNode::createNode<multi_parameter<1, parameter::dynamic_base_holder, multilogic::delay_cable>>);
    addMonoEntry ("pack_resizer", InterpretedCableNode::createNode<SliderPackNode<pack_resizer>>);
    for (int slots = 2; slots <= 8; ++slots)
        addMonoEntry (juce::Identifier ("pack" + juce::String (slots) + "_writer"), packWriterCreator (slots));
    addMonoEntry ("sliderbank", InterpretedCableNode::createNode<wrap::data<sliderbank, sliderbank_pack>>);
    addMonoEntry ("cable_pack", InterpretedCableNode::createNode<SliderPackNode<cable_pack>>);
    addMonoEntry ("cable_table", InterpretedCableNode::createNode<wrap::data<cable_table, data::pimpl::table>>);
    addMonoEntry ("normaliser", InterpretedCableNode::createNode<normaliser>);
    addMonoEntry ("unscaler", InterpretedCableNode::createNode<unscaler>);
    addMonoEntry ("locked_mod", InterpretedCableNode::createNode<locked_mod>);
    addMonoEntry ("locked_mod_unscaled", InterpretedCableNode::createNode<locked_mod_unscaled>);
    addMonoEntry ("random", InterpretedCableNode::createNode<random>);
    addPolyPair ("input_toggle", InterpretedCableNode::createNode<input_toggle<256>>,
                 InterpretedCableNode::createNode<input_toggle<1>>);
    addMonoEntry ("converter", InterpretedCableNode::createNode<converter>);
    addMonoEntry ("clone_forward", InterpretedCableNode::createNode<clone_forward>);
    addMonoEntry ("clone_cable", InterpretedCableNode::createNode<clone_cable>);
    addMonoEntry ("clone_pack", InterpretedCableNode::createNode<SliderPackNode<clone_pack>>);
    addMonoEntry ("xfader", InterpretedCableNode::createNode<xfader<>>);
    addMonoEntry ("xy", InterpretedCableNode::createNode<xy<>>);
    addMonoEntry ("resetter", InterpretedCableNode::createNode<resetter>);
    addPolyPair ("smoothed_parameter", InterpretedModNode::createNode<smoothed_parameter<256>>,
                 InterpretedModNode::createNode<smoothed_parameter<1>>);
    addPolyPair ("smoothed_parameter_unscaled", InterpretedModNode::createNode<smoothed_parameter_unscaled<256>>,
                 InterpretedModNode::createNode<smoothed_parameter_unscaled<1>>);
    addMonoEntry ("midi", InterpretedModNode::createNode<midi<midi_logic::dynamic>>);
    addPolyPair ("timer", InterpretedModNode::createNode<timer<256>>, InterpretedModNode::createNode<timer<1>>);
    addMonoEntry ("midi_cc", InterpretedCableNode::createNode<midi_cc>);
    addMonoEntry ("voice_bang", InterpretedCableNode::createNode<voice_bang>);
    addMonoEntry ("file_analyser",
                  InterpretedCableNode::createNode<wrap::data<file_analyser, data::dynamic::audiofile>>);
    addPolyPair ("tempo_sync", InterpretedModNode::createNode<tempo_sync<256>>,
                 InterpretedModNode::createNode<tempo_sync<1>>);
    addPolyPair ("transport", InterpretedModNode::createNode<transport<256>>,
                 InterpretedModNode::createNode<transport<1>>);
    addPolyPair ("ppq", InterpretedModNode::createNode<ppq<256>>, InterpretedModNode::createNode<ppq<1>>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("control");
    return id;
}

} // namespace radedodade::control
