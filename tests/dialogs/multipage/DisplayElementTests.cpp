// The display elements: markdown texts with state values and asset pictures, plain texts,
// images, the event console, elements written in HTML and placeholders with their fallback.

#include "dialogs/multipage/DisplayElements.h"

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/InputElements.h"

#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using multipage::Asset;
using namespace multipage::factory;

// Gives the bytes of a PNG filled with one colour inside a white frame two pixels wide. Tests that
// check the colour therefore sample the middle, such as (20, 10) in a 40 by 20 picture, where the
// frame cannot reach.
juce::MemoryBlock pngOfSize (juce::Colour c, int width, int height)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    {
        // The inner block ends the graphics context before the picture is encoded, because drawing
        // into an image is only sure to be complete once its context is gone.
        juce::Graphics g (picture);
        g.fillAll (c);
        g.setColour (juce::Colours::white);
        g.drawRect (picture.getBounds(), 2);
    }
    juce::MemoryOutputStream out;
    // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void. After
    // a failed write the test goes on with whatever bytes there are.
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    return out.getMemoryBlock();
}

Asset::Ptr makeAsset (Asset::Type t, const juce::String& id, const juce::MemoryBlock& data)
{
    Asset::Ptr a = new Asset();
    a->type = t;
    a->id = id;
    a->data = data;
    return a;
}

Asset::Ptr textAsset (const juce::String& id, const juce::String& text)
{
    // The byte count leaves out the terminating zero, so the asset holds just the text, as a file
    // read from disk would.
    return makeAsset (Asset::Text, id, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// One background for the reference pictures and the pixel check, so that transparent parts of an
// element look the same in all of them.
juce::Image paintedOnDarkBackground (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xFF1D1D1D), juce::Image::ARGB, false);
}

TEST (MultipageRegistry, EveryContentAndListTypeHasACreator)
{
    const multipage::Factory f;

    for (const auto* type : { "MarkdownText", "SimpleText", "Image", "Spacer", "EventLogger", "HtmlElement",
                              "Placeholder", "Table", "TagList" })
    {
        // The type name is spliced into the JSON, giving {"Type": "Spacer"} for example. A type
        // unknown to the factory yields null and ends the test there; a known type without a
        // creator function fails the check below it, and the loop goes on.
        const auto info = f.create (juce::JSON::parse (juce::String (R"({"Type": ")") + type + "\"}"));
        ASSERT_NE (info, nullptr) << type;
        EXPECT_TRUE ((bool) info->pageCreator) << type;
    }
}

TEST (MultipageRegistry, ASpacerStartsAtTheGivenWidthAndNoHeight)
{
    // The dialog only serves as the reference that create() asks for. The spacer under test is
    // made beside its page, so no layout has touched its size when it is checked.
    test::ActionDialog d ({ R"({ "Type": "SimpleText", "Text": "x" })" });
    const multipage::Factory f;
    const auto info = f.create (juce::JSON::parse (R"({"Type": "Spacer"})"));
    ASSERT_NE (info, nullptr);
    const auto spacer = info->create (*d.dialog, 180);
    ASSERT_NE (dynamic_cast<Spacer*> (spacer.get()), nullptr);
    EXPECT_EQ (spacer->getWidth(), 180);
    EXPECT_EQ (spacer->getHeight(), 0);
}

TEST (MultipageMarkdownText, ShowsTextAssetsAndStateValues)
{
    // The three outcomes of a reference: a state value is put into the surrounding text, an asset
    // id in braces is replaced by the asset's text, and an id that matches nothing stays as it was
    // written.
    const struct
    {
        const char* text;
        const char* shown;
    } cases[] = {
        { "Hello $name", "Hello Ada" },
        { "${intro}", "# Intro text" },
        { "${missing}", "${missing}" },
    };

    for (const auto& c : cases)
    {
        test::ActionDialog d ({ juce::String (R"({ "Type": "MarkdownText", "ID": "m", "Text": ")") + c.text + "\" }" },
                              R"({ "name": "Ada" })");
        // The asset joins the state after the dialog has built its page, so the page has to be
        // refreshed before "${intro}" can resolve. The element is looked up after that, not
        // before.
        d.state->assets.add (textAsset ("intro", "# Intro text"));
        d.dialog->refreshCurrentPage();

        auto* m = d.find<MarkdownText> ("m");
        ASSERT_NE (m, nullptr) << c.text;
        // Compares the renderer's markdown source, not the drawn result, which is why the heading
        // mark of "# Intro text" is still expected.
        EXPECT_EQ (m->getDisplay().renderer.getCurrentText(), juce::String (c.shown)) << c.text;
    }
}

