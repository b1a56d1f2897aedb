// A page's layout as a user sees it: the dialog shown on the desktop and looked at after the
// message loop has run, with elements one step past the plain form (a table among the fields, a
// long label).

#include "dialogs/multipage/InputElements.h"
#include "dialogs/multipage/ListElements.h"

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/DisplayElements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu
{
namespace
{

using multipage::factory::LabelledComponent;

/** Shows the dialog at the size and lets the loop settle its layout. */
void showSettled (test::ActionDialog& d, const char* sheet, int width, int height)
{
    d.dialog->setStyleSheetCollection (d.state->loadStyleSheet (sheet, {}));
    d.dialog->refreshCurrentPage();
    d.dialog->setSize (width, height);
    d.dialog->addToDesktop (0);
    d.dialog->setVisible (true);
    ASSERT_TRUE (test::pumpPosted());
    test::ActionDialog::pump (100);
}

juce::Rectangle<int> boundsIn (juce::Component& root, juce::Component& c)
{
    return root.getLocalArea (&c, c.getLocalBounds());
}

// Elements of a page stand one below the other at their own height, none cut by its neighbour.
void expectStackedAtTheirHeight (test::ActionDialog& d, int leastHeight)
{
    auto elements = d.all<LabelledComponent>();
    ASSERT_FALSE (elements.empty());
    juce::Component* above = nullptr;

    for (auto* e : elements)
    {
        SCOPED_TRACE (e->getLabel().toStdString());
        const auto b = boundsIn (*d.dialog, *e);
        EXPECT_GE (b.getHeight(), leastHeight);
        EXPECT_GE (boundsIn (*d.dialog, *e->getEditorComponent()).getHeight(), leastHeight);

        if (above != nullptr)
        {
            EXPECT_GE (b.getY(), boundsIn (*d.dialog, *above).getBottom()) << "no overlap with the element above";
        }

        above = e;
    }
}

// A table keeps a height of its own: the elements before it keep theirs.
TEST (MultipagePageLayout, ATableLeavesTheOtherElementsOfItsPageTheirHeight)
{
    const char* const table = R"({ "Type": "Table", "ID": "t", "Columns": "name:Cabinet\nname:Speaker",
                                   "Items": "Open back|2x12\nClosed back|4x12" })";
    const struct
    {
        const char* what;
        juce::String children;
    } pages[] = {
        { "two inputs and a table", juce::String (R"({ "Type": "TextInput", "ID": "a", "Text": "Name" },
                           { "Type": "TextInput", "ID": "b", "Text": "Mail" }, )") +
                                        table },
        { "a fuller form and a table", juce::String (R"({ "Type": "TextInput", "ID": "a", "Text": "Name" },
                           { "Type": "Choice", "ID": "amp", "Text": "Amp", "Items": "Clean\nCrunch" },
                           { "Type": "Button", "ID": "agree", "Text": "Agree" },
                           { "Type": "FileSelector", "ID": "ir", "Text": "Impulse" },
                           { "Type": "ColourChooser", "ID": "colour", "Text": "Colour" }, )") +
                                           table },
    };

    for (const auto& page : pages)
    {
        for (const auto* sheet : { "Dark", "Bright" })
        {
            SCOPED_TRACE (juce::String (page.what) + ", " + sheet);
            test::ActionDialog d ({ page.children }, R"({ "a": "Orvallis", "amp": "Crunch" })");
            showSettled (d, sheet, 600, 500);
            expectStackedAtTheirHeight (d, 30);

            auto* t = d.first<multipage::factory::Table>();
            ASSERT_NE (t, nullptr);
            const auto last = d.all<LabelledComponent>().back();
            EXPECT_GE (boundsIn (*d.dialog, *t).getY(), boundsIn (*d.dialog, *last).getBottom());
            EXPECT_GE (t->getHeight(), 100) << "the table shows rows";
        }
    }
}

// A label far longer than the others is elided past a share of the row; every field keeps a
// usable width beside the column of labels.
TEST (MultipagePageLayout, ALongLabelIsElidedAndTheFieldsKeepAUsableWidth)
{
    const auto* const longLabel = "The folder on disk where every exported preset goes";

    for (const auto* sheet : { "Dark", "Bright" })
    {
        for (const auto width : { 420, 700 })
        {
            SCOPED_TRACE (juce::String (sheet) + " at " + juce::String (width));
            test::ActionDialog d ({ juce::String (R"({ "Type": "TextInput", "ID": "name", "Text": "Name" },
                                       { "Type": "FileSelector", "ID": "folder", "Directory": true, "Text": ")") +
                                    longLabel + R"(" },
                                       { "Type": "Choice", "ID": "amp", "Text": "Amp", "Items": "Clean\nCrunch" })" },
                                  R"({ "name": "Orvallis", "amp": "Crunch", "folder": "/tmp/presets" })");
            showSettled (d, sheet, width, 500);
            expectStackedAtTheirHeight (d, 30);

            for (auto* e : d.all<LabelledComponent>())
            {
                SCOPED_TRACE (e->getLabel().toStdString());
                auto* label = e->getLabelDisplay();
                ASSERT_NE (label, nullptr) << "the label shows";
                const auto row = boundsIn (*d.dialog, *e);
                const auto field = boundsIn (*d.dialog, *e->getEditorComponent());
                EXPECT_GT (label->getWidth(), 20);
                EXPECT_LE (boundsIn (*d.dialog, *label).getRight(), field.getX()) << "label and field side by side";
                EXPECT_GE (field.getWidth(), row.getWidth() / 2) << "a usable field";
                EXPECT_LE (field.getRight(), row.getRight());
            }
        }
    }
}

