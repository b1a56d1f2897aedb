/*
 * Turns a value or a panel's description into JSON text, lets it be viewed or edited, and hands
 * the parsed result on. The constructors all end in setup(), which builds the document, the editor
 * and the child components that the other methods use without null checks. Apply and F5 meet in
 * apply(): a set callback comes first and gets the parsed value, otherwise replace() loads the
 * text into the edited panel. On both paths a parse error goes to showError and nothing is
 * applied.
 */
#include "ui/floatingtiles/JSONEditor.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "runtime/text/JSONReader.h"
#include "ui/codeeditor/JavascriptTokeniser.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/look/CodeEditorColours.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu
{

namespace
{
juce::Result parseJSON (const juce::String& text, juce::var& result)
{
    return JSONReader::parse (text, result).toResult();
}

// JUCE's writer ignores its decimal-places argument, so numbers are rounded in a copy first.
juce::var withRoundedNumbers (const juce::var& v, double scale)
{
    if (v.isDouble())
    {
        const auto d = (double) v;
        // With a scale of 1.0e8, 0.1234567891 becomes 12345678.91, is rounded to 12345679 and
        // divided back to 0.12345679.
        const auto r = std::round (d * scale) / scale;
        // A huge number can overflow to infinity when scaled, and NaN stays NaN; in both cases the
        // value is kept as it came.
        return std::isfinite (r) ? juce::var (r) : v;
    }

    if (auto* a = v.getArray())
    {
        juce::Array<juce::var> copy;

        for (const auto& e : *a)
            copy.add (withRoundedNumbers (e, scale));

        return copy;
    }

    // Only a plain DynamicObject is rebuilt. An object of a derived class is returned as it is,
    // because a plain copy would lose its type and behaviour.
    if (auto* o = v.getDynamicObject(); o != nullptr && typeid (*o) == typeid (juce::DynamicObject))
    {
        // A var shares its object by reference, so rounding in place would change the caller's
        // data.
        auto* copy = new juce::DynamicObject();

        for (const auto& p : o->getProperties())
            copy->setProperty (p.name, withRoundedNumbers (p.value, scale));

        return juce::var (copy);
    }

    return v;
}
} // namespace

juce::String JSONEditor::toText (const juce::var& value)
{
    return juce::JSON::toString (withRoundedNumbers (value, 1.0e8), false, 8);
}

JSONEditor::JSONEditor (ObjectWithDefaultProperties* panel)
    : creationTime (juce::Time::getMillisecondCounter()), parseFunction (parseJSON)
{
    setName ("JSON Editor");
    // Kept as a safe pointer to the component, so a panel deleted while the editor is open reads
    // as null in apply() and replace().
    editedObject = dynamic_cast<juce::Component*> (panel);
    setup (panel != nullptr ? toText (panel->toDynamicObject()) : juce::String(), nullptr, false);
}

JSONEditor::JSONEditor (const juce::String& text, juce::CodeTokeniser* tokeniserToUse)
    : creationTime (juce::Time::getMillisecondCounter()), parseFunction (parseJSON)
{
    setName ("External Script Preview");
    setup (text, tokeniserToUse, true);
}

JSONEditor::JSONEditor (const juce::var& value)
    : creationTime (juce::Time::getMillisecondCounter()), parseFunction (parseJSON)
{
    setup (toText (value), nullptr, true);
}

FloatingTilePopup* JSONEditor::showViewer (juce::Component& view, const juce::var& value)
{
    const auto* o = value.getDynamicObject();

    // Derived object types are refused as well: only arrays and plain property objects have a
    // useful text form here.
    if (!value.isArray() && (o == nullptr || typeid (*o) != typeid (juce::DynamicObject)))
        return nullptr;

    auto* tile = view.findParentComponentOfClass<FloatingTile>();
    auto* root = tile != nullptr ? tile->getRootFloatingTile() : nullptr;

    if (root == nullptr)
        return nullptr;

    auto* viewer = new JSONEditor (value);
    viewer->setName ("JSON Viewer");
    viewer->setSize (600, 400);
    // The popup's point is relative to the view: one of 200 x 30 gives (100, 30), the middle of
    // its lower edge.
    return root->showPopupForComponent (viewer, &view, { view.getWidth() / 2, view.getHeight() });
}

JSONEditor::~JSONEditor()
{
    if (document != nullptr)
        document->removeListener (this);

    // The editor reads the document until it goes.
    editor = nullptr;
    document = nullptr;
}

void JSONEditor::setup (const juce::String& text, juce::CodeTokeniser* tokeniserToUse, bool readOnly)
{
    showError = [] (const juce::String& title, const juce::String& message)
    { AlertHelpers::showMessageWindow (title, message, 3); };

    tokeniser.reset (tokeniserToUse != nullptr ? tokeniserToUse : new JavascriptTokeniser());

    document = std::make_unique<juce::CodeDocument>();
    document->replaceAllContent (text);
    document->setSavePoint();
    document->clearUndoHistory();
    // Added after the first fill, so loading the text does not count as an edit. The undo history
    // is cleared before this for a similar reason: undo must not go back to an empty document.
    document->addListener (this);

    // The editor keeps a reference to the document and a pointer to the tokeniser, so both must
    // exist before it and outlive it.
    editor = std::make_unique<juce::CodeEditorComponent> (*document, tokeniser.get());
    addAndMakeVisible (*editor);
    applyDarkCodeEditorColours (*editor);
    editor->setReadOnly (readOnly);

    auto font = juce::Font ("Consolas", 14.0f, juce::Font::plain);
    editor->setFont (font.withHeight (17.0f));

    addStatusComponents();

    constrainer.setMinimumSize (200, 300);
    // Added last so that it lies above the apply button, whose lower right corner it shares.
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);
    addAndMakeVisible (*resizer);
}

