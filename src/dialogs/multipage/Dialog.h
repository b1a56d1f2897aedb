// The multipage dialog on screen: a header with title, subtitle and total progress, the current
// page in the content area and "Cancel", "Previous" and "Next"/"Finish" in the footer. Pages
// are checked before the dialog moves on, failures mark the element with ".error", cancelling
// can ask for confirmation in a modal popup, and the host's finish callback runs when the dialog
// ends.
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"
#include "dialogs/multipage/State.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "ui/css/FlexboxViewport.h"
#include "ui/css/HeaderContentFooter.h"
#include "ui/markdown/MarkdownStyleData.h"

namespace vezu::multipage
{

/** A component hosting dialogs inside it (an editor host with a side tab) that supplies their
    state: elements inside it run their code against this state, and F5 refreshes the host. */
struct ComponentWithSideTab
{
    virtual ~ComponentWithSideTab() = default;

    virtual State* getMainState() = 0;
    virtual void refreshDialog() = 0;
};

class Dialog : public simple_css::HeaderContentFooter,
               public PathFactory,
               public juce::ScrollBar::Listener,
               public State::Client
{
public:
    using PageBase = multipage::PageBase;
    using PageInfo = multipage::PageInfo;

    /** A page info on top of the dialog over a grey backdrop, with "OK" (checks the page and
        closes on success) and "Cancel". */
    class ModalPopup : public simple_css::FlexboxComponent
    {
    public:
        ModalPopup (Dialog& parent, PageInfo::Ptr info);
        ~ModalPopup() override;

        /** Creates the content; its postInit sees the page info's state object as the global
            state. */
        void show();

        /** Hides the popup (fading out) and clears the dialog's error element. */
        void dismiss();

        /** Checks the content against the page info's state object (else the global state);
            closes on success. */
        void onOk();

        void mouseDown (const juce::MouseEvent& e) override;
        bool keyPressed (const juce::KeyPress& key) override;

        PageBase* getContent() const noexcept { return content.get(); }
        juce::TextButton& getOkButton() noexcept { return okButton; }
        juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    private:
        Dialog& parent;
        std::unique_ptr<PageBase> content;
        PageInfo::Ptr info;
        juce::TextButton okButton{ "OK" };
        juce::TextButton cancelButton{ "Cancel" };
        simple_css::FlexboxComponent panel{ simple_css::Selector (".modal-popup") };
        simple_css::FlexboxComponent bottom{ simple_css::Selector (".modal-bottom") };
        simple_css::FlexboxViewport contentViewport{ simple_css::Selector (".modal-content") };

        JUCE_DECLARE_NON_COPYABLE (ModalPopup)
    };

    /** Tab moves to the next focusable, enabled component in pre-order; never backwards, never
        around. */
    class TabTraverser : public juce::ComponentTraverser
    {
    public:
        explicit TabTraverser (Dialog& d) : dialog (d) {}

        juce::Component* getDefaultComponent (juce::Component*) override { return &dialog; }
        juce::Component* getNextComponent (juce::Component* current) override;
        juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
        std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

    private:
        Dialog& dialog;
    };

    /** Fonts, imported sheets and images of the dialog's sheets come from its state's assets. */
    class DialogDataProvider : public simple_css::StyleSheet::Collection::DataProvider
    {
    public:
        explicit DialogDataProvider (Dialog& d) : dialog (d) {}

        juce::Font loadFont (const juce::String& fontName, const juce::String& url) override;
        juce::String importStyleSheet (const juce::String& url) override;
        juce::Image loadImage (const juce::String& imageURL) override;

    private:
        Dialog& dialog;
    };

    static constexpr int finishDelayMs = 600;

    Dialog (const juce::var& description, State& state);
    ~Dialog() override;

    // Set-up, in this order -----------------------------------------------------------------

    void setFinishCallback (std::function<void()> f) { finishCallback = std::move (f); }
    void loadStyleFromPositionInfo();
    bool refreshCurrentPage();

    // Navigation ----------------------------------------------------------------------------

    /** True when a page was shown or the dialog finished. */
    bool navigate (bool forward);

    /** Asks for confirmation when the layout says so; then "onFinish" with false and the finish
        callback, posted. */
    void cancel();

    /** Runs the finish callback once: at once on the message thread, else posted while the
        dialog lives. */
    void callFinishCallback();

    /** Back to the first page with the style loaded again. */
    void reset();

    void showModalPopup (PageInfo::Ptr info);
    ModalPopup* getPopup() const noexcept { return popup.get(); }

    // Elements ------------------------------------------------------------------------------

    PageBase* findPageBaseForInfo (const juce::var& info);
    static PageBase* findPageBaseById (juce::Component* root, const juce::String& id);
    State::Job::Ptr getJob (const juce::var& info) const;

    /** Calls f for the component and each one below that is an element (pre-order); stops at
        the first true and returns it. */
    static bool visitPageElements (juce::Component* root, const std::function<bool (PageBase*)>& f);

    /** Calls f for the value, then for every array element and object property below; stops
        at the first true. The page services' own description names it so; the dialogs'
        summary calls it callForEachVar. */
    static bool visitJSON (juce::var& v, const std::function<bool (juce::var&)>& f);

    /** The element's repaintElement with the sent bool on every broadcast while it lives. */
    static void addRepaintListener (LambdaBroadcaster<bool>& broadcaster, PageBase& element);

    /** The nearest enclosing element's refresh for a changed property. */
    static void updateForProperty (PageBase& element, const juce::Identifier& property);

    void setCurrentErrorPage (PageBase* element);
    PageBase* getCurrentErrorElement() const;
    void clearErrorForElement (PageBase& element);

    // Style and values ----------------------------------------------------------------------

    PositionInfo getPositionInfo() const { return positionInfo; }
    void setStyleData (const MarkdownStyleData& newStyle);
    const MarkdownStyleData& getStyleData() const noexcept { return styleData; }

    /** With a dialog above: its style's font at its size and the text colour; else the
        default font and white. */
    static std::pair<juce::Font, juce::Colour> getDefaultFont (juce::Component& c);

    /** The whole global state for an empty id; the default without a dialog above. */
    static juce::var getGlobalStateValue (juce::Component& c, const juce::Identifier& id,
                                          const juce::var& defaultValue = {});

    /** The object for an empty id, else its property, created as an empty object first. */
    static juce::var getOrCreateChild (const juce::var& obj, const juce::Identifier& id);

    using ContentCreator = std::function<juce::Component*(Dialog&, const juce::var&)>;
    void registerPlaceholderContent (const juce::Identifier& contentType, ContentCreator f);
    juce::Component* createCustomContent (const juce::var& description);

    /** The description as it stands now, without "onValue" anywhere (also removed from the
        dialog's own page descriptions, which the export shares). */
    juce::var exportAsJSON() const override;

    /** Fills the page info with an editor of the dialog's properties, layout and text style;
        submitting it applies the edits. The dialog's own description names it so; the dialog
        services' summary calls it createDialogSettingsEditor. */
    void createEditorInfo (PageInfo* target);

    State* getState() const { return state.get(); }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    int getNumPages() const noexcept { return pages.size(); }

    /** The page descriptions, one object per page, shared with the description. */
    const juce::var& getPageListData() const noexcept { return pageListData; }
    const juce::var& getProperties() const noexcept { return properties; }
    PageBase* getCurrentPage() const noexcept { return currentPage.get(); }
    bool isFinished() const noexcept { return finished; }

    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getPrevButton() noexcept { return prevButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::ProgressBar& getTotalProgressBar() noexcept { return totalProgressBar; }
    double getTotalProgress() const noexcept { return totalProgress; }

    /** "Step n / count", as the progress bar shows it. */
    const juce::String& getStepText() const noexcept { return stepText; }

    // juce::Component
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // CSSRootComponent
    simple_css::StyleSheet::Collection::DataProvider* createDataProvider() override;

    // PathFactory: "stop", "retry", "close", "help", "add", "edit".
    juce::Path createPath (const juce::String& name) const override;

    // ScrollBar::Listener: the content's scroll bars move what the dialog's background and the
    // elements' marks lie under, so the whole dialog is drawn again.
    void scrollBarMoved (juce::ScrollBar*, double) override { repaint(); }

    // State::Client
    void jobsStarted() override;
    void jobsFinished (bool navigateForward) override;
    void jobProgressChanged() override { repaint(); }
    void cancelled() override { callFinishCallback(); }

    /** Sends the page index after a page (or a container's children) was built. */
    LambdaBroadcaster<int> refreshBroadcaster;

    /** Elements outside popups register here to lay out again. */
    LambdaBroadcaster<bool> repaintBroadcaster;

    /** While set, elements that restyle themselves do not make the dialog re-apply its sheets. */
    bool styleUpdatesSuspended = false;

    /** The direction of the navigation under way. */
    bool navigatingForward = true;

    /** Styles the whole tree with the current collection again. */
    void reapplyStyleSheets();

private:
    void postFinishCallback();
    void updateStyleVariables();

    /** The scroll bars of the content viewport; none without a viewport. */
    juce::Array<juce::ScrollBar*> getScrollBars();

    PositionInfo positionInfo;
    std::vector<std::pair<juce::Identifier, ContentCreator>> placeholderContentTypes;
    juce::UndoManager undoManager{ 30000, 30 };
    juce::var pageListData;
    juce::var properties;
    MarkdownStyleData styleData;
    PageInfo::List pages;
    juce::TextButton cancelButton{ "Cancel" }, nextButton{ "Next" }, prevButton{ "Previous" };
    juce::WeakReference<State> state;
    std::unique_ptr<PageBase> currentPage;
    std::function<void()> finishCallback;
    bool finished = false;
    juce::WeakReference<PageBase> currentErrorElement;
    std::unique_ptr<ModalPopup> popup;
    double totalProgress = 0.0;
    juce::String stepText;
    juce::ProgressBar totalProgressBar{ totalProgress };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Dialog)
    JUCE_DECLARE_NON_COPYABLE (Dialog)
};

} // namespace vezu::multipage
