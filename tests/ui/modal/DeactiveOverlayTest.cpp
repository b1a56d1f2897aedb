// The blocking overlay's states: shown with the first, the text of the lowest, the buttons as
// the last applicable state lays them out, faded out one tick after the last goes off; and its
// picture: the interface blurred and darkened under the text.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "support/ReferenceImages.h"
#include "ui/modal/DeactiveOverlay.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/modal/SampleDataImporter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vezu
{

namespace
{
using B = OverlayMessageBroadcaster;
using R = juce::Rectangle<int>;

const juce::File deactiveOverlayReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("modal");

struct Step
{
    int state;
    bool on;
    const char* message = nullptr; // a message from the broadcaster, else setState
};

bool shows (juce::Button& b)
{
    return b.isVisible() && !b.getBounds().isEmpty();
}

R shownBounds (juce::Button& b)
{
    return shows (b) ? b.getBounds() : R();
}

/** Clicks and returns once the click has reached the button's listeners. atClick runs right
    after them, in the same message: what it sees no timer has touched yet. */
void press (juce::Button& b, const std::function<void()>& atClick = {})
{
    bool clicked = false;
    b.onClick = [&]
    {
        clicked = true;

        if (atClick)
            atClick();
    };

    b.triggerClick();
    EXPECT_TRUE (test::pumpUntil ([&] { return clicked; }));
    b.onClick = nullptr;
}
} // namespace

TEST (DeactiveOverlay, StateSetsGiveTheTextTheButtonsAndTheFade)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* text;
        R install, choose, ignore;
        const char* ignoreText;
        int fade;
        bool pressIgnore = false;
        std::vector<int> leftOn = {}; // after the press
        int fadeAfterPress = 10;
    };

    const auto buffer = "The audio buffer size should be a multiple of 1. Please adjust your audio settings";
    const R middle (200, 184, 200, 32);

    const Case cases[] = {
        { "information",
          { { B::CustomInformation, true, "Saved." } },
          "Saved.",
          {},
          {},
          middle,
          "OK",
          10,
          true,
          {},
          1 },
        { "error",
          { { B::CustomErrorMessage, true, "Broken pool." } },
          "Broken pool.",
          {},
          {},
          middle,
          "Ignore",
          10,
          true,
          {},
          1 },
        // The lowest state's text with the information's "OK", which clears the information only.
        { "folder and information",
          { { B::AppDataDirectoryNotFound, true }, { B::CustomInformation, true, "Saved." } },
          "The application directory is not found. (The installation seems to be broken. Please reinstall this "
          "software.)",
          {},
          {},
          middle,
          "OK",
          10,
          true,
          { B::AppDataDirectoryNotFound },
          10 },
        { "error and information",
          { { B::CustomErrorMessage, true, "E" }, { B::CustomInformation, true, "I" } },
          "I",
          {},
          {},
          middle,
          "Ignore",
          10,
          true,
          {},
          1 },
        { "not installed and not found",
          { { B::SamplesNotInstalled, true }, { B::SamplesNotFound, true } },
          "Please click below to install the samples from the downloaded archive or point to the location where "
          "you've already installed the samples.",
          R (200, 175, 200, 32),
          R (200, 207, 200, 18),
          {},
          "Ignore",
          10 },
        { "not found",
          { { B::SamplesNotFound, true } },
          "The sample directory could not be located. \nClick below to choose the sample folder.",
          {},
          middle,
          R (200, 224, 200, 32),
          "Ignore",
          10,
          true,
          {},
          1 },
        { "buffer size", { { B::IllegalBufferSize, true } }, buffer, {}, {}, {}, "Ignore", 10 },
        // Its buttons stay as the information left them.
        { "buffer size after information",
          { { B::CustomInformation, true, "Saved." }, { B::IllegalBufferSize, true }, { B::CustomInformation, false } },
          buffer,
          {},
          {},
          middle,
          "OK",
          10 },
        { "critical",
          { { B::SamplesNotFound, true }, { B::CriticalCustomErrorMessage, true, "Fatal." } },
          "Fatal.",
          {},
          {},
          {},
          "Ignore",
          10 },
        { "on and off",
          { { B::IllegalBufferSize, true }, { B::IllegalBufferSize, false } },
          "",
          {},
          {},
          {},
          "Ignore",
          1 },
        { "off only", { { B::SamplesNotFound, false } }, "", {}, {}, {}, "Ignore", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeactiveOverlay overlay (nullptr);
        overlay.setSize (600, 400);

        for (const auto& s : c.steps)
        {
            if (s.message != nullptr)
                overlay.overlayMessageSent (s.state, s.message);
            else
                overlay.setState (s.state, s.on);
        }

        EXPECT_EQ (overlay.getShownText(), juce::String (c.text));
        EXPECT_EQ (overlay.isVisible(), c.fade > 0);
        EXPECT_EQ (overlay.getFadeCounter(), c.fade);
        EXPECT_EQ (shownBounds (overlay.getInstallSamplesButton()), c.install);
        EXPECT_EQ (shownBounds (overlay.getChooseSampleFolderButton()), c.choose);
        EXPECT_EQ (shownBounds (overlay.getIgnoreButton()), c.ignore);

        if (!c.ignore.isEmpty())
        {
            EXPECT_EQ (overlay.getIgnoreButton().getButtonText(), juce::String (c.ignoreText));
        }

        if (overlay.hasActiveState())
        {
            EXPECT_EQ (overlay.getDescriptionLabel().getBounds(), R (10, 125, 580, 150));
        }

        if (!c.pressIgnore)
            continue;

        int fadeAtPress = -1;
        bool visibleAtPress = false;
        press (overlay.getIgnoreButton(),
               [&]
               {
                   fadeAtPress = overlay.getFadeCounter();
                   visibleAtPress = overlay.isVisible();
               });

        for (int s = 0; s <= B::CustomInformation; ++s)
        {
            const bool expected = std::find (c.leftOn.begin(), c.leftOn.end(), s) != c.leftOn.end();
            EXPECT_EQ (overlay.isStateOn (s), expected) << s;
        }

        // The fade starts at once; one 30 ms tick later the overlay is gone.
        EXPECT_EQ (fadeAtPress, c.fadeAfterPress);

        if (c.fadeAfterPress == 1)
        {
            EXPECT_TRUE (visibleAtPress);
            EXPECT_TRUE (test::pumpUntil ([&] { return !overlay.isVisible(); }));
            EXPECT_EQ (overlay.getFadeCounter(), 0);
        }
        else
        {
            EXPECT_EQ (overlay.getFadeCounter(), c.fadeAfterPress);
        }
    }
}

