// The chooser with which the graph adds a node to a container: a search field, the factories'
// tags, a list of what can be added (the node on the clipboard, the network's unused nodes, every
// node type), a preview picture and a one-line description of the selected entry, and a button
// that opens the entry's documentation. Return or a double click creates the entry at the
// insertion index; the component that shows the popup closes it.
//
// Previews of node types are built outside the network: a temporary node in a holder of the
// preview's own, with its errors removed and random parameter values, whose box is pictured
// 60 ms later and thrown away.
//
// Message thread only.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "runtime/gui/ScrollbarFader.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/NodeIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class NodeComponent;

class KeyboardPopup : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::KeyListener,
                      public juce::Button::Listener
{
public:
    static constexpr int rowHeight = 24;

    /** The popup's own icons: "help" (any other name gives an empty path). */
    class Factory : public vezu::PathFactory
    {
    public:
        juce::Path createPath (const juce::String& id) const override;
    };

    class OneLiner : public juce::Component
    {
    public:
        explicit OneLiner (const juce::String& t = {}) : text (t) {}

        void paint (juce::Graphics& g) override;

        juce::String text;
    };

    class TagList : public juce::Component
    {
    public:
        class Tag : public juce::Component
        {
        public:
            explicit Tag (const juce::String& name);

            void paint (juce::Graphics& g) override;
            void mouseDown (const juce::MouseEvent& e) override;

            /** The tag's colour: hue i / n * 0.6 + 0.2, saturation 0.3, full brightness. */
            static juce::Colour getColourFor (int index, int numTags);

            bool active = false;
        };

        TagList (KeyboardPopup& popup, DspNetwork& network);

        void resized() override;

        /** A second click on the current tag clears it; the search text follows. */
        void toggleTag (const juce::String& tag);

        const juce::String& getCurrentTag() const noexcept { return currentTag; }
        const juce::OwnedArray<Tag>& getTags() const noexcept { return tags; }

        /** The colour of the tag with that name; transparent black when there is none. */
        juce::Colour getColourForTag (const juce::String& tag) const;

    private:
        KeyboardPopup& popup;
        juce::String currentTag;
        juce::OwnedArray<Tag> tags;
    };

    class PopupList : public juce::Component
    {
    public:
        struct Entry
        {
            enum Kind
            {
                Clipboard = 0,
                UnusedNode,
                NodeType
            };

            int kind = NodeType;
            juce::String source, name;
        };

        class Item : public juce::Component, public juce::Button::Listener
        {
        public:
            Item (PopupList& list, const Entry& entry, bool selected);

            void paint (juce::Graphics& g) override;
            void resized() override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDoubleClick (const juce::MouseEvent& e) override;
            bool keyPressed (const juce::KeyPress& k) override;
            void buttonClicked (juce::Button* b) override;

            const Entry& getEntry() const noexcept { return entry; }
            vezu::VezuShapeButton& getDeleteButton() noexcept { return deleteButton; }

            bool selected = false;

        private:
            PopupList& list;
            Entry entry;
            juce::Path icon;
            NodeComponentFactory factory;
            vezu::VezuShapeButton deleteButton;
        };

        PopupList (KeyboardPopup& popup, DspNetwork& network);
        ~PopupList() override;

        /** Collects the clipboard node, the unused nodes and the node types anew. */
        void rebuildEntries();

        /** Builds the rows of the entries that match the search term; nothing when the width is
            the current one and force is false. */
        void rebuildRows (int minimumWidth, bool force);

        /** Selects the row (none for nullptr) and builds its preview. */
        void setSelected (Item* item, bool force);

        /** The selected row's source; empty without a selection. */
        juce::String getSelectedSource() const;

        void resized() override;

        int getSelectedIndex() const noexcept { return selectedIndex; }
        int getNumRows() const noexcept { return rows.size(); }
        Item* getRow (int index) const noexcept { return rows[index]; }
        const juce::Array<Entry>& getEntries() const noexcept { return entries; }

        void setSearchTerm (const juce::String& lowerCaseTerm) { searchTerm = lowerCaseTerm; }
        int getListWidth() const noexcept { return listWidth; }

        KeyboardPopup& popup;

    private:
        juce::Array<Entry> entries;
        juce::String searchTerm;
        juce::WeakReference<DspNetwork> network;
        int selectedIndex = 0;
        int listWidth = 0;
        juce::OwnedArray<Item> rows;

        JUCE_DECLARE_WEAK_REFERENCEABLE (PopupList)
    };

    /** Builds the node of an entry (the network's own for a node id, a temporary one for a node
        type), lets it make its box and pictures the box 60 ms later for the popup. */
    class ImagePreviewCreator : public juce::Timer
    {
    public:
        static constexpr int snapshotDelayMs = 60;

        ImagePreviewCreator (KeyboardPopup& popup, const juce::String& entryName);
        ~ImagePreviewCreator() override;

        void timerCallback() override;

        NodeBase* getNode() const { return node.get(); }
        NodeComponent* getComponent() const noexcept { return component.get(); }

        /** The colour a preview of a node type of the family gets: its tag's hue at 0.6 of the
            brightness; transparent black for a family without a tag. */
        static juce::Colour getPreviewColour (const TagList& tags, const juce::String& entryName);

    private:
        KeyboardPopup& popup;
        NodeBase::Holder holder;
        juce::WeakReference<DspNetwork> network;
        juce::WeakReference<NodeBase> node;
        std::unique_ptr<NodeComponent> component;
        juce::String entryName;
    };

    /** The container must belong to a network. */
    KeyboardPopup (NodeBase* container, int insertIndex);
    ~KeyboardPopup() override;

    /** Shows the entries that contain the text (in lower case) and selects the first one, or an
        exact match. */
    void setSearchText (const juce::String& text);

    /** Posts the creation (or paste) of the entry with that source into the container; an empty
        source creates nothing. */
    void addNode (const juce::String& source);

    juce::Rectangle<float> getPreviewArea() const;
    void scrollToShow (int rowY);

    /** The page of the selected node type below the documentation base address, which the editor
        sets; an invalid address while there is none. */
    juce::URL getHelpURL() const;
    void setDocumentationBaseAddress (const juce::String& address) { documentationBase = address; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress& k, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void buttonClicked (juce::Button* b) override;

    //==============================================================================
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    TagList& getTagList() noexcept { return tagList; }
    PopupList& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    vezu::VezuShapeButton& getHelpButton() noexcept { return helpButton; }
    OneLiner* getOneLiner() const noexcept { return oneLiner.get(); }
    ImagePreviewCreator* getPreviewCreator() const noexcept { return previewCreator.get(); }
    const juce::Image& getPreviewImage() const noexcept { return previewImage; }
    DspNetwork* getNetwork() const noexcept { return network.get(); }

    /** The entry's node and description replace the old ones (the preview waits for its snapshot). */
    void showPreviewFor (const juce::String& entryName);
    void clearPreview();
    void setPreviewImage (const juce::Image& img);

private:
    /** The Base64 payload of a node clipboard text as a tree; invalid when it is none. */
    static juce::ValueTree readClipboardTree (const juce::String& text);
    friend class PopupList;

    Factory factory;
    juce::WeakReference<NodeBase> container;
    int insertIndex;
    juce::WeakReference<DspNetwork> network;
    juce::TextEditor searchField;
    TagList tagList;
    PopupList list;
    juce::Viewport viewport;
    vezu::ScrollbarFader::Laf laf;
    vezu::VezuShapeButton helpButton;
    juce::String documentationBase;

    std::unique_ptr<ImagePreviewCreator> previewCreator;
    std::unique_ptr<OneLiner> oneLiner;
    juce::Image previewImage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KeyboardPopup)
};

} // namespace radedodade
