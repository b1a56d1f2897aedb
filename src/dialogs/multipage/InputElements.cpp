#include "dialogs/multipage/InputElements.h"

#include "dialogs/multipage/Actions.h"
#include "dialogs/multipage/Dialog.h"
#include "runtime/text/TextReaders.h"
#include "ui/css/ComponentMatching.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
template <class T> PageInfo::CreateFunction makeInputCreator()
{
    return
        [] (Dialog& d, int width, const juce::var& description) -> PageBase* { return new T (d, width, description); };
}

bool hasInputProperty (const juce::var& description, const juce::Identifier& key)
{
    auto* obj = description.getDynamicObject();
    return obj != nullptr && obj->hasProperty (key);
}

template <class T> bool callForEachOfType (juce::Component* c, const std::function<bool (T*)>& f)
{
    if (c == nullptr)
        return false;

    if (auto* t = dynamic_cast<T*> (c); t != nullptr && f (t))
        return true;

    for (auto* child : c->getChildren())
        if (callForEachOfType<T> (child, f))
            return true;

    return false;
}

bool callForEachButton (juce::Component* c, const std::function<bool (factory::Button*)>& f)
{
    return callForEachOfType<factory::Button> (c, f);
}

bool callForEachAction (juce::Component* c, const std::function<bool (factory::Action*)>& f)
{
    return callForEachOfType<factory::Action> (c, f);
}
} // namespace

// LabelledComponent -----------------------------------------------------------------------

namespace
{
/** The share of an element's row its label takes at most. */
constexpr float maxLabelShare = 0.4f;
} // namespace

LabelledComponent::LabelledComponent (Dialog& dialog, int width, const juce::var& description,
                                      juce::Component* editorToOwn)
    : PageBase (dialog, width, description), editor (editorToOwn)
{
    showLabel = !(bool) description[NoLabel];

    if (!showLabel)
    {
        addFlexItem (*editor);
        makeInvisibleWrapper();
        simple_css::setDefaultInlineStyle (this, "display: flex; gap: 0px; width: auto; height: auto;");
        updateStyleSheetInfo (true);
        simple_css::setDefaultInlineStyle (editor.get(), "flex-grow: 1; height: 32px;width: 100%;");
        changeClass (simple_css::Selector (".no-label"), true);
    }
    else
    {
        setDefaultInlineStyle ("display: flex; flex-direction: row; width: 100%; height: auto; gap: 10px;");
        textElementType = simple_css::ElementType::Label;
        label = description[Text].toString();
        addTextElement ({}, label);
        addFlexItem (*editor);
        simple_css::setDefaultInlineStyle (editor.get(), "flex-grow: 1; height: 32px;");
    }

    if (auto* obj = description.getDynamicObject(); obj != nullptr && !obj->hasProperty (Enabled))
        obj->setProperty (Enabled, true);

    required = (bool) description[Required];
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
}

LabelledComponent::~LabelledComponent()
{
    editor.reset();
}

// Type names and the properties a newly added element starts with ----------------------

