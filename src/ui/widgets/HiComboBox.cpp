/*
 * Turns a choice in the box into a write of the item's id to the bound attribute, and draws the
 * box through a look that replaces only the font. A press opens the host gesture and serves learn
 * mode; a new selection arrives in comboBoxChanged(), which feeds the macro, stops there while a
 * macro is learning, and otherwise sets the attribute. Values coming from the attribute bypass
 * this path, as showValue() sends no notification.
 */
#include "ui/widgets/HiComboBox.h"

#include "ui/look/CustomColourIds.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu
{

// Carries the box's own font to the label and menu text; everything it draws goes to the look in
// effect around the box (its parent's), so a script or engine look still draws the box.
struct HiComboBox::FontLookAndFeel : public juce::LookAndFeel_V3
{
    explicit FontLookAndFeel (HiComboBox& b) : box (b) {}

    // Looked up on each call, so a new parent or a new parent look takes effect without any update
    // here. Asking the box itself would give this object back and recurse; the last line covers a
    // parent that uses this same object.
    juce::LookAndFeel& around() const
    {
        auto* parent = box.getParentComponent();
        auto& laf = parent != nullptr ? parent->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
        return &laf == this ? const_cast<FontLookAndFeel&> (*this) : laf;
    }

    bool forwards() const { return &around() != this; }

    juce::Font getComboBoxFont (juce::ComboBox& c) override
    {
        if (box.textFont != nullptr)
            return *box.textFont;

        return forwards() ? around().getComboBoxFont (c) : juce::LookAndFeel_V3::getComboBoxFont (c);
    }

    juce::Font getPopupMenuFont() override
    {
        if (box.textFont != nullptr)
            return *box.textFont;

        return forwards() ? around().getPopupMenuFont() : juce::LookAndFeel_V3::getPopupMenuFont();
    }

    void drawComboBox (juce::Graphics& g, int w, int h, bool down, int bx, int by, int bw, int bh,
                       juce::ComboBox& c) override
    {
        if (forwards())
            around().drawComboBox (g, w, h, down, bx, by, bw, bh, c);
        else
            juce::LookAndFeel_V3::drawComboBox (g, w, h, down, bx, by, bw, bh, c);
    }

    void positionComboBoxText (juce::ComboBox& c, juce::Label& label) override
    {
        if (forwards())
            around().positionComboBoxText (c, label);
        else
            juce::LookAndFeel_V3::positionComboBoxText (c, label);

        // The look around may have put its own font on the label, so the box's font is set after
        // it.
        label.setFont (getComboBoxFont (c));
    }

    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& c, juce::Label& label) override
    {
        if (forwards())
            around().drawComboBoxTextWhenNothingSelected (g, c, label);
        else
            juce::LookAndFeel_V3::drawComboBoxTextWhenNothingSelected (g, c, label);
    }

    // The look around places the menu (a script's "popupAlignment" is read there).
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& c, juce::Label& label) override
    {
        return forwards() ? around().getOptionsForComboBoxPopupMenu (c, label)
                          : juce::LookAndFeel_V3::getOptionsForComboBoxPopupMenu (c, label);
    }

    void drawPopupMenuBackground (juce::Graphics& g, int w, int h) override
    {
        if (forwards())
            around().drawPopupMenuBackground (g, w, h);
        else
            juce::LookAndFeel_V3::drawPopupMenuBackground (g, w, h);
    }

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool separator, bool active,
                            bool highlighted, bool ticked, bool subMenu, const juce::String& text,
                            const juce::String& shortcut, const juce::Drawable* icon,
                            const juce::Colour* colour) override
    {
        if (forwards())
            around().drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text, shortcut, icon,
                                        colour);
        else
            juce::LookAndFeel_V3::drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text,
                                                     shortcut, icon, colour);
    }

    void getIdealPopupMenuItemSize (const juce::String& text, bool separator, int standardHeight, int& w,
                                    int& h) override
    {
        if (forwards())
            around().getIdealPopupMenuItemSize (text, separator, standardHeight, w, h);
        else
            juce::LookAndFeel_V3::getIdealPopupMenuItemSize (text, separator, standardHeight, w, h);
    }

    HiComboBox& box;
};

HiComboBox::HiComboBox (const juce::String& name) : SubmenuComboBox (name)
{
    // The box listens to itself; this is what brings a new selection to comboBoxChanged().
    addListener (this);
    setWantsKeyboardFocus (false);
    setColour (vezu::itemColour1Id, juce::Colour (0x66333333));
    setColour (vezu::itemColour2Id, juce::Colour (0xfb111111));
    setColour (vezu::bgColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    setColour (vezu::textColourId, juce::Colours::white);
}

void HiComboBox::setup (Processor* p, int attributeIndex, const juce::String& n)
{
    MacroControlledObject::setup (p, attributeIndex, n);
    GlobalVezuLookAndFeel::applyMainLookAndFeel (p != nullptr ? p->getMainController() : nullptr, *this);
}

HiComboBox::~HiComboBox()
{
    removeListener (this);
    // fontLookAndFeel is a member and dies before the ComboBox base, so the box must let go of it
    // here.
    setLookAndFeel (nullptr);
}

void HiComboBox::setTextFont (const juce::Font& f)
{
    textFont = std::make_unique<juce::Font> (f);

    // One look serves all later fonts, since it reads textFont from the box whenever it is asked.
    if (fontLookAndFeel == nullptr)
    {
        fontLookAndFeel = std::make_unique<FontLookAndFeel> (*this);
        setLookAndFeel (fontLookAndFeel.get());
    }

    // Makes the combo box lay out its label again through positionComboBoxText(), which puts the
    // new font on it.
    resized();
    repaint();
}

void HiComboBox::mouseDown (const juce::MouseEvent& e)
{
    // Opened for every mouse button, because mouseUp() closes it for every button too.
    beginHostGesture();

    if (!e.mods.isLeftButtonDown())
    {
        showContextMenu();
        return;
    }

    // In learn mode the press alone binds the box to the macro, before an item is chosen; the list
    // still opens.
    checkLearnMode();
    startTouch (e.getPosition());
    juce::ComboBox::mouseDown (e);
}

void HiComboBox::mouseUp (const juce::MouseEvent& e)
{
    abortTouch();
    juce::ComboBox::mouseUp (e);
    endHostGesture();
}

void HiComboBox::comboBoxChanged (juce::ComboBox*)
{
    // Nothing selected writes nothing.
    if (getSelectedId() == 0 || getProcessor() == nullptr)
        return;

    // The result is not used: a box driven by a macro writes its attribute below as well. With
    // five items, id 3 lies halfway between 1 and 5 and sets the macro to 63.5.
    forwardToMacro ((double) getSelectedId());

    // A learning macro takes the edit, and the attribute keeps its value.
    if (checkLearnMode())
        return;

    setAttribute ((float) getSelectedId());
}

juce::NormalisableRange<double> HiComboBox::getControlRange() const
{
    // Never below 1..2: a box of one item (1..1) or none (1..0) would give an empty range, which
    // the toolkit's range rejects and a learned macro would divide by.
    return { 1.0, (double) juce::jmax (2, getNumItems()), 1.0 };
}

ValueToTextConverter HiComboBox::getValueToTextConverter() const
{
    // The filler at index 0 moves each text to the index equal to its id, as long as the ids run
    // 1, 2, 3 in item order.
    juce::StringArray items{ "Nothing" };

    for (int i = 0; i < getNumItems(); ++i)
        items.add (getItemText (i));

    return ValueToTextConverter (items);
}

} // namespace vezu
