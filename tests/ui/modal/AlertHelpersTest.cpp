// The name prompt's texts and the message body of alert windows.

#include "support/TestPaths.h"
#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/MessageWithIcon.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/markdown/MarkdownElements.h"

#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{

// The font of the run that draws a word (runs of equal fonts are merged).
juce::Font fontOfWord (MessageWithIcon& m, const juce::String& word)
{
    auto* text = dynamic_cast<MarkdownParser::TextBlock*> (m.getRenderer().getElement (0));

    if (text == nullptr)
        return {};

    const auto& content = text->getContent();
    const auto at = content.getText().indexOf (word);

    for (int i = 0; i < content.getNumAttributes(); ++i)
        if (content.getAttribute (i).range.contains (at))
            return content.getAttribute (i).font;

    return {};
}

// A look-and-feel whose messages are set in the interface's regular face, as the product's are.
struct RegularMessageLookAndFeel : juce::LookAndFeel_V4, MessageWithIcon::LookAndFeelMethods
{
    MarkdownStyleData getAlertWindowMarkdownStyleData() override
    {
        auto s = MessageWithIcon::LookAndFeelMethods::getAlertWindowMarkdownStyleData();
        s.font = EmbeddedTypefaces::getUIFont (false, 14.0f);
        return s;
    }
};

// A message window's bold words keep the embedded bold face, whose "i" has its dot.
TEST (AlertHelpers, AMessagesBoldWordsAreTheEmbeddedBold)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AlertHelpers::Window parts ("Title", "A **kind** message", 0);
    RegularMessageLookAndFeel regular;
    MessageWithIcon own (0, &regular, "A **kind** message");

    for (auto* m : { parts.content.get(), &own })
    {
        const auto f = fontOfWord (*m, "kind");
        EXPECT_TRUE (f.isBold());
        EXPECT_EQ (f.getTypefacePtr(), EmbeddedTypefaces::getUIBold())
            << f.getTypefaceName() << " " << f.getTypefaceStyle();
    }
}

TEST (AlertHelpers, NamePromptTexts)
{
    const struct
    {
        const char *custom, *title, *message;
    } cases[] = {
        { "Enter the tab name", "Enter Tab", "Enter the tab name" },
        { "", "Enter name for Tab", "Enter the unique Name for the Tab.\nCamelCase is recommended." },
    };

    for (const auto& c : cases)
    {
        const auto [title, message] = AlertHelpers::getNamePromptTexts ("Tab", c.custom);
        EXPECT_EQ (juce::String (c.title), title);
        EXPECT_EQ (juce::String (c.message), message);
    }
}

TEST (MessageWithIcon, GrowsWithItsTextAndDrawsAnIconOnlyForKnownTypes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AlertWindowLookAndFeel laf;

    MessageWithIcon shortText (0, &laf, "One line"), longText (0, &laf, juce::String::repeatedString ("word ", 200));
    EXPECT_GT (longText.getHeight(), shortText.getHeight());

    const auto iconPixels = [&] (int type)
    {
        MessageWithIcon m (type, &laf, {});

        // Without icon and text there is nothing to paint, not even an image to paint into.
        if (m.getWidth() <= 0 || m.getHeight() <= 0)
            return 0;

        auto img = vezu::test::renderComponent (m);
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < 60; ++x)
                n += img.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };

    for (int type : { 0, 1, 2, 3 })
        EXPECT_GT (iconPixels (type), 100) << type;

    EXPECT_EQ (0, iconPixels (7));
}

TEST (MessageWithIcon, TextIsThirtyPixelsWiderThanItsLineAndAtMostSixHundred)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AlertWindowLookAndFeel laf;

    MessageWithIcon::LookAndFeelMethods defaults;
    const auto style = defaults.getAlertWindowMarkdownStyleData();
    EXPECT_EQ (style.fontSize, 14.0f);
    EXPECT_EQ (style.textColour, juce::Colour (0xccffffff));

    const auto font = laf.getAlertWindowFont().withHeight (14.0f);
    const juce::String shortText ("Already there");

    MessageWithIcon withIcon (MessageWithIcon::Question, &laf, shortText);
    ASSERT_TRUE (withIcon.getIcon().isValid());
    EXPECT_EQ (withIcon.getIcon().getWidth(), 74);
    EXPECT_EQ (withIcon.getIcon().getHeight(), 82);
    EXPECT_EQ (withIcon.getWidth(), 74 + (int) std::ceil (font.getStringWidthFloat (shortText) + 30.0f));
    EXPECT_EQ (withIcon.getHeight(), 82);

    MessageWithIcon noIcon (9, &laf, shortText);
    EXPECT_FALSE (noIcon.getIcon().isValid());
    EXPECT_EQ (noIcon.getWidth(), withIcon.getWidth() - 74);

    MessageWithIcon longText (MessageWithIcon::Warning, &laf, juce::String::repeatedString ("word ", 300));
    EXPECT_EQ (longText.getWidth(), 74 + MessageWithIcon::maxTextWidth);
    EXPECT_GT (longText.getHeight(), 82);
}

// Alert windows go on the desktop as they are built, which needs a window manager: the whole
// windows are pictured with the product's tests, the message bodies here.
TEST (MessageWithIcon, BodiesOfTheFourKindsMatchTheirReferenceImages)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AlertWindowLookAndFeel laf;
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("modal");

    for (int kind = 0; kind < 4; ++kind)
    {
        MessageWithIcon m (kind, &laf, "The message of a **kind " + juce::String (kind) + "** window.");
        auto img = vezu::test::renderComponent (m, juce::Colour (0xff252525), juce::Image::RGB);
        test::expectMatchesReference (img, folder, "message-body-" + juce::String (kind), 0.01, 24, 1);
    }
}

TEST (AlertHelpers, AQuestionOffTheMessageThreadIsAnsweredYesWithoutAWindow)
{
    juce::ScopedJuceInitialiser_GUI gui;
    bool answer = false;
    std::thread t ([&] { answer = AlertHelpers::askOnMessageThread ("Already there", "Replace it?"); });
    t.join();
    EXPECT_TRUE (answer);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// A window answered after its instance has gone must not draw through that instance's look.
TEST (AlertHelpers, AWindowStillOpenWhenItsInstanceGoesTakesThePlainLook)
{
    juce::ScopedJuceInitialiser_GUI gui;
    test::BareModuleHost mc;
    AlertHelpers::setMainController (mc.controller());
    AlertHelpers::showMessageWindowAsync ("Error", "Still open", 3);

    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    const auto* instanceLook = &window->getLookAndFeel();

    // Another instance going leaves it alone.
    test::BareModuleHost other;
    AlertHelpers::clearMainController (other.controller());
    EXPECT_EQ (&window->getLookAndFeel(), instanceLook);

    AlertHelpers::clearMainController (mc.controller());
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), window);
    EXPECT_NE (&window->getLookAndFeel(), instanceLook);
    EXPECT_NE (dynamic_cast<AlertWindowLookAndFeel*> (&window->getLookAndFeel()), nullptr);
    EXPECT_EQ (AlertHelpers::getMainController(), nullptr);

    window->exitModalState (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

} // namespace
} // namespace vezu
