/*
 * Checks which editor a multichannel audio buffer gets for its selected XYZ provider, how that
 * editor is laid out, and how an SFZ file is dropped on it. The tests share a fixture that
 * registers the sample map provider, makes the buffer the host's audio file provider and owns a
 * temporary folder. Control runs from setXYZProvider() on the buffer to an editor, either rebuilt
 * inside the buffer editor or made by the installed factory. An empty provider id leads to the
 * plain buffer display.
 */
#include <gtest/gtest.h>

#include "support/ModuleHostFixtures.h"
#include "runtime/containers/ComplexDataEditorFactory.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/XYZProviderEditors.h"

namespace vezu
{
namespace
{

struct XYZEditorsTest : public ::testing::Test
{
    XYZEditorsTest()
    {
        XYZSampleMapProvider::registerCreators();
        mc.host()->setAudioFileProvider (*buffer);
        folder.createDirectory();
    }

    ~XYZEditorsTest() override { folder.deleteRecursively(); }

    test::BareModuleHost mc;
    MultiChannelAudioBuffer::Ptr buffer{ new MultiChannelAudioBuffer() };
    // A name not yet in use keeps test runs from sharing files; the destructor deletes the folder
    // with its contents.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("xyzeditor", "", false);
};

TEST_F (XYZEditorsTest, EachSetShowsItsProvidersEditorLaidOutAboveItsStrip)
{
    XYZMultiChannelAudioBufferEditor e;
    e.setSize (300, 224);
    e.setComplexDataUIBase (buffer.get());

    buffer->setXYZProvider ("SFZ");
    // The buffer editor is rebuilt explicitly after each change of provider, and the content
    // pointer has to be fetched again because the old editor may be gone.
    e.rebuildContentEditor();
    auto* sfz = dynamic_cast<XYZSFZProvider::Editor*> (e.getContentEditor());
    ASSERT_NE (sfz, nullptr);
    // Of the 224 pixels the content gets 200. They divide into 10 above the display, 152 for the
    // display, 10 of gap and 28 for the drop target, which therefore starts at 172.
    EXPECT_EQ (sfz->getDisplay().getBounds(), juce::Rectangle<int> (0, 10, 300, 200 - 48));
    EXPECT_EQ (sfz->getDropTarget().getBounds(), juce::Rectangle<int> (0, 172, 300, 28));

    buffer->setXYZProvider ("SampleMap");
    e.rebuildContentEditor();
    auto* map = dynamic_cast<XYZSampleMapProvider::Editor*> (e.getContentEditor());
    ASSERT_NE (map, nullptr);
    EXPECT_EQ (map->getDisplay().getBounds(), juce::Rectangle<int> (0, 10, 300, 152));
    // The combo box is inset by 5 on both sides: 300 - 10 = 290.
    EXPECT_EQ (map->getComboBox().getBounds(), juce::Rectangle<int> (5, 172, 290, 28));

    buffer->setXYZProvider ({});
    e.rebuildContentEditor();
    EXPECT_NE (dynamic_cast<MultiChannelAudioBufferDisplay*> (e.getContentEditor()), nullptr);
}

TEST_F (XYZEditorsTest, ABuffersEditorIsItsSelectedProvidersEditorElseTheDisplay)
{
    ComplexDataEditors::install();

    struct Case
    {
        const char* provider;
        bool (*isExpected) (juce::Component*);
    };

    const Case cases[] = {
        { "", [] (juce::Component* c) { return dynamic_cast<MultiChannelAudioBufferDisplay*> (c) != nullptr; } },
        { "SFZ", [] (juce::Component* c) { return dynamic_cast<XYZSFZProvider::Editor*> (c) != nullptr; } },
        { "SampleMap", [] (juce::Component* c) { return dynamic_cast<XYZSampleMapProvider::Editor*> (c) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.provider);
        // JUCE asserts when an Identifier is made from an empty string, so the empty case uses the
        // default constructor.
        buffer->setXYZProvider (juce::String (c.provider).isEmpty() ? juce::Identifier()
                                                                    : juce::Identifier (c.provider));

        std::unique_ptr<juce::Component> editor (ComplexDataUIBase::createEditor (buffer.get()));
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (c.isExpected (editor.get()));
    }

    buffer->setXYZProvider ({});
    // The factory is shared state, so it is reset for the tests that follow.
    ComplexDataEditorFactory::set (nullptr);
}

TEST_F (XYZEditorsTest, TheSfzTargetTakesOneSfzFileAndLoadsIt)
{
    buffer->setXYZProvider ("SFZ");
    auto* provider = dynamic_cast<XYZSFZProvider*> (buffer->getCurrentXYZProvider());
    ASSERT_NE (provider, nullptr);

    XYZSFZProvider::Editor editor (provider);
    editor.setComplexDataUIBase (buffer.get());
    editor.setSize (262, 200);
    auto& target = editor.getDropTarget();

    const auto sfz = folder.getChildFile ("kit.sfz");
    // The file has not been written yet, so interest during a drag depends on the name and the
    // number of files, not on the contents.
    EXPECT_TRUE (target.isInterestedInFileDrag ({ sfz.getFullPathName() }));
    EXPECT_FALSE (target.isInterestedInFileDrag ({ sfz.getFullPathName(), sfz.getFullPathName() }));
    EXPECT_FALSE (target.isInterestedInFileDrag ({ folder.getChildFile ("kit.wav").getFullPathName() }));

    target.fileDragEnter ({ sfz.getFullPathName() }, 0, 0);
    EXPECT_TRUE (target.isHighlighted());
    target.fileDragExit ({});
    EXPECT_FALSE (target.isHighlighted());

    // An empty file: a set without samples, shown as such.
    sfz.replaceWithText ("// nothing yet\n");
    target.filesDropped ({ sfz.getFullPathName() }, 0, 0);
    // The buffer's string is the provider's tag followed by the full path of the file.
    EXPECT_EQ (buffer->toBase64String(), "{XYZ::SFZ}" + sfz.getFullPathName());
    EXPECT_TRUE (editor.getDisplay().getMapPath().isEmpty());
}

} // namespace
} // namespace vezu