TEST (MultipageAssetImages, PicturesOfImageAssetsScaledToTheWidth)
{
    const multipage::State::Ptr state (new multipage::State (juce::var()));
    // List order matters here: the font sits in slot 0, "pic" in slot 1 and the image named
    // "shared" in slot 2. The font carries a valid red picture, so a lookup by id alone would
    // succeed and show red where green is expected.
    state->assets.add (makeAsset (Asset::Font, "shared", pngOfSize (juce::Colours::red, 40, 20)));
    state->assets.add (makeAsset (Asset::Image, "pic", pngOfSize (juce::Colours::red, 40, 20)));
    state->assets.add (makeAsset (Asset::Image, "shared", pngOfSize (juce::Colours::green, 40, 20)));

    MarkdownRenderer parser ({});
    AssetImageProvider provider (&parser, state.get());
    EXPECT_EQ (provider.getId().toString(), "AssetImageProvider");
    EXPECT_EQ (provider.getPriority(), 5);

    // The leading slash belongs to the link, not to the id: "/pic" finds the asset "pic".
    const auto link = [] (const char* url) { return MarkdownLink (juce::File(), url); };

    EXPECT_TRUE (provider.getImage (link ("/missing"), 40.0f).isNull());
    EXPECT_TRUE (provider.getImage (link ("/pic"), 0.0f).isNull());
    EXPECT_TRUE (provider.getImage (link ("/pic"), -8.0f).isNull()) << "no image without pixels";
    // Scaling 40 by 20 to a width of 1 gives a height of 0.5, which would round down to an image
    // without rows.
    EXPECT_EQ (provider.getImage (link ("/pic"), 1.0f).getBounds(), juce::Rectangle<int> (1, 1))
        << "a picture scaled below one row keeps one";

    const auto own = provider.getImage (link ("/pic"), 40.0f);
    // The part from "#" on plays no role in finding the asset. The height follows the width: 20 of
    // 40 pixels is half, so 20 rows become 10.
    const auto half = provider.getImage (link ("/pic#anchor"), 20.0f);
    EXPECT_EQ (own.getBounds(), juce::Rectangle<int> (40, 20));
    EXPECT_EQ (half.getBounds(), juce::Rectangle<int> (20, 10));
    // Compares the pixel data objects, not the colours: they are equal only if both calls hand out
    // the same image without a rescaled copy.
    EXPECT_EQ (own.getPixelData(), provider.getImage (link ("/pic"), 40.0f).getPixelData())
        << "its own width gives the cached picture itself";

    // The first asset with the id is a font: the image asset after it counts.
    EXPECT_EQ (provider.getImage (link ("/shared"), 40.0f).getPixelAt (20, 10), juce::Colours::green);

    // An asset that takes the place of another in the same list slot shows its own picture.
    state->assets.set (1, makeAsset (Asset::Image, "pic", pngOfSize (juce::Colours::blue, 40, 20)));
    // The new asset has the id and slot of the old one, so a cache that went by either of these
    // would still give red.
    EXPECT_EQ (provider.getImage (link ("/pic"), 40.0f).getPixelAt (20, 10), juce::Colours::blue);

    // New bytes written into the same asset (a file read again) are a picture of their own.
    state->assets[1]->data = pngOfSize (juce::Colours::yellow, 40, 20);
    // Here even the asset object is the same and only its data differs, so a cached picture has to
    // be matched against the bytes it was made from.
    EXPECT_EQ (provider.getImage (link ("/pic"), 40.0f).getPixelAt (20, 10), juce::Colours::yellow);

    // clone() returns a raw pointer that the caller owns. The copy has to find the asset in its
    // current form, with the yellow bytes.
    std::unique_ptr<MarkdownParser::ImageProvider> copy (provider.clone (&parser));
    EXPECT_EQ (copy->getImage (link ("/pic"), 40.0f).getPixelAt (20, 10), juce::Colours::yellow);
}

