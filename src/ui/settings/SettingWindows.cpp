/*
 * Builds the settings window from the settings tree and carries edits back into it. Turning on a
 * tab picks a list of groups, and showGroups turns their keys into rows bound to the tree's values
 * through one undo manager. An edited value lands in the tree first; the tree listener then checks
 * it and applies it to the running program. Nothing is written to disk until the destructor, which
 * either writes the group files or undoes the edits and applies the restored values. The saved
 * flag makes that choice, so it has to be set before the window is destroyed.
 */
#include "ui/settings/SettingWindows.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/ComponentTreeSearch.h"
#include "ui/look/AlertWindowLookAndFeel.h"
#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownHelpButton.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/widgets/FileNameValuePropertyComponent.h"

#include <limits>

namespace vezu
{

namespace
{
const juce::Identifier valueId ("value");

// The tree keeps "Yes" and "No"; a tick box wants a bool.
class YesNoValueSource : public juce::Value::ValueSource, private juce::Value::Listener
{
public:
    // The copy of v shares its source, so writes go through to the tree. The listener sits on this
    // member because juce::Value keeps its listeners per object, not per source.
    explicit YesNoValueSource (const juce::Value& v) : source (v) { source.addListener (this); }
    ~YesNoValueSource() override { source.removeListener (this); }

    // The comparison is exact: "No", an empty value and "yes" in lower case all read as false.
    juce::var getValue() const override { return source.getValue().toString() == "Yes"; }
    void setValue (const juce::var& v) override { source = (bool) v ? "Yes" : "No"; }

private:
    // Passes on changes made elsewhere, such as an undo, so that the tick follows the tree.
    void valueChanged (juce::Value&) override { sendChangeMessage (true); }
    juce::Value source;
};

void fillShadow (juce::Graphics& g, juce::Rectangle<int> area)
{
    // Both points have x = 0, so the shade changes only downwards, from 20 % black (0x33 of 0xff)
    // at the top edge to nothing at the bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x33), 0.0f,
                                             (float) area.getY(), juce::Colours::transparentBlack, 0.0f,
                                             (float) area.getBottom(), false));
    g.fillRect (area);
}
} // namespace

// ToggleButtonListPropertyComponent ---------------------------------------------------------------

ToggleButtonListPropertyComponent::ToggleButtonListPropertyComponent (const juce::String& name, const juce::Value& v,
                                                                      const juce::StringArray& c)
    : juce::PropertyComponent (name, 25), choices (c), list (c, this)
{
    // referTo shares the source of v: a click writes through it, and a change from outside comes
    // back through valueChanged.
    value.referTo (v);
    readValue();
    addAndMakeVisible (list);
    // The height of 25 given to the base class is a start value; the row takes the height of its
    // list of buttons.
    setPreferredHeight (list.getHeight());
    value.addListener (this);
    refresh();
}

ToggleButtonListPropertyComponent::~ToggleButtonListPropertyComponent()
{
    value.removeListener (this);
}

void ToggleButtonListPropertyComponent::readValue()
{
    // Splits the number into a sign and a magnitude, and the buttons show the magnitude. For -5
    // the bits are 101, so choices 0 and 2 are on; switching on choice 1 makes 7, which is written
    // back as -7.
    const auto v = (juce::int64) value.getValue();
    negative = v < 0;
    // The absolute value of the lowest number has no 64-bit form; its 63 low bits are all clear.
    bits = juce::BigInteger (v == std::numeric_limits<juce::int64>::min() ? (juce::int64) 0 : (negative ? -v : v));
}

void ToggleButtonListPropertyComponent::refresh()
{
    readValue();

    for (int i = 0; i < list.getNumButtons(); ++i)
        list.setValue (i, bits[i]);
}

void ToggleButtonListPropertyComponent::toggleButtonWasClicked (ToggleButtonList*, int index, bool state)
{
    // Bits 0 to 62 can be switched. Bit 63 is the sign of a 64-bit integer and is kept in
    // negative.
    if (!juce::isPositiveAndBelow (index, 63))
        return;

    bits.setBit (index, state);
    // getBitRangeAsInt returns at most 32 bits, so the number is joined from bits 0 to 31 and bits
    // 32 to 62. With bits 0 and 33 set the parts are 1 and 2, which gives 1 + 2 * 2^32 =
    // 8589934593.
    const auto low =
        (juce::int64) bits.getBitRangeAsInt (0, 32) | ((juce::int64) (bits.getBitRangeAsInt (32, 31)) << 32);
    // Puts back the sign found at the last read. Clearing the last set bit of a negative number
    // writes 0, which reads back as not negative.
    value = negative ? -low : low;
}