#define VEZU_MULTIPAGE_STATIC_ID(Class)                                                                                \
    juce::Identifier Class::getStaticId()                                                                              \
    {                                                                                                                  \
        static const juce::Identifier id (#Class);                                                                     \
        return id;                                                                                                     \
    }

VEZU_MULTIPAGE_STATIC_ID (TextInput)
VEZU_MULTIPAGE_STATIC_ID (Choice)
VEZU_MULTIPAGE_STATIC_ID (Button)
VEZU_MULTIPAGE_STATIC_ID (ColourChooser)
VEZU_MULTIPAGE_STATIC_ID (CodeEditor)
#undef VEZU_MULTIPAGE_STATIC_ID

PageBase::DefaultProperties TextInput::getDefaultProperties() const
{
    return { { Text, "Label" },    { ID, "textId" },
             { Help, "" },         { Required, false },
             { Multiline, false }, { Items, juce::Array<juce::var>{ "Autocomplete 1", "Autocomplete 2" } } };
}

PageBase::DefaultProperties Button::getDefaultProperties() const
{
    return { { Text, "Label" }, { ID, "tickId" }, { Help, "" }, { Required, false } };
}

PageBase::DefaultProperties Choice::getDefaultProperties() const
{
    return {
        { Text, "Label" }, { ID, "choiceId" }, { Help, "" }, { Items, juce::Array<juce::var>{ "Option 1", "Option 2" } }
    };
}

PageBase::DefaultProperties ColourChooser::getDefaultProperties() const
{
    return { { ID, "colourId" } };
}

PageBase::DefaultProperties FileSelector::getDefaultProperties() const
{
    return { { Directory, true }, { ID, "fileId" }, { Wildcard, "*.*" }, { SaveFile, true } };
}

PageInfo::CreateFunction LabelledComponent::getBuiltInCreator (const juce::Identifier& type)
{
    static const std::pair<const char*, PageInfo::CreateFunction> creators[] = {
        { "TextInput", makeInputCreator<TextInput>() },
        { "Choice", makeInputCreator<Choice>() },
        { "Button", makeInputCreator<Button>() },
        { "CodeEditor", makeInputCreator<CodeEditor>() },
        { "FileSelector", makeInputCreator<FileSelector>() },
        { "ColourChooser", makeInputCreator<ColourChooser>() },
    };

    for (const auto& [name, f] : creators)
        if (type.toString() == name)
            return f;

    return {};
}

juce::Result LabelledComponent::loadFromInfo (const juce::var& description)
{
    label = description[Text].toString();

    if (auto* tc = dynamic_cast<juce::SettableTooltipClient*> (editor.get()))
        tc->setTooltip (description[Tooltip].toString());

    if (showLabel)
        for (int i = 0; i < getNumChildComponents(); ++i)
            if (auto* t = dynamic_cast<SimpleTextDisplay*> (getChildComponent (i)))
            {
                t->setText (label);
                setFlexChildVisibility (i, false, label.isEmpty());
                break;
            }

    return juce::Result::ok();
}

void LabelledComponent::postInit()
{
    if (hasInputProperty (infoObject, Enabled))
        enabled = (bool) infoObject[Enabled];

    loadFromInfo (infoObject);

    if ((initValue.isVoid() || initValue.isUndefined()) && (bool) infoObject[UseInitValue] &&
        getValueFromGlobalState().isVoid())
        initValue = infoObject[InitValue];

    if (auto* obj = infoObject.getDynamicObject(); obj != nullptr && !obj->hasProperty (Code))
        obj->setProperty (Code, juce::String());

    init();
    editor->setEnabled (enabled);
    repaint();
}

void LabelledComponent::resized()
{
    capLabelWidth();
    FlexboxComponent::resized();

    if (helpButton != nullptr)
        setShapeButtonColours (*helpButton);
}

juce::Component* LabelledComponent::getLabelDisplay() const
{
    if (!showLabel)
        return nullptr;

    for (auto* c : getChildren())
        if (auto* t = dynamic_cast<SimpleTextDisplay*> (c); t != nullptr && t->isVisible())
            return t;

    return nullptr;
}

// Without the cap a long label takes its whole text's width and leaves the input beside it no
// room to be used.
void LabelledComponent::capLabelWidth()
{
    if (auto* own = dynamic_cast<SimpleTextDisplay*> (getLabelDisplay()))
        own->setMaxWidth (juce::jmax (40.0f, (float) getWidth() * maxLabelShare));
}

// TextInput -------------------------------------------------------------------------------

TextInput::TextInput (Dialog& dialog, int width, const juce::var& description)
    : LabelledComponent (dialog, width, description, new juce::TextEditor())
{
    numRowsToShow = 4;
    auto& e = getEditor<juce::TextEditor>();
    e.addListener (this);
    e.addKeyListener (&navigator);
    parseArray = (bool) description[ParseArray];

    // The engine's text-editor colours and font; it switches select-all on, which goes off below.
    GlobalVezuLookAndFeel::applyTextEditorStyle (e);

    if (hasInputProperty (description, EmptyText))
    {
        emptyText = description[EmptyText].toString();
        e.setTextToShowWhenEmpty (emptyText,
                                  e.findColour (juce::TextEditor::textColourId).withAlpha ((juce::uint8) 0x80));
    }

    e.setSelectAllWhenFocused (false);
    e.setTabKeyUsedAsCharacter (false);

    // Fonts and colours follow the sheet, also in the focused state.
    dialog.stateTracker.registerComponentToUpdate (&e);

    loadFromInfo (description);

    if ((bool) description[Multiline])
        simple_css::appendDefaultInlineStyle (
            &e, "height:" + juce::String ((int) description.getProperty (Height, 80)) + "px;");
    else
        resized();
}

TextInput::~TextInput()
{
    masterReference.clear();

    if (auto* e = getTextEditor())
    {
        e->removeListener (this);
        e->removeKeyListener (&navigator);
    }
}

juce::Result TextInput::loadFromInfo (const juce::var& description)
{
    LabelledComponent::loadFromInfo (description);
    auto& e = getEditor<juce::TextEditor>();

    if ((bool) description[Multiline])
    {
        e.setMultiLine (true);
        e.setReturnKeyStartsNewLine (true);
        e.setTabKeyUsedAsCharacter (true);
        e.applyFontToAllText (juce::Font ("Consolas", 14.0f, juce::Font::plain));
    }

    if (hasInputProperty (description, Items))
    {
        useDynamicAutocomplete = description[Items].toString() == "{DYNAMIC}";
        autocompleteItems = useDynamicAutocomplete ? juce::StringArray() : getItems();
    }

    return juce::Result::ok();
}

void TextInput::postInit()
{
    LabelledComponent::postInit();
    callOnTyping = (bool) infoObject[CallOnTyping];
    auto& e = getEditor<juce::TextEditor>();

    if ((bool) infoObject[Multiline])
    {
        const auto h = juce::jmax (80, (int) infoObject[Height]);
        simple_css::setInlineStyle (this, "height:" + juce::String (h) + "px;");
        simple_css::setInlineStyle (
            &e, simple_css::getInlineStyleOfComponent (&e) + "vertical-align:top;" +
                    (showLabel ? juce::String ("height:100%;") : "height:" + juce::String (h) + "px;"));
    }
    else
        e.applyFontToAllText (Dialog::getDefaultFont (*this).first);

    const auto value = getValueFromGlobalState (juce::String());
    juce::String text;

    if (parseArray && value.isArray())
    {
        juce::StringArray parts;

        for (const auto& v : *value.getArray())
            parts.add (v.toString());

        text = parts.joinIntoString (", ");
    }
    else
        text = getValueAsText();

    e.setText (text, true);

    const auto headline = rootDialog.getStyleData().headlineColour;
    e.setColour (juce::TextEditor::focusedOutlineColourId, headline);
    e.setColour (juce::Label::outlineWhenEditingColourId, headline);
    e.setColour (juce::TextEditor::highlightColourId, headline);

    if ((bool) infoObject[Autofocus])
    {
        e.selectAll();
        SafeAsyncCall::callWithDelay<TextInput> (
            *this,
            [] (TextInput& t)
            {
                if (auto* te = t.getTextEditor(); te != nullptr && te->isShowing())
                    te->grabKeyboardFocus();
            },
            100);
    }

    e.repaint();
}

juce::var TextInput::getValueFromText() const
{
    const auto text = getEditor<juce::TextEditor>().getText();
    return parseArray ? splitCommaList (text) : juce::var (text);
}

void TextInput::textEditorTextChanged (juce::TextEditor& e)
{
    writeState (getValueFromText());

    // The mix-in notes the time of the change as it restarts the pause: an early tick measures
    // from it, and would report the change at once without it.
    TextEditorWithAutocompleteComponent::textEditorTextChanged (e);
}

void TextInput::pauseElapsed()
{
    if (callOnTyping)
        callOnValueChange ("change");

    TextEditorWithAutocompleteComponent::pauseElapsed();
}

void TextInput::textEditorReturnKeyPressed (juce::TextEditor& e)
{
    TextEditorWithAutocompleteComponent::textEditorReturnKeyPressed (e);

    SafeAsyncCall::callWithDelay<Dialog> (
        rootDialog, [] (Dialog& d) { d.grabKeyboardFocus(); }, 100);
    callOnValueChange ("submit");
}

juce::Result TextInput::checkGlobalState (juce::var)
{
    if (required && getEditor<juce::TextEditor>().isEmpty())
        return juce::Result::fail (label + " must not be empty");

    writeState (getValueFromText());
    return juce::Result::ok();
}

// Choice ----------------------------------------------------------------------------------

Choice::Choice (Dialog& dialog, int width, const juce::var& description)
    : LabelledComponent (dialog, width, description, new SubmenuComboBox())
{
    if (hasInputProperty (description, ValueMode))
        valueMode = juce::StringArray{ "Text", "Index", "ID" }.indexOf (description[ValueMode].toString());

    loadFromInfo (description);
    useCustomPopup = (bool) description[Custom];
    getEditor<SubmenuComboBox>().setUseCustomPopup (useCustomPopup);
    GlobalVezuLookAndFeel::setDefaultColours (getEditor<SubmenuComboBox>());
    resized();
}

juce::Result Choice::loadFromInfo (const juce::var& description)
{
    LabelledComponent::loadFromInfo (description);
    auto& cb = getEditor<SubmenuComboBox>();
    cb.clear (juce::dontSendNotification);
    cb.addItemList (getItems(), 1);

    if (useCustomPopup)
        cb.rebuildPopupMenu();

    return juce::Result::ok();
}

void Choice::postInit()
{
    LabelledComponent::postInit();
    const auto value = getValueFromGlobalState();
    auto& cb = getEditor<SubmenuComboBox>();

    cb.setTextWhenNothingSelected (infoObject[EmptyText].toString());
    cb.onChange = [this] { onSelectionChange(); };

    switch (valueMode)
    {
    case 0:
    {
        const auto text = value.toString();
        auto found = false;

        for (int i = 0; i < cb.getNumItems(); ++i)
            if (cb.getItemText (i) == text)
            {
                cb.setSelectedItemIndex (i, juce::dontSendNotification);
                found = true;
                break;
            }

        if (!found)
            cb.setText (text, juce::dontSendNotification);

        break;
    }
    case 1:
        if (juce::isPositiveAndBelow ((int) value, cb.getNumItems()))
            cb.setSelectedItemIndex ((int) value, juce::dontSendNotification);
        break;
    case 2:
        if ((int) value != 0 && cb.indexOfItemId ((int) value) != -1)
            cb.setSelectedId ((int) value, juce::dontSendNotification);
        break;
    default:
        break;
    }

    cb.updateSubmenuTicks();
}

void Choice::writeSelection()
{
    auto& cb = getEditor<SubmenuComboBox>();

    switch (valueMode)
    {
    case 0:
        writeState (cb.getText());
        break;
    case 1:
    {
        const auto index = cb.getSelectedItemIndex();
        const auto matches = index >= 0 && cb.getItemText (index) == cb.getText();
        writeState (matches ? index : -1);
        break;
    }
    case 2:
        writeState (cb.getSelectedId());
        break;
    default:
        break;
    }
}

void Choice::onSelectionChange()
{
    writeSelection();
    callOnValueChange ("change");
}

juce::Result Choice::checkGlobalState (juce::var)
{
    writeSelection();
    return juce::Result::ok();
}

// Button ----------------------------------------------------------------------------------

juce::Path Button::IconFactory::createPath (const juce::String&) const
{
    auto text = info[Icon].toString();

    if (dialog != nullptr)
        if (auto* s = dialog->getState())
            text = s->loadText (text, false);

    juce::MemoryBlock mb;

    if (text.isNotEmpty() && readBase64Block (text, mb) && mb.getSize() > 0)
    {
        const auto p = PathFactory::loadPath (mb.getData(), mb.getSize());

        if (!p.isEmpty())
            return p;
    }

    // The default: a ring around a dot.
    auto p = PathFactory::ring ({ 0.0f, 0.0f, 24.0f, 24.0f }, { 3.0f, 3.0f, 18.0f, 18.0f });
    p.addEllipse (8.0f, 8.0f, 8.0f, 8.0f);
    return p;
}

juce::Component* Button::createButton (Dialog& dialog, juce::Button::Listener* listener, const juce::var& description)
{
    const auto type = description[ButtonType].toString();

    if (type == "Icon")
    {
        const IconFactory factory (&dialog, description);
        return new VezuShapeButton ("icon", listener, factory);
    }

    if (type == "Text")
    {
        const auto text = description[Text].toString();
        auto* b = new juce::TextButton (text);
        b->setButtonText (text);
        return b;
    }

    return new juce::ToggleButton();
}

Button::Button (Dialog& dialog, int width, const juce::var& description)
    : LabelledComponent (dialog, width, description, createButton (dialog, this, description))
{
    auto& b = getButton();
    b.setWantsKeyboardFocus (false);

    const auto isText = description[ButtonType].toString() == "Text";
    simple_css::setClassesOfComponent (&b, juce::StringArray{ isText ? ".text-button" : ".toggle-button" }, true);

    loadFromInfo (description);
}

Button::~Button()
{
    getButton().removeListener (this);
    radioGroup.clear();
}

juce::Result Button::loadFromInfo (const juce::var& description)
{
    LabelledComponent::loadFromInfo (description);
    trigger = (bool) description[Trigger];
    getButton().setClickingTogglesState (!trigger);
    mustBeTicked = hasInputProperty (description, Required);
    return juce::Result::ok();
}

void Button::postInit()
{
    LabelledComponent::postInit();
    auto& b = getButton();

    if (auto* icon = dynamic_cast<VezuShapeButton*> (&b))
    {
        const IconFactory factory (&rootDialog, infoObject);
        const auto shape = factory.createPath ({});
        icon->setShape (shape, false, true, true);
        icon->setOnColour (rootDialog.getStyleData().headlineColour);
        icon->setOffColour (rootDialog.getStyleData().textColour);
        icon->enableToggleMode();
    }

    b.setButtonText (infoObject[Text].toString());

    juce::Component* area = getParentComponent();

    while (dynamic_cast<PageBase*> (area) != nullptr)
        area = area->getParentComponent();

    radioGroup.clear();

    // Buttons without an ID form no group: they would all share the empty ID, switch each other
    // off and write their state under one empty key.
    if (area != nullptr && !id.isNull())
        callForEachButton (area,
                           [this] (Button* other)
                           {
                               if (other->getId() == id)
                                   radioGroup.add (&other->getButton());

                               return false;
                           });

    if (radioGroup.size() < 2)
    {
        radioGroup.clear();
        radioIndex = -1;
        b.setToggleState ((bool) getValueFromGlobalState (false), juce::dontSendNotification);
    }
    else
    {
        radioIndex = radioGroup.indexOf (&b);
        const auto v = (int) getValueFromGlobalState (-1);

        for (int i = 0; i < radioGroup.size(); ++i)
            setRadioState (*radioGroup[i], i == v);
    }

    if (auto* icon = dynamic_cast<VezuShapeButton*> (&b))
        icon->setToggleStateAndUpdateIcon (b.getToggleState(), true);

    b.removeListener (this);
    b.addListener (this);
    b.setColour (juce::ToggleButton::tickColourId, Dialog::getDefaultFont (*this).second);
}

void Button::buttonClicked (juce::Button* clicked)
{
    if (trigger)
    {
        writeState (true);
        callForEachAction (&rootDialog,
                           [this] (Action* a)
                           {
                               if (a->getId() != id)
                                   return false;

                               a->perform();
                               return true;
                           });
    }
    else if (radioIndex != -1)
    {
        writeState (radioGroup.indexOf (clicked));

        for (auto* other : radioGroup)
            setRadioState (*other, other == clicked);
    }
    else
        writeState (clicked->getToggleState());

    callOnValueChange ("click");
}

juce::Result Button::checkGlobalState (juce::var)
{
    if (trigger)
        return juce::Result::ok();

    auto& b = getButton();

    if (required)
    {
        if (radioIndex != -1)
        {
            auto anyOn = false;

            for (auto* other : radioGroup)
                anyOn = anyOn || other->getToggleState();

            if (!anyOn)
                return juce::Result::fail ("You need to select one option");
        }
        else if (b.getToggleState() != mustBeTicked)
            return juce::Result::fail ("You need to tick this button");
    }

    if (radioIndex == -1)
        writeState (b.getToggleState());
    else if (b.getToggleState())
        writeState (radioIndex);

    return juce::Result::ok();
}

void Button::setRadioState (juce::Button& b, bool on)
{
    if (auto* icon = dynamic_cast<VezuShapeButton*> (&b))
        icon->setToggleStateAndUpdateIcon (on, true);
    else
        b.setToggleState (on, juce::dontSendNotification);
}

// BetterFileSelector ----------------------------------------------------------------------

BetterFileSelector::BetterFileSelector (const juce::String& name, const juce::File& initialFile, bool chooseDir,
                                        bool chooseFileToSave, const juce::String& pattern)
    : FlexboxComponent (simple_css::Selector (".fileselector")), currentFile (initialFile), directory (chooseDir),
      save (chooseFileToSave), wildcard (pattern.trim().isEmpty() ? juce::String ("*") : pattern)
{
    setName (name);
    addAndMakeVisible (pathField);
    addAndMakeVisible (browseButton);
    addFlexItem (pathField);
    addFlexItem (browseButton);

    simple_css::setDefaultInlineStyle (this, "display: flex; gap: 10px; height: auto; flex-grow: 1;");
    // The field takes what the label and "Browse" leave of the row, little on a narrow page;
    // held at a least width, it would squeeze the button's label to its first letter instead.
    simple_css::setDefaultInlineStyle (&pathField, "flex-grow: 1; height: 100%;");

    pathField.setTextToShowWhenEmpty (directory ? "No folder selected" : "No file selected",
                                      juce::Colours::black.withAlpha ((juce::uint8) 76));
    pathField.setSelectAllWhenFocused (true);
    pathField.setTabKeyUsedAsCharacter (false);
    pathField.setEscapeAndReturnKeysConsumed (true);
    pathField.setText (currentFile.getFullPathName(), false);
    shownPath = pathField.getText();
    pathField.addComponentListener (this);
    pathField.onFocusGained = [this] { showPath(); };
    pathField.onFocusLost = [this] { showPath(); };

    browseButton.onClick = [this] { browse(); };
    pathField.onReturnKey = [this]
    {
        applyTypedPath();
        focusDialogLater();
    };
}

BetterFileSelector::~BetterFileSelector()
{
    pathField.removeComponentListener (this);
    masterReference.clear();
    chooser.reset();
}

void BetterFileSelector::setCurrentFile (const juce::File& f, juce::NotificationType n)
{
    if (f.getFullPathName().equalsIgnoreCase (currentFile.getFullPathName()))
        return;

    currentFile = f;
    pathField.setText (f.getFullPathName(), false);
    shownPath = pathField.getText();
    showPath();
    fileBroadcaster.sendMessage (n, f);
}

void BetterFileSelector::showPath()
{
    // What the user typed stays as typed.
    if (pathField.getText() != shownPath)
        return;

    const auto text = currentFile.getFullPathName();

    if (text != pathField.getText())
        pathField.setText (text, false);

    shownPath = text;
}

void BetterFileSelector::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        showPath();
}