TEST (MultipageSimpleTextAndImage, ShowTheirTextAndSource)
{
    // One string with five elements separated by commas, so they all land on the same page.
    test::ActionDialog d ({ R"({ "Type": "SimpleText", "ID": "s", "Text": "Plain words" },
                             { "Type": "Image", "ID": "none", "Source": "None" },
                             { "Type": "Image", "ID": "pic", "Source": "${pic}" },
                             { "Type": "Image", "ID": "web", "Source": "https://example.invalid/cab.png" },
                             { "Type": "Spacer", "ID": "gap" })" });
    d.state->assets.add (makeAsset (Asset::Image, "pic", pngOfSize (juce::Colours::red, 30, 10)));
    d.dialog->refreshCurrentPage();

    auto* s = d.find<SimpleText> ("s");
    ASSERT_NE (s, nullptr);
    // Relies on the text display being the first child component of the element.
    auto* text = dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (s->getChildComponent (0));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), "Plain words");

    ASSERT_NE (d.find<Image> ("none"), nullptr);
    EXPECT_TRUE (d.find<Image> ("none")->getImageComponent().getImage().isNull());
    ASSERT_NE (d.find<Image> ("pic"), nullptr);
    // The source "${pic}" was resolved to the asset, and the image keeps the picture's own width
    // of 30 pixels.
    EXPECT_EQ (d.find<Image> ("pic")->getImageComponent().getImage().getWidth(), 30);
    ASSERT_NE (d.find<Image> ("web"), nullptr);
    // Names under .invalid are reserved and never resolve, so no server is involved. The test
    // looks at the loading state and does not wait for a result.
    EXPECT_TRUE (d.find<Image> ("web")->getImageComponent().isLoading()) << "a web address loads in the background";
    EXPECT_NE (d.find<Spacer> ("gap"), nullptr);
}

TEST (MultipageEventLogger, StartsAtItsHeightAndShowsEveryLaterMessage)
{
    test::ActionDialog d ({ R"({ "Type": "EventLogger", "ID": "log" })" });
    auto* logger = d.find<EventLogger> ("log");
    ASSERT_NE (logger, nullptr);
    ASSERT_NE (logger->getConsole(), nullptr);
    EXPECT_EQ (logger->getConsole()->getName(), "Console");

    // A second logger, built directly and not placed on the page, so its height is still the one
    // its constructor set.
    auto* fresh = new EventLogger (*d.dialog, 300, juce::JSON::parse (R"({ "Type": "EventLogger" })"));
    // Declared after the dialog and so destroyed before it, while the state that the logger
    // listens to still exists.
    std::unique_ptr<EventLogger> owned (fresh);
    EXPECT_EQ (fresh->getHeight(), EventLogger::defaultHeight);

    // It starts with the last message logged before it: every message opens a line.
    const auto before = fresh->getConsole()->getText();
    // No message loop runs between these calls and the check: messages logged on this thread reach
    // the console before logMessage returns.
    d.state->logMessage (multipage::MessageType::Navigation, "first");
    d.state->logMessage (multipage::MessageType::Script, "second");
    EXPECT_EQ (fresh->getConsole()->getText(), before + "\nfirst\nsecond");
    EXPECT_TRUE (fresh->getConsole()->getEditor().isReadOnly());

    fresh->setSize (300, 120);
    EXPECT_EQ (fresh->getConsole()->getBounds(), juce::Rectangle<int> (300, 120));

    // Clear is not shown as a line. It empties the console, including the text that was there
    // before the two messages.
    d.state->logMessage (multipage::MessageType::Clear, {});
    EXPECT_EQ (fresh->getConsole()->getText(), "");
}

TEST (MultipageHtmlElement, BuildsOneChildFromItsMarkupEveryTimeItIsSetUp)
{
    // The backslashes are JSON escapes inside a raw string, so the markup itself reads id="amp".
    // That id ties the select to the state value "Lead", which is its second option and so cannot
    // be mistaken for a default first choice.
    test::ActionDialog d ({ R"({ "Type": "HtmlElement", "ID": "h",
                                 "Code": "<select id=\"amp\"><option>Clean</option><option>Lead</option></select>" },
                               { "Type": "HtmlElement", "ID": "asset", "Code": "${markup}" },
                               { "Type": "HtmlElement", "ID": "broken", "Code": "<div><span>" })" },
                          R"({ "amp": "Lead" })");
    d.state->assets.add (textAsset ("markup", "<span>From an asset</span>"));
    d.dialog->refreshCurrentPage();

    auto* h = d.find<HtmlElement> ("h");
    ASSERT_NE (h, nullptr);
    ASSERT_EQ (h->getNumChildElements(), 1);
    auto* choice = dynamic_cast<Choice*> (h->getChildElement (0));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getEditor<juce::ComboBox>().getText(), "Lead");

    // Each call has to replace the child made before. Elements and components are counted
    // separately, so a component left behind by a removed element would show up as well.
    h->postInit();
    h->postInit();
    EXPECT_EQ (h->getNumChildElements(), 1) << "set up again, it makes its child again";
    EXPECT_EQ (h->getNumChildComponents(), 1);

    auto* fromAsset = d.find<HtmlElement> ("asset");
    ASSERT_NE (fromAsset, nullptr);
    ASSERT_EQ (fromAsset->getNumChildElements(), 1);
    EXPECT_NE (dynamic_cast<SimpleText*> (fromAsset->getChildElement (0)), nullptr);

    ASSERT_NE (d.find<HtmlElement> ("broken"), nullptr);
    // Markup with unclosed tags gives no child, yet the element itself stays on the page.
    EXPECT_EQ (d.find<HtmlElement> ("broken")->getNumChildElements(), 0);
}

