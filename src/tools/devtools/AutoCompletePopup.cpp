/*
 * Gathers, filters and draws the completion rows and turns editor keys into selection, insertion
 * or closing. rebuildRows fills allInfo, which owns the rows, and ends in filterRows, which puts
 * the matching ones into visibleInfo as weak references and resizes the popup. handleEditorKey
 * predicts the token as it will read after the key and calls one of the two. Inserting a row hands
 * its code to the editor, which deletes the popup. Rows can vanish under their references, so the
 * methods here check a visible row for null before using it.
 */
#include "tools/devtools/AutoCompletePopup.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"

namespace vezu
{

namespace
{

juce::String popupSanitiseLinkPart (const juce::String& s)
{
    // Cleaned like an icon key first, so that "(", "[" and leading digits never reach the link.
    return MarkdownLinkHelpers::getSanitizedLinkName (s);
}

juce::Font popupCodeFont (float height)
{
    return juce::Font ("Consolas", height, juce::Font::plain);
}

} // namespace

using Popup = JavascriptCodeEditor::AutoCompletePopup;

// Info box ------------------------------------------------------------------------------------

Popup::InfoBox::InfoBox()
{
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
}

void Popup::InfoBox::setInfo (RowInfo* row)
{
    info = row;

    if (row == nullptr)
        return;

    if (row->description.getNumAttributes() > 0)
    {
        text = row->description;
    }
    else
    {
        const auto bold = EmbeddedTypefaces::getUIFont (true, 14.0f);
        const auto code = popupCodeFont (14.0f);

        // Assigning an empty text also resets the justification and wrapping set in the
        // constructor, so both are set again before appending.
        text = {};
        text.setJustification (juce::Justification::centredLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.append ("Type: ", bold, juce::Colours::black);
        text.append (row->typeName, code, juce::Colours::black);
        text.append (" Value: ", bold, juce::Colours::black);
        text.append (row->value, code, juce::Colours::black);
    }

    repaint();
}

void Popup::InfoBox::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.fillRect (g.getClipBounds());

    auto* row = info.get();

    if (row == nullptr)
        return;

    auto colour = juce::Colours::white;
    char letter = 'U';

    if (auto* owner = findParentComponentOfClass<ApiProviderBase::ApiComponentBase>())
        if (auto* provider = owner->getProvider())
            provider->getTypeBadge (row->type, colour, letter);

    const juce::Rectangle<float> badge (5.0f, (float) (getHeight() / 2 - 12), 24.0f, 24.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawRoundedRectangle (badge, 5.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
    // The cast through uint8 keeps a char above 127 from turning negative where char is signed,
    // which would give a wrong code point.
    g.drawText (juce::String::charToString ((juce::juce_wchar) (juce::uint8) letter), badge,
                juce::Justification::centred);

    text.draw (g, juce::Rectangle<int> (37, 2, getWidth() - 29 - 8, getHeight() - 4).toFloat());
}

// Popup ---------------------------------------------------------------------------------------

Popup::AutoCompletePopup (int size, JavascriptCodeEditor& e, ApiProviderBase::Holder* holder, const juce::String& token)
    : ApiProviderBase::ApiComponentBase (holder), fontSize (size), editor (&e)
{
    list = std::make_unique<juce::ListBox> ("");
    addAndMakeVisible (*list);
    infoBox = std::make_unique<InfoBox>();
    addAndMakeVisible (*infoBox);

    list->setModel (this);
    // Must agree with the row height filterRows assumes when it sizes the popup. The lower bound
    // of 1 keeps a zero or negative height from the list.
    list->setRowHeight (juce::jmax (1, fontSize + 4));
    list->setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));

    auto* viewport = list->getViewport();
    viewport->setScrollBarThickness (8);
    viewport->setSingleStepSizes (20, juce::jmax (1, fontSize + 4));
    auto& bar = viewport->getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::black.withAlpha (0.6f));
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::black.withAlpha (0.4f));

    helpButton = std::make_unique<juce::TextButton> ("?");
    addAndMakeVisible (*helpButton);
    helpButton->setVisible (false);

    // Keyboard focus stays in the editor while the popup is up, so keys arrive through
    // handleEditorKey.
    list->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
    infoBox->setWantsKeyboardFocus (false);

    // Comes last because filterRows calls setSize, which runs resized, and that uses infoBox and
    // list.
    rebuildRows (token);
}

