// A preset tree in a temporary folder, a main controller whose presets live there, and the
// clicks a user gives a list row.
#pragma once

#include "engine/userpresets/UserPresetHandler.h"
#include "support/ModuleHostFixtures.h"
#include "ui/presetbrowser/PresetBrowser.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Writes a minimal preset file and creates its folders as needed. The attributes are pasted into
// the tag unchanged, so they must start with a space and be valid XML, as in ' Notes="Bright
// lead"'.
inline void writePreset (const juce::File& f, const juce::String& attributes = {})
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"1.0.1\"" + attributes + "/>\n");
}

class PresetTreeTest : public ::testing::Test
{
protected:
    PresetTreeTest()
    {
        // The root sits inside a folder with an unused name, which keeps runs apart and leaves
        // room beside the root for files that must count as outside it.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("orvallis-presets", {}, false)
                   .getChildFile ("User Presets");
        root.createDirectory();
        mc.getUserPresetHandler().setUserPresetFolder (root);
    }

    ~PresetTreeTest() override
    {
        // The browser goes before the folder it shows is deleted, and before mc, whose controller
        // it was built with.
        browser = nullptr;
        root.getParentDirectory().deleteRecursively();
    }

    juce::File preset (const juce::String& relativePath, const juce::String& attributes = {})
    {
        auto f = root.getChildFile (relativePath);
        writePreset (f, attributes);
        return f;
    }

    PresetBrowser& makeBrowser (int numColumns = 3)
    {
        // Replaces the browser of an earlier call, so references taken from that one dangle
        // afterwards. The new browser is complete before the old one is destroyed, which means
        // both exist for a moment.
        browser = std::make_unique<PresetBrowser> (mc.controller());
        PresetBrowser::Options o;
        o.numColumns = numColumns;
        browser->setOptions (o);
        browser->onError = [this] (const juce::String& m) { errors.add (m); };
        return *browser;
    }

    // Handles pending messages for 30 ms; needed before checking anything that arrives
    // asynchronously after a load.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    /** A click on a row as the list box reports it; dragged for a press that moved. */
    static void clickRow (PresetBrowserColumn& c, int row, bool dragged = false, float x = 20.0f)
    {
        // Calls the model directly and skips real mouse input. The event names the list box as its
        // component and reports one click at height 5; the row is taken from the argument, not
        // from that position.
        auto& lb = c.getListBox();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (source, { x, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &lb, &lb, now, { x, 5.0f },
                                  now, 1, dragged);
        c.getModel().listBoxItemClicked (row, e);
    }

    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray s;

        for (const auto& f : files)
            s.add (f.getFileNameWithoutExtension());

        return s;
    }

    BareModuleHost mc;
    juce::File root;
    std::unique_ptr<PresetBrowser> browser;
    juce::StringArray errors;
};

} // namespace vezu::test
