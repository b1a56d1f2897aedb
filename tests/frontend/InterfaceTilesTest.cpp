// The floating tiles of the product's interface: the seven panels with their data, none over a
// control the user needs to reach, each showing its content at every zoom factor; and the
// section frames, each holding something to see.

#include "FrontendTestSupport.h"

#include "frontend/FrontendProcessorEditor.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/content/ScriptFloatingTile.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/floatingtiles/CustomSettingsWindow.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/presetbrowser/PresetBrowser.h"
#include "ui/presetbrowser/PresetBrowserColumn.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace
{

using namespace vezu;
using Tile = ScriptingApi::Content::ScriptFloatingTile;

// Walks the script processors below the root chain and returns the content of the first one marked
// as the front interface, or null if there is none. The content belongs to the processor and must
// not be used after it.
ScriptingApi::Content* interfaceTilesInterfaceContent (FrontendProcessor& p)
{
    ProcessorIterator<JavascriptMidiProcessor> it (&p.getRootChain());

    while (auto* s = it.getNextProcessor())
        if (s->isFrontInterface())
            return s->getContent();

    return nullptr;
}

} // namespace

// One pass gathers the tiles and the sliders, buttons and combo boxes; the overlap check runs
// afterwards, because a tile may come before a control in the component list.
TEST (InterfaceTiles, TheSevenTilesCarryTheirPanelDataAndCoverNoControl)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);
    auto* content = interfaceTilesInterfaceContent (*p);
    ASSERT_NE (content, nullptr);

    juce::StringArray found;
    juce::Array<juce::Rectangle<int>> controls;
    juce::Array<std::pair<juce::String, juce::Rectangle<int>>> tiles;

    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* c = content->getComponentByIndex (i);
        const auto type = c->getObjectName().toString();

        if (auto* tile = dynamic_cast<Tile*> (c))
        {
            const auto& d = tile->getTileDescription();
            auto line = d["Type"].toString();

            // Only a tile bound to a module gets the id and index added, so a line reads
            // "FilterDisplay UltraEqs 2" for a filter display and just "PresetBrowser" for the
            // browser.
            if (d.hasProperty ("ProcessorId"))
                line << " " << d["ProcessorId"].toString() << " " << (int) d["Index"];

            found.add (line);
            tiles.add ({ c->getName().toString(), c->getPosition() });

            // Colours go to the colour data under the panel's names, and no layout is set.
            EXPECT_TRUE (d["ColourData"].hasProperty ("itemColour1")) << line;
            EXPECT_FALSE (d["ColourData"].hasProperty ("itemColour")) << line;
            EXPECT_FALSE (d.hasProperty ("LayoutData")) << line;

            if (d["Type"].toString() == "FilterDisplay")
            {
                EXPECT_FALSE ((bool) d["FollowWorkspace"]) << line;
            }
        }
        else if (type == "ScriptSlider" || type == "ScriptButton" || type == "ScriptComboBox")
            controls.add (c->getPosition());
    }

    // Sorting makes the comparison independent of the component order. The joined string fixes the
    // number of tiles too: a missing or an eighth one changes it.
    found.sort (false);
    EXPECT_EQ (found.joinIntoString (" | "),
               "AboutPagePanel | CustomSettings | FilterDisplay Parametriq EQ1 -1 | FilterDisplay UltraEqs 0 | "
               "FilterDisplay UltraEqs 1 | FilterDisplay UltraEqs 2 | PresetBrowser");

    for (const auto& [name, bounds] : tiles)
    {
        EXPECT_TRUE (juce::Rectangle<int> (1000, 600).contains (bounds)) << name;

        for (const auto& control : controls)
            EXPECT_FALSE (bounds.intersects (control)) << name << " covers a control at " << control.toString();
    }

    auto* aboutTile = dynamic_cast<Tile*> (content->getComponent ("AboutBadge"));
    ASSERT_NE (aboutTile, nullptr);
    EXPECT_EQ (aboutTile->getPosition().getWidth(), 80);
    EXPECT_EQ (aboutTile->getPosition().getHeight(), 30);

    const auto& about = aboutTile->getTileDescription();
    EXPECT_TRUE ((bool) about["ShowVersion"] && (bool) about["UseCustomImage"]);
    EXPECT_FALSE ((bool) about["ShowProductName"] || (bool) about["BuildDate"]);

    auto* zoomTile = dynamic_cast<Tile*> (content->getComponent ("ZoomSettings"));
    ASSERT_NE (zoomTile, nullptr);
    const auto& zoom = zoomTile->getTileDescription();
    EXPECT_TRUE ((bool) zoom["ScaleFactor"]);
    // The flag puts the JSON on one line, so the list is compared as text, order included. The
    // chooser in the next test is expected to offer four items, one for each factor.
    EXPECT_EQ (juce::JSON::toString (zoom["ScaleFactorList"], true), "[0.5, 0.75, 1.0, 1.25]");
}

