#include "ui/markdown/MarkdownHelpButton.h"

namespace vezu
{

namespace
{
class HelpDisplay : public juce::Component
{
public:
    HelpDisplay (const juce::String& text, float fontSize) : renderer (text)
    {
        auto style = renderer.getStyleData();
        style.fontSize = fontSize;
        renderer.setStyleData (style);
        renderer.parse();
        const int width = 400;
        setSize (width, (int) renderer.getHeightForWidth ((float) width - 20.0f) + 20);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (renderer.getStyleData().bgColour);
        renderer.draw (g, getLocalBounds().reduced (10).toFloat());
    }

private:
    MarkdownRenderer renderer;
};
} // namespace

MarkdownHelpButton::MarkdownHelpButton() : juce::Button ("Help")
{
    setSize (16, 16);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MarkdownHelpButton::~MarkdownHelpButton()
{
    if (owner != nullptr)
        owner->removeComponentListener (this);
}

void MarkdownHelpButton::setHelpText (const juce::String& markdown)
{
    helpText = markdown;
}

void MarkdownHelpButton::attachTo (juce::Component* newOwner)
{
    if (owner != nullptr)
        owner->removeComponentListener (this);

    owner = newOwner;

    if (owner != nullptr)
    {
        owner->addAndMakeVisible (this);
        owner->addComponentListener (this);
        componentMovedOrResized (*owner, false, true);
    }
}

void MarkdownHelpButton::componentMovedOrResized (juce::Component& c, bool, bool)
{
    // Property rows put their names at the right of the label column, so the left edge is free.
    setTopLeftPosition (4, (c.getHeight() - getHeight()) / 2);
}

std::unique_ptr<juce::Component> MarkdownHelpButton::createHelpDisplay() const
{
    return std::make_unique<HelpDisplay> (helpText, fontSize);
}

void MarkdownHelpButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (juce::Colours::white.withAlpha (isDown ? 0.9f : (isHighlighted ? 0.7f : 0.4f)));
    g.drawEllipse (area.reduced (0.5f), 1.0f);
    g.setFont (juce::Font (area.getHeight() * 0.8f, juce::Font::bold));
    g.drawText ("?", area, juce::Justification::centred, false);
}

void MarkdownHelpButton::clicked()
{
    if (helpText.isEmpty())
        return;

    auto* top = getTopLevelComponent();
    juce::CallOutBox::launchAsynchronously (createHelpDisplay(), top->getLocalArea (this, getLocalBounds()), top);
}

} // namespace vezu
