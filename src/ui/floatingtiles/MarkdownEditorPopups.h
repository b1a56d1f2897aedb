// The markdown editor's three insert popups: a picture (an icon of a path factory, or an image
// file copied into the documentation's "images/custom/"), a link and a table. Each is a property
// panel whose "Insert at position" button (or Return or F5) writes its markdown at the editor's
// carets and closes the popup.
//
// Threads: message thread.
#pragma once

#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MarkdownEditorPanel;
class MarkdownPreview;

namespace MarkdownEditorPopupComponents
{

class Base : public juce::Component, public juce::Button::Listener
{
public:
    explicit Base (MarkdownEditorPanel* panel);
    ~Base() override;

    virtual juce::String getTextToInsert() = 0;
    virtual juce::String getTitle() const = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* b) override;

    juce::PropertyPanel& getPropertyPanel() noexcept { return propertyPanel; }
    juce::TextButton& getInsertButton() noexcept { return insertButton; }

protected:
    /** The last step of each creator's constructor. */
    void finishConstructor (int width);

    /** The panel's browser, or null (the panel connects to the main controller's one first). */
    MarkdownPreview* getPreview() const;

    /** The first image provider of the browser's parser that is a global path provider. */
    MarkdownParser::GlobalPathProvider* getGlobalPathProvider() const;
    juce::StringArray getPathFactoryIds() const;

    AlertWindowLookAndFeel alertLaf;
    MarkdownEditorPanel* panel = nullptr;
    HiPropertyPanelLookAndFeel propertyLaf;
    juce::PropertyPanel propertyPanel;
    juce::TextButton insertButton{ "Insert at position" };
};

class ImageCreator : public Base
{
public:
    class FileDropper : public juce::PropertyComponent
    {
    public:
        explicit FileDropper (const juce::File& startFolder);
        void refresh() override {}
        void resized() override;
        juce::FilenameComponent& getFilenameComponent() noexcept { return fileComponent; }

    private:
        juce::FilenameComponent fileComponent;
    };

    class IconSelector : public juce::PropertyComponent, public juce::Value::Listener
    {
    public:
        class Content : public juce::Component, public juce::ComboBox::Listener
        {
        public:
            Content();
            ~Content() override;

            void setFactory (PathFactory* f);
            void comboBoxChanged (juce::ComboBox* c) override;
            void paint (juce::Graphics& g) override;
            void resized() override;

            juce::Path currentPath;
            juce::Rectangle<float> previewArea;
            juce::ComboBox iconSelector, sizeSelector;
            PathFactory* factory = nullptr;
        };

        IconSelector (MarkdownParser::GlobalPathProvider* provider, juce::Value& factoryValue);
        ~IconSelector() override;

        void refresh() override;
        void resized() override;
        void valueChanged (juce::Value& v) override;

        Content& getContent() noexcept { return content; }

    private:
        juce::String factoryId;
        MarkdownParser::GlobalPathProvider* provider = nullptr;
        juce::Value factoryValue;
        Content content;
    };

    explicit ImageCreator (MarkdownEditorPanel* panel);

    juce::String getTextToInsert() override;
    juce::String getTitle() const override { return "Create Image"; }

    /** The markdown of a picture file below root: one outside "images/custom/" is copied there
        under the custom name (or its own). Empty for a custom name that would leave the folder. */
    static juce::String createImageLink (const juce::File& root, const juce::File& imageFile,
                                         const juce::String& customName);

    /** "![name](/images/icon_name:size)"; the size "full" adds none. */
    static juce::String createIconLink (const juce::String& iconName, const juce::String& sizeText);

    FileDropper* getFileDropper() const { return fileDropper.getComponent(); }
    IconSelector* getIconSelector() const { return iconSelector.getComponent(); }

    juce::Value customFileName, iconFactory;

private:
    juce::Component::SafePointer<FileDropper> fileDropper;
    juce::Component::SafePointer<IconSelector> iconSelector;
};

class LinkCreator : public Base
{
public:
    /** The clipboard's text, when it holds any, is the proposed address: read through the
        panel's editor, so that it is the clipboard the editor pastes from. */
    explicit LinkCreator (MarkdownEditorPanel* panel);

    juce::String getTextToInsert() override;
    juce::String getTitle() const override { return "Link creator"; }

    juce::Value linkURL, linkName;
};

class TableCreator : public Base
{
public:
    explicit TableCreator (MarkdownEditorPanel* panel);

    juce::String getTextToInsert() override;
    juce::String getTitle() const override { return "Create table"; }

    /** The header, the separator and rows of " cell " cells; the row count is the text's
        leading number. */
    static juce::String createTable (const juce::String& columnLines, const juce::String& rowText);

    juce::Value iconTable, columnNames, numRows;
};

} // namespace MarkdownEditorPopupComponents

} // namespace vezu