// SettingWindows ----------------------------------------------------------------------------------

SettingWindows::SettingWindows (VezuSettings::Data& d, const juce::Array<juce::Identifier>& groups)
    : askOkCancel (AlertHelpers::showOkCancelWindowAsync), data (d),
      alertLaf (createAlertWindowLookAndFeel (d.getMainController()))
{
    groupsToShow = groups.isEmpty() ? VezuSettings::GroupIds::getRegisteredGroups() : groups;
    data.addChangeListener (this);

    const auto shows = [this] (const char* g) { return groupsToShow.contains (juce::Identifier (g)); };

    // One group decides for each tab: with DocSettings as the sole group, "Documentation" and
    // "All" are added. A button that isn't added has no parent, and getTab and resized test for
    // that.
    const std::pair<juce::ToggleButton*, bool> tabs[] = { { &projectTab, shows ("ProjectSettings") },
                                                          { &developmentTab, shows ("OtherSettings") },
                                                          { &docTab, shows ("DocSettings") },
                                                          { &workbenchTab, shows ("DizaWorkbenchSettings") },
                                                          { &allTab, true } };

    for (const auto& [tab, added] : tabs)
    {
        if (!added)
            continue;

        addAndMakeVisible (tab);
        tab->addListener (this);
        tab->setLookAndFeel (&tabLaf);
    }

    for (auto* b : { &saveButton, &cancelButton, &undoButton })
    {
        addAndMakeVisible (b);
        b->addListener (this);
        b->setLookAndFeel (alertLaf.get());
    }

    saveButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    undoButton.addShortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'Z'));

    for (auto* tab : { &projectTab, &developmentTab, &docTab, &workbenchTab, &audioTab, &allTab })
        tab->setRadioGroupId (1);

    addAndMakeVisible (content);
    addAndMakeVisible (searchField);
    searchField.addListener (this);
    searchField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha (0.2f));
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
    searchField.setFont (EmbeddedTypefaces::getUIFont (false, 13.0f));

    rememberKeys();
    data.getSettingsTree().addListener (this);

    setSize (800, 650);
    // The synchronous notification runs buttonClicked now, which fills the panel for the first
    // time. It needs groupsToShow and the button's listener to be in place already.
    allTab.setToggleState (true, juce::sendNotificationSync);
}

SettingWindows::~SettingWindows()
{
    // Detached before the undo below. Otherwise each restored value would come back through
    // valueTreePropertyChanged, which could ask "Wrong input" while the window is going away.
    data.getSettingsTree().removeListener (this);
    data.removeChangeListener (this);

    // Set by "Save" alone, so closing the window in another way counts as cancelling.
    if (saved)
    {
        // Written as the tree stands: a wrong value kept with Cancel in "Wrong input" too.
        for (const auto& g : VezuSettings::GroupIds::getRegisteredGroups())
            data.writeGroupFile (g, data.getSettingsTree().getChildWithName (g));
    }
    else
    {
        // Goes back through the stored steps. A failed undo ends the loop, which could otherwise
        // run forever on canUndo().
        while (undoManager.canUndo())
            if (!undoManager.undo())
                break;

        // The edits ran on the instance already; what the undo put back must run too.
        for (auto& s : keyStates)
        {
            const auto restored = s.key[valueId];

            // Keys without an applied edit are left alone. The restored value is checked again
            // because the tree may have held a wrong one before the window was opened.
            if (s.applied && VezuSettings::Data::validateValue (s.key.getType(), restored).isEmpty())
                data.applySetting (s.key.getType(), restored);
        }
    }

    // The rows hold values that point to undoManager, which is declared after content and so is
    // destroyed before it. They are deleted here while it still exists.
    content.panel.clear();

    for (auto* b : { &projectTab, &developmentTab, &docTab, &workbenchTab, &audioTab, &allTab })
        b->setLookAndFeel (nullptr);

    for (auto* b : { &saveButton, &cancelButton, &undoButton })
        b->setLookAndFeel (nullptr);
}

