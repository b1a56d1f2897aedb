// The box of analyse.specs: the text it builds from the node's specs and peaks, and that the graph's
// node component factory gives the node this box.

#include "radedodade/core/DspNetwork.h"
#include "support/ReferenceImages.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/displays/SpecNodeComponent.h"

#include <gtest/gtest.h>

namespace radedodade::analyse
{
namespace
{

TEST (SpecNodeComponent, TheTextListsSpecsAndPeaksAsLabelAndValueRuns)
{
    SpecNode::Snapshot never;
    EXPECT_EQ (SpecNode::Comp::createText (never).getText(),
               "Channel Amount: 0\nSamplerate: 0 | Block Size: 0\nMIDI: false |Polyphony: false\nValues: [  ]\n");

    SpecNode::Snapshot stereo;
    stereo.numChannels = 2;
    stereo.sampleRate = 44100.4;
    stereo.blockSize = 512;
    stereo.midi = true;
    stereo.peaks[0] = 0.5f;
    stereo.peaks[1] = -1.0f;
    const auto text = SpecNode::Comp::createText (stereo);
    EXPECT_EQ (text.getText(), "Channel Amount: 2\nSamplerate: 44100 | Block Size: 512\nMIDI: true | Polyphony: false\n"
                               "Values: [ 0.5f, -1.f ]\n");

    // Six labels and six values.
    EXPECT_EQ (text.getNumAttributes(), 12);

    // A polyphonic host that counts its voices gets a line of its own, one that does not none.
    SpecNode::Snapshot poly;
    poly.polyphony = true;
    poly.numActiveVoices = 3;
    EXPECT_EQ (SpecNode::Comp::createText (poly).getText(),
               "Channel Amount: 0\nSamplerate: 0 | Block Size: 0\nMIDI: "
               "false |Polyphony: true\nNumActiveVoices: 3\nValues: [  ]\n");
    poly.numActiveVoices = -1;
    EXPECT_FALSE (SpecNode::Comp::createText (poly).getText().contains ("NumActiveVoices"));
}

TEST (SpecNodeComponent, TheNodeGetsItsOwnBox)
{
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork network (testing::makeNetwork ("net", { testing::makeNode ("s", "analyse.specs") }));
    auto* node = network.getNodeWithId ("s");
    ASSERT_NE (node, nullptr);

    auto c = createNodeComponent (node);
    auto* box = dynamic_cast<SpecNode::Comp*> (c.get());
    ASSERT_NE (box, nullptr);

    box->setSize (256, 150);
    auto img = vezu::test::renderComponent (*box, std::nullopt, juce::Image::RGB);

    // The text box is filled in its dark grey.
    EXPECT_EQ (img.getPixelAt (12, box->getHeader().getBottom() + 12).getARGB(), 0xFF262626u);
}

} // namespace
} // namespace radedodade::analyse