TEST (DeactiveOverlay, UnknownStatesChangeNothing)
{
    DeactiveOverlay overlay (nullptr);
    overlay.setSize (600, 400);
    overlay.overlayMessageSent (B::CriticalCustomErrorMessage, "Broken.");

    overlay.setState (99, true);
    overlay.setState (-1, true);
    EXPECT_TRUE (overlay.isStateOn (B::CriticalCustomErrorMessage));
    EXPECT_EQ (overlay.getShownText(), "Broken.");

    overlay.clearAllStates();
    EXPECT_FALSE (overlay.hasActiveState());
    EXPECT_EQ (overlay.getFadeCounter(), 1);
}

TEST (DeactiveOverlay, TheFolderQuestionBeforeAnInstallAsksWithoutAModalLoop)
{
    // The installer makes its default folder below the home folder.
    test::ScopedTemporaryHome home;

    struct Window : public juce::Component, public ModalBaseWindow
    {
    } window;

    window.setSize (600, 400);
    DeactiveOverlay overlay (nullptr);
    window.addChildComponent (overlay);
    overlay.setBounds (window.getLocalBounds());
    overlay.setState (B::SamplesNotInstalled, true);

    // The press returns at once (a modal loop would wait for the answer here) with the question
    // open; "Cancel" opens the installer in the window instead.
    press (overlay.getChooseSampleFolderButton());
    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Have you installed the samples yet");
    EXPECT_EQ (window.getModalComponent(), nullptr);

    question->exitModalState (0);
    ASSERT_TRUE (test::pumpUntil ([&] { return window.getModalComponent() != nullptr; }));
    EXPECT_NE (dynamic_cast<SampleDataImporter*> (window.getModalComponent()), nullptr);

    // The installer then asks for the archive, without a modal loop either.
    juce::Component* asked = nullptr;
    ASSERT_TRUE (test::pumpUntil (
        [&]
        {
            asked = juce::Component::getCurrentlyModalComponent();
            return asked != nullptr;
        }));
    EXPECT_EQ (asked->getName(), "Choose the Sample Archive");
    window.clearModalComponent();

    // Answered, the message window goes once its answer has run.
    juce::Component::SafePointer<juce::Component> safeAsked (asked);
    asked->exitModalState (0);
    EXPECT_TRUE (test::pumpUntil ([&] { return safeAsked == nullptr; }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (DeactiveOverlay, DrawsTheInterfaceBlurredAndDarkenedUnderTheText)
{
    // An interface with sharp edges, so that the blur shows.
    struct Interface : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff2d5f8a));

            for (int x = 0; x < getWidth(); x += 40)
            {
                g.setColour ((x / 40) % 2 == 0 ? juce::Colours::orange : juce::Colours::white);
                g.fillRect (x, 0, 20, getHeight());
            }
        }
    } interface;

    interface.setSize (400, 300);
    DeactiveOverlay overlay (nullptr);
    interface.addChildComponent (overlay);
    overlay.setBounds (interface.getLocalBounds());
    overlay.overlayMessageSent (B::CustomInformation, "The preset was saved.");
    ASSERT_TRUE (overlay.isVisible());

    overlay.refreshBackground();
    const auto picture = interface.createComponentSnapshot (interface.getLocalBounds(), true, 1.0f);
    test::expectMatchesReference (picture, deactiveOverlayReferenceFolder, "blocking-overlay-information", 0.01, 24, 1);

    // Without a parent there is nothing to blur: plain black under the dark layer.
    DeactiveOverlay alone (nullptr);
    alone.setSize (100, 80);
    alone.setState (B::IllegalBufferSize, true);
    alone.refreshBackground();
    juce::Image plain (juce::Image::ARGB, 100, 80, true);
    {
        juce::Graphics g (plain);
        alone.paint (g);
    }
    EXPECT_EQ (plain.getPixelAt (50, 5), juce::Colour (0xff000000));
}

} // namespace vezu
