// A password label masks its text on screen and in its editor.

#include "ui/widgets/MultilineLabel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

juce::Image paintLabel (MultilineLabel& l)
{
    juce::Image img (juce::Image::ARGB, l.getWidth(), l.getHeight(), true);
    juce::Graphics g (img);
    l.paint (g);
    return img;
}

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
    EXPECT_TRUE (sameImages (masked, paintLabel (*makeLabel ("xyz", true))));
    EXPECT_FALSE (sameImages (masked, paintLabel (*makeLabel ("abcd", true))));
    EXPECT_FALSE (sameImages (masked, paintLabel (*makeLabel ("abc", false))));
    EXPECT_FALSE (sameImages (masked, paintLabel (*makeLabel ("", true))));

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
    secret->hideEditor (true);
}

} // namespace
} // namespace vezu
