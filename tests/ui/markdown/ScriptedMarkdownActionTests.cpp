// Script markdown objects over the interface layer's renderer: the script methods, the shared
// draw action, and the scripted image provider's path entries.

#include "scripting/content/ScriptMultipageDialog.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/markdown/MarkdownStyleData.h"
#include "ui/markdown/ScriptedImageProvider.h"
#include "ui/markdown/ScriptedMarkdownAction.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{
struct ScriptMarkdown : ::testing::Test
{
    ScriptMarkdown()
    {
        ScriptedMarkdownAction::registerFactory();
        compileScript (module, "const var M = Content.createMarkdownRenderer();\n"
                               "const var P = Content.createPath();\n"
                               "const var A = Content.addPanel(\"A\", 0, 0);\n"
                               "const var B = Content.addPanel(\"B\", 0, 0);\n"
                               "A.setPaintRoutine(function(g) { g.drawMarkdownText(M); });\n"
                               "B.setPaintRoutine(function(g) { g.drawMarkdownText(M); });");
    }

    ~ScriptMarkdown() override { DrawActions::MarkdownAction::setFactory ({}); }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    ScriptedMarkdownAction& action()
    {
        auto* m = dynamic_cast<ScriptingObjects::MarkdownObject*> (eval ("M").getObject());
        return *dynamic_cast<ScriptedMarkdownAction*> (m->getAction());
    }

    DrawActions::ActionBase::List recordPanel (const char* name)
    {
        auto* p = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (module.getContent()->getComponent (name));
        juce::String error;
        p->recordPaintRoutine (true, error);
        return p->getDrawActionHandler()->getPublishedActions();
    }

    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
};
} // namespace

TEST_F (ScriptMarkdown, StyleTextAndBoundsGoThroughTheRenderer)
{
    const auto style = eval ("M.getStyleData()");
    ASSERT_NE (style.getDynamicObject(), nullptr);
    EXPECT_EQ (style.getDynamicObject()->getProperties().size(), 14);

    const auto emptyHeight = (double) eval ("M.setTextBounds([0, 0, 300, 500])");
    EXPECT_GE (emptyHeight, 0.0);

    eval ("M.setText(\"# Title\\n\\nSome text that is long enough to wrap in a narrow area.\")");
    const auto wide = (double) eval ("M.setTextBounds([0, 0, 300, 500])");
    const auto narrow = (double) eval ("M.setTextBounds([0, 0, 80, 500])");
    EXPECT_GT (wide, emptyHeight);
    EXPECT_GT (narrow, wide);

    // A bounds value that is no rectangle lays out into the empty one.
    eval ("M.setTextBounds(\"nowhere\")");
    EXPECT_TRUE (action().area.isEmpty());

    const auto fontSize = style["FontSize"];
    eval ("M.setStyleData({textColour: 0xFF123456})");
    EXPECT_EQ ((juce::int64) eval ("M.getStyleData().textColour"), (juce::int64) 0xFF123456);
    EXPECT_EQ (eval ("M.getStyleData().FontSize"), fontSize);
    EXPECT_EQ (action().getRenderer().getStyleData().textColour, juce::Colour (0xFF123456));
}

TEST_F (ScriptMarkdown, TwoPanelsShareTheObjectsOneActionWhichDrawsItsText)
{
    eval ("M.setText(\"Hello\")");
    eval ("M.setStyleData({textColour: 0xFFFFFFFF, bgColour: 0})");
    eval ("M.setTextBounds([0, 0, 100, 40])");

    const auto a = recordPanel ("A");
    const auto b = recordPanel ("B");
    ASSERT_EQ (a.size(), 1);
    ASSERT_EQ (b.size(), 1);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_EQ (a[0]->getActionName().toString(), "renderMarkdown");

    juce::Image img (juce::Image::ARGB, 100, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (img);
        a[0]->draw (g);
    }

    auto lit = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            lit += img.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

    EXPECT_GT (lit, 10) << "the text was drawn";
}