Popup::~AutoCompletePopup()
{
    infoBox = nullptr;
    list = nullptr;
    allInfo.clear();
}

// Replaces the rows with those fitting the token, then filters by it. Deleting the old rows nulls
// the references in visibleInfo until filterRows fills it again.
void Popup::rebuildRows (const juce::String& token)
{
    allInfo.clear();

    // With the script processor or the editor gone there is nothing to ask: no rows.
    auto* holder = getHolder();
    auto* e = editor.getComponent();

    if (holder != nullptr && e != nullptr)
    {
        const auto apiTree = holder->getApiDescription();
        const auto cls = e->getClassForVariable (token);

        for (const auto& [variable, className] : e->variableClasses)
        {
            auto* row = allInfo.add (new RowInfo());
            row->codeToInsert = variable;
            row->name = variable;
            // An Identifier made from an empty string trips a JUCE assertion, so a variable
            // without a class gets the default, null one.
            row->className = className.isNotEmpty() ? juce::Identifier (className) : juce::Identifier();
            row->value = className;
            row->category = "Template";
        }

        // A plain word such as Eng may be the start of many names, so entries and classes are both
        // searched. A dot, as in Engine.ge, or a known variable narrows the search to one object
        // or class.
        if (!token.containsChar ('.') && cls.isEmpty())
        {
            addRowsForAllEntries();
            addRowsForAllClasses (apiTree, token);
        }
        else
        {
            addRowsForToken (apiTree, token);
        }
    }

    filterRows (token);
}

void Popup::addRowsForAllEntries()
{
    auto* provider = getProvider();

    if (provider == nullptr)
        return;

    for (int i = 0; i < provider->getNumEntries(); ++i)
        if (auto entry = provider->getEntry (i))
            addRowsForEntry (entry);
}

// Adds the entry and, depth first, its children. An internal object is left out together with
// everything below it; an entry that is not autocompleteable keeps its own row but hides its
// children.
void Popup::addRowsForEntry (DebugInformationBase::Ptr entry)
{
    if (auto* object = entry->getValueObject())
        if (object->isInternalObject())
            return;

    auto* row = allInfo.add (new RowInfo());
    row->category = entry->getCategory();
    row->type = entry->getType();
    row->description = entry->getDescription();
    row->name = entry->getTextForName();
    row->typeName = entry->getTextForDataType();
    row->value = entry->getTextForValue();
    row->codeToInsert = entry->getCodeToken();

    if (entry->isAutocompleteable())
        for (int i = 0; i < entry->getNumChildElements(); ++i)
            if (auto child = entry->getChildElement (i))
                addRowsForEntry (child);
}

void Popup::addRowsForAllClasses (const juce::ValueTree& apiTree, const juce::String& token)
{
    auto* provider = getProvider();

    for (const auto& classTree : apiTree)
    {
        const auto c = classTree.getType().toString();

        if (provider != nullptr)
            if (auto* object = provider->findDebugObject (c))
                addRowsForObject (object, c, classTree);

        addRowsForApiClass (classTree, token, false);
    }
}

