// The documentation browser: a top bar with switches and a search field, a contents tree that
// follows the shown page, and the rendered document in a scrolling area. It takes its resolvers,
// image providers and database from a holder and keeps the link history in its renderer.
//
// Threads: message thread.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/markdown/MarkdownContentProcessor.h"
#include "ui/markdown/MarkdownDataBase.h"
#include "ui/markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

// The nested parts hold a reference to the preview and reach one another through its public
// members: the top bar, for instance, hands a new style to the renderer, and the results popup
// runs its page search there. Members are built in the order of their declaration and destroyed in
// reverse, so moving one can break a part that relies on another.
class MarkdownPreview : public juce::Component, public MarkdownContentProcessor
{
public:
    // Single bits to be combined with "or". The value 6, for example, is ShowSearchField with
    // ShowNavigation and gives a bar with the two arrows, the search field and the select button,
    // which has no flag.
    enum ViewOptions
    {
        // In Topbar::resized this flag also shows the night button, even without ShowNightMode.
        ShowTopbar = 128,
        ShowTocTree = 64,
        ShowNightMode = 16,
        ShowEditButtons = 8,
        ShowSearchField = 4,
        ShowNavigation = 2,
        // Sets all eight low bits, including 1 and 32, which have no name here.
        Everything = 255
    };

    enum MouseMode
    {
        DragScroll = 0,
        LassoSelect = 1
    };

    // Results of the link menus, handed to performPopupMenuAction. JUCE reports 0 for a menu
    // closed without a choice, so no entry may use 0.
    enum MenuIds
    {
        EditCurrentPage = 1000,
        CreateMarkdownLink = 1001,
        CopyLink = 1002,
        RevealFile = 1003,
        DebugExactContent = 1004
    };

    class MarkdownDatabaseTreeview : public juce::Component, public MarkdownDatabaseHolder::DatabaseListener
    {
    public:
        class Item : public juce::TreeViewItem, public juce::KeyListener
        {
        public:
            /** Listens to the preview's tree for its lifetime. */
            Item (const MarkdownDataBase::Item& entry, MarkdownPreview& preview);
            ~Item() override;

            // Answers from the stored entry, so the tree can offer to open a node whose sub items
            // have not been created yet.
            bool mightContainSubItems() override { return !item.children.empty(); }
            juce::String getUniqueName() const override;
            void itemOpennessChanged (bool isNowOpen) override;
            int getItemWidth() const override;
            int getItemHeight() const override { return 26; }
            bool canBeSelected() const override { return true; }
            void paintItem (juce::Graphics& g, int width, int height) override;
            void itemClicked (const juce::MouseEvent& e) override;

            /** Return on the tree follows the selected item's link without opening it. */
            bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

            /** Always one new step in the page history, also for the page shown now. */
            void gotoLink();
            bool openPathTo (const MarkdownLink& link);
            Item* findItem (const MarkdownLink& link);

            // Held by value, so the node does not depend on the lifetime of the entry it was built
            // from.
            MarkdownDataBase::Item item;

        private:
            MarkdownPreview& parent;
        };

        explicit MarkdownDatabaseTreeview (MarkdownPreview& preview);
        ~MarkdownDatabaseTreeview() override;

        void setCurrentLink (const MarkdownLink& link);
        void setCurrentAnchor (const juce::String& anchor);
        int getPreferredWidth() const;
        void setBackgroundColour (juce::Colour c);
        void databaseWasRebuilt() override;

        void paint (juce::Graphics& g) override { g.fillAll (backgroundColour); }
        void resized() override { tree.setBounds (getLocalBounds()); }

        juce::TreeView& getTreeView() noexcept { return tree; }
        // Null while there is no root. The tree view component keeps the ownership.
        Item* getRootItem() const noexcept { return rootItem.get(); }
        juce::Font getTreeFont() const;

        int fixedWidth = -1;

    private:
        void rebuild();

        juce::Colour backgroundColour{ 0xff222222 };
        juce::TreeView tree;
        // Declared after tree and therefore destroyed before it: the items listen to the tree for
        // as long as they live.
        std::unique_ptr<Item> rootItem;
        MarkdownPreview& parent;
        MarkdownLink pendingLink;
        ScrollbarFader fader;
    };