TEST_F (ScriptMarkdown, PathEntriesGiveSquareImagesForTheirLinkOnly)
{
    eval ("P.addRectangle([0, 0, 10, 5])");
    eval ("M.setImageProvider([{Type: \"Path\", URL: \"/bar\", Data: P, Colour: 0xFF00FF00},"
          "                    {Type: \"Path\", URL: \"/icon\", Data: P, Colour: 0xFFFF0000},"
          "                    {Type: \"Path\", URL: \"/icon\", Data: P, Colour: 0xFF0000FF}])");

    auto& parser = action().getRenderer();
    ASSERT_EQ (parser.getImageProviders().size(), 1);
    auto* provider = parser.getImageProviders()[0];
    EXPECT_EQ (provider->getId().toString(), "ScriptedImageProvider");

    const auto icon = provider->getImage (MarkdownLink::createWithoutRoot ("/icon"), 200.0f);
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 200);
    EXPECT_EQ (icon.getHeight(), 200);
    // The 2:1 rectangle is fitted and centred: red across the middle, clear at the top. The
    // first of two entries with the same link wins.
    EXPECT_EQ (icon.getPixelAt (100, 100).getARGB(), 0xffff0000u);
    EXPECT_EQ (icon.getPixelAt (100, 10).getAlpha(), 0);

    EXPECT_FALSE (provider->getImage (MarkdownLink::createWithoutRoot ("/icon"), 0.0f).isValid());
    EXPECT_FALSE (provider->getImage (MarkdownLink::createWithoutRoot ("/other"), 200.0f).isValid());

    // Anything but an array: a provider without entries replaces the old one.
    eval ("M.setImageProvider(5)");
    ASSERT_EQ (parser.getImageProviders().size(), 1);
    EXPECT_FALSE (
        parser.getImageProviders()[0]->getImage (MarkdownLink::createWithoutRoot ("/icon"), 200.0f).isValid());
}

// The installed provider is the markdown object's own, bound to the script's main controller; a
// copy for another parser answers the same links, and an image entry without a pool image none.
TEST_F (ScriptMarkdown, TheObjectsImageProviderAndItsCopyAnswerTheSameLinks)
{
    eval ("P.addRectangle([0, 0, 10, 10])");
    eval ("M.setImageProvider([{Type: \"Path\", URL: \"/icon\", Data: P, Colour: 0xFF00FF00},"
          "                    {URL: \"/picture\", Reference: \"{PROJECT_FOLDER}missing.png\"},"
          "                    {URL: \"/empty\"}])");

    using Provider = ScriptingObjects::MarkdownObject::ScriptedImageProvider;
    auto* provider = dynamic_cast<Provider*> (action().getRenderer().getImageProviders()[0]);
    ASSERT_NE (provider, nullptr);
    EXPECT_EQ (provider->getMainController(), mc.controller());

    MarkdownRenderer other ("", {});
    std::unique_ptr<MarkdownParser::ImageProvider> copy (provider->clone (&other));
    auto* copied = dynamic_cast<Provider*> (copy.get());
    ASSERT_NE (copied, nullptr);
    EXPECT_EQ (copied->getMainController(), mc.controller());

    for (auto* p : { provider, copied })
    {
        EXPECT_EQ (p->getImage (MarkdownLink::createWithoutRoot ("/icon"), 50.0f).getPixelAt (25, 25).getARGB(),
                   0xff00ff00u);

        for (const auto* url : { "/picture", "/empty" })
            EXPECT_FALSE (p->getImage (MarkdownLink::createWithoutRoot (url), 50.0f).isValid()) << url;
    }
}

TEST_F (ScriptMarkdown, WideBoundsAndManyImageLinksStayWithinMemory)
{
    // Text bounds a billion pixels wide once made a 40 by 1e9 placeholder image; every image
    // link to a path entry made its own square image.
    eval ("P.addRectangle([0, 0, 10, 5])");
    eval ("M.setImageProvider([{Type: \"Path\", URL: \"/icon\", Data: P}])");
    {
        const juce::ScopedLock sl (action().lock);
        action().setText ("![none](/none)\n" + juce::String::repeatedString ("![i](/icon)\n", 20000));
    }

    const auto height = (double) eval ("M.setTextBounds([0, 0, 1e9, 100])");
    EXPECT_TRUE (std::isfinite (height));
    EXPECT_GT (height, 0.0);
    EXPECT_GT ((double) eval ("M.setTextBounds([0, 0, 300, 100])"), 20000.0 * 300.0);

    auto& renderer = action().getRenderer();
    ASSERT_EQ (renderer.getNumElements(), 20001);
    juce::Image img (juce::Image::ARGB, 300, 100, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    action().draw (g);
}

} // namespace vezu::test

namespace vezu::test
{

// A dialog built without a data file starts from the renderer's default style.
TEST_F (ScriptMarkdown, ADialogWithoutDataStartsFromTheDefaultMarkdownStyle)
{
    compileScript (module, "const var D = Content.addMultipageDialog(\"Dialog\", 0, 0, 400, 300);");
    auto* dialog =
        dynamic_cast<ScriptingApi::Content::ScriptMultipageDialog*> (module.getContent()->getComponent ("Dialog"));
    ASSERT_NE (dialog, nullptr);

    const auto style = dialog->createDialogData()["StyleData"];
    const auto defaults = MarkdownStyleData().toDynamicObject (false);
    // Every default key is there; the ones the dialog's own properties do not set keep the
    // default value.
    for (const auto& p : defaults.getDynamicObject()->getProperties())
        EXPECT_TRUE (style.hasProperty (p.name)) << p.name.toString();

    for (const auto* key : { "codeBgColour", "linkBgColour", "tableLineColour", "BoldFont" })
        EXPECT_EQ (style[key].toString(), defaults[key].toString()) << key;
}

} // namespace vezu::test
