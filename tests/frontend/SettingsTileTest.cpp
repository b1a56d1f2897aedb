// The product's settings tile inside the editor: its one zoom row, and a choice there rescales
// the open editor at once.

#include "FrontendTestSupport.h"

#include "frontend/FrontendProcessorEditor.h"
#include "ui/floatingtiles/CustomSettingsWindow.h"

namespace vezu::test
{

// Opens the product's editor, finds the settings window inside it and picks zoom factors through
// its chooser, reading the editor's size after each pick. The settings folder is declared first
// and so destroyed last, after the processor and the editor.
TEST (SettingsTile, ChoosingAZoomFactorRescalesTheOpenEditorAtOnce)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> ed (p->createEditorIfNeeded());
    auto* editor = dynamic_cast<FrontendProcessorEditor*> (ed.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1000);

    auto* window = findChild<CustomSettingsWindow> (*editor);
    ASSERT_NE (window, nullptr) << "the interface has a settings tile";

    auto* zoom = window->getChooser (CustomSettingsWindow::ScaleFactor);
    juce::StringArray items;
    for (int i = 0; i < zoom->getNumItems(); ++i)
        items.add (zoom->getItemText (i) + "=" + juce::String (zoom->getItemId (i)));
    EXPECT_EQ (items.joinIntoString (" "), "50%=1 75%=2 100%=3 125%=4");
    EXPECT_TRUE (zoom->isVisible());
    EXPECT_EQ (zoom->getY(), 10);

    // Item 4 is 125%, so 1000 becomes 1250, and the height of 750 stands for 600 unscaled. The
    // synchronous notification runs the chooser's listeners before the call returns, so the sizes
    // can be read without running the message loop.
    zoom->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (editor->getWidth(), 1250);
    EXPECT_EQ (editor->getHeight(), 750);

    zoom->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (editor->getWidth(), 1000);

    ed = nullptr;
    p->editorBeingDeleted (nullptr);
}

} // namespace vezu::test
