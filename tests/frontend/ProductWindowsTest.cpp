// The product's alert windows on screen, in the interface's look-and-feel, against reference
// images. Desktop windows need a window manager: these tests run with the hosted editor's
// ("frontend_editor"), and are skipped in the other runs.

#include "FrontendTestSupport.h"
#include "hosting/EditorCapture.h"
#include "support/ReferenceImages.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/MessageWithIcon.h"

#include <gtest/gtest.h>

namespace
{

struct ProductWindows : ::testing::Test
{
    static bool enabled() { return juce::SystemStats::getEnvironmentVariable ("ORVALLIS_EDITOR_TEST", {}) == "1"; }

    static void SetUpTestSuite()
    {
        if (enabled())
            windowManager = std::make_unique<vezu::hosting::WindowManagerScope>();
    }

    static void TearDownTestSuite() { windowManager = nullptr; }

    void SetUp() override
    {
        if (!enabled())
            GTEST_SKIP() << "runs as the frontend_editor test, on a display of its own";

        ASSERT_TRUE (windowManager->getError().isEmpty()) << windowManager->getError();
    }

    static juce::Image paint (juce::Component& c)
    {
        juce::Image img (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (img);
        c.paintEntireComponent (g, true);
        return img;
    }

    static inline std::unique_ptr<vezu::hosting::WindowManagerScope> windowManager;
};

} // namespace

// The question the preset handler asks before it overwrites a user preset, drawn through the
// product's interface look-and-feel.
TEST_F (ProductWindows, OverwriteQuestionMatchesItsReferenceImage)
{
    const vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();
    ASSERT_EQ (vezu::AlertHelpers::getMainController(), p.get());

    vezu::AlertHelpers::Window w ("Confirm overwrite",
                                  "Do you want to overwrite the preset (Press cancel to create a new user preset?",
                                  vezu::MessageWithIcon::Question);
    w.addOkButton();
    w.addCancelButton();

    ASSERT_NE (dynamic_cast<vezu::ScriptingObjects::ScriptedLookAndFeel::Laf*> (w.laf.get()), nullptr);
    ASSERT_GT (w.window->getWidth(), w.content->getWidth());
    vezu::test::expectMatchesReference (paint (*w.window), juce::File (VEZU_TEST_DATA_DIR).getChildFile ("windows"),
                                        "confirm-overwrite");
}
