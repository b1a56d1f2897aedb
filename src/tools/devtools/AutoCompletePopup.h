// The completion list of the script editor: rows gathered from the holder's debug entries, its
// API description, the object the typed prefix finds and the editor's variable classes, with a
// help box for the selected row. It never takes the focus; the editor forwards its keys.
#pragma once

#include "tools/devtools/JavascriptCodeEditor.h"

namespace vezu
{

class JavascriptCodeEditor::AutoCompletePopup : public juce::ListBoxModel,
                                                public juce::Component,
                                                public ApiProviderBase::ApiComponentBase,
                                                public ComponentWithDocumentation
{
public:
    struct RowInfo
    {
        juce::AttributedString description;
        juce::String codeToInsert, name, typeName, value, category;
        juce::Identifier className;
        int type = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (RowInfo)
    };

    class InfoBox : public juce::Component
    {
    public:
        InfoBox();
        void setInfo (RowInfo* row);
        void paint (juce::Graphics& g) override;

        const juce::AttributedString& getText() const noexcept { return text; }

    private:
        juce::AttributedString text;
        juce::WeakReference<RowInfo> info;
    };

    /** Focus that leaves the popup always lands in the editor. */
    struct AllToTheEditorTraverser : public juce::KeyboardFocusTraverser
    {
        explicit AllToTheEditorTraverser (juce::Component* e) : editor (e) {}
        juce::Component* getNextComponent (juce::Component*) override { return editor; }
        juce::Component* getPreviousComponent (juce::Component*) override { return editor; }
        juce::Component* getDefaultComponent (juce::Component*) override { return editor; }
        std::vector<juce::Component*> getAllComponents (juce::Component*) override { return { editor }; }

        juce::Component* editor;
    };

    AutoCompletePopup (int fontSize, JavascriptCodeEditor& editor, ApiProviderBase::Holder* holder,
                       const juce::String& token);
    ~AutoCompletePopup() override;

    /** True when the popup consumed the key. */
    bool handleEditorKey (const juce::KeyPress& key);

    void selectRowInfo (int index);
    void rebuildRows (const juce::String& token);
    void filterRows (const juce::String& token);

    int getSelectedIndex() const noexcept { return selectedIndex; }
    RowInfo* getVisibleRow (int index) const { return visibleInfo[index].get(); }
    const InfoBox& getInfoBox() const noexcept { return *infoBox; }
    juce::ListBox& getListBox() noexcept { return *list; }

    int getNumRows() override { return visibleInfo.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { selectRowInfo (row); }
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void providerWasCleared() override;

    MarkdownLink getLink() const override { return link; }

private:
    void addRowsForEntry (DebugInformationBase::Ptr entry);
    void addRowsForApiClass (const juce::ValueTree& classTree, const juce::String& filterText, bool useVariable);
    void addRowsForObject (DebugableObjectBase* object, const juce::String& prefix,
                           const juce::ValueTree& descriptionTree);
    void addRowsForToken (const juce::ValueTree& apiTree, const juce::String& token);
    void addRowsForAllClasses (const juce::ValueTree& apiTree, const juce::String& token);
    void addRowsForAllEntries();

    /** Closes with the row's code, or with nothing when the row is gone. */
    void insertRow (int index);

    juce::String currentText;
    juce::OwnedArray<RowInfo> allInfo;
    juce::Array<juce::WeakReference<RowInfo>> visibleInfo;
    int fontSize;
    int selectedIndex = -1;
    std::unique_ptr<InfoBox> infoBox;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::TextButton> helpButton;
    juce::Component::SafePointer<JavascriptCodeEditor> editor;
    MarkdownLink link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoCompletePopup)
};

} // namespace vezu