// Tries three sources and stops at the first that applies: a debug object named by the prefix, the
// class the editor holds for the token, then an API class named by the prefix. If none applies, no
// row is added.
void Popup::addRowsForToken (const juce::ValueTree& apiTree, const juce::String& token)
{
    auto* provider = getProvider();
    auto* e = editor.getComponent();

    if (provider == nullptr || e == nullptr)
        return;

    // Cuts at the last dot, so a.b.c gives a.b; without a dot the whole token is the prefix.
    const auto prefix = token.containsChar ('.') ? token.upToLastOccurrenceOf (".", false, false) : token;

    if (auto* object = provider->findDebugObject (prefix))
    {
        addRowsForObject (object, prefix, apiTree);
        return;
    }

    const auto cls = e->getClassForVariable (token);

    if (cls.isNotEmpty())
    {
        addRowsForApiClass (apiTree.getChildWithName (cls), token, true);
        return;
    }

    if (prefix.isNotEmpty())
    {
        const auto classTree = apiTree.getChildWithName (prefix);

        if (classTree.isValid())
            addRowsForApiClass (classTree, token.fromFirstOccurrenceOf (prefix + ".", false, false), false);
    }
}

// Adds a row for each method that passes the filter. With useVariable the filter text starts with
// a variable and not a method name, so no method is skipped and the variable replaces the class
// name in the inserted code.
void Popup::addRowsForApiClass (const juce::ValueTree& classTree, const juce::String& filterText, bool useVariable)
{
    auto* e = editor.getComponent();
    const auto className = classTree.getType().toString();

    for (const auto& method : classTree)
    {
        const auto methodName = method["name"].toString();

        if (filterText.isNotEmpty() && !methodName.contains (filterText) && !useVariable)
            continue;

        auto* row = allInfo.add (new RowInfo());
        row->className = classTree.getType();
        row->description = createApiHelpText (method, juce::Colours::black);
        row->codeToInsert = createCodeToInsert (method, className);
        row->type = 41;

        if (useVariable && e != nullptr)
        {
            juce::String alias;

            for (const auto& [variable, cls] : e->variableClasses)
            {
                if (filterText.startsWith (variable))
                {
                    alias = variable;
                    break;
                }
            }

            // Keeps what follows the class name: with class Path, alias p and the code
            // Path.clear(), index is 0, the rest is .clear() and the row inserts p.clear(). Code
            // without the class name leaves just the alias.
            const auto index = row->codeToInsert.indexOf (className);
            row->codeToInsert =
                alias + (index >= 0 ? row->codeToInsert.substring (index + className.length()) : juce::String());
        }

        row->name = row->codeToInsert;
    }
}

// Lists what the object itself reports, its functions and then its constants. Functions found in
// the description get help text; the rest get plain rows, so a function missing from the
// description is still offered.
void Popup::addRowsForObject (DebugableObjectBase* object, const juce::String& prefix,
                              const juce::ValueTree& descriptionTree)
{
    const auto className = object->getObjectTypeName();
    const auto classTree = descriptionTree.getChildWithName (className);

    juce::Array<juce::Identifier> functions, constants;
    object->collectFunctionNames (functions);
    object->collectConstantNames (constants);

    for (const auto& method : classTree)
    {
        const juce::Identifier name (method["name"].toString().isNotEmpty() ? method["name"].toString() : "-");

        if (!functions.contains (name))
            continue;

        auto* row = allInfo.add (new RowInfo());
        row->className = className;
        row->description = createApiHelpText (method, juce::Colours::black);
        row->codeToInsert = createCodeToInsert (method, prefix);
        row->name = row->codeToInsert;
        row->type = method.hasProperty ("typenumber") ? (int) method["typenumber"] : 41;
        row->category = object->getCategory();
        // Handled names are taken out, so the loop below sees just the functions the description
        // does not cover. A second description of the same name is skipped too.
        functions.removeAllInstancesOf (name);
    }

    for (const auto& f : functions)
    {
        auto* row = allInfo.add (new RowInfo());
        row->className = className;
        row->codeToInsert = prefix + "." + f.toString() + "()";
        row->name = row->codeToInsert;
        row->type = 41;
        row->category = object->getCategory();
    }

    // A constant the object describes with an entry of its own shows that; the others take the
    // object's child values in the order they come in.
    int valueIndex = 0;

    for (const auto& constant : constants)
    {
        auto* row = allInfo.add (new RowInfo());
        row->className = className;

        if (auto entry = object->getDebugInformationForConstant (constant))
        {
            row->name = entry->getTextForName();
            row->codeToInsert = entry->getCodeToken();
            row->description = entry->getDescription();
            row->type = entry->getType();
            row->typeName = entry->getTextForType();
            row->value = entry->getTextForValue();
            row->category = entry->getCategory();
            continue;
        }

        // The index advances only here: with constants A, B and C where B has its own entry, A
        // takes child value 0 and C takes child value 1.
        const auto v = object->getChildValue (valueIndex++);
        row->name = className.toString() + "." + constant.toString();
        row->codeToInsert = row->name;
        row->category = object->getCategory();
        row->typeName = getVarTypeName (v);
        row->value = v.toString();
    }
}

