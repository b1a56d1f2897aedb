// A password label masks its text on screen and in its editor.

#include "ui/css/CSSRootComponent.h"
#include "ui/css/Parser.h"
#include "ui/widgets/MultilineLabel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Renders labels into off-screen images and compares them pixel by pixel, so a masked text can be
// judged by what reaches the screen. The labels come from one factory with a fixed size and fixed
// colours, so two images can differ only through text, masking or an open editor. The other tests
// open the label's editor and check what it takes over: the star character, line mode,
// justification and the style sheet of a root further up.
juce::Image paintLabel (MultilineLabel& l)
{
    juce::Image img (juce::Image::ARGB, l.getWidth(), l.getHeight(), true);
    juce::Graphics g (img);
    l.paint (g);
    return img;
}

// Walks over the size of the first image only, so both must be equally large; the fixed 80 x 24 of
// makeLabel ensures that.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

std::unique_ptr<MultilineLabel> makeLabel (const juce::String& text, bool password)
{
    auto l = std::make_unique<MultilineLabel> ("label");
    l->setSize (80, 24);
    l->setColour (juce::Label::backgroundColourId, juce::Colours::darkblue);
    l->setColour (juce::Label::textColourId, juce::Colours::white);
    l->setText (text, juce::dontSendNotification);
    l->setUsePasswordCharacter (password);
    return l;
}

TEST (MultilineLabel, APasswordShowsOneStarPerCharacterAndNothingWhileEdited)
{
    juce::ScopedJuceInitialiser_GUI gui;

    auto secret = makeLabel ("abc", true);
    const auto masked = paintLabel (*secret);
    // "abc" and "xyz" both give three stars and must match; "abcd" gives four and must not.
    EXPECT_TRUE (sameImages (masked, paintLabel (*makeLabel ("xyz", true))));
    EXPECT_FALSE (sameImages (masked, paintLabel (*makeLabel ("abcd", true))));
    EXPECT_FALSE (sameImages (masked, paintLabel (*makeLabel ("abc", false))));
    EXPECT_FALSE (sameImages (masked, paintLabel (*makeLabel ("", true))));

    // Justification and line mode are set before showEditor, because the checks below read them
    // from the editor which that call creates.
    secret->setOwnJustification (juce::Justification::centred);
    secret->setMultiline (true);
    secret->showEditor();
    auto* ed = secret->getCurrentTextEditor();
    ASSERT_NE (ed, nullptr);
    EXPECT_EQ (ed->getPasswordCharacter(), (juce::juce_wchar) '*');
    EXPECT_TRUE (ed->isMultiLine());
    EXPECT_TRUE (ed->getReturnKeyStartsNewLine());
    EXPECT_EQ (ed->getJustificationType(), juce::Justification::centred);

    // The editor draws the stars: the label under it shows only its background.
    EXPECT_TRUE (sameImages (paintLabel (*secret), paintLabel (*makeLabel ("", true))));
    // Passing true discards the editor's text; ed must not be used after this.
    secret->hideEditor (true);
}

TEST (MultilineLabel, AnEditorWithoutAJustificationOfItsOwnIsCentred)
{
    juce::ScopedJuceInitialiser_GUI gui;

    auto label = makeLabel ("abc", false);
    EXPECT_EQ (label->getOwnJustification(), juce::Justification::centred);
    label->showEditor();
    auto* ed = label->getCurrentTextEditor();
    ASSERT_NE (ed, nullptr);
    EXPECT_EQ (ed->getJustificationType(), juce::Justification::centred);
    label->hideEditor (true);
}

TEST (MultilineLabel, ItsEditorFollowsTheSheetOfTheNearestRoot)
{
    juce::ScopedJuceInitialiser_GUI gui;

    struct Root : juce::Component, simple_css::CSSRootComponent
    {
    } root;

    root.animator.stopTimer();
    root.setSize (200, 100);
    // A plain component between root and label makes the search for the root climb more than one
    // level.
    juce::Component middle;
    root.addAndMakeVisible (middle);
    middle.setBounds (0, 0, 200, 100);

    auto label = makeLabel ("text", false);
    middle.addAndMakeVisible (*label);
    label->showEditor();
    auto* ed = label->getCurrentTextEditor();
    ASSERT_NE (ed, nullptr);

    // The sheet is parsed after the editor has opened. Its eight digits are read alpha first: ff
    // alpha, 00 red, ff green, 00 blue, hence the opaque green below.
    simple_css::Parser parser ("input { color: #ff00ff00; }");
    ASSERT_TRUE (parser.parse().wasOk());
    root.css = parser.getCSSValues();
    auto sheet = root.css.getForComponent (ed);
    ASSERT_NE (sheet, nullptr);

    // As the sheet's look does when it paints the editor.
    root.stateTracker.checkChanges ({ ed }, sheet, 0);
    EXPECT_EQ (ed->findColour (juce::TextEditor::textColourId), juce::Colour (0xff00ff00));
    label->hideEditor (true);

    // Without a root the editor is left as the label made it.
    auto lone = makeLabel ("text", false);
    lone->showEditor();
    ASSERT_NE (lone->getCurrentTextEditor(), nullptr);
    lone->hideEditor (true);
}

} // namespace
} // namespace vezu
