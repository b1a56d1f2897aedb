// The "ExpansionEditBar" panel: a selector of the expansions with buttons that create a pack
// folder, edit the current expansion and report the handler's state, and the two popups those
// buttons open in the root tile. Any change of the expansions closes an open popup, so it never
// shows stale data.
#pragma once

#include "control/ControlledObject.h"
#include "engine/expansions/ExpansionHandler.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "ui/look/ExpansionPathFactory.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/markdown/MarkdownRenderer.h"

namespace vezu
{

class MainController;

/** A popup that shows a markdown text beneath a top area for its own controls. */
class ExpansionPopupBase : public juce::Component, public ControlledObject, public ExpansionHandler::Listener
{
public:
    explicit ExpansionPopupBase (MainController* mc);
    ~ExpansionPopupBase() override;

    /** Builds the content; the popup then has its size. */
    virtual void initialise() = 0;

    /** Sets the text and sizes the popup to the width and the text's height beneath the top area. */
    void setMarkdownText (const juce::String& text, int width, int topHeight);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void expansionPackLoaded (Expansion*) override;

    int getTopHeight() const noexcept { return top; }
    const juce::String& getMarkdownText() const noexcept { return markdownText; }
    juce::Rectangle<int> getTextArea() const;

protected:
    MarkdownRenderer renderer{ {} };
    ExpansionPathFactory factory;
    BlackTextButtonLookAndFeel blaf;
    int top = 0;

private:
    juce::String markdownText;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExpansionPopupBase)
};

/** The current expansion's stored properties as text rows and its content as a table. */
class ExpansionEditPopup : public ExpansionPopupBase
{
public:
    explicit ExpansionEditPopup (MainController* mc);
    ~ExpansionEditPopup() override;

    void initialise() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The content table of an expansion: a row per folder kind with its item count and size. */
    static juce::String createContentTable (const Expansion& e);

    juce::PropertyPanel& getPropertyPanel() noexcept { return panel; }

private:
    HiPropertyPanelLookAndFeel plaf;
    juce::PropertyPanel panel;
    int expansionType = -1;
};

/** The handler's expansions, the current one, the allowed types and the initialisation errors. */
class ExpansionHandlerPopup : public ExpansionPopupBase
{
public:
    explicit ExpansionHandlerPopup (MainController* mc);
    ~ExpansionHandlerPopup() override;

    void initialise() override;
    void resized() override;

    static juce::String createReport (const ExpansionHandler& handler);

    juce::TextButton& getRefreshButton() noexcept { return refreshButton; }

private:
    juce::TextButton refreshButton{ "Refresh expansions" };
};

class ExpansionEditBar : public FloatingTileContent,
                         public juce::Component,
                         public juce::Button::Listener,
                         public ExpansionHandler::Listener,
                         public juce::ComboBox::Listener
{
public:
    static constexpr int noExpansionId = 4096;

    explicit ExpansionEditBar (FloatingTile* parent);
    ~ExpansionEditBar() override;

    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    int getFixedHeight() const override { return 28; }

    void refreshList();

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* b) override;
    void comboBoxChanged (juce::ComboBox* c) override;

    void expansionPackLoaded (Expansion* e) override;
    void expansionPackCreated (Expansion* e) override;

    /** The first button with exactly that name, or null. */
    juce::Button* getButton (const juce::String& name) const;
    juce::ComboBox& getSelector() noexcept { return *selector; }

private:
    /** Opens the popup in the root tile next to the button. */
    void showPopup (std::unique_ptr<ExpansionPopupBase> popup, juce::Component* attachTo);

    juce::WeakReference<ExpansionHandler> handler;
    std::unique_ptr<ExpansionPathFactory> factory;
    juce::OwnedArray<juce::Button> buttons;
    std::unique_ptr<juce::ComboBox> selector;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace vezu
