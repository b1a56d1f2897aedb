/*
 * Fills the control family: the constructor hands the base class one id after another, together
 * with the function that builds the node, and calls none of these functions itself. An entry
 * combines up to three choices: the host class (InterpretedCableNode or InterpretedModNode), a
 * data wrapper for nodes that work on a slider pack, table or audio file, and either a single form
 * or a pair of 256 and 1. The helpers at the top spare the slider pack nodes from spelling out
 * their wrapper and pick the pack writer for a slot count.
 */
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

// Ties a node to a slider pack slot that is chosen at run time. Nodes that need another kind of
// slot, such as sliderbank and cable_table, spell out wrap::data themselves.
template <typename T> using SliderPackNode = wrap::data<T, data::dynamic::sliderpack>;

// The slot count is a template argument, so every count is a node type of its own. This plain
// function gives them all one signature, which lets packWriterCreator return any of them.
template <int N> NodeBase* createPackWriter (DspNetwork* n, juce::ValueTree d)
{
    return InterpretedCableNode::create<SliderPackNode<pack_writer<N>>> (n, d);
}

// Turns a count known at run time into one of the types fixed at compile time. The result is a
// function to call later, not a node: 3 gives the creator of pack_writer<3>. Any count outside 2
// to 7 gives the eight-slot form, so a larger writer needs a case here as well as a longer loop in
// the constructor.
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
    // In every pair the 256 form comes first and the 1 form second. Both creators have the same
    // signature, so the compiler would not notice a swap. The eleven pairs from here to
    // delay_cable share the multi_parameter template and differ only in the logic class, which has
    // to be the same in both halves.
    addPolyPair (
        "bipolar",
        InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::bipolar>>,
        InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::bipolar>>);
    addPolyPair ("blend",
                 InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::blend>>,
                 InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::blend>>);
    addPolyPair (
        "intensity",
        InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::intensity>>,
        InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::intensity>>);
    addPolyPair ("pma",
                 InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::pma>>,
                 InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::pma>>);
    addPolyPair (
        "pma_unscaled",
        InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::pma_unscaled>>,
        InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::pma_unscaled>>);
    addPolyPair ("minmax",
                 InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::minmax>>,
                 InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::minmax>>);
    addPolyPair (
        "logic_op",
        InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::logic_op>>,
        InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::logic_op>>);
    addPolyPair ("bang",
                 InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::bang>>,
                 InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::bang>>);
    addPolyPair (
        "compare",
        InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::compare>>,
        InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::compare>>);
    addPolyPair ("change",
                 InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::change>>,
                 InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::change>>);
    addPolyPair (
        "delay_cable",
        InterpretedCableNode::create<multi_parameter<256, parameter::dynamic_base_holder, multilogic::delay_cable>>,
        InterpretedCableNode::create<multi_parameter<1, parameter::dynamic_base_holder, multilogic::delay_cable>>);
    // From here on most nodes have a single form, and those with data get their slot through a
    // wrapper around the node type.
    addMonoEntry ("pack_resizer", InterpretedCableNode::create<SliderPackNode<pack_resizer>>);
    // Builds the ids from the count, from pack2_writer up to pack8_writer, seven entries in all.
    // The bounds match the counts packWriterCreator tells apart.
    for (int slots = 2; slots <= 8; ++slots)
        addMonoEntry (juce::Identifier ("pack" + juce::String (slots) + "_writer"), packWriterCreator (slots));
    // Uses sliderbank_pack as its data type instead of the slider pack slot behind SliderPackNode,
    // so the alias does not fit here.
    addMonoEntry ("sliderbank", InterpretedCableNode::create<wrap::data<sliderbank, sliderbank_pack>>);
    addMonoEntry ("cable_pack", InterpretedCableNode::create<SliderPackNode<cable_pack>>);
    addMonoEntry ("cable_table", InterpretedCableNode::create<wrap::data<cable_table, data::pimpl::table>>);
    addMonoEntry ("normaliser", InterpretedCableNode::create<normaliser>);
    addMonoEntry ("unscaler", InterpretedCableNode::create<unscaler>);
    addMonoEntry ("locked_mod", InterpretedCableNode::create<locked_mod>);
    addMonoEntry ("locked_mod_unscaled", InterpretedCableNode::create<locked_mod_unscaled>);
    addMonoEntry ("random", InterpretedCableNode::create<random>);
    addPolyPair ("input_toggle", InterpretedCableNode::create<input_toggle<256>>,
                 InterpretedCableNode::create<input_toggle<1>>);
    addMonoEntry ("converter", InterpretedCableNode::create<converter>);
    addMonoEntry ("clone_forward", InterpretedCableNode::create<clone_forward>);
    addMonoEntry ("clone_cable", InterpretedCableNode::create<clone_cable>);
    // The id and the class differ here: clone_pack is built from dynamic_dupli_pack, so a search
    // for the id alone does not lead to the type.
    addMonoEntry ("clone_pack", InterpretedCableNode::create<dynamic_dupli_pack>);
    addMonoEntry ("xfader", InterpretedCableNode::create<xfader<>>);
    addMonoEntry ("xy", InterpretedCableNode::create<xy<>>);
    addMonoEntry ("resetter", InterpretedCableNode::create<resetter>);
    // The host class changes here: these nodes are built through InterpretedModNode, while the
    // entries above use InterpretedCableNode. The two are mixed from here on, so a new entry has
    // to name the right one itself.
    addPolyPair ("smoothed_parameter", InterpretedModNode::create<smoothed_parameter<256>>,
                 InterpretedModNode::create<smoothed_parameter<1>>);
    addPolyPair ("smoothed_parameter_unscaled", InterpretedModNode::create<smoothed_parameter_unscaled<256>>,
                 InterpretedModNode::create<smoothed_parameter_unscaled<1>>);
    addMonoEntry ("midi", InterpretedModNode::create<midi<midi_logic::dynamic>>);
    addPolyPair ("timer", InterpretedModNode::create<timer<256>>, InterpretedModNode::create<timer<1>>);
    addMonoEntry ("midi_cc", InterpretedCableNode::create<midi_cc>);
    addMonoEntry ("voice_bang", InterpretedCableNode::create<voice_bang>);
    // The only entry of this family with an audio file slot; the wrapper supplies it, as the
    // slider pack wrapper does above.
    addMonoEntry ("file_analyser", InterpretedCableNode::create<wrap::data<file_analyser, data::dynamic::audiofile>>);
    addPolyPair ("tempo_sync", InterpretedModNode::create<tempo_sync<256>>, InterpretedModNode::create<tempo_sync<1>>);
    addPolyPair ("transport", InterpretedModNode::create<transport<256>>, InterpretedModNode::create<transport<1>>);
    addPolyPair ("ppq", InterpretedModNode::create<ppq<256>>, InterpretedModNode::create<ppq<1>>);
}

juce::Identifier Factory::getId() const
{
    // Made on the first call and kept, so later calls copy a finished identifier instead of
    // looking the text up in the string pool again.
    static const juce::Identifier id ("control");
    return id;
}

} // namespace radedodade::control