void BetterFileSelector::applyTypedPath()
{
    const auto text = pathField.getText();

    // The platform's own test, a path from the root (or the home folder): a drive letter or a
    // leading backslash is no path here, and that test would refuse every path typed here.
    if (juce::File::isAbsolutePath (text))
        setCurrentFile (juce::File (text), juce::sendNotificationAsync);
    else if (text.isEmpty())
        setCurrentFile (juce::File(), juce::sendNotificationAsync);
}

void BetterFileSelector::focusDialogLater()
{
    if (auto* d = findParentComponentOfClass<Dialog>())
        SafeAsyncCall::callWithDelay<Dialog> (
            *d,
            [] (Dialog& dialog)
            {
                if (dialog.isShowing())
                    dialog.grabKeyboardFocus();
            },
            100);
}

void BetterFileSelector::browse()
{
    if (directory)
    {
        chooseDirectory (false);
        return;
    }

    // Asynchronous choosers: a plug-in must not spin a modal loop inside its host.
    chooser = std::make_unique<juce::FileChooser> (save ? "Select file to save" : "Select file to open", currentFile,
                                                   wildcard);
    const auto flags = save ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                               juce::FileBrowserComponent::warnAboutOverwriting)
                            : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    juce::Component::SafePointer<BetterFileSelector> safeThis (this);
    chooser->launchAsync (flags,
                          [safeThis] (const juce::FileChooser& fc)
                          {
                              if (safeThis == nullptr)
                                  return;

                              if (!fc.getResults().isEmpty())
                                  safeThis->setCurrentFile (fc.getResult(), juce::sendNotificationAsync);

                              safeThis->focusDialogLater();
                          });
}