    // Listens to its own buttons, to the search label and to the text editor which that label
    // opens for typing. Keys arrive through the listener that editorShown attaches to the editor,
    // not through the focus of the bar itself.
    class Topbar : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Label::Listener,
                   public juce::TextEditor::Listener,
                   public MarkdownDatabaseHolder::DatabaseListener,
                   public juce::KeyListener
    {
    public:
        struct TopbarPaths : public PathFactory
        {
            juce::String getId() const override { return "Markdown Preview"; }
            juce::Path createPath (const juce::String& name) const override;
        };

        // Shows two kinds of hits for one text: places on the current page, stepped through with
        // the two arrow buttons, and matching database entries in a scrolling list. A new text
        // passes from setSearchText through the timer to timerCallback, which refreshes both.
        class SearchResults : public juce::Component, public juce::Timer, public juce::Button::Listener
        {
        public:
            class ItemComponent : public juce::Component
            {
            public:
                explicit ItemComponent (const MarkdownDataBase::Item& i);

                // Has to run before the first paint, because it also sets the title area that
                // paint draws into.
                int calculateHeight (int width);
                void gotoLink();

                void mouseEnter (const juce::MouseEvent&) override;
                void mouseExit (const juce::MouseEvent&) override;
                void mouseDown (const juce::MouseEvent& e) override;
                void mouseUp (const juce::MouseEvent& e) override;
                void paint (juce::Graphics& g) override;

                // Set by the mouse and also by selectNext, which marks the keyboard selection with
                // the same look.
                bool hover = false, down = false;
                MarkdownDataBase::Item item;

            private:
                juce::Rectangle<int> titleArea;
                MarkdownRenderer descriptionRenderer;
                // 0 stands for not measured yet.
                int cachedHeight = 0;
            };

            explicit SearchResults (Topbar& parent);

            void setSearchText (const juce::String& text);
            void selectNext (bool forward);
            void gotoSelection();
            void rebuildList();
            void updatePageSearchLabel();

            void timerCallback() override;
            void buttonClicked (juce::Button* b) override;
            void resized() override;
            void paint (juce::Graphics& g) override;

            juce::String getPageSearchText() const { return pageSearchLabel.getText(); }
            const juce::Label& getPageSearchLabel() const noexcept { return pageSearchLabel; }
            int getNumResults() const noexcept { return displayedItems.size(); }
            // An index out of range gives a null pointer, as juce::Array does for pointer
            // elements.
            ItemComponent* getResult (int index) const { return displayedItems[index]; }
            ItemComponent* getSelectedItem() const { return selectedItem.getComponent(); }
            juce::Button& getNextButton() noexcept { return nextButton; }
            juce::Button& getPrevButton() noexcept { return prevButton; }

        private:
            juce::String searchString;
            // The components owned by matches, in the order shown. These pointers dangle once
            // matches is cleared, so both lists must be emptied together.
            juce::Array<ItemComponent*> displayedItems;
            juce::OwnedArray<ItemComponent> matches;
            Topbar& parent;
            // Viewed but not owned by the viewport. Being declared first, it outlives the viewport
            // during destruction.
            juce::Component content;
            juce::Viewport viewport;
            juce::DropShadower shadower{ juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 10,
                                                           {}) };
            // Becomes null on its own when rebuildList deletes the component, so a stale selection
            // cannot be followed.
            juce::Component::SafePointer<ItemComponent> selectedItem;
            int selectedIndex = 0;
            juce::RectangleList<float> pageMatches;
            // Zero-based position in pageMatches; -1 before the arrows have been used.
            int pageIndex = -1;
            juce::Label pageSearchLabel;
            VezuShapeButton nextButton, prevButton;
        };

        explicit Topbar (MarkdownPreview& preview);
        ~Topbar() override;

        void showSearchPopup();

        // The base version passes the wheel on to the parent component; the empty body stops it at
        // the bar.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        void paint (juce::Graphics& g) override;
        void resized() override;

        void buttonClicked (juce::Button* b) override;
        void labelTextChanged (juce::Label* l) override;
        void editorShown (juce::Label* l, juce::TextEditor& editor) override;
        void editorHidden (juce::Label* l, juce::TextEditor& editor) override;
        void textEditorTextChanged (juce::TextEditor& editor) override;
        void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
        void databaseWasRebuilt() override;
        // The overload with two arguments would hide the one that juce::Component declares, so the
        // using line brings that one back.
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        using juce::Component::keyPressed;

