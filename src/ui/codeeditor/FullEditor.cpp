/*
 * Lays out the text editor with its two side maps and keeps their view options in a JSON file.
 * storeSetting rereads the file, changes one property, writes it back and then calls applySetting,
 * while the constructor calls applySetting alone for what the file holds. The toggle states of the
 * two buttons decide which maps show, and resized turns them into visibility and bounds, so code
 * that changes a toggle must see that resized runs. The functions at the end let tool components
 * reach an editor near them in the component tree.
 */
#include "ui/codeeditor/FullEditor.h"

#include "engine/settings/GlobalSettingManager.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"
#include "ui/codeeditor/EditorCommands.h"
#include "runtime/gui/PathFactory.h"

namespace mcl
{

namespace
{
// Two lenses joined by a bridge.
juce::Path createGogglesIcon()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.3f, 0.42f, 0.42f);
    p.addEllipse (0.58f, 0.3f, 0.42f, 0.42f);
    p.addPath (vezu::PathFactory::rectangles (
        { { 0.38f, 0.42f, 0.24f, 0.08f }, { 0.0f, 0.18f, 0.08f, 0.2f }, { 0.92f, 0.18f, 0.08f, 0.2f } }));
    // Even-odd filling makes the inner ellipses holes: 0.42 wide outside and 0.26 inside leaves a
    // rim of 0.08.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0.08f, 0.38f, 0.26f, 0.26f);
    p.addEllipse (0.66f, 0.38f, 0.26f, 0.26f);
    return p;
}

// Indented rows, each with a bullet: a table of contents.
juce::Path createTocIcon()
{
    juce::Path p;
    const float rows[][2] = { { 0.0f, 0.05f }, { 0.2f, 0.3f }, { 0.2f, 0.55f }, { 0.0f, 0.8f } };

    for (const auto& r : rows)
    {
        p.addEllipse (r[0], r[1], 0.15f, 0.15f);
        // The width makes up for the indent, so the bars of all rows end at 1.0, as in 0.2 + 0.25
        // + 0.55. The 0.03 offset centres a bar on its bullet: 0.03 + 0.045 is half of 0.15.
        p.addRectangle (r[0] + 0.25f, r[1] + 0.03f, 0.75f - r[0], 0.09f);
    }

    return p;
}

bool isSettingsObject (const juce::var& v)
{
    return v.getDynamicObject() != nullptr && !v.isArray();
}
} // namespace

juce::File FullEditor::getDefaultSettingsFile()
{
    return vezu::GlobalSettingManager::getSettingsDirectory().getChildFile ("code_editor.json");
}

FullEditor::FullEditor (TextDocument& doc, const juce::File& settings)
    : editor (doc), mapIconOn (createGogglesIcon()), mapIconOff (createGogglesIcon()),
      mapButton ("goggles", this, *this), foldMapButton ("toc", this, *this), codeMap (doc), foldMap (doc),
      settingsFile (settings)
{
    setOpaque (true);
    addAndMakeVisible (editor);
    addChildComponent (codeMap);
    addChildComponent (foldMap);
    addAndMakeVisible (mapButton);
    addAndMakeVisible (foldMapButton);

    mapButton.enableToggleMode();
    foldMapButton.enableToggleMode();
    mapButton.setTooltip ("Show the code map");
    foldMapButton.setTooltip ("Show the fold map");
    // Set before the file is read, so the code map shows unless the file turns it off.
    mapButton.setToggleStateAndUpdateIcon (true, true);

    setWantsKeyboardFocus (false);

    // A file that is missing or cannot be parsed leaves the defaults. Values go to applySetting
    // and not to storeSetting, so opening an editor does not write the file.
    if (juce::var parsed; vezu::JSONReader::parseFile (settingsFile, parsed).wasOk())
    {
        if (auto* o = isSettingsObject (parsed) ? parsed.getDynamicObject() : nullptr)
            for (const auto& id :
                 { EditorSettings::mapWidth, EditorSettings::enableHover, EditorSettings::autoAutocomplete,
                   EditorSettings::showStickyLines, EditorSettings::lineBreaks, EditorSettings::enableMap })
                if (o->hasProperty (id))
                    applySetting (id, o->getProperty (id));
    }
}

FullEditor::~FullEditor()
{
    codeMap.closePreview();
}

void FullEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282829));
}

// Hands out the width from the right: the code map first, then the fold map, and the editor gets
// the rest. At 800 wide with both maps shown, a map width of 150 and a longest item name of 100,
// the code map starts at 650, the fold map is 145 wide and starts at 505, and the editor is 505
// wide, or 650 when the fold map overlays it.
void FullEditor::resized()
{
    const auto totalWidth = getWidth();
    auto w = totalWidth;
    const auto h = getHeight();

    codeMap.setVisible (mapButton.getToggleState());
    foldMap.setVisible (foldMapButton.getToggleState());
    editor.getVerticalScrollBar().setVisible (!codeMap.isVisible());
    codeMap.closePreview();

    const auto t = juce::jmin (h, topBandHeight);

    if (codeMap.isVisible())
    {
        const auto g = juce::jmin (w, mapWidth);
        w -= g;
        codeMap.setBounds (w, t, g, h - t);
    }

    if (foldMap.isVisible())
    {
        const juce::Font font (13.0f, juce::Font::bold);
        auto m = 0;

        for (auto* item : foldMap.getItems())
            m = juce::jmax (m, juce::roundToInt (font.getStringWidthFloat (item->name)) + 35);

        const auto width = juce::jmin (w, m + 10);
        foldMap.setBounds (w - width, t, width, h - t);

        if (!foldMapOverlay)
            w -= width;
    }

    editor.setBounds (0, 0, w, h);

    // Leaves the right 18 pixels free. At 800 wide the code map button stands at 754 and the fold
    // map button at 722, both 24 square; the limits keep the sizes from going negative in a tiny
    // window.
    const auto x0 = totalWidth - juce::jmin (totalWidth, 18);
    const auto s = juce::jmin (t, x0);
    mapButton.setBounds (x0 - s + 4, 4, juce::jmax (0, s - 8), juce::jmax (0, t - 8));
    foldMapButton.setBounds (x0 - s - t + 4, 4, juce::jmax (0, t - 8), juce::jmax (0, t - 8));
}

void FullEditor::buttonClicked (juce::Button* b)
{
    // Without the overlay, pressing the fold map button switches the code map off. The map option
    // is stored in the next branch, for the map button alone.
    if (b == &foldMapButton && !foldMapOverlay && mapButton.getToggleState())
        mapButton.setToggleStateAndUpdateIcon (false);

    if (b == &mapButton)
    {
        storeSetting (EditorSettings::enableMap, mapButton.getToggleState());

        if (foldMapButton.getToggleState())
            foldMapButton.setToggleStateAndUpdateIcon (false);
    }

    resized();

    if (foldMapButton.getToggleState())
    {
        foldMap.grabKeyboardFocus();
        foldMap.rebuild();
    }
    else
    {
        editor.grabKeyboardFocus();
    }
}

bool FullEditor::keyPressed (const juce::KeyPress& key)
{
    if (!vezu::TopLevelWindowWithKeyMappings::matches (this, key, EditorCommands::showFoldMap))
        return false;

    // The setter restores the flag on return. While it is set, buttonClicked leaves the code map
    // on and resized does not narrow the editor for the fold map.
    const juce::ScopedValueSetter<bool> overlay (foldMapOverlay, true);
    foldMapButton.setToggleStateAndUpdateIcon (!foldMapButton.getToggleState());
    buttonClicked (&foldMapButton);
    return true;
}

// Settings ------------------------------------------------------------------------------------------

void FullEditor::storeSetting (juce::Component* c, const juce::Identifier& id, const juce::var& value)
{
    if (c == nullptr)
        return;

    if (auto* fe = c->findParentComponentOfClass<FullEditor>())
        fe->storeSetting (id, value);
}