// The tree has two levels, groups and their keys. A juce::ValueTree copy refers to the same node,
// so a stored key shows later values without being updated.
void SettingWindows::rememberKeys()
{
    keyStates.clear();

    for (const auto& group : data.getSettingsTree())
        for (const auto& key : group)
            keyStates.push_back ({ key, false });
}

SettingWindows::KeyState* SettingWindows::findKeyState (const juce::ValueTree& key)
{
    // == on value trees compares the node, not its contents, so a key that was loaded again
    // doesn't match its old entry even if type and value are equal.
    for (auto& s : keyStates)
        if (s.key == key)
            return &s;

    // A key of a group that was loaded again while the window was open.
    keyStates.push_back ({ key, false });
    // Points into the vector: a later call that adds an entry may move the storage, so the pointer
    // is for immediate use.
    return &keyStates.back();
}

juce::Button* SettingWindows::getTab (const juce::String& text) const
{
    // Inside a const method the members' addresses are pointers to const, hence the cast. A tab
    // that was not added to this window isn't found, and the result is null.
    for (auto* b : { &projectTab, &developmentTab, &docTab, &workbenchTab, &audioTab, &allTab })
        if (b->getButtonText() == text && b->getParentComponent() == this)
            return const_cast<juce::ToggleButton*> (b);

    return nullptr;
}

// The lists of the named tabs are fixed and don't depend on groupsToShow: "Project" shows its
// three groups even if the window was opened for ProjectSettings alone. "All" falls through to
// groupsToShow.
juce::Array<juce::Identifier> SettingWindows::getGroupsOfTab (juce::Button* tab) const
{
    const auto list = [] (std::initializer_list<const char*> names)
    {
        juce::Array<juce::Identifier> r;

        for (const auto* n : names)
            r.add (juce::Identifier (n));

        return r;
    };

    if (tab == &projectTab)
        return list ({ "ProjectSettings", "UserSettings", "ExpansionSettings" });
    if (tab == &developmentTab)
        return list ({ "CompilerSettings", "ScriptingSettings", "OtherSettings" });
    if (tab == &docTab)
        return list ({ "DocSettings" });
    if (tab == &workbenchTab)
        return list ({ "DizaWorkbenchSettings" });
    if (tab == &audioTab)
        return list ({ "AudioSettings", "MidiSettings" });

    return groupsToShow;
}

void SettingWindows::buttonClicked (juce::Button* b)
{
    // The flag comes before destroy() because the destructor reads it. An undo needs no refresh
    // here, as the changed tree calls valueTreePropertyChanged. A radio group can also report the
    // tab it switches off, so the last test lets only a tab that is on fill the panel.
    if (b == &saveButton)
    {
        saved = true;
        destroy();
    }
    else if (b == &cancelButton)
        destroy();
    else if (b == &undoButton)
        undoManager.undo();
    else if (b->getToggleState())
        showGroups (getGroupsOfTab (b));
}

void SettingWindows::textEditorTextChanged (juce::TextEditor&)
{
    showGroups (currentList);
}

// Rebuilds the rows from the tree as it now stands, which picks up groups that were loaded again.
void SettingWindows::changeListenerCallback (SafeChangeBroadcaster*)
{
    showGroups (currentList);
}

void SettingWindows::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    // The rebuild is left to changeListenerCallback, so that rows aren't deleted in the middle of
    // a change to the tree.
    data.sendAsyncChangeMessage();
}

// Runs for an edited row, for "Undo" and for a default loaded after "Wrong input", so these all
// pass the same check before they are applied.
void SettingWindows::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != valueId)
        return;

    const auto key = tree.getType();
    const auto value = tree[valueId];
    const auto message = VezuSettings::Data::validateValue (key, value);

    // The wrong value is in the tree already and stays there while the question is open, but it
    // isn't applied to the program.
    if (message.isNotEmpty())
    {
        askOkCancel ("Wrong input", message + "\nPress OK to load the default value.", 2,
                     [safe = juce::WeakReference<SettingWindows> (this), tree] (bool ok) mutable
                     {
                         // The window may be gone by the time the answer comes, hence the weak
                         // reference. The default is set without the undo manager and is no step
                         // of its own: after a good "a", a wrong "x" and the default "d", one undo
                         // brings back "a".
                         if (ok && safe != nullptr)
                             tree.setProperty (valueId, safe->data.getDefaultValue (tree.getType()), nullptr);
                     });
        return;
    }

    findKeyState (tree)->applied = true;
    data.applySetting (key, value);
    // Closes the undo step, so that one "Undo" takes back one accepted edit. A wrong value that is
    // kept doesn't get here, so the next accepted edit shares its step.
    undoManager.beginNewTransaction();
}

