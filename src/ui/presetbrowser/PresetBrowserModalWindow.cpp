// The browser's modal child: a stack of requests (add, rename, delete, replace), the newest
// shown over the whole browser with a name field where one is asked for.

#include "ui/css/ComponentSelectors.h"
#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/presetbrowser/PresetBrowser.h"
#include "engine/userpresets/UserPresetHelpers.h"

namespace vezu
{

namespace
{
const char* const presetBrowserModalWindowTemporaryFileName = "tempFileBeforeMove.preset";

// The part after the last separator, cut before the last "." that follows it.
juce::String nameOf (const juce::File& f)
{
    return f.getFileNameWithoutExtension();
}
} // namespace

PresetBrowser::ModalWindow::ModalWindow (PresetBrowser* p)
    : PresetBrowserChildComponentBase (p), buttonLookAndFeel (createAlertWindowLookAndFeel (p->getMainController())),
      inputLabel (p)
{
    simple_css::setSelectorsOfComponent (this, { ".modal" });
    okButton.setLookAndFeel (buttonLookAndFeel.get());
    cancelButton.setLookAndFeel (buttonLookAndFeel.get());

    addAndMakeVisible (inputLabel);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    inputLabel.setEditable (true, true, false);
    inputLabel.editReportsChange = false;
    inputLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    inputLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    inputLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    inputLabel.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    inputLabel.setColour (juce::TextEditor::highlightColourId, juce::Colours::white);
    inputLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    inputLabel.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white);
    inputLabel.setFont (p->getPresetBrowserLookAndFeel().font);

    okButton.addListener (this);
    cancelButton.addListener (this);
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
}

PresetBrowser::ModalWindow::~ModalWindow()
{
    okButton.removeListener (this);
    cancelButton.removeListener (this);
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void PresetBrowser::ModalWindow::confirmReplacement (const juce::File& newContent, const juce::File& fileToReplace)
{
    stack.add ({ Replace, fileToReplace, newContent, -1, -1 });
    refreshModalWindow();
}

void PresetBrowser::ModalWindow::confirmDelete (int columnIndex, const juce::File& f)
{
    stack.add ({ Delete, {}, f, columnIndex, -1 });
    refreshModalWindow();
}

void PresetBrowser::ModalWindow::addActionToStack (ActionType type, const juce::String& initialText, int columnIndex,
                                                   int rowIndex)
{
    inputLabel.setText (initialText, juce::dontSendNotification);
    stack.add ({ type, {}, {}, columnIndex, rowIndex });
    refreshModalWindow();
}

void PresetBrowser::ModalWindow::refreshModalWindow()
{
    const auto type = getCurrentAction().type;
    inputLabel.setVisible (type == Rename || type == Add);
    setVisible (type != None);
    repaint();

    if (inputLabel.isVisible())
    {
        if (inputLabel.isShowing())
            inputLabel.showEditor();
    }
    else if (isShowing())
    {
        grabKeyboardFocus();
    }
}

juce::String PresetBrowser::ModalWindow::getTitleText() const
{
    const auto a = getCurrentAction();
    juce::String title;

    switch (a.type)
    {
    case Rename:
        title = "Rename ";
        break;
    case Add:
        title = "Add new ";
        break;
    case Delete:
        title = "Delete ";
        break;
    case Replace:
        title = "Replace ";
        break;
    case None:
        break;
    }

    if (a.columnIndex == 2)
        title << "User Preset";
    else if (a.columnIndex == 1)
        title << "Category";
    else if (a.columnIndex == 0)
        title << "Bank";

    return title;
}

juce::String PresetBrowser::ModalWindow::getCommand() const
{
    const auto a = getCurrentAction();

    switch (a.type)
    {
    case Rename:
    case Add:
        return rejectedName.isEmpty() ? juce::String ("Enter the name")
                                      : "The name " + rejectedName.quoted() + " can't be used: enter another";
    case Delete:
        return "Are you sure you want to delete the file " + nameOf (a.file) + "?";
    case Replace:
        return "Are you sure you want to replace the file " + nameOf (a.replacedFile) + "?";
    case None:
        break;
    }

    return {};
}

bool PresetBrowser::ModalWindow::isValidName (const juce::String& name)
{
    // A blank name is no name: the actions themselves then do nothing.
    return name.trim().isEmpty() || (UserPresetHelpers::isPlainPresetName (name) && !name.startsWithChar ('.'));
}

void PresetBrowser::ModalWindow::buttonClicked (juce::Button* b)
{
    const auto text = inputLabel.getText();
    const auto top = getCurrentAction();

    // A typed name becomes a file or folder name: one that could leave its folder is refused
    // and the window stays with the text.
    if (b == &okButton && (top.type == Rename || top.type == Add) && !isValidName (text))
    {
        rejectedName = text;
        repaint();
        return;
    }

    rejectedName = {};

    if (!stack.isEmpty())
        stack.removeLast();

    stack.minimiseStorageOverheads();

    auto* pb = findParentComponentOfClass<PresetBrowser>();

    if (b == &okButton && pb != nullptr)
    {
        switch (top.type)
        {
        case Rename:
            pb->renameEntry (top.columnIndex, top.rowIndex, text);
            break;
        case Add:
            if (auto* column = pb->getColumn (top.columnIndex))
                column->addEntry (text);
            break;
        case Delete:
            pb->deleteEntry (top.columnIndex, top.file);
            break;
        case Replace:
            pb->replaceFile (top.file, top.replacedFile);
            break;
        case None:
            break;
        }
    }

    if (top.type == Replace && top.file.getFileName() == presetBrowserModalWindowTemporaryFileName)
        top.file.deleteFile();

    refreshModalWindow();
}

bool PresetBrowser::ModalWindow::keyPressed (const juce::KeyPress& k)
{
    if (k.getKeyCode() == juce::KeyPress::returnKey)
    {
        okButton.triggerClick();
        return true;
    }

    if (k.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancelButton.triggerClick();
        return true;
    }

    return false;
}

void PresetBrowser::ModalWindow::paint (juce::Graphics& g)
{
    if (getPresetBrowser() == nullptr)
        return;

    // A hidden field still places the dialog: an empty area at its place keeps the title and
    // the question over the buttons instead of off the top-left corner.
    const auto field = inputLabel.getBounds();
    const auto labelArea = inputLabel.isVisible() ? field : field.withSize (0, 0);
    getPresetBrowserLookAndFeel().drawPresetBrowserDialog (g, *this, field.expanded (50), labelArea, getTitleText(),
                                                           getCommand());
}

void PresetBrowser::ModalWindow::resized()
{
    inputLabel.setBounds (getLocalBounds().withSizeKeepingCentre (300, 30));
    const auto l = inputLabel.getBounds();
    okButton.setBounds (l.getX(), l.getBottom() + 20, 100, 30);
    cancelButton.setBounds (l.getRight() - 100, l.getBottom() + 20, 100, 30);
}

} // namespace vezu
