/*
 * Edits a markdown text, loads and saves it as a file and sends it to a linked preview. The text
 * lives in codeDocument, and currentFile remembers where it belongs: while that is empty, saving
 * asks for a file first. Loading a text or pressing F5 starts a timer that fires once and hands
 * the whole text to the preview, whereas the preview button links the current preview and updates
 * it at once. File dialogs and questions are asynchronous, so their callbacks check that the panel
 * still exists before they use it.
 */
#include "ui/floatingtiles/MarkdownEditorPanel.h"

#include "control/InterfaceServices.h"
#include "engine/settings/DocumentationSettings.h"
#include "runtime/updaters/SafeLambda.h"
#include "ui/codeeditor/Languages.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MarkdownEditorPopups.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"
#include "ui/markdown/MarkdownPreview.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu
{

namespace
{
// Draws the button icons on a grid of about 100 by 100. An unknown name gives an empty path.
juce::Path createMarkdownEditorIcon (const juce::String& name)
{
    juce::Path p;

    const auto page = [&p]
    {
        p.addPath (PathFactory::polygon (
            { { 15.0f, 5.0f }, { 60.0f, 5.0f }, { 85.0f, 30.0f }, { 85.0f, 95.0f }, { 15.0f, 95.0f } }));
    };

    if (name == "new-file")
    {
        page();
        p.addPath (PathFactory::rectangles ({ { 45.0f, 40.0f, 10.0f, 40.0f }, { 30.0f, 55.0f, 40.0f, 10.0f } }));
        p.setUsingNonZeroWinding (false);
    }
    else if (name == "open-file")
    {
        p.addPath (PathFactory::polygon ({ { 5.0f, 20.0f },
                                           { 35.0f, 20.0f },
                                           { 45.0f, 30.0f },
                                           { 95.0f, 30.0f },
                                           { 95.0f, 85.0f },
                                           { 5.0f, 85.0f } }));
    }
    else if (name == "save-file")
    {
        p.addRoundedRectangle (8.0f, 8.0f, 84.0f, 84.0f, 6.0f);
        p.addPath (PathFactory::rectangles ({ { 28.0f, 16.0f, 40.0f, 22.0f }, { 22.0f, 54.0f, 56.0f, 30.0f } }));
        // With even-odd filling, areas covered twice turn into holes, so the two inner rectangles
        // are cut out of the disk.
        p.setUsingNonZeroWinding (false);
    }
    else if (name == "live-preview")
    {
        p = PathFactory::ring ({ 5.0f, 25.0f, 90.0f, 50.0f }, { 35.0f, 35.0f, 30.0f, 30.0f });
    }
    else if (name == "create-link")
    {
        juce::Path chain;
        chain.addRoundedRectangle (5.0f, 35.0f, 50.0f, 30.0f, 15.0f);
        chain.addRoundedRectangle (45.0f, 35.0f, 50.0f, 30.0f, 15.0f);
        // The two outlines overlap between x = 45 and 55 like chain links; only their stroke goes
        // into p.
        juce::PathStrokeType (9.0f).createStrokedPath (p, chain);
    }
    else if (name == "create-image")
    {
        p.addRectangle (5.0f, 15.0f, 90.0f, 70.0f);
        p.addPath (PathFactory::polygon (
            { { 15.0f, 75.0f }, { 40.0f, 40.0f }, { 60.0f, 65.0f }, { 70.0f, 55.0f }, { 85.0f, 75.0f } }));
        p.addEllipse (65.0f, 25.0f, 14.0f, 14.0f);
        // Even-odd again: the hills and the sun are cut out of the frame.
        p.setUsingNonZeroWinding (false);
    }
    else if (name == "create-table")
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                p.addRectangle (5.0f + (float) column * 31.0f, 10.0f + (float) row * 28.0f, 27.0f, 24.0f);
    }

    return p;
}
} // namespace

juce::Path MarkdownEditorPanel::Factory::createPath (const juce::String& name) const
{
    // The icon is looked up by the converted key, so the names tested in
    // createMarkdownEditorIcon() must be in that form.
    const auto id = getIconKey (name);
    registerId (id);
    return createMarkdownEditorIcon (id);
}