// Chooses from the rows already gathered, ignoring case, and remembers the token so that
// handleEditorKey can compare the next one with it. An empty token shows each row.
void Popup::filterRows (const juce::String& token)
{
    currentText = token;
    visibleInfo.clear();

    for (auto* row : allInfo)
        if (token.isEmpty() || row->name.containsIgnoreCase (token))
            visibleInfo.add (row);

    list->updateContent();

    // With font size 16, 3 rows give 20 * 3 + 48 = 108 and a popup height of 114; 10 rows give
    // 248, capped at 200 for a height of 206, and the list scrolls.
    const auto rowsHeight = (fontSize + 4) * visibleInfo.size() + 3 * fontSize;
    setSize (456, juce::jmin (rowsHeight, 200) + 6);
}

void Popup::providerWasCleared()
{
    allInfo.clear();
    visibleInfo.clear();
}

// Ties the list selection, help box and documentation link to one index. An index without a row is
// remembered, but link, selection and help box stay as they were.
void Popup::selectRowInfo (int index)
{
    list->repaintRow (selectedIndex);
    selectedIndex = index;

    auto* row = juce::isPositiveAndBelow (index, visibleInfo.size()) ? visibleInfo[index].get() : nullptr;

    if (row == nullptr)
        return;

    // Engine.getSampleRate() gives getSampleRate; a name without a dot gives an empty string.
    const auto method = row->name.fromFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("(", false, false);
    const auto url = "scripting/scripting-api/" + popupSanitiseLinkPart (row->className.toString()) + "#" +
                     popupSanitiseLinkPart (method) + "/";
    link = MarkdownLink (juce::File(), url);

    // The selected flag in paintListBoxItem comes from the list and not from selectedIndex, so the
    // arrow keys need this call to move the highlight.
    list->selectRow (index, false, true);
    list->scrollToEnsureRowIsOnscreen (index);
    infoBox->setInfo (row);
}

void Popup::insertRow (int index)
{
    auto* e = editor.getComponent();

    if (e == nullptr)
        return;

    auto* row = juce::isPositiveAndBelow (index, visibleInfo.size()) ? visibleInfo[index].get() : nullptr;
    // Copied now, as the row dies with the popup.
    const auto code = row != nullptr ? row->codeToInsert : juce::String();

    // Deletes this popup: nothing of it may be touched afterwards.
    e->closeAutoCompletePopup (code);
}

void Popup::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    insertRow (row);
}

