// The matrix controller strip: its buttons edit the connections of its target, and its draggers
// stand for the container's modulators and mark the selected source.

#include "MatrixTestFixture.h"

namespace vezu::test
{
namespace
{

// The cases build on each other: each click works on the matrix the previous case left, so their
// order matters.
TEST_F (MatrixEditorFixture, TheControllerButtonsEditTheTargetsConnections)
{
    connect ("Gain", 1, 0.3);
    connect ("Cutoff", 0, 0.5);
    connect ("Pitch", 2, 0.5);

    MatrixContent::Controller controller (mc.controller(), nullptr);
    ASSERT_EQ (controller.getNumDraggers(), 3);

    struct Case
    {
        const char* target;
        // A pointer to member function lets one loop click whichever button the case names.
        juce::TextButton& (MatrixContent::Controller::*button)();
        // Connections in data order, each as target:source index:intensity. "Add" appends one with
        // source -1 and intensity 0, hence "Cutoff:-1:0.00".
        const char* matrixAfter;
    };

    const Case cases[] = {
        { "Cutoff", &MatrixContent::Controller::getAddButton, "Gain:1:0.30 Cutoff:0:0.50 Pitch:2:0.50 Cutoff:-1:0.00" },
        { "Cutoff", &MatrixContent::Controller::getAddButton,
          "Gain:1:0.30 Cutoff:0:0.50 Pitch:2:0.50 Cutoff:-1:0.00 Cutoff:-1:0.00" },
        { "Gain", &MatrixContent::Controller::getRemoveButton,
          "Cutoff:0:0.50 Pitch:2:0.50 Cutoff:-1:0.00 Cutoff:-1:0.00" },
        { "Cutoff", &MatrixContent::Controller::getClearButton, "Pitch:2:0.50" },
        // Without a target "Remove" removes nothing.
        { "", &MatrixContent::Controller::getRemoveButton, "Pitch:2:0.50" },
    };

    for (const auto& c : cases)
    {
        controller.setData (matrix, c.target, &um());
        EXPECT_TRUE (controller.getAddButton().isEnabled());
        // Each click gets its own transaction, so the undo after the loop takes back one click and
        // not several.
        um().beginNewTransaction();
        (controller.*c.button)().triggerClick();
        // triggerClick() delivers the click through the message loop, so the data changes only
        // once messages are pumped. The result is left unasserted because the next line reports
        // the actual text.
        pumpUntil ([&] { return describeMatrix() == c.matrixAfter; });
        EXPECT_EQ (describeMatrix(), c.matrixAfter) << c.target;
    }

    // The empty "Remove" made no step of its own: undo brings back what "Clear" took.
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (describeMatrix(), "Cutoff:0:0.50 Pitch:2:0.50 Cutoff:-1:0.00 Cutoff:-1:0.00");

    // "Clear" without a target removes every connection.
    connect ("Gain", 1, 0.3);
    // With the connection just added the matrix holds five, of three different targets.
    controller.setData (matrix, {}, &um());
    controller.getClearButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return matrix.getNumChildren() == 0; }));
}

TEST_F (MatrixEditorFixture, DraggersAreNamedAfterTheirModulatorsAndMarkTheSelectedSource)
{
    MatrixContent::Controller controller (mc.controller(), nullptr);
    controller.setBounds (0, 0, 600, 60);
    ASSERT_EQ (controller.getNumDraggers(), 3);

    // Draggers follow the order of the modulators: 0 is "LFO 1", 1 is the envelope, 2 is the
    // random modulator.
    auto* lfo = controller.getDragger (0);
    EXPECT_EQ (lfo->getName(), "LFO 1");
    EXPECT_EQ (lfo->getProperties()["id"].toString(), "lfo_1");
    EXPECT_TRUE (lfo->getTooltip().endsWith ("LFO 1"));

    // Activating dragger 2 first gives the later message an old mark to take away.
    controller.setActiveDragger (2);
    EXPECT_FALSE (lfo->isActive());
    EXPECT_TRUE (controller.getDragger (2)->isActive());

    // The container's selected source reaches every controller.
    container->getSelectedSourceBroadcaster().sendMessage (juce::sendNotificationAsync, 1);
    // The message is sent asynchronously, so the mark moves only while messages are pumped.
    ASSERT_TRUE (pumpUntil ([&] { return controller.getDragger (1)->isActive(); }));
    EXPECT_FALSE (controller.getDragger (2)->isActive());
}

// The first press shows that selecting works at all; without it the second half would pass even if
// presses were ignored.
TEST_F (MatrixEditorFixture, PressingADraggerSelectsItsSourceOnlyWhileSourcesAreSelectable)
{
    MatrixContent::Controller controller (mc.controller(), nullptr);
    controller.setBounds (0, 0, 600, 60);
    auto* random = controller.getDragger (2);
    auto* env = controller.getDragger (1);

    // Down and up at the same point make a click and not a drag.
    auto press = [] (juce::Component& c)
    {
        c.mouseDown (mouseEventAt (c, { 2.0f, 2.0f }, { 2.0f, 2.0f }, false));
        c.mouseUp (mouseEventAt (c, { 2.0f, 2.0f }, { 2.0f, 2.0f }, false));
    };

    press (*random);
    ASSERT_TRUE (pumpUntil ([random] { return random->isActive(); }));

    container->getMatrixModulationProperties().selectableSources = false;
    press (*env);
    // Nothing is expected to happen, so there is no condition to wait for: a fixed stretch of
    // pumping gives a wrong selection the chance to show.
    pumpUntil ([] { return false; }, 50);
    EXPECT_FALSE (env->isActive());
    // The refused press also leaves the earlier selection in place.
    EXPECT_TRUE (random->isActive());
}

} // namespace
} // namespace vezu::test