TEST (MultipageHtmlElement, TheMarkupsElementWorksOnTheGlobalStateInsideAChildState)
{
    // Both levels hold a "name" with a different value, so the text in the input tells which state
    // it reads: "global" from the outer object, "inner" from the group's.
    test::ActionDialog d ({ R"({ "Type": "List", "ID": "group", "UseChildState": true, "Children": [
                                 { "Type": "HtmlElement", "ID": "h", "Code": "<input id=\"name\"/>" } ] })" },
                          R"({ "name": "global", "group": { "name": "inner" } })");

    auto* h = d.find<HtmlElement> ("h");
    ASSERT_NE (h, nullptr);
    // Compares the objects themselves, not their contents: the element shares the group's object
    // and holds no copy of it.
    EXPECT_EQ (h->getStateObject().getDynamicObject(), d.state->globalState["group"].getDynamicObject());

    ASSERT_EQ (h->getNumChildElements(), 1);
    auto* input = dynamic_cast<TextInput*> (h->getChildElement (0));
    ASSERT_NE (input, nullptr);
    // The input leaves its parent's child state and works on the global object, so the markup's
    // ids mean the same wherever the element is placed.
    EXPECT_EQ (input->getStateObject().getDynamicObject(), d.state->globalState.getDynamicObject());
    EXPECT_EQ (input->getTextEditor()->getText(), "global");
}

TEST (MultipageHtmlElement, HeadErrorsShowOnTheElementAndTheChildIsStillMade)
{
    // The first element has a working script and style in its head. The second one's style never
    // closes its brace, which is the error that has to be reported while its body is still built.
    test::ActionDialog d ({ R"({ "Type": "HtmlElement", "ID": "h",
        "Code": "<html><head><script>state.fromScript = 3;</script><style>p { font-size: 31px; }</style></head><body><span>Body</span></body></html>" },
        { "Type": "HtmlElement", "ID": "bad",
        "Code": "<html><head><style>.x { color: red; </style></head><body><span>Body</span></body></html>" })" });

    // The head's script has already run by the time the dialog is constructed, and its assignment
    // is found in the dialog's state.
    EXPECT_EQ ((int) d.value ("fromScript"), 3);
    auto* h = d.find<HtmlElement> ("h");
    ASSERT_NE (h, nullptr);
    EXPECT_EQ (h->getModalHelp(), nullptr);

    // The head's style applies below the element, not beside it.
    const auto textBelow = [] (juce::Component* c)
    {
        // Finds the first text display at or below a component, depth first. Once one is found the
        // walk goes on but no longer changes the result.
        juce::Component* found = nullptr;

        // A std::function, because the lambda has to call itself by name, which a lambda held in
        // an auto variable cannot do through its capture.
        std::function<void (juce::Component*)> visit = [&] (juce::Component* x)
        {
            if (found == nullptr && dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (x) != nullptr)
                found = x;

            for (auto* child : x->getChildren())
                visit (child);
        };

        visit (c);
        return found;
    };

    auto* text = textBelow (h);
    ASSERT_NE (text, nullptr);
    auto sheet = d.dialog->css.getForComponent (text);
    ASSERT_NE (sheet, nullptr);
    EXPECT_FLOAT_EQ (sheet->getFont (0, {}).getHeight(), 31.0f);

    auto* elsewhere = textBelow (d.find<HtmlElement> ("bad"));
    ASSERT_NE (elsewhere, nullptr);
    auto otherSheet = d.dialog->css.getForComponent (elsewhere);
    // Having no style sheet at all is fine here too. What must not happen is that the 31 pixel
    // rule of the first element reaches this text.
    EXPECT_TRUE (otherSheet == nullptr || otherSheet->getFont (0, {}).getHeight() != 31.0f);

    auto* bad = d.find<HtmlElement> ("bad");
    ASSERT_NE (bad, nullptr);
    EXPECT_EQ (bad->getNumChildElements(), 1);
    EXPECT_NE (bad->getModalHelp(), nullptr);
    EXPECT_EQ (d.dialog->getCurrentErrorElement(), bad);
}