// Runs before the editor has applied the key, so the new token is predicted from the text at the
// caret. Returning false leaves the key to the editor, which typing needs.
bool Popup::handleEditorKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = !(mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown());
    const auto code = key.getKeyCode();

    if (plain && code == juce::KeyPress::upKey)
    {
        selectRowInfo (juce::jmax (0, selectedIndex - 1));
        return true;
    }

    if (plain && code == juce::KeyPress::downKey)
    {
        selectRowInfo (juce::jmin (selectedIndex + 1, getNumRows() - 1));
        return true;
    }

    if (plain && code == juce::KeyPress::F1Key)
    {
        helpButton->triggerClick();
        return false;
    }

    if (plain && code == juce::KeyPress::returnKey)
    {
        // Read first, since insertRow can delete the popup and this member with it. With nothing
        // selected the result is false, so Return closes the popup and is still left to the
        // editor.
        const auto consumed = selectedIndex >= 0;
        insertRow (selectedIndex);
        return consumed;
    }

    const auto c = key.getTextCharacter();

    // The ; and ( are tested by character and apart from plain, because on many keyboards they
    // need Shift, which makes plain false.
    if ((plain && (code == juce::KeyPress::spaceKey || code == juce::KeyPress::tabKey)) || c == ';' || c == '(')
    {
        if (auto* e = editor.getComponent())
            e->closeAutoCompletePopup ({});

        return false;
    }

    auto* e = editor.getComponent();

    if (e == nullptr)
        return false;

    auto predicted = e->getTextInRange (e->getTokenRangeAtCaret());

    // For Engine.ge at the caret, typing t predicts Engine.get and backspace Engine.g. Backspace
    // is tested first because its key press can carry a character of its own, which must not be
    // appended.
    if (plain && code == juce::KeyPress::backspaceKey)
        predicted = predicted.dropLastCharacters (1);
    else if (c != 0)
        predicted += juce::String::charToString (c);

    // A dot appearing or vanishing changes where rows come from, so they are gathered anew: Engine
    // to Engine. rebuilds, Engine.g to Engine.ge just filters.
    if (predicted.containsChar ('.') == currentText.containsChar ('.'))
        filterRows (predicted);
    else
        rebuildRows (predicted);

    return false;
}

std::unique_ptr<juce::ComponentTraverser> Popup::createKeyboardFocusTraverser()
{
    return std::make_unique<AllToTheEditorTraverser> (editor.getComponent());
}

void Popup::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffbbbbbb));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
}

void Popup::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto f = fontSize;

    // With font size 16 the box is 42 high and the list starts at 51. A popup of 114, sized for 3
    // rows, leaves the list 114 - 48 - 6 = 60, exactly three rows of 20.
    infoBox->setBounds (3, 3, w - 6, 3 * f - 6);
    list->setBounds (3, 3 * f + 3, w - 6, h - 3 * f - 6);
}

void Popup::paintListBoxItem (int rowIndex, juce::Graphics& g, int width, int height, bool selected)
{
    auto* row = juce::isPositiveAndBelow (rowIndex, visibleInfo.size()) ? visibleInfo[rowIndex].get() : nullptr;

    if (row == nullptr)
        return;

    g.fillAll (selected ? juce::Colour (0xff333333) : juce::Colour (0x00000000));

    if (width > 0)
    {
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRect (0, 0, width, 1);
    }

    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (0, 0, width, 1);
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRect (0, height - 1, width, 1);
    }

    auto badge = juce::Colour (0x00000000);
    char letter = 0;

    if (auto* provider = getProvider())
        provider->getTypeBadge (row->type, badge, letter);

    g.setColour (badge);
    g.fillRoundedRectangle (juce::Rectangle<int> (1, 1, height - 2, height - 2).toFloat(), 4.0f);

    const auto font = popupCodeFont ((float) fontSize);
    const auto nameWidth = font.getStringWidth (row->name) + 10;

    g.setColour (selected ? juce::Colours::white : juce::Colours::black.withAlpha (0.7f));
    g.setFont (font);
    g.drawText (row->name, height + 2, 1, width - height - 4, height - 2, juce::Justification::centredLeft, true);

    // The category needs more than 50 pixels beside the name: in a popup 456 wide, a name
    // measuring 300 counts as 310 and leaves 146, so it is drawn; one measuring 400 leaves 46 and
    // it is not.
    if (row->category.isNotEmpty() && getWidth() - nameWidth > 50)
    {
        g.setColour ((selected ? juce::Colours::white : juce::Colours::black).withAlpha (0.5f));
        g.setFont (EmbeddedTypefaces::getUIFont (false, 13.0f));
        g.drawText (row->category, nameWidth + height, 1, width - height - 4, height - 2,
                    juce::Justification::centredLeft, true);
    }
}

} // namespace vezu