juce::ValueTree SettingWindows::getSection (const juce::Identifier& groupId) const
{
    return data.getSettingsTree().getChildWithName (groupId);
}

juce::String SettingWindows::getSectionTitle (const juce::Identifier& groupId) const
{
    return getSection (groupId).isValid() ? VezuSettings::Data::makeDisplayName (groupId) : juce::String();
}

// The order of the tests matters: path and MIDI input keys are picked out before their options are
// looked at, because a MIDI list is a set of switches and not a choice of one. The new row belongs
// to the caller until a panel takes it.
void SettingWindows::createEditorForKey (const juce::ValueTree& keyTree, juce::Array<juce::PropertyComponent*>& list)
{
    auto tree = keyTree;
    const auto key = tree.getType();
    auto value = tree.getPropertyAsValue (valueId, &undoManager);
    // The name also selects the kind of text row: one containing "Extra" gets an editor with
    // several lines.
    const auto name = VezuSettings::Data::makeDisplayName (key);
    const auto options = VezuSettings::Data::getValueOptions (key);

    if (VezuSettings::Data::isPathKey (key))
    {
        const int mode = key == VezuSettings::OtherIds::ExternalEditorPath ? FileNameValuePropertyComponent::fileMode
                                                                           : FileNameValuePropertyComponent::folderMode;
        list.add (new FileNameValuePropertyComponent (name, value, mode));
    }
    else if (VezuSettings::Data::isMidiInputKey (key))
        list.add (new ToggleButtonListPropertyComponent (name, value, options));
    else if (options.isEmpty())
        list.add (new juce::TextPropertyComponent (value, name, 1024, name.contains ("Extra")));
    else if (options[0] == "Yes")
    {
        // BooleanPropertyComponent works with bools, so the adapter stands between it and the
        // tree's text. juce::Value owns the source by reference count.
        auto* b = new juce::BooleanPropertyComponent (juce::Value (new YesNoValueSource (value)), name, "Enabled");
        // The tick is a private child of the property component, so it is reached by searching the
        // children.
        callRecursive<juce::Button> (b,
                                     [this] (juce::Button* tick)
                                     {
                                         tick->setLookAndFeel (&tickLaf);
                                         return false;
                                     });

        b->setColour (juce::BooleanPropertyComponent::backgroundColourId, juce::Colours::transparentBlack);
        b->setColour (juce::BooleanPropertyComponent::outlineColourId, juce::Colours::transparentBlack);
        list.add (b);
    }
    else
    {
        // With these values the row stores the chosen text in the tree; without them it would
        // store an index. They must match the options in number and order.
        juce::Array<juce::var> values;

        for (const auto& o : options)
            values.add (o);

        list.add (new juce::ChoicePropertyComponent (value, name, options, values));
    }
}

void SettingWindows::addGroupSection (const juce::Identifier& groupId, juce::PropertyPanel& panel)
{
    const auto section = getSection (groupId);
    juce::Array<juce::PropertyComponent*> rows;

    for (const auto& key : section)
        createEditorForKey (key, rows);

    // A group that is absent from the tree or has no keys gets no heading.
    if (rows.isEmpty())
        return;

    // The panel owns the rows from here on; the pointers in the list stay usable for the loop
    // below.
    panel.addSection (getSectionTitle (groupId), rows);

    for (auto* row : rows)
    {
        // Help is looked up by the displayed name without its spaces, so a row called "Extra
        // Flags" would ask for "ExtraFlags". A change to the display names changes this lookup
        // too.
        const auto help = VezuSettings::Data::getHelpMarkdown (row->getName().removeCharacters (" "));

        if (help.isEmpty())
            continue;

        auto* button = new MarkdownHelpButton();
        button->setFontSize (15.0f);
        button->setHelpText (help);
        button->attachTo (row, MarkdownHelpButton::LeftEdge);
        helpButtons.add (button);
    }
}