// Members are built in the order the class declares them, whatever the order here, so the factory
// passed to the buttons has to be declared before them.
MarkdownEditorPanel::MarkdownEditorPanel (FloatingTile* parent)
    : FloatingTileContent (parent), newButton ("new-file", this, factory), openButton ("open-file", this, factory),
      saveButton ("save-file", this, factory), previewButton ("live-preview", this, factory),
      tableButton ("create-table", this, factory), linkButton ("create-link", this, factory),
      imageButton ("create-image", this, factory)
{
    // The panel's own description lists these seven; the settings window's description has a
    // settings button here open it, but the panel's list holds.
    const std::pair<VezuShapeButton*, const char*> buttons[] = {
        { &newButton, "Create new file" },  { &openButton, "Open file" },     { &saveButton, "Save file" },
        { &previewButton, "Live preview" }, { &tableButton, "Create table" }, { &linkButton, "Create link" },
        { &imageButton, "Create image" },
    };

    for (const auto& [b, tooltip] : buttons)
    {
        b->setTooltip (tooltip);
        addAndMakeVisible (b);
    }

    editor = std::make_unique<mcl::FullEditor> (document);
    editor->editor.setLanguageManager (std::make_unique<mcl::MarkdownLanguageManager>());
    addAndMakeVisible (*editor);
    // The panel takes no keyboard focus itself, which leaves it to the editor inside.
    setWantsKeyboardFocus (false);
    // Starts as an untitled document and schedules the first preview update.
    loadText ({});
}

MarkdownEditorPanel::~MarkdownEditorPanel()
{
    stopTimer();
}

juce::Identifier MarkdownEditorPanel::getPanelId()
{
    static const juce::Identifier id ("Markdown Editor");
    return id;
}

// Looks for a preview only while none is linked, and returns whether there is one afterwards. The
// preview button, in contrast, looks it up anew on each click.
bool MarkdownEditorPanel::initMarkdownPreview()
{
    if (preview == nullptr)
        if (auto* mc = getMainController())
            setPreview (dynamic_cast<MarkdownPreview*> (currentMarkdownPreviewOf (*mc)));

    return preview != nullptr;
}

void MarkdownEditorPanel::setPreview (MarkdownPreview* p)
{
    // Nothing to do for the same preview with its syncer in place, or for null when none is
    // linked. The same preview without a syncer passes through and gets one.
    if (p == preview.getComponent() && (p == nullptr || syncer != nullptr))
        return;

    // The old syncer goes first, so it never exists beside the new link; it was built on the
    // previous preview.
    syncer = nullptr;
    preview = p;

    if (p != nullptr)
    {
        syncer = std::make_unique<mcl::MarkdownPreviewSyncer> (*editor, *p);
        syncer->setEnabled (true);
    }
}

MarkdownPreview* MarkdownEditorPanel::getPreview() const
{
    return preview.getComponent();
}

// The header block for a new file, with the date as day.month.year. For a file named "my-page" the
// first entry reads "keywords: my-page".
juce::String MarkdownEditorPanel::createNewFileText (const juce::String& keyword)
{
    juce::String s;
    s << "---\n"
      << "keywords: " << keyword << "\n"
      << "author: " << DocumentationSettings::getAuthorName() << "\n"
      << "modified: " << juce::Time::getCurrentTime().formatted ("%d.%m.%Y") << "\n"
      << "summary: Please enter a brief description.\n"
      << "---\n\n";
    return s;
}

// Makes the file the document and the target of later saves. JUCE returns an empty string for a
// file it can't read, so callers should check that it exists, as openFile() does.
void MarkdownEditorPanel::loadFile (const juce::File& f)
{
    codeDocument.replaceAllContent (f.loadFileAsString());
    // Otherwise undo could bring back the text of the previous document, which would then be saved
    // into this file.
    codeDocument.clearUndoHistory();
    codeDocument.setSavePoint();
    currentFile = f;
    setDynamicTitle ("Editor - " + f.getFileName());
    // Restarting a running timer begins its wait again, so several loads in quick succession lead
    // to one preview update.
    startTimer (refreshMilliseconds);
}