// A narrow page (the bright style pads its content 100 px on each side) shows every line of its
// text, and a file selector keeps its whole "Browse" button: the path field takes what the label
// and the button leave of the row.
TEST (MultipagePageLayout, ANarrowPageKeepsEveryLineOfItsTextAndTheWholeBrowseButton)
{
    const std::vector<juce::String> page = {
        R"({ "Type": "MarkdownText", "Text": "The impulse response shapes the sound of the cabinet; pick a file of any length and the engine trims it to the page width." },
                                  { "Type": "FileSelector", "ID": "ir", "Text": "Impulse" })"
    };
    const auto* const state = R"({ "ir": "/tmp/cabinets/closed-back-4x12.wav" })";

    for (const auto* sheet : { "Bright", "Dark" })
    {
        SCOPED_TRACE (sheet);

        // The button on a page with room to spare.
        test::ActionDialog wide (page, state);
        showSettled (wide, sheet, 900, 500);
        auto* wideFiles = wide.first<multipage::factory::FileSelector>();
        ASSERT_NE (wideFiles, nullptr);
        const auto browseWidth = wideFiles->getSelector().getBrowseButton().getWidth();
        ASSERT_GT (browseWidth, 40);

        test::ActionDialog d (page, state);
        showSettled (d, sheet, 420, 500);

        auto* text = d.first<multipage::factory::MarkdownText>();
        ASSERT_NE (text, nullptr);
        auto& display = text->getDisplay();
        const auto needed = display.renderer.getHeightForWidth ((float) display.getWidth());
        const auto textArea = boundsIn (*d.dialog, *text);
        EXPECT_GE ((float) textArea.getHeight(), needed) << "the element holds every line";

        // As drawn: the last row of ink in the text's column lies in the last line's half.
        const auto image = d.dialog->createComponentSnapshot (d.dialog->getLocalBounds(), false, 1.0f);
        const auto shown = boundsIn (*d.dialog, display).getIntersection (textArea);
        const auto background = image.getPixelAt (shown.getRight() - 2, shown.getY() + 1);
        auto lastInk = -1;

        for (int y = shown.getY(); y < shown.getBottom(); ++y)
            for (int x = shown.getX(); x < shown.getRight(); ++x)
                if (const auto p = image.getPixelAt (x, y);
                    std::abs (p.getBrightness() - background.getBrightness()) > 0.3f)
                    lastInk = y;

        EXPECT_GT ((float) (lastInk - boundsIn (*d.dialog, display).getY()), needed * 0.75f) << "the last line shows";

        auto* files = d.first<multipage::factory::FileSelector>();
        ASSERT_NE (files, nullptr);
        auto& path = files->getSelector().getTextEditor();
        auto& browse = files->getSelector().getBrowseButton();
        EXPECT_EQ (browse.getWidth(), browseWidth) << "the button keeps its label";
        EXPECT_GT (path.getWidth(), 20) << "the path takes the rest";
        EXPECT_LT (path.getRight(), browse.getX());
        EXPECT_GE (boundsIn (*d.dialog, *files).getY(), textArea.getBottom()) << "below the text";
        EXPECT_LE (boundsIn (*d.dialog, files->getSelector()).getRight(), textArea.getRight()) << "in the page";
    }
}

/** Counts its paints; it lies over the header, where a scroll of the content alone draws nothing. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// A move of the content's scroll bar draws the whole dialog again, not only the scrolled area.
TEST (MultipagePageLayout, AScrollOfTheContentDrawsTheWholeDialogAgain)
{
    juce::StringArray inputs;

    for (int i = 0; i < 16; ++i)
        inputs.add (R"({ "Type": "TextInput", "ID": "f)" + juce::String (i) + R"(", "Text": "Field" })");

    test::ActionDialog d ({ inputs.joinIntoString (", ") });
    showSettled (d, "Dark", 420, 300);

    auto* viewport = dynamic_cast<simple_css::FlexboxViewport*> (&d.dialog->getContentComponent());
    ASSERT_NE (viewport, nullptr);
    auto& bar = viewport->getViewport().getVerticalScrollBar();
    ASSERT_GT (bar.getMaximumRangeLimit(), bar.getCurrentRangeSize()) << "the page scrolls";
    ASSERT_GT (viewport->getY(), 20) << "the header lies above the content";

    PaintCounter counter;
    d.dialog->addAndMakeVisible (counter);
    counter.setBounds (0, 0, 20, 20);
    auto* peer = d.dialog->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto settle = [&]
    {
        test::ActionDialog::pump (50);
        peer->performAnyPendingRepaintsNow();
    };

    settle();
    counter.paints = 0;
    settle();
    ASSERT_EQ (counter.paints, 0) << "nothing draws the header by itself";

    bar.setCurrentRangeStart (60.0);
    settle();
    EXPECT_GT (viewport->getViewport().getViewPositionY(), 0) << "the content moved";
    EXPECT_GT (counter.paints, 0);

    d.dialog->removeChildComponent (&counter);
}

} // namespace
} // namespace vezu
