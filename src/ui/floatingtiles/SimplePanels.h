// Three panels for a layout's structure and help: the tooltip strip ("TooltipPanel"), a free
// text note saved with the layout ("Note") and a bar of buttons that show and hide the tiles of
// a container ("VisibilityToggleBar").
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/widgets/TooltipBar.h"

namespace vezu
{

// Only pointers to the container appear in this header, so the forward declaration is enough and
// its full header stays out.
class FloatingTileContainer;

// A strip that hands its whole area to one owned tooltip bar. Its fixed height of 30 pixels keeps
// a layout from stretching it, and it shows no title in presentation mode.
class TooltipPanel : public FloatingTileContent, public juce::Component
{
public:
    explicit TooltipPanel (FloatingTile* parent);
    ~TooltipPanel() override;

    static juce::Identifier getPanelId() { return "TooltipPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }
    int getFixedHeight() const override { return 30; }

    void fromDynamicObject (const juce::var& object) override;

    TooltipBar& getTooltipBar() noexcept { return *tooltipBar; }

    // Dereferences the bar without a null check, so the constructor has to create it before
    // anything gives the panel a size.
    void resized() override { tooltipBar->setBounds (getLocalBounds()); }

private:
    std::unique_ptr<TooltipBar> tooltipBar;
};

class Note : public juce::Component, public FloatingTileContent, public juce::TextEditor::Listener
{
public:
    enum SpecialPanelIds
    {
        // The panel's own ids carry on where the ids of the base class end, so one index range
        // covers both without overlap.
        Text = FloatingTileContent::numPropertyIds,
        numSpecialPanelIds
    };

    explicit Note (FloatingTile* parent);
    ~Note() override;

    static juce::Identifier getPanelId() { return "Note"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    int getFixedHeight() const override { return 150; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    // The count includes the base class's properties, because the enum starts at numPropertyIds
    // and not at zero.
    int getNumDefaultableProperties() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    juce::TextEditor& getEditor() noexcept { return *editor; }

    void resized() override;

private:
    // Declared before the editor and therefore destroyed after it: members die in reverse order,
    // and a JUCE component must not be left with a look and feel that has gone.
    std::unique_ptr<PopupLookAndFeel> plaf;
    std::unique_ptr<juce::TextEditor> editor;
};

class VisibilityToggleBar : public FloatingTileContent, public juce::Component
{
public:
    enum SpecialPanelIds
    {
        // Continues the base class's numbering, as in Note; a new id belongs before
        // numSpecialPanelIds, so that the count still covers it.
        Alignment = FloatingTileContent::numPropertyIds,
        IconIds,
        numSpecialPanelIds
    };

    /** One tile's button: white while the tile shows, dimmed while hidden. */
    class Icon : public juce::Button::Listener, public juce::Component
    {
    public:
        explicit Icon (FloatingTile* tile);
        ~Icon() override;

        void refreshColour();
        void buttonClicked (juce::Button*) override;
        void resized() override;

        bool isTileShown() const noexcept { return isOn; }
        juce::ShapeButton& getButton() noexcept { return *button; }
        // Null once the tile has been deleted, so callers must check the result.
        FloatingTile* getTile() const noexcept { return tile.getComponent(); }

    private:
        bool isOn = true;
        // Three colours for each state, the number a juce::ShapeButton takes: normal, mouse over
        // and pressed.
        juce::Colour offColours[3];
        juce::Colour onColours[3];
        std::unique_ptr<juce::ShapeButton> button;
        // The icon does not own its tile. The safe pointer turns null when the tile is deleted,
        // which can happen while the icon still exists.
        juce::Component::SafePointer<FloatingTile> tile;
    };

    explicit VisibilityToggleBar (FloatingTile* parent);
    ~VisibilityToggleBar() override;

    static juce::Identifier getPanelId() { return "VisibilityToggleBar"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }
    int getFixedHeight() const override { return 26; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    /** Resolves the pending layout ids once all of them name tiles, then rebuilds the icons. */
    void siblingContentChanged() override;

    void refreshButtons();

    int getNumIcons() const noexcept { return icons.size(); }
    // An index out of range gives null, since juce::OwnedArray checks its bounds.
    Icon* getIcon (int index) const noexcept { return icons[index]; }
    const juce::StringArray& getPendingIconIds() const noexcept { return pendingIconIds; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    FloatingTileContainer* getControlledContainer() const;
    bool shouldGetIcon (FloatingTile* t) const;

    // Ids of tiles that are still to be found; siblingContentChanged() resolves them as a group,
    // not one by one.
    juce::StringArray pendingIconIds;
    int alignment = 36;
    juce::Component::SafePointer<juce::Component> controlledContainer;
    // Observed, not owned: an entry turns null when its tile is deleted but keeps its place in the
    // array, so check each one before use.
    juce::Array<juce::Component::SafePointer<FloatingTile>> controlledTiles;
    // Owns the icons, so removing or clearing entries deletes the components. Pointers from
    // getIcon() must not be kept across a rebuild.
    juce::OwnedArray<Icon> icons;
};

} // namespace vezu