void MarkdownEditorPanel::loadText (const juce::String& text)
{
    codeDocument.replaceAllContent (text);
    codeDocument.clearUndoHistory();
    // Forgets the previous file, so the next save asks for a name instead of overwriting it.
    currentFile = juce::File();
    setDynamicTitle ("Editor");
    startTimer (refreshMilliseconds);
}

// Returns false for an empty file or a failed write; file, title and save point then stay as they
// were, and the text still counts as unsaved if it did before.
bool MarkdownEditorPanel::saveToFile (const juce::File& f)
{
    if (f == juce::File())
        return false;

    // Line ends are brought to a single "\n" whatever the document uses; the file is written as
    // UTF-8 without a byte order mark.
    const auto text = codeDocument.getAllContent().replace ("\r\n", "\n");

    if (!f.replaceWithText (text, false, false, "\n"))
        return false;

    currentFile = f;
    codeDocument.setSavePoint();
    setDynamicTitle ("Editor - " + f.getFileName());
    return true;
}

// The folder in which the file dialogs start. Without a preview it is empty and the dialog falls
// back to a default folder.
juce::File MarkdownEditorPanel::getDatabaseRoot() const
{
    if (auto* p = getPreview())
        return p->getHolder().getDatabaseRootDirectory();

    return {};
}

namespace
{
// Asks for a markdown file in the database folder; onChosen runs only with a file chosen and the
// panel still there.
template <typename OnChosen>
void markdownEditorPanelChooseFile (MarkdownEditorPanel& panel, std::unique_ptr<juce::FileChooser>& chooser,
                                    const juce::String& title, const juce::File& root, int mode, OnChosen onChosen)
{
    // The panel owns the chooser because an asynchronous dialog needs it alive until the callback;
    // assigning a new one ends a dialog still open.
    chooser = std::make_unique<juce::FileChooser> (title, root, "*.md");
    chooser->launchAsync (
        mode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<MarkdownEditorPanel> (&panel), onChosen] (const juce::FileChooser& fc)
        {
            const auto f = fc.getResult();

            // A cancelled dialog returns an empty file.
            if (safe != nullptr && f != juce::File())
                onChosen (*safe, f);
        });
}
} // namespace

void MarkdownEditorPanel::createNewFile()
{
    markdownEditorPanelChooseFile (
        *this, chooser, "Create new file", getDatabaseRoot(), juce::FileBrowserComponent::saveMode,
        [] (MarkdownEditorPanel& panel, const juce::File& f)
        {
            const auto name = f.getFileNameWithoutExtension();

            // The name also serves as a URL, so it is refused if sanitizing would change it at
            // all. Nothing has been written at that point.
            if (name != MarkdownLinkHelpers::getSanitizedFilename (name))
            {
                AlertHelpers::showMessageWindow (
                    "No valid URL", "You need to use a valid URL for the file name\nNo whitespace, no uppercase", 3);
                return;
            }

            // The extension is forced: "intro" and "intro.txt" both become "intro.md".
            const auto file = f.withFileExtension ("md");
            file.replaceWithText (createNewFileText (name), false, false, "\n");
            // Reads the file back from disk, which also sets the title and makes it the target for
            // saving.
            panel.loadFile (file);
        });
}

void MarkdownEditorPanel::openFile()
{
    markdownEditorPanelChooseFile (*this, chooser, "Load file", getDatabaseRoot(), juce::FileBrowserComponent::openMode,
                                   [] (MarkdownEditorPanel& panel, const juce::File& f)
                                   {
                                       // A name typed into the dialog may not exist; loading it
                                       // would replace the current text with an empty one.
                                       if (f.existsAsFile())
                                           panel.loadFile (f);
                                   });
}

void MarkdownEditorPanel::saveFile()
{
    // A document that already has a file is written straight back, without dialog or question.
    if (currentFile != juce::File())
    {
        saveToFile (currentFile);
        return;
    }

    markdownEditorPanelChooseFile (
        *this, chooser, "Save file", getDatabaseRoot(), juce::FileBrowserComponent::saveMode,
        [] (MarkdownEditorPanel& panel, const juce::File& f)
        {
            if (!f.existsAsFile())
            {
                panel.saveToFile (f);
                return;
            }

            AlertHelpers::showOkCancelWindowAsync (
                "Overwrite file", "Do you want to overwrite " + f.getFileName(), 0,
                [safe = juce::Component::SafePointer<MarkdownEditorPanel> (&panel), f] (bool ok)
                {
                    if (ok && safe != nullptr)
                        safe->saveToFile (f);
                });
        });
}