// At each zoom the list offers, every tile's panel lies inside its tile and the window, and the
// preset browser shows its Save Preset button above at least two whole rows of presets: at 64
// pixels high the button left the list a strip too thin for one name.
TEST (InterfaceTiles, EveryTileShowsItsContentAtEveryZoomFactor)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> ed (p->createEditorIfNeeded());
    auto* editor = dynamic_cast<FrontendProcessorEditor*> (ed.get());
    ASSERT_NE (editor, nullptr);

    auto* settingsWindow = test::findChild<CustomSettingsWindow> (*editor);
    ASSERT_NE (settingsWindow, nullptr);
    auto* zoom = settingsWindow->getChooser (CustomSettingsWindow::ScaleFactor);
    ASSERT_EQ (zoom->getNumItems(), 4);

    auto* browser = test::findChild<PresetBrowser> (*editor);
    ASSERT_NE (browser, nullptr);
    auto* presets = browser->getColumn (2);
    ASSERT_NE (presets, nullptr);
    auto& list = presets->getListBox();
    auto& save = browser->getSaveButton();

    // Maps a component's bounds into the editor's coordinates, with the transforms of the parents
    // in between included, so components at different depths can be compared.
    const auto inEditor = [editor] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };

    for (int item = 0; item < zoom->getNumItems(); ++item)
    {
        // The synchronous notification runs the chooser's listeners before the call returns, so
        // the editor must already have its new size when the width is checked below.
        zoom->setSelectedId (zoom->getItemId (item), juce::sendNotificationSync);
        const auto scale = zoom->getItemText (item);
        // The item text is read as a percentage of the unscaled width of 1000 pixels: 75 gives
        // 1000 * 75 / 100 = 750.
        ASSERT_EQ (editor->getWidth(), juce::roundToInt (1000 * zoom->getItemText (item).getDoubleValue() / 100.0))
            << scale;

        int tiles = 0;
        // Visits the component tree below the content. An ASSERT inside the lambda leaves just
        // that call, not the test, and needs the void return type. A tile without a panel is not
        // counted, but its children are still visited.
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* tile = dynamic_cast<FloatingTile*> (&c); tile != nullptr && tile->getCurrentFloatingPanel())
            {
                auto* panel = dynamic_cast<juce::Component*> (tile->getCurrentFloatingPanel());
                ASSERT_NE (panel, nullptr);
                const auto area = inEditor (*panel);
                // A panel squeezed to nothing could still count as lying inside its tile, so
                // emptiness is tested on its own.
                EXPECT_FALSE (area.isEmpty()) << scale << " " << tile->getName();
                EXPECT_TRUE (inEditor (*tile).contains (area)) << scale << " " << area.toString();
                EXPECT_TRUE (editor->getLocalBounds().contains (area)) << scale << " " << area.toString();
                ++tiles;
            }

            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*editor->getContentComponent());
        // The count catches a tile that has no panel, since the visitor passes over it without a
        // failure.
        EXPECT_EQ (tiles, 7) << scale;

        ASSERT_TRUE (save.isVisible()) << "the editor's only way to save a preset";
        EXPECT_EQ (save.getButtonText(), "Save Preset");
        EXPECT_TRUE (inEditor (*browser).contains (inEditor (save))) << scale;

        ASSERT_TRUE (list.isVisible());
        // Two conditions belong together: the list has room for two rows here, and its model has
        // two presets to fill them on the next line.
        EXPECT_GE (list.getHeight(), 2 * list.getRowHeight()) << scale << ": the list shows fewer than two presets";
        EXPECT_GE (list.getModel()->getNumRows(), 2);
        EXPECT_TRUE (inEditor (*browser).contains (inEditor (list))) << scale;
        EXPECT_FALSE (inEditor (save).intersects (inEditor (list))) << scale;
    }

    ed = nullptr;
    p->editorBeingDeleted (nullptr);
}

