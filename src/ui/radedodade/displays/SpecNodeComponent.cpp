/*
 * Draws the info box of a specs node and ties the component to the shared UI updater. Each paint
 * takes a fresh snapshot from the node, turns it into coloured text and draws that in a framed box
 * below the header, so no text is kept between paints. The updater is found through the node's
 * network, its holder and the main controller.
 */
#include "ui/radedodade/displays/SpecNodeComponent.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "ui/look/FontStyleMapping.h"

namespace radedodade::analyse
{

namespace
{
vezu::PooledUIUpdater* specNodeUpdaterOf (NodeBase* n)
{
    // Any link may be missing, for instance in a node without a network; the chain then ends in
    // null instead of following a null pointer.
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    auto* holder = network != nullptr ? network->getParentHolder() : nullptr;
    auto* mc = holder != nullptr ? holder->getHolderMainController() : nullptr;
    return mc != nullptr ? vezu::hostOf (mc)->getGlobalUIUpdater() : nullptr;
}
} // namespace

SpecNode::Comp::Comp (SpecNode* node) : NodeComponent (node), SimpleTimer (specNodeUpdaterOf (node), true) {}

SpecNode::Comp::~Comp()
{
    // Done here, while the object is still a whole Comp, because the updater calls back into its
    // timerCallback().
    stop();
    detachFromUpdater();
}

juce::AttributedString SpecNode::Comp::createText (const SpecNode::Snapshot& s)
{
    const auto labelFont = vezu::EmbeddedTypefaces::getUIFont (true, 14.0f);
    const auto valueFont = juce::Font (vezu::FontStyleMapping::getMonospaceFamily(), 14.0f, juce::Font::plain);
    const auto labelColour = juce::Colours::white.withAlpha (0.6f);
    const auto valueColour = juce::Colours::white.withAlpha (0.9f);

    juce::AttributedString text;
    auto add = [&] (const juce::String& label, const juce::String& value)
    {
        text.append (label, labelFont, labelColour);
        text.append (value, valueFont, valueColour);
    };

    add ("Channel Amount: ", juce::String (s.numChannels) + "\n");
    add ("Samplerate: ", juce::String (juce::roundToInt (s.sampleRate)) + " | ");
    add ("Block Size: ", juce::String (s.blockSize) + "\n");
    add ("MIDI: ", s.midi ? "true | " : "false |");
    add ("Polyphony: ", juce::String (s.polyphony ? "true" : "false") + "\n");

    // A negative voice count drops the line, as does a monophonic node; a count of 0 is still
    // shown.
    if (s.polyphony && s.numActiveVoices >= 0)
        add ("NumActiveVoices: ", juce::String (s.numActiveVoices) + "\n");

    add ("Values: ", SpecNode::formatPeaks (s) + "\n");
    return text;
}

void SpecNode::Comp::paint (juce::Graphics& g)
{
    NodeComponent::paint (g);

    auto* n = dynamic_cast<SpecNode*> (getNode());

    if (n == nullptr)
        return;

    const int headerHeight = getHeader().getBottom();
    // Ten pixels stay free on each side: at 300 x 150 with a header ending at 20 the box is (10,
    // 30, 280, 110). The clamps keep a tiny node from giving a negative size.
    const juce::Rectangle<int> box (10, headerHeight + 10, juce::jmax (0, getWidth() - 20),
                                    juce::jmax (0, getHeight() - headerHeight - 20));

    g.setColour (juce::Colour (0xFF262626));
    g.fillRect (box);
    g.setColour (juce::Colour (0xFF060609));
    g.drawRect (box, 1);

    createText (n->getSnapshot()).draw (g, box.reduced (10).toFloat());
}

} // namespace radedodade::analyse