void MarkdownEditorPanel::updatePreview()
{
    if (auto* p = getPreview())
        p->setNewText (codeDocument.getAllContent(), false);
}

// Takes ownership of the popup. On the early return the unique_ptr deletes it; otherwise release()
// hands it to the tile.
void MarkdownEditorPanel::showPopup (std::unique_ptr<juce::Component> popup, juce::Component* attachTo)
{
    auto* tile = getParentShell();

    if (tile == nullptr || attachTo == nullptr)
        return;

    // The popup points at the middle of the button's lower edge.
    tile->showPopupForComponent (popup.release(), attachTo, { attachTo->getWidth() / 2, attachTo->getHeight() });
}

void MarkdownEditorPanel::focusEditorLater()
{
    SafeAsyncCall::callAsync<MarkdownEditorPanel> (*this,
                                                   [] (MarkdownEditorPanel& p)
                                                   {
                                                       // The call arrives later, when the editor may be
                                                       // hidden, and JUCE expects a component to be showing
                                                       // when it grabs the focus.
                                                       if (p.editor != nullptr && p.editor->editor.isShowing())
                                                           p.editor->editor.grabKeyboardFocus();
                                                   });
}

void MarkdownEditorPanel::buttonClicked (juce::Button* b)
{
    using namespace MarkdownEditorPopupComponents;

    if (b == &newButton)
        createNewFile();
    else if (b == &openButton)
        openFile();
    else if (b == &saveButton)
        saveFile();
    else if (b == &previewButton)
    {
        // Links whichever preview is current now, replacing an earlier one; if there is none, the
        // link is dropped and the update below does nothing.
        if (auto* mc = getMainController())
            setPreview (dynamic_cast<MarkdownPreview*> (currentMarkdownPreviewOf (*mc)));

        updatePreview();
    }
    else if (b == &tableButton)
        showPopup (std::make_unique<TableCreator> (this), b);
    else if (b == &linkButton)
        showPopup (std::make_unique<LinkCreator> (this), b);
    else if (b == &imageButton)
        showPopup (std::make_unique<ImageCreator> (this), b);
}

bool MarkdownEditorPanel::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::F5Key))
    {
        // F5 goes through the timer too, so the preview follows after refreshMilliseconds rather
        // than at once.
        startTimer (refreshMilliseconds);
        return true;
    }

    // The command modifier is Cmd on macOS and Ctrl elsewhere.
    if (key == juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0))
    {
        saveFile();
        return true;
    }

    return false;
}

void MarkdownEditorPanel::timerCallback()
{
    // Makes the timer fire once per start; without it the whole text would be sent again at each
    // interval.
    stopTimer();
    updatePreview();
}

void MarkdownEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColourHolder().getColour (ColourHolder::bgColour));
}

// Stacks an optional 18 pixel title strip, a gap of 10, the button row of 46 and the editor. The
// jmin calls limit each part to the height left, so a very small panel gets empty areas, not
// negative ones.
void MarkdownEditorPanel::resized()
{
    auto area = getLocalBounds();

    if (showTitleBar())
        area.removeFromTop (18);

    area.removeFromTop (juce::jmin (10, area.getHeight()));
    auto row = area.removeFromTop (juce::jmin (46, area.getHeight())).withTrimmedLeft (10);
    const auto size = juce::jmax (0, juce::jmin (30, row.getHeight()));

    for (auto* b : { &newButton, &openButton, &saveButton, &previewButton, &tableButton, &linkButton, &imageButton })
    {
        // Buttons are 30 wide with gaps of 8, so they start at x = 10, 48, 86 and so on, centred
        // in the row's height.
        b->setBounds (row.removeFromLeft (size).withSizeKeepingCentre (size, size));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
    }

    // Caps the editor's width and centres it: a panel 2400 wide leaves 200 free on both sides.
    const auto width = juce::jmin (2000, area.getWidth());
    editor->setBounds (area.withSizeKeepingCentre (width, area.getHeight()));
}

} // namespace vezu
