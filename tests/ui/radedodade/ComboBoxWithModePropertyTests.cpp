// The mode combo box of node editors: a choice writes the property, undo and other writers
// reach the box without writing back; it draws with the dark network-editor look.

#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

TEST (ComboBoxWithModePropertyTest, AChoiceWritesTheBlockSizeAndUndoShowsTheOldOneAgain)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ScopedTestFactories factories;
    DspNetwork::Ptr network (new DspNetwork (makeNetwork ("net", { makeNode ("fix", "core.gain") })));
    network->setEnableUndoManager (true);
    auto* node = network->getNodeWithId ("fix");

    ComboBoxWithModeProperty box ("64", "BlockSize");
    box.initModes ({ "8", "16", "32", "64", "128", "256" }, node);
    box.initModes ({ "other" }, node);
    vezu::test::pumpUntil ([&] { return box.getSelectedId() == 4; });
    EXPECT_EQ (box.getNumItems(), 6);
    EXPECT_EQ (box.getSelectedId(), 4);

    auto property = box.getModeProperty().getPropertyTree();
    auto* um = network->getUndoManager();
    um->beginNewTransaction();
    box.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (property[PropertyIds::Value].toString(), "128");

    um->beginNewTransaction();
    um->undo();
    vezu::test::pumpUntil ([&] { return box.getText() == "64"; });
    EXPECT_EQ (box.getText(), "64");
    EXPECT_EQ (property[PropertyIds::Value].toString(), "64");

    // A text outside the list is shown with no item selected and not written back.
    property.setProperty (PropertyIds::Value, "100", nullptr);
    vezu::test::pumpUntil ([&] { return box.getText() == "100"; });
    EXPECT_EQ (box.getText(), "100");
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (property[PropertyIds::Value].toString(), "100");
}

// The box draws with the dark rounded look of the network editors: clear corners, the dark fill,
// and the arrow in the grey text colour.
TEST (ComboBoxWithModePropertyTest, DrawsTheDarkRoundedBox)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ComboBoxWithModeProperty box ("64", "BlockSize");
    EXPECT_NE (dynamic_cast<vezu::RadedodadeComboBoxLookAndFeel*> (&box.getLookAndFeel()), nullptr);
    box.setBounds (0, 0, 120, 24);

    auto image = vezu::test::renderComponent (box, std::nullopt, juce::Image::ARGB, false);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (60, 12).getARGB(), 0xff262626u) << "dark fill";
    EXPECT_EQ (image.getPixelAt (108, 10).getARGB(), 0xffaaaaaau) << "arrow";
}

} // namespace
} // namespace radedodade::testing
