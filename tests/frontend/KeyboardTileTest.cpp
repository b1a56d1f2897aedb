// The on-screen keyboard in the product's editor, in process and on screen (with the hosted
// editor's window manager, "frontend_editor"): an interface with a "Keyboard" tile shows the
// keyboard, and a click on a key plays a note that the engine's next block hears.

#include "EditorTestSupport.h"
#include "FrontendTestSupport.h"

#include "frontend/FrontendProcessorEditor.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/keyboard/CustomKeyboard.h"

namespace vezu::test
{
namespace
{
// Follows one mouse click from the editor to the script. A new interface script with a keyboard
// tile is compiled, the editor goes on the desktop, a key is pressed, four audio blocks run, and
// the script's own variable tells whether its note callback ran. The helper here pumps the message
// loop in up to 2000 rounds of 10 ms, about 20 seconds, and tests the condition once more at the
// end, so a change in the last round still counts.
bool keyboardTileWaitUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}
} // namespace

struct KeyboardTile : EditorDisplayTest
{
};

TEST_F (KeyboardTile, AClickOnAKeyPlaysANoteTheRenderHears)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* interface = findInterfaceScript (*p);
    ASSERT_NE (interface, nullptr);

    interface->getContent()->setContentProperties (juce::ValueTree ("ContentProperties"), false);
    // "heard" starts at -1, which is no MIDI note number, so the 60 awaited at the end can only
    // come from onNoteOn. Key 60 lies inside the shown range of 48 to 84.
    ASSERT_TRUE (interface->splitScriptIntoCallbacks (
        "Content.makeFrontInterface(600, 200);\n"
        "const var keys = Content.addFloatingTile(\"Keys\", 0, 100);\n"
        "keys.set(\"width\", 600); keys.set(\"height\", 72);\n"
        "keys.setContentData({\"Type\": \"Keyboard\", \"LowKey\": 48, \"HiKey\": 84, \"KeyWidth\": 16});\n"
        "reg heard = -1;\n"
        "function onNoteOn() { heard = Message.getNoteNumber(); }\n"
        "function onNoteOff() {}\nfunction onController() {}\nfunction onTimer() {}\n"
        "function onControl(number, value) {}\n"));
    interface->compileScript();
    ASSERT_TRUE (interface->getLastResult().wasOk()) << interface->getLastResult().getErrorMessage();

    p->setRateAndBufferSizeDetails (48000.0, 256);
    p->prepareToPlay (48000.0, 256);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    CustomKeyboard* keyboard = nullptr;
    // The child is looked up anew in each round, and it must be showing with a width above zero:
    // the snapshot and the key rectangles below are taken from its laid-out bounds.
    ASSERT_TRUE (keyboardTileWaitUntil (
        [&]
        {
            keyboard = findChild<CustomKeyboard> (*editor);
            return keyboard != nullptr && keyboard->isShowing() && keyboard->getWidth() > 0;
        }));

    // The keys are drawn: the snapshot of the keyboard holds the light shade of white keys.
    const auto shot = keyboard->createComponentSnapshot (keyboard->getLocalBounds());
    int light = 0;

    const auto keysEnd = (int) keyboard->getRectangleForKey (84).getRight();

    // Scans one pixel row at three quarters of the height, from the left edge to the right end of
    // key 84. With keysEnd at 352, for example, at least 177 pixels must be brighter than 0.7.
    for (int x = 0; x < keysEnd; ++x)
        light += shot.getPixelAt (x, shot.getHeight() * 3 / 4).getBrightness() > 0.7f ? 1 : 0;

    EXPECT_GT (light, keysEnd / 2) << "no white keys on screen";
    writePng (editor->createComponentSnapshot (editor->getLocalBounds()),
              editorArtefacts().getChildFile ("keyboard-tile.png"));

    const auto at = keyboard->getRectangleForKey (60).getCentre();
    keyboard->mouseDown (mouseEventAt (*keyboard, at, at, false));
    EXPECT_TRUE (p->getKeyboardState().isNoteOn (1, 60));

    juce::AudioSampleBuffer buffer (2, 256);
    juce::MidiBuffer midi;

    // The MIDI buffer is passed in empty, so the note can only come from the keyboard state that
    // the mouse press set. The four blocks, 1024 samples or about 21 ms, run before the mouse is
    // released, while the key is still held.
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
    }

    keyboard->mouseUp (mouseEventAt (*keyboard, at, at, false));

    ASSERT_TRUE (keyboardTileWaitUntil ([&] { return (int) interface->getScriptEngine()->evaluate ("heard") == 60; }))
        << "the note never reached the interface's note callback";

    p->releaseResources();
    editor = nullptr;
    p->editorBeingDeleted (nullptr);
}

} // namespace vezu::test