void JSONEditor::addStatusComponents()
{
    statusLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*statusLabel);
    statusLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0xff363636));
    statusLabel->setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
    statusLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    statusLabel->setEditable (false, false);

    applyButton = std::make_unique<juce::TextButton> ("Apply");
    addAndMakeVisible (*applyButton);
    applyButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    applyButton->addListener (this);
    applyButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xa2616161));
}

void JSONEditor::setParseFunction (ParseFunction f)
{
    parseFunction = std::move (f);
    // Set closeAfterApply after installing the functions, since both this setter and setCallback()
    // clear it.
    closeAfterApply = false;
}

void JSONEditor::setCallback (Callback f)
{
    applyCallback = std::move (f);
    closeAfterApply = false;
}

void JSONEditor::setEditable (bool shouldBeEditable)
{
    editor->setReadOnly (!shouldBeEditable);
}

void JSONEditor::executeCallback()
{
    juce::var value;
    // An empty parse function counts as success, and the callback then gets a void value.
    auto result = parseFunction ? parseFunction (document->getAllContent(), value) : juce::Result::ok();

    if (result.failed())
    {
        showError (errorTitle, result.getErrorMessage());
        return;
    }

    if (applyCallback)
        applyCallback (value);

    if (closeAfterApply)
    {
        // The popup may be closed by other means during the delay, so the timer checks a safe
        // pointer instead of using this.
        juce::Component::SafePointer<JSONEditor> safe (this);

        juce::Timer::callAfterDelay (200,
                                     [safe]
                                     {
                                         if (safe != nullptr)
                                             if (auto* p = safe->findParentComponentOfClass<FloatingTilePopup>())
                                                 p->deleteAndClose();
                                     });
    }
}

void JSONEditor::replace()
{
    auto* panelComponent = editedObject.getComponent();
    auto* panel = dynamic_cast<ObjectWithDefaultProperties*> (panelComponent);

    if (panel == nullptr)
        return;

    juce::var value;
    // Uses the JSON parser directly: a function given to setParseFunction() has no say when a
    // panel is edited.
    auto result = parseJSON (document->getAllContent(), value);

    // A panel reads only an object; anything else (a number, a list, null) would reset it to
    // its defaults.
    if (result.wasOk() && (value.getDynamicObject() == nullptr || value.isArray()))
        result = juce::Result::fail ("The description is no JSON object: nothing was changed");

    if (result.failed())
    {
        showError (errorTitle, result.getErrorMessage());
        return;
    }

    panel->fromDynamicObject (value);

    // The description may have changed layout, folding or mouse handling, which belong to the
    // enclosing tile, so the tile is refreshed along with the panel.
    if (auto* content = dynamic_cast<FloatingTileContent*> (panel))
    {
        if (auto* tile = content->getParentShell())
        {
            tile->refreshRootLayout();
            tile->refreshResizeIcon();
            tile->refreshFoldIcon();
            tile->refreshMouseClickTarget();
            tile->repaint();
        }
    }

    panelComponent->repaint();
}

// Returns whether there was a target, not whether the text was valid. F5 is therefore consumed
// even after a parse error, and passed on when there is neither a callback nor a living panel.
bool JSONEditor::apply()
{
    if (applyCallback)
    {
        executeCallback();
        return true;
    }

    if (editedObject != nullptr)
    {
        replace();
        return true;
    }

    return false;
}

bool JSONEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::F5Key && !key.getModifiers().isShiftDown() &&
        !key.getModifiers().isCtrlDown() && !key.getModifiers().isAltDown())
        return apply();

    return false;
}

void JSONEditor::buttonClicked (juce::Button* b)
{
    if (b == applyButton.get())
        apply();
}

void JSONEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The minimums keep the sizes from going negative. At 600 x 400 the button gets (550, 376, 50,
    // 24), the label the 550 pixels to its left and the editor the 376 rows above; at a width of
    // 30 the label shrinks to zero.
    const auto b = juce::jmin (w, 50);
    const auto s = juce::jmin (h, 24);

    applyButton->setBounds (w - b, h - s, b, s);
    statusLabel->setBounds (0, h - s, w - b, s);
    editor->setBounds (0, 0, w, h - s);
    resizer->setBounds (w - 12, h - 12, 12, 12);
}

void JSONEditor::markEdited()
{
    // Unsigned subtraction stays right when the millisecond counter wraps: created at 4294967000
    // and edited at 500 gives 796, still inside the quiet first second.
    if (juce::Time::getMillisecondCounter() - creationTime < 1000)
        return;

    statusLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0x22ff0000));
    statusLabel->setText ("Press F5 or Apply to apply the changes", juce::dontSendNotification);
}

void JSONEditor::codeDocumentTextInserted (const juce::String&, int)
{
    markEdited();
}

void JSONEditor::codeDocumentTextDeleted (int, int)
{
    markEdited();
}

} // namespace vezu