void SettingWindows::showGroups (const juce::Array<juce::Identifier>& groups)
{
    // The help buttons go first, while the rows they are attached to still exist.
    helpButtons.clear();
    content.panel.clear();
    // groups may be currentList itself, as when the search text changes. Assigning the array to
    // itself keeps it; clearing it beforehand would empty both.
    currentList = groups;

    for (const auto& g : groups)
    {
        // Searching filters nothing yet: every key of the group stays.
        juce::ignoreUnused (searchField.getText().toLowerCase());
        addGroupSection (g, content.panel);
    }

    resized();
}

// The strips of 50, 32 and 80 pixels and the column of 120 are cut again in paint, so both must
// change together.
void SettingWindows::resized()
{
    auto area = getLocalBounds().reduced (1);
    const int w = area.getWidth();

    area.removeFromTop (50);
    auto searchRow = area.removeFromTop (32);
    // Leaves 32 pixels at the left for the search icon that paint draws.
    searchField.setBounds (searchRow.getX() + 32, searchRow.getY(), w - 32, 28);

    auto bottom = area.removeFromBottom (80);

    // Counted from the window's left edge, not the inner area's.
    int i = 0;
    // Three steps of 80 make the 240. At a window width of 800, w is 798 and the buttons start at
    // 285, 365 and 445, each 70 wide with a gap of 10.
    for (auto* b : { &saveButton, &cancelButton, &undoButton })
        b->setBounds ((w - 240) / 2 + 6 + 80 * i++, bottom.getY() + 25, 70, 30);

    auto column = area.removeFromLeft (juce::jmin (w, 120));
    allTab.setBounds (column.removeFromTop (40));

    // Tabs that were not added take no space, so the column has no holes.
    for (auto* tab : { &projectTab, &developmentTab, &docTab, &workbenchTab, &audioTab })
        if (tab->getParentComponent() == this && tab->isVisible())
            tab->setBounds (column.removeFromTop (40));

    content.setBounds (area.reduced (10));
}

void SettingWindows::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff444444));

    auto area = getLocalBounds().reduced (1);
    auto title = area.removeFromTop (50);
    auto searchRow = area.removeFromTop (32);
    auto bottom = area.removeFromBottom (80);

    g.setColour (juce::Colour (0xff333333));
    // The field's 28 pixels and the 4 of shadow below fill the row of 32.
    g.fillRect (searchRow.withHeight (28));
    fillShadow (g, searchRow.withTrimmedTop (28));

    g.setColour (juce::Colour (0xff333333));
    g.fillRect (title);
    g.setColour (juce::Colours::white);
    g.setFont (EmbeddedTypefaces::getUIFont (true, 18.0f));
    g.drawText ("Settings", title, juce::Justification::centred);

    g.setColour (juce::Colour (0xff333333));
    g.fillRect (bottom);
    fillShadow (g, bottom.withHeight (4));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff333333), 0.0f, 0.0f, juce::Colour (0xff222222), 0.0f,
                                             (float) getHeight(), false));
    g.fillRect (area.withWidth (120));

    // The stored search icon, turned the right way up by half a turn.
    auto glass = PathFactory::magnifierUpsideDown();
    glass.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
    // The half turn is about the origin and moves the path away from its place. The fit is
    // computed from the turned path and brings it into a 20 pixel square at (5, 55), beside the
    // search field.
    glass.applyTransform (glass.getTransformToScaleToFit (5.0f, 55.0f, 20.0f, 20.0f, true));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.fillPath (glass);

    g.setColour (juce::Colour (0xff666666));
    g.drawRect (getLocalBounds(), 1);
}

void SettingWindows::TabButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b,
                                                             bool isHighlighted, bool isDown)
{
    auto r = b.getLocalBounds();
    // Cut off first, so that the fills and the text below keep clear of the shadow strip: a tab 40
    // high has a body of 37.
    const auto below = r.removeFromBottom (3);

    if (b.getToggleState())
    {
        // The same grey as the window's background, so the selected tab looks joined to the
        // content.
        g.setColour (juce::Colour (0xff444444));
        g.fillRect (r);
        fillShadow (g, below);
    }

    if (isDown)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (r);
    }

    g.setColour (juce::Colours::white.withAlpha (isHighlighted ? 1.0f : 0.8f));
    g.setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
    g.drawText (b.getButtonText(), r.reduced (5), juce::Justification::centredRight);
}

} // namespace vezu