// A plain orange area, so that a single pixel is enough to tell whether the component is shown.
struct Knob : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
};

TEST (MultipagePlaceholder, FallbackNoteUntilTheStateProvidesAComponentForTheContentType)
{
    // Nothing is registered for "AmpKnob" and the state has no creator yet, so the placeholder
    // falls back to DummyContent, which hosts no component and draws its note.
    test::ActionDialog d ({ R"({ "Type": "Placeholder", "ID": "p", "ContentType": "AmpKnob" })" });
    auto* p = d.find<Placeholder<DummyContent>> ("p");
    ASSERT_NE (p, nullptr);
    auto* dummy = dynamic_cast<DummyContent*> (p->getContent());
    ASSERT_NE (dummy, nullptr);
    EXPECT_EQ (dummy->getHostedComponent(), nullptr);
    EXPECT_TRUE (p->check (d.state->globalState).wasOk());

    p->setSize (320, 48);
    p->resized();
    dummy->setBounds (p->getLocalBounds());
    test::expectMatchesReference (paintedOnDarkBackground (*p),
                                  juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage"), "placeholder", 0.01, 24,
                                  1);

    juce::String asked;
    d.state->placeholderContentCreator = [&asked] (const juce::String& contentType) -> juce::Component*
    {
        asked = contentType;
        return new Knob();
    };

    // The state is asked again on every set-up in which the fallback is in use. The DummyContent
    // object stays the same and takes the new component in as its hosted one, so the pointer from
    // above remains valid.
    p->postInit();
    EXPECT_EQ (asked, "AmpKnob");
    ASSERT_NE (dynamic_cast<Knob*> (dummy->getHostedComponent()), nullptr);
    EXPECT_EQ (dummy->getHostedComponent()->getBounds(), dummy->getLocalBounds());
    // (160, 24) is the middle of the 320 by 48 area.
    EXPECT_EQ (paintedOnDarkBackground (*dummy).getPixelAt (160, 24), juce::Colours::orange)
        << "the component fills it, the note is gone";
}

TEST (MultipagePlaceholder, ARegisteredContentTypeIsUsedFirst)
{
    test::ActionDialog d ({ R"({ "Type": "Spacer" })" });
    // Registration comes before the placeholder is built, because the content is chosen in its
    // constructor.
    d.dialog->registerPlaceholderContent (
        "Meter", [] (multipage::Dialog&, const juce::var&) -> juce::Component* { return new Knob(); });

    Placeholder<DummyContent> p (*d.dialog, 200,
                                 juce::JSON::parse (R"({ "Type": "Placeholder", "ContentType": "Meter" })"));
    // The content is the Knob itself, not a DummyContent that hosts one. Set-up and check below
    // therefore have to cope with content that is not of the template's type.
    EXPECT_NE (dynamic_cast<Knob*> (p.getContent()), nullptr);
    p.postInit();
    EXPECT_TRUE (p.check (d.state->globalState).wasOk());
}

TEST (MultipageDisplayPictures, AMarkdownTextWithAnAssetPicture)
{
    // The "\n" pairs are JSON escapes that become the blank lines between markdown blocks. The
    // link "/cab" leads to the asset added below.
    test::ActionDialog d ({ R"({ "Type": "MarkdownText", "ID": "m",
                                 "Text": "## Cabinet\n\nThe **closed back** cabinet:\n\n![](/cab)\n\nPick a speaker below." })" });
    d.state->assets.add (makeAsset (Asset::Image, "cab", pngOfSize (juce::Colour (0xFF4A7BB7), 120, 60)));
    d.dialog->setSize (500, 600);
    d.dialog->refreshCurrentPage();

    auto* m = d.find<MarkdownText> ("m");
    ASSERT_NE (m, nullptr);
    // Sets the width to 400 whatever the page layout gave, since the reference picture has to be
    // compared at a known width.
    m->setSize (400, m->getDisplay().getHeight());
    m->resized();
    test::expectMatchesReference (paintedOnDarkBackground (*m),
                                  juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage"), "markdown-asset-picture",
                                  0.01, 24, 1);
}

} // namespace
} // namespace vezu