void BetterFileSelector::chooseDirectory (bool askedBefore)
{
    chooser = std::make_unique<juce::FileChooser> ("Select directory", currentFile, wildcard);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    juce::Component::SafePointer<BetterFileSelector> safeThis (this);
    chooser->launchAsync (
        flags,
        [safeThis, askedBefore] (const juce::FileChooser& fc)
        {
            if (safeThis == nullptr)
                return;

            if (fc.getResults().isEmpty())
            {
                // A chooser reopened after the question ends the action as it is.
                if (!askedBefore)
                    safeThis->focusDialogLater();

                return;
            }

            const auto folder = fc.getResult();
            const auto notEmpty =
                folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 0;

            if (notEmpty && safeThis->save)
            {
                juce::NativeMessageBox::showOkCancelBox (
                    juce::MessageBoxIconType::QuestionIcon, "Use existing directory",
                    "The directory you've selected is not empty. Press OK to continue anyway or cancel to choose an "
                    "empty directory",
                    safeThis.getComponent(),
                    juce::ModalCallbackFunction::create (
                        [safeThis, folder] (int result)
                        {
                            if (safeThis == nullptr)
                                return;

                            if (result != 0)
                            {
                                safeThis->setCurrentFile (folder, juce::sendNotificationAsync);
                                safeThis->focusDialogLater();
                            }
                            else
                                safeThis->chooseDirectory (true);
                        }));
                return;
            }

            safeThis->setCurrentFile (folder, juce::sendNotificationAsync);
            safeThis->focusDialogLater();
        });
}

