#include "ui/widgets/MultilineLabel.h"

namespace vezu
{

void MultilineLabel::setUsePasswordCharacter (bool b)
{
    if (password != b)
    {
        password = b;
        repaint();
    }
}

juce::TextEditor* MultilineLabel::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setMultiLine (multiline, true);
    ed->setReturnKeyStartsNewLine (multiline);

    if (password)
        ed->setPasswordCharacter ((juce::juce_wchar) 0x2022);

    return ed;
}

} // namespace vezu
