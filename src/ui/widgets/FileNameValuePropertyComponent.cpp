/*
 * Keeps a shared path value in step with a text field and its Browse button. Typed text passes
 * through updateFromText(), which stores it only if it fits, while a path picked in the dialog is
 * written straight into the value. Nothing here listens to the value, so a change from outside
 * shows in the field only after refresh().
 */
#include "ui/widgets/FileNameValuePropertyComponent.h"

#include "ui/look/AlertWindowLookAndFeel.h"

namespace vezu
{

FileNameValuePropertyComponent::FileNameValuePropertyComponent (const juce::String& name, const juce::Value& v,
                                                                int mode)
    : juce::PropertyComponent (name, 25)
{
    // Shares the caller's value source, so an edit in this row reaches the caller.
    value.referTo (v);
    component = std::make_unique<MyFunkyFilenameComponent> (mode, *this);
    addAndMakeVisible (*component);
    refresh();
}

FileNameValuePropertyComponent::~FileNameValuePropertyComponent() = default;

juce::TextEditor& FileNameValuePropertyComponent::getEditor()
{
    return component->editor;
}

void FileNameValuePropertyComponent::refresh()
{
    component->editor.setText (value.toString(), juce::dontSendNotification);
}

void FileNameValuePropertyComponent::updateFromText (const juce::String& text)
{
    if (text.isEmpty())
    {
        value.setValue (text);
        return;
    }

    // juce::File expects an absolute path, so this test must come before one is built from the
    // text.
    if (!juce::File::isAbsolutePath (text))
        return;

    // A file row takes an existing file too: a directory-only check would refuse every typed file.
    const juce::File f (text);
    const bool fits = component->mode == fileMode ? f.existsAsFile() || f.isDirectory() : f.isDirectory();

    if (fits)
        value.setValue (f.getFullPathName());
}

FileNameValuePropertyComponent::MyFunkyFilenameComponent::MyFunkyFilenameComponent (int m,
                                                                                    FileNameValuePropertyComponent& o)
    : mode (m), owner (o), browseLaf (createAlertWindowLookAndFeel())
{
    editor.setFont (juce::Font (14.0f));
    editor.setTextToShowWhenEmpty ("No folder selected", juce::Colour (0xff808080));
    editor.addListener (this);
    addAndMakeVisible (editor);

    browseButton.setLookAndFeel (browseLaf.get());
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);
}

FileNameValuePropertyComponent::MyFunkyFilenameComponent::~MyFunkyFilenameComponent()
{
    // browseLaf is declared after browseButton and so destroyed before it; the button must let go
    // of it first.
    browseButton.setLookAndFeel (nullptr);
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::resized()
{
    auto area = getLocalBounds();
    // At width 200 the button takes 140 to 200 and the editor 0 to 135; at width 40 the button
    // takes everything.
    const int b = juce::jmin (area.getWidth(), 60);
    browseButton.setBounds (area.removeFromRight (b));
    editor.setBounds (0, 0, area.getWidth() - juce::jmin (area.getWidth(), 5), getHeight());
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::buttonClicked (juce::Button*)
{
    // A member, because the dialog runs on after this method returns and needs its chooser alive.
    chooser = std::make_unique<juce::FileChooser> ("Select Folder", juce::File(), juce::String());
    const auto flags =
        juce::FileBrowserComponent::openMode | (mode == folderMode ? juce::FileBrowserComponent::canSelectDirectories
                                                                   : juce::FileBrowserComponent::canSelectFiles);

    chooser->launchAsync (
        flags,
        [safe = juce::Component::SafePointer<MyFunkyFilenameComponent> (this)] (const juce::FileChooser& fc)
        {
            const auto result = fc.getResult();

            // Cancelling gives an empty File, and the row may be gone by the time the dialog
            // answers.
            if (safe == nullptr || result == juce::File())
                return;

            safe->owner.getValue().setValue (result.getFullPathName());
            safe->owner.refresh();
        });
}

} // namespace vezu