// FileSelector ----------------------------------------------------------------------------

namespace
{
BetterFileSelector* createBetterFileSelector (const juce::var& description)
{
    const auto isDir = (bool) description[Directory];
    auto title = description[Text].toString();

    if (title.isEmpty())
        title = isDir ? "Directory" : "File";

    return new BetterFileSelector (title, juce::File(), isDir, (bool) description[SaveFile],
                                   description[Wildcard].toString());
}
} // namespace

FileSelector::FileSelector (Dialog& dialog, int width, const juce::var& description)
    : LabelledComponent (dialog, width, description, createBetterFileSelector (description))
{
    isDirectory = (bool) description[Directory];
    dialog.stateTracker.registerComponentToUpdate (&getSelector().getTextEditor());

    getSelector().fileBroadcaster.addListener (
        this,
        [] (FileSelector& fs, juce::File f)
        {
            fs.writeState (f.getFullPathName());
            fs.callOnValueChange ("submit");
        },
        false);

    setSize (width, 32);
    resized();
}

FileSelector::~FileSelector()
{
    masterReference.clear();
}

void FileSelector::postInit()
{
    LabelledComponent::postInit();
    const auto value = getValueFromGlobalState();
    auto& field = getSelector().getTextEditor();
    field.applyFontToAllText (Dialog::getDefaultFont (*this).first);
    field.setIndents (8, 8);
    getSelector().setCurrentFile (getFileFromValue (value), juce::dontSendNotification);
    getSelector().showPath();
}

