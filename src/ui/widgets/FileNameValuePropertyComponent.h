// A property row that edits a file or folder path held in a value: a text field and "Browse".
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

class FileNameValuePropertyComponent : public juce::PropertyComponent
{
public:
    enum Mode
    {
        folderMode = 1,
        fileMode = 2
    };

    FileNameValuePropertyComponent (const juce::String& name, const juce::Value& value, int mode);
    ~FileNameValuePropertyComponent() override;

    void refresh() override;

    /** Takes the text over when it is empty or an absolute path of an existing folder (or, in file
        mode, an existing file); anything else leaves the value as it was. */
    void updateFromText (const juce::String& text);

    juce::TextEditor& getEditor();
    juce::Value& getValue() noexcept { return value; }

    class MyFunkyFilenameComponent;

private:
    std::unique_ptr<MyFunkyFilenameComponent> component;
    juce::Value value;
};

class FileNameValuePropertyComponent::MyFunkyFilenameComponent : public juce::Component,
                                                                 public juce::Button::Listener,
                                                                 public juce::TextEditor::Listener
{
public:
    MyFunkyFilenameComponent (int mode, FileNameValuePropertyComponent& owner);
    ~MyFunkyFilenameComponent() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override { updateFromTextEditor(); }
    void textEditorFocusLost (juce::TextEditor&) override { updateFromTextEditor(); }

    void updateFromTextEditor() { owner.updateFromText (editor.getText()); }

    const int mode;
    FileNameValuePropertyComponent& owner;
    juce::TextEditor editor;
    juce::TextButton browseButton{ "Browse" };

private:
    std::unique_ptr<juce::LookAndFeel> browseLaf;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace vezu