void FullEditor::storeSetting (const juce::Identifier& id, const juce::var& value)
{
    // What cannot be read (a damaged file, one of another version, one without read access) is
    // not replaced: rewriting it would drop every other setting it holds.
    juce::var settings;
    juce::String problem;

    // Read afresh on each call, because other editors may share the file and have changed it
    // since. A missing or blank file is no problem and leads to a new object.
    if (settingsFile.exists())
    {
        juce::String text;
        const auto read =
            vezu::BoundedFileRead::readText (settingsFile, text, (juce::int64) vezu::JSONLimits::defaultMaxBytes);

        if (read != vezu::BoundedFileRead::Outcome::read)
        {
            problem = "Cannot read the code editor settings " + settingsFile.getFullPathName();
        }
        else if (text.trim().isNotEmpty())
        {
            settings = vezu::JSONReader::parse (text);

            if (!isSettingsObject (settings))
                problem = "The code editor settings " + settingsFile.getFullPathName() +
                          " hold no JSON object; the setting applies to this editor only";
        }
    }

    if (problem.isEmpty())
    {
        if (!isSettingsObject (settings))
            settings = new juce::DynamicObject();

        // The var refers to the object, so this changes it in place and the other properties are
        // written back with it.
        settings.getDynamicObject()->setProperty (id, value);
        settingsFile.getParentDirectory().createDirectory();

        // The text goes to a temporary file that replaces the target once it is completely
        // written, so a failed write leaves the old settings in place.
        juce::TemporaryFile temp (settingsFile);
        const auto written = temp.getFile().replaceWithText (juce::JSON::toString (settings, false, 15)) &&
                             temp.overwriteTargetFileWithTemporary();

        if (!written)
            problem = "Cannot write the code editor settings " + settingsFile.getFullPathName();
    }

    if (problem.isNotEmpty() && !settingsProblemReported)
    {
        settingsProblemReported = true;

        if (reportSettingsProblem != nullptr)
            reportSettingsProblem (problem);
    }

    // Applied even if reading or writing failed, so the choice still works in this editor.
    applySetting (id, value);
}

void FullEditor::applySetting (const juce::Identifier& id, const juce::var& value)
{
    if (id == EditorSettings::mapWidth)
    {
        mapWidth = (int) value;
        resized();
    }
    else if (id == EditorSettings::enableHover)
    {
        codeMap.hoverEnabled = (bool) value;
    }
    else if (id == EditorSettings::autoAutocomplete)
    {
        editor.autoShowAutocomplete = (bool) value;
    }
    else if (id == EditorSettings::showStickyLines)
    {
        editor.showStickyLines = (bool) value;
        editor.updateViewTransform();
    }
    else if (id == EditorSettings::lineBreaks)
    {
        editor.setLineBreakEnabled ((bool) value);
    }
    else if (id == EditorSettings::enableMap)
    {
        const auto on = (bool) value;

        if (on != mapButton.getToggleState())
        {
            // Sends no notification, since buttonClicked would store the setting and come back
            // here. The icon must then be updated by hand.
            mapButton.setToggleState (on, juce::dontSendNotification);
            mapButton.refreshShapeColours();
            mapButton.setShape (on ? mapIconOn : mapIconOff, false, true, true);
        }

        resized();
    }
}

// Icons ---------------------------------------------------------------------------------------------

juce::Path FullEditor::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);

    if (key == "goggles")
        return createGogglesIcon();

    if (key == "toc")
        return createTocIcon();

    return {};
}

juce::Array<vezu::PathFactory::Description> FullEditor::getDescriptionList() const
{
    juce::Array<Description> list;
    list.add ({ "goggles", "Shows the code map" });
    list.add ({ "toc", "Shows the fold map" });
    return list;
}

} // namespace mcl

namespace vezu
{

mcl::FullEditor* findCodeEditorIn (juce::Component* c)
{
    if (c == nullptr)
        return nullptr;

    // Checked separately, because findParentComponentOfClass starts at the parent.
    if (auto* e = dynamic_cast<mcl::FullEditor*> (c))
        return e;

    if (auto* e = c->findParentComponentOfClass<mcl::FullEditor>())
        return e;

    for (auto* child : c->getChildren())
        if (auto* e = dynamic_cast<mcl::FullEditor*> (child))
            return e;

    return nullptr;
}

juce::String getSelectedEditorText (juce::Component* c)
{
    auto* e = findCodeEditorIn (c);

    if (e == nullptr)
        return {};

    auto& doc = e->editor.getTextDocument();
    return doc.getNumSelections() > 0 ? doc.getSelectedText (doc.getSelection (0)) : juce::String();
}

bool insertTextIntoEditor (juce::Component* c, const juce::String& text)
{
    auto* e = findCodeEditorIn (c);
    return e != nullptr && e->editor.insert (text);
}

} // namespace vezu