juce::Result FileSelector::checkGlobalState (juce::var)
{
    auto& selector = getSelector();
    auto f = selector.getCurrentFile();
    const auto typed = selector.getTextEditor().getText();

    // What is in the field counts, also when Return was never pressed: else the page would go
    // on with another path than the one it shows.
    if (typed != f.getFullPathName() && juce::File::isAbsolutePath (typed))
        f = juce::File (typed);

    if (isDirectory && f != juce::File() && !f.isDirectory())
        f.createDirectory();

    const auto path = f.getFullPathName();
    const auto valid = path.isNotEmpty() && !f.isRoot() && (f.isDirectory() || f.existsAsFile());

    // A file to write need not exist yet, but its path must be kept.
    if (valid || ((bool) infoObject[SaveFile] && path.isNotEmpty()))
    {
        writeState (path);
        return juce::Result::ok();
    }

    if (required)
        return juce::Result::fail (juce::String ("You need to select a ") + (isDirectory ? "directory" : "file"));

    return juce::Result::ok();
}

// ColourChooser ---------------------------------------------------------------------------

ColourChooser::ColourChooser (Dialog& dialog, int width, const juce::var& description)
    : LabelledComponent (
          dialog, width, description,
          new juce::ColourSelector (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop |
                                        juce::ColourSelector::editableColour | juce::ColourSelector::showColourspace,
                                    2, 0)),
      selectorLook (std::make_unique<juce::LookAndFeel_V4>())
{
    auto& selector = getSelector();
    selector.setLookAndFeel (selectorLook.get());
    selector.setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector.addChangeListener (this);
    simple_css::appendDefaultInlineStyle (&selector, "height: 130px");
}