// Each section frame holds at least one thing to see: a visible component of some size inside
// it, and an image among them that is not fully transparent.
TEST (InterfaceTiles, EverySectionFrameHoldsVisibleContent)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* content = interfaceTilesInterfaceContent (*p);
    ASSERT_NE (content, nullptr);

    int frames = 0;

    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* frame = content->getComponentByIndex (i);
        const auto name = frame->getName().toString();

        if (!name.startsWith ("Frame"))
            continue;

        ++frames;
        juce::StringArray held;

        for (int j = 0; j < content->getNumComponents(); ++j)
        {
            auto* c = content->getComponentByIndex (j);
            const auto type = c->getObjectName().toString();
            const auto bounds = c->getPosition();

            // A rectangle contains itself, so without the type test a frame that is a panel would
            // count as its own content. A component that lies partly outside the frame does not
            // count, nor does one with an empty area.
            if (type == "ScriptPanel" || bounds.isEmpty() || !frame->getPosition().contains (bounds) ||
                !(bool) c->getScriptObjectProperty ("visible"))
                continue;

            if (type == "ScriptImage" && (double) c->getScriptObjectProperty ("alpha") <= 0.0)
                continue;

            held.add (c->getName().toString());
        }

        EXPECT_FALSE (held.isEmpty()) << name << " is an empty frame";
    }

    // If the frames were renamed, the loop would skip them and pass with nothing checked; the
    // count turns that into a failure.
    EXPECT_EQ (frames, 8);
}

// The product's preset browser offers the collection items in its "more" menu, for all presets
// and, once a category is chosen, for that category.
TEST (InterfaceTiles, ThePresetBrowsersMoreMenuOffersTheCollectionItems)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> ed (p->createEditorIfNeeded());
    auto* editor = dynamic_cast<FrontendProcessorEditor*> (ed.get());
    ASSERT_NE (editor, nullptr);
    auto* browser = test::findChild<PresetBrowser> (*editor);
    ASSERT_NE (browser, nullptr);

    // Builds the menu anew on each call, so the text reflects the category chosen at that moment,
    // and writes it as one line with "-" for a separator.
    const auto texts = [browser]
    {
        juce::StringArray s;
        const auto m = browser->createMoreMenu();

        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            s.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);

        return s.joinIntoString ("|");
    };

    // The wording for all presets applies just while no category is chosen; if the browser opens
    // with one selected, this comparison is skipped.
    if (!browser->getCurrentCategory().isDirectory())
    {
        EXPECT_EQ (texts(), "Show Preset Folder|-|Import all presets from Clipboard|Export all presets to Clipboard|-|"
                            "Import all presets from Collection|Export all presets as Collection");
    }

    const auto bank = browser->getRootFolder().getChildFile ("Collected");
    const auto category = bank.getChildFile ("Drive");
    ASSERT_TRUE (category.createDirectory().wasOk());
    ASSERT_TRUE (category.getChildFile ("A.preset").replaceWithText ("<Preset/>"));
    // Column 0 takes the bank and column 1 the category, with the bank first because the category
    // is a folder inside it. The ASSERT below makes sure the choice took effect before the menu's
    // wording is compared.
    browser->selectionChanged (0, 0, bank, false);
    browser->selectionChanged (1, 0, category, false);
    ASSERT_EQ (browser->getCurrentCategory(), category);

    // The scope ends with the category folder's name, so one expected item reads "Import presets
    // in Drive from Clipboard".
    const auto scope = juce::String ("presets in Drive");
    EXPECT_EQ (texts(), "Show Preset Folder|-|Import " + scope + " from Clipboard|Export " + scope +
                            " to Clipboard|-|Import " + scope + " from Collection|Export " + scope + " as Collection");

    ed = nullptr;
    p->editorBeingDeleted (nullptr);
}