        // While this is null, rebuildList leaves the result list untouched.
        MarkdownDataBase* database = nullptr;
        MarkdownPreview& parent;
        // Must stay ahead of the buttons, whose constructors receive it. The popup's arrow buttons
        // use it too.
        TopbarPaths factory;
        VezuShapeButton tocButton, homeButton, backButton, forwardButton, nightButton, selectButton, rebuildButton,
            editButton;
        juce::Label searchLabel;
        juce::Path searchIcon;

    private:
        // A missing cache asks for one rebuild; it may ask again only once the cache was there.
        bool rebuildRequested = false;
    };

    class InternalComponent : public juce::Component,
                              public MarkdownRenderer::Listener,
                              public juce::SettableTooltipClient
    {
    public:
        explicit InternalComponent (MarkdownPreview& preview);
        ~InternalComponent() override;

        void setNewText (const juce::String& text, bool scrollToTop);
        void setZoomFactor (float z);
        float getZoomFactor() const noexcept { return zoomFactor; }
        // Receives the page hit chosen with the popup's arrows, or an empty rectangle when the
        // index fits no hit.
        void setSearchHighlight (juce::Rectangle<float> area);
        int getTextHeight();

        void markdownWasParsed (const juce::Result& r) override;
        void scrollToAnchor (float y) override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& d) override;
        void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        MarkdownPreview& parent;
        MarkdownRenderer& renderer;
        juce::String errorMessage;
        // The search field and the hit counter take their font from here. The night button
        // replaces the whole style and gives the same one to the renderer, so the two copies have
        // to change together.
        MarkdownStyleData styleData;
        juce::Rectangle<float> searchHighlight;
        juce::Rectangle<int> lasso;
        bool enableSelect = false;

    private:
        float zoomFactor = 1.0f;
    };

    class CustomViewport : public ViewportWithScrollCallback
    {
    public:
        explicit CustomViewport (MarkdownPreview& preview);
        void visibleAreaChanged (const juce::Rectangle<int>& area) override;

        ScrollbarFader fader;
        MarkdownPreview& parent;
    };

    // Shared with the list in the results popup.
    static constexpr int scrollBarThickness = 13;

    /** The width function lays text out with other metrics than the fonts' (tests). */
    explicit MarkdownPreview (MarkdownDatabaseHolder& holder, MarkdownParser::StringWidthFunction widthFunction = {});
    ~MarkdownPreview() override;

    void setNewText (const juce::String& text, bool scrollToTop);
    void setMouseMode (MouseMode m);

    void addEditingMenuItems (juce::PopupMenu& m) const;
    bool performPopupMenuAction (int result, const MarkdownLink& link);

    // These three hooks do nothing here; a subclass gives them an effect. The top bar calls
    // rebuildDatabase for its button and for a missing cache, and enableEditing for the edit
    // switch.
    virtual void editCurrentPage (const MarkdownLink&, bool /*showExactContent*/) {}
    virtual void rebuildDatabase() {}
    virtual void enableEditing (bool) {}

    // Deletes the popup with all its results. Code running inside one of those results has to post
    // this call instead of making it directly.
    void closeSearchPopup() { currentSearchResults = nullptr; }
    // Null while no popup is open.
    Topbar::SearchResults* getSearchResults() const noexcept { return currentSearchResults.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void databaseWasRebuilt() override;
    void resolversUpdated() override;

    bool editingEnabled = false;
    juce::LookAndFeel_V3 laf;
    PopupLookAndFeel popupLaf; // for the link menus of the document, the tree and the results
    MarkdownRenderer::LayoutCache layoutCache;
    MarkdownRenderer renderer;
    MarkdownDatabaseTreeview toc;
    CustomViewport viewport;
    // Has to be declared before topbar, whose constructor reads styleData for the font of the
    // search field.
    InternalComponent internalComponent;
    Topbar topbar;
    // Base for a path confirmed with Return in the search field and for the links of the search
    // results.
    juce::File rootDirectory;
    // Declared after topbar so that it is destroyed first: the popup refers to the bar, and its
    // buttons were built with the bar's factory.
    std::unique_ptr<Topbar::SearchResults> currentSearchResults;
    // A mask of ViewOptions bits. The bar reads it in resized, so a change shows there only after
    // the next layout.
    int viewOptions = Everything;

private:
    void copyResolversToRenderer();
    bool navigateWithMouseButtons (const juce::MouseEvent& e);
};

} // namespace vezu