ColourChooser::~ColourChooser()
{
    getSelector().removeChangeListener (this);
    getSelector().setLookAndFeel (nullptr);
    selectorLook.reset();
}

void ColourChooser::postInit()
{
    LabelledComponent::postInit();
    const auto value = (juce::int64) getValueFromGlobalState();
    getSelector().setCurrentColour (juce::Colour ((juce::uint32) value), juce::dontSendNotification);
}

void ColourChooser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto c = getSelector().getCurrentColour();
    writeState ((juce::int64) c.getARGB());
}

// CodeEditor ------------------------------------------------------------------------------

CodeEditor::CodeEditor (Dialog& dialog, int width, const juce::var& description)
    : LabelledComponent (dialog, width, description, new EditorType())
{
    simple_css::setDefaultInlineStyle (editor.get(), "height: 360px;");
    setSize (width, 360);
}

void CodeEditor::postInit()
{
    LabelledComponent::postInit();
    getEditorType().syntax = infoObject[Syntax].toString();
    getEditorType().document.replaceAllContent (getValueFromGlobalState().toString());
}

juce::Result CodeEditor::checkGlobalState (juce::var)
{
    // Succeeds: failing here would leave a page with a code editor unable to go forwards, and
    // the dialog's own property editor holds one.
    writeState (getEditorType().document.getAllContent());
    return juce::Result::ok();
}

} // namespace vezu::multipage::factory
