/*
 * Tests the waveform display of audio buffers, the drag areas on it, the editor that switches
 * between sample set providers, and the factory that picks an editor for a data object. Small
 * helpers make sine data, build mouse events and play whole drags, so that a test goes from a
 * gesture to the pixel bounds, on to the sample range and to the listeners that hear of it.
 * Changes made on the message thread show at once, while loads from another thread and triggered
 * clicks need the message loop to run before they can be checked. Some tests change global state:
 * they install the editor factory or register providers, and the factory is taken out again at the
 * end. Pictures are compared with stored references.
 */
#include "support/TestPaths.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "modules/sampler/XYZProviders.h"
#include "runtime/containers/ComplexDataEditorFactory.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "ui/complexdata/AhdsrGraph.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/FlexAhdsrGraph.h"
#include "ui/complexdata/ModPlotter.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vezu
{
namespace
{

const juce::File multiChannelAudioBufferDisplayReferenceFolder =
    juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

void pump (int ms = 30)
{
    // Posted updates and asynchronous clicks are delivered only while the loop runs, so a check
    // made before this call still sees the old state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::AudioBuffer<float> makeSine (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);

    // The first channel peaks at 0.8 and any other at 0.4, so a stereo picture shows which channel
    // is which.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, (c == 0 ? 0.8f : 0.4f) * std::sin ((float) i * 0.02f));

    return b;
}

// A display over a fixed number of samples (the thumbnail gives the length).
class FixedDisplay : public AudioDisplayComponent
{
public:
    FixedDisplay (int numSamples, int width)
    {
        auto* a = areas.add (new SampleArea (0, this));
        addAndMakeVisible (a);
        // The area has to be enabled before its edges can be dragged by the tests below.
        a->setAreaEnabled (true);

        // With 0 samples the thumbnail gets no buffer at all, which is the empty case of the
        // conversion test; 1 sample still goes through a real buffer.
        if (numSamples > 0)
        {
            thumbnail->setChannelBuffersWithRate (1024.0, juce::var (new VariantBuffer (numSamples)), {});
        }

        setSize (width, 100);
    }

    void updateRanges (SampleArea*) override {}
    // The same rate as the one given to the thumbnail above, so both agree on the length in
    // seconds.
    double getSampleRate() const override { return 1024.0; }
};

juce::MouseEvent makeEvent (juce::Component* c, float x, float downX)
{
    // The pointer stays at y 10 and both positions are relative to the component given. The last
    // argument marks the event as a drag only if x has left the point of the press.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f },
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c,
                             juce::Time::getCurrentTime(), { downX, 10.0f }, juce::Time::getCurrentTime(), 1,
                             x != downX);
}

// Drives an edge as the toolkit does: the edge resizes the area, then the area hears the event.
void dragEdge (AudioDisplayComponent::SampleArea& area, bool leftEdge, float distance)
{
    // Relies on the two edges being the first children of the area, the left one at 0 and the
    // right one at 1. Another child added in front of them would make the drags miss.
    auto* edge = area.getChildComponent (leftEdge ? 0 : 1);
    const float x0 = 4.0f;

    // Each step goes to the edge first: the area reads the bounds the edge has just set, so
    // swapping a pair would let it work with the bounds of the step before.
    edge->mouseDown (makeEvent (edge, x0, x0));
    area.mouseDown (makeEvent (edge, x0, x0));
    // One drag event covers the whole distance, from x 4 to 4 plus the distance in the coordinates
    // of the edge.
    edge->mouseDrag (makeEvent (edge, x0 + distance, x0));
    area.mouseDrag (makeEvent (edge, x0 + distance, x0));
    edge->mouseUp (makeEvent (edge, x0 + distance, x0));
    area.mouseUp (makeEvent (edge, x0 + distance, x0));
}

struct CountingListener : public AudioDisplayComponent::Listener
{
    void rangeChanged (AudioDisplayComponent*, int index) override
    {
        ++calls;
        lastIndex = index;
    }

    // The index starts at -2, a value no area has, so a test can tell a call for area 0 from no
    // call.
    int calls = 0, lastIndex = -2;
};

TEST (SampleArea, PixelAndSampleConversion)
{
    // Empty and single-sample content: every sample sits at 0, never at an infinite position.
    for (int n : { 0, 1 })
    {
        // The position is a share of the steps between samples, and neither 0 nor 1 samples have a
        // step to divide by.
        FixedDisplay d (n, 500);
        auto* a = d.getSampleArea (0);
        EXPECT_EQ (a->getXForSample (0), 0);
        EXPECT_EQ (a->getXForSample (1), 0);
        EXPECT_EQ (a->getSampleForX (250), n == 0 ? 0 : 0);
    }

    // 1025 samples over 1024 px: one pixel per sample step.
    FixedDisplay d (1025, 1024);
    // 1025 samples have 1024 steps, so over 1024 px sample 500 lies at x 500 and x 512 gives
    // sample 512 back.
    auto* a = d.getSampleArea (0);
    EXPECT_EQ (d.getTotalSampleAmount(), 1025);
    EXPECT_EQ (a->getXForSample (500), 500);
    EXPECT_EQ (a->getXForSample (5000), 1024); // limited to the width
    EXPECT_EQ (a->getSampleForX (512), 512);
    // The display has a single area, so index 1 gives null instead of reading past the end.
    EXPECT_EQ (d.getSampleArea (1), nullptr);

    // The gamma is limited to 0.125 to 16: 100 ends at the upper limit and 0 at the lower one.
    a->setGamma (100.0f);
    EXPECT_FLOAT_EQ (a->getGamma(), 16.0f);
    a->setGamma (0.0f);
    EXPECT_FLOAT_EQ (a->getGamma(), 0.125f);

    // The first range limits the left edge and the second one the right edge; two empty ranges
    // lift the limits again.
    a->setAllowedPixelRanges ({ 0, 100 }, { 900, 1000 });
    EXPECT_TRUE (a->isConstrained());
    a->setAllowedPixelRanges ({}, {});
    EXPECT_FALSE (a->isConstrained());

    EXPECT_EQ (AudioDisplayComponent::SampleArea::getColourForAreaType (1), juce::Colour (0xff5e892f));
    // A type without a colour of its own gives a fully transparent one.
    EXPECT_EQ (AudioDisplayComponent::SampleArea::getColourForAreaType (7), juce::Colour (0x00000000));
}

TEST (SampleArea, DraggingKeepsSixteenPixelsAndTheLimits)
{
    FixedDisplay d (1025, 1024);
    auto* a = d.getSampleArea (0);
    CountingListener l;
    d.addAreaListener (&l);

    // Setting the range does not by itself place the area, so each case refreshes the bounds
    // before it drags. At one pixel per sample 200 to 400 becomes x 200 with a width of 200.
    a->setSampleRange ({ 200, 400 });
    d.refreshSampleAreaBounds();
    ASSERT_EQ (a->getBounds(), juce::Rectangle<int> (200, 0, 200, 100));

    // The left edge dragged past the right one: 16 px wide, anchored at the right side.
    dragEdge (*a, true, 300.0f);
    // The left edge would land at 200 + 300 = 500, past the right side at 400. It stops at 400 -
    // 16 = 384, and the sample range follows the pixels.
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (384, 0, 16, 100));
    EXPECT_EQ (a->getSampleRange(), juce::Range<int> (384, 400));
    // The press, the drag and the release together tell the listener once.
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (l.lastIndex, 0);

    // Beyond the display: limited to its width.
    a->setSampleRange ({ 200, 400 });
    d.refreshSampleAreaBounds();
    dragEdge (*a, false, 900.0f);
    // The right side would land at 400 + 900 = 1300 and stops at the width of 1024.
    EXPECT_EQ (a->getRight(), 1024);

    // Within allowed ranges the right side stops at the end of its range.
    a->setSampleRange ({ 200, 400 });
    d.refreshSampleAreaBounds();
    // The right side may lie between 300 and 600, so the drag from 400 to 700 ends at 600, which
    // leaves a width of 400 from x 200.
    a->setAllowedPixelRanges ({ 100, 300 }, { 300, 600 });
    dragEdge (*a, false, 300.0f);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (200, 0, 400, 100));

    // A press and release without a change of width sends nothing.
    const int before = l.calls;
    dragEdge (*a, false, 0.0f);
    EXPECT_EQ (l.calls, before);
    // The listener is declared after the display and so is destroyed before it; it has to be
    // removed first or the display would keep a dangling pointer.
    d.removeAreaListener (&l);
}

TEST (AudioDisplayComponent, PlaybackPositionIsClampedWhenDrawn)
{
    FixedDisplay d (1025, 1024);
    d.getSampleArea (0)->setSampleRange ({ 0, 1024 });
    d.refreshSampleAreaBounds();
    d.setPlaybackPosition (1.5);
    // The snapshot is taken only to make the display paint. Its image is dropped, and the stored
    // position is read afterwards: 1.5 has become 1.
    d.createComponentSnapshot (d.getLocalBounds());
    EXPECT_DOUBLE_EQ (d.getPlaybackPosition(), 1.0);
}

// The buffer's range events, counted.
struct RangeCounter : public MultiChannelAudioBuffer::Listener
{
    // The buffer reports a change of its range through this callback too, so the count rises with
    // a range set by a drag and not just with new data.
    void bufferWasLoaded() override { ++loads; }
    void bufferWasModified() override {}
    int loads = 0;
};

TEST (MultiChannelAudioBufferDisplay, DraggingTheRightEdgeSetsTheRangeOnce)
{
    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());
    // 1001 samples have 1000 steps, so over 1000 px a pixel is again one sample.
    buffer->loadBuffer (makeSine (1, 1001), 44100.0);

    MultiChannelAudioBufferDisplay d;
    d.setSize (1000, 100);
    d.setComplexDataUIBase (buffer.get());
    pump();

    auto* a = d.getSampleArea (0);
    ASSERT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 1000, 100));

    RangeCounter counter;
    // Added after the load and the connection, so that only the drags below are counted.
    buffer->addListener (&counter);

    // The right edge moves from 1000 to 700, which sets the range 0 to 700 in one event.
    dragEdge (*a, false, -300.0f);
    EXPECT_EQ (counter.loads, 1);
    EXPECT_EQ (buffer->getCurrentRange(), juce::Range<int> (0, 700));
    // The width comes back from the sample range and may be rounded, hence the tolerance of one
    // pixel.
    EXPECT_NEAR (a->getWidth(), 700, 1);

    dragEdge (*a, false, 0.0f);
    EXPECT_EQ (counter.loads, 1);

    buffer->removeListener (&counter);
}

TEST (MultiChannelAudioBufferDisplay, NamesAndAcceptedFiles)
{
    // The name shown is what follows the last separator, and both the slash and the backslash
    // count as one, whatever the platform.
    EXPECT_EQ (MultiChannelAudioBufferDisplay::getDisplayName ("{PROJECT_FOLDER}Amp/cabinet.wav"), "cabinet.wav");
    EXPECT_EQ (MultiChannelAudioBufferDisplay::getDisplayName ("C:\\Audio\\ir.wav"), "ir.wav");

    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mcabd-files");
    folder.createDirectory();
    auto wav = folder.getChildFile ("one.wav");
    auto txt = folder.getChildFile ("one.txt");
    txt.replaceWithText ("x");

    {
        // The block ends the life of the writer, which completes the header and closes the file
        // before the checks below look at it. The writer also owns the stream.
        juce::WavAudioFormat fmt;
        std::unique_ptr<juce::AudioFormatWriter> w (
            fmt.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        auto b = makeSine (1, 100);
        w->writeFromAudioSampleBuffer (b, 0, 100);
    }

    MultiChannelAudioBufferDisplay d;
    // A drag is accepted for exactly one existing audio file: two files, a text file and a missing
    // file are each turned down.
    EXPECT_TRUE (d.isInterestedInFileDrag ({ wav.getFullPathName() }));
    EXPECT_FALSE (d.isInterestedInFileDrag ({ wav.getFullPathName(), wav.getFullPathName() }));
    EXPECT_FALSE (d.isInterestedInFileDrag ({ txt.getFullPathName() }));
    EXPECT_FALSE (d.isInterestedInFileDrag ({ folder.getChildFile ("missing.wav").getFullPathName() }));
    // The bare name is refused although a file of that name exists in the folder made above; a
    // folder is refused as well.
    EXPECT_FALSE (MultiChannelAudioBufferDisplay::isAudioFile ("one.wav"));
    EXPECT_FALSE (MultiChannelAudioBufferDisplay::isAudioFile (folder.getFullPathName()));
    folder.deleteRecursively();
}

TEST (MultiChannelAudioBufferDisplay, ModesAndReferences)
{
    // An empty range: the ruler position stays 0 instead of a division by zero.
    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());
    MultiChannelAudioBufferDisplay d;
    d.setSize (400, 100);
    d.setComplexDataUIBase (buffer.get());
    d.sampleIndexChanged (10);
    EXPECT_DOUBLE_EQ (d.getPlaybackPosition(), 0.0);
    EXPECT_EQ (d.getSampleRate(), 0.0);

    // Loaded on the message thread, so the display has the new data at once and nothing needs to
    // be pumped.
    buffer->setLoadedData (makeSine (2, 2000), 44100.0, "{PROJECT_FOLDER}Amp/cabinet.wav");
    EXPECT_EQ (d.getCurrentReference(), "{PROJECT_FOLDER}Amp/cabinet.wav");
    EXPECT_FALSE (VariantBuffer::fromVar (d.getThumbnail()->getChannel (false)) == nullptr);

    // A mono load after a stereo one has to clear the second channel, or the old waveform would
    // stay in the thumbnail.
    buffer->setLoadedData (makeSine (1, 2000), 44100.0, "mono.wav");
    EXPECT_TRUE (d.getThumbnail()->getChannel (false).isUndefined());
    EXPECT_EQ (d.getTotalSampleAmount(), 2000);

    // A double click empties the buffer, and the emptied display has no length left.
    d.mouseDoubleClick (makeEvent (&d, 10.0f, 10.0f));
    EXPECT_TRUE (buffer->isEmpty());
    EXPECT_EQ (d.getTotalSampleAmount(), 0);
    EXPECT_TRUE (d.getThumbnail()->getShape (true).isEmpty());
}

TEST (MultiChannelAudioBufferDisplay, ALoadOnAnotherThreadReachesTheDisplay)
{
    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());
    auto d = std::make_unique<MultiChannelAudioBufferDisplay>();
    d->setSize (400, 100);
    d->setComplexDataUIBase (buffer.get());

    // The thread holds its own reference to the buffer. Joining it first makes sure the load is
    // complete, so the 0 seen next is due to the pending update alone.
    std::thread loader ([buffer] { buffer->setLoadedData (makeSine (1, 3000), 44100.0, "a.wav"); });
    loader.join();
    EXPECT_EQ (d->getTotalSampleAmount(), 0); // moved to the message thread
    pump();
    EXPECT_EQ (d->getTotalSampleAmount(), 3000);

    // A display gone before its posted update runs is left alone.
    std::thread second ([buffer] { buffer->setLoadedData (makeSine (1, 100), 44100.0, "b.wav"); });
    second.join();
    // Destroyed after the update was posted and before it is delivered; the pump then runs the
    // loop with that update still in the queue.
    d.reset();
    pump();
}

// The pictures: the empty display with its hint, a loaded stereo buffer with its name and a
// narrower range, and the XYZ editor.
juce::Image multiChannelAudioBufferDisplaySnapshot (juce::Component& c)
{
    // Lets pending updates arrive first, so that the picture shows the latest data.
    pump();
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

TEST (MultiChannelAudioBufferDisplay, Pictures)
{
    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());

    MultiChannelAudioBufferDisplay d;
    d.setSize (420, 120);
    d.setComplexDataUIBase (buffer.get());
    test::expectMatchesReference (multiChannelAudioBufferDisplaySnapshot (d),
                                  multiChannelAudioBufferDisplayReferenceFolder, "audio-buffer-empty", 0.01, 24, 1);

    // Not more than 30 px wider than the hint: no hint, only the background.
    const auto font = EmbeddedTypefaces::getUIFont (true, 14.0f);
    // Rounded up to whole pixels. The hint needs more than its width plus 30, so at exactly that
    // width it must be absent.
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (MultiChannelAudioBufferDisplay::hintText));
    d.setSize (textWidth + 30, 120);
    const auto narrow = multiChannelAudioBufferDisplaySnapshot (d);

    // Samples every seventh pixel of the middle row, where the hint would be drawn; each has to be
    // the plain background grey.
    for (int x = 0; x < narrow.getWidth(); x += 7)
        ASSERT_EQ (narrow.getPixelAt (x, 60).getARGB(), 0xff555555u) << x;

    d.setSize (420, 120);
    buffer->setLoadedData (makeSine (2, 4000), 44100.0, "{PROJECT_FOLDER}Amp/cabinet.wav");
    // The middle half of the 4000 samples, so the picture has a part outside the range on both
    // sides.
    buffer->setRange ({ 1000, 3000 });
    test::expectMatchesReference (multiChannelAudioBufferDisplaySnapshot (d),
                                  multiChannelAudioBufferDisplayReferenceFolder, "audio-buffer-stereo", 0.01, 24, 1);
}

class Host : public MultiChannelAudioBuffer::XYZHost
{
public:
    // Each provider made for this host gets the same pool, which lives as long as the host.
    MultiChannelAudioBuffer::XYZPool::Ptr getXYZPool() override { return pool; }
    MultiChannelAudioBuffer::XYZPool::Ptr pool{ new MultiChannelAudioBuffer::XYZPool() };
};

TEST (XYZMultiChannelAudioBufferEditor, ButtonsFollowTheSelectedProvider)
{
    Host host;
    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());
    XYZSampleMapProvider::registerCreators(); // the registry lives while a buffer does
    buffer->setXYZHost (&host);
    buffer->loadBuffer (makeSine (1, 3000), 44100.0);

    XYZMultiChannelAudioBufferEditor e;
    e.setSize (420, 144);
    e.setComplexDataUIBase (buffer.get());

    ASSERT_GE (e.getNumButtons(), 3);
    // With no provider chosen the first button stands for the plain single sample and is the one
    // switched on.
    EXPECT_EQ (e.getButton (0)->getName(), "Single Sample");
    EXPECT_TRUE (e.getButton (0)->getToggleState());
    EXPECT_NE (dynamic_cast<MultiChannelAudioBufferDisplay*> (e.getContentEditor()), nullptr);
    // The buttons take the top 24 px, which leaves 120 of the 144 px for the content.
    EXPECT_EQ (e.getContentEditor()->getBounds(), juce::Rectangle<int> (0, 24, 420, 120));
    // The buttons share the width equally in whole pixels, so the division drops any remainder.
    EXPECT_EQ (e.getButton (0)->getWidth(), 420 / e.getNumButtons());

    test::expectMatchesReference (multiChannelAudioBufferDisplaySnapshot (e),
                                  multiChannelAudioBufferDisplayReferenceFolder, "xyz-editor", 0.01, 24, 1);

    // The test rebuilds the buttons itself instead of waiting for the editor to hear of the
    // change. After that only the button named like the provider may be on.
    buffer->setXYZProvider ("SampleMap");
    e.rebuildButtons();

    for (int i = 0; i < e.getNumButtons(); ++i)
        EXPECT_EQ (e.getButton (i)->getToggleState(), e.getButton (i)->getName() == "SampleMap")
            << e.getButton (i)->getName();

    // A click selects the provider on the buffer.
    e.getButton (0)->triggerClick();
    pump();
    EXPECT_TRUE (buffer->getCurrentXYZProviderId().isNull());
    // The host lives on this stack, so the buffer is detached before the host goes.
    buffer->setXYZHost (nullptr);
}

// A provider of another kind that brings an editor of its own.
struct OwnEditorProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
    struct OwnEditor : public juce::Component, public ComplexDataUIBase::EditorBase
    {
        // Keeps the data object it was given, so the test can check that the editor was connected
        // and not just created.
        void setComplexDataUIBase (ComplexDataUIBase* d) override { shown = d; }
        ComplexDataUIBase* shown = nullptr;
    };

    using XYZProviderBase::XYZProviderBase;

    juce::Identifier getId() const override { return "OwnEditor"; }
    bool parse (const juce::String&, juce::Array<MultiChannelAudioBuffer::XYZItem>&) override { return true; }
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return nullptr; }
    ComplexDataUIBase::EditorBase* createEditor (MultiChannelAudioBuffer*) override { return new OwnEditor(); }
};

TEST (XYZMultiChannelAudioBufferEditor, ASetShowsTheEditorItsProviderCreates)
{
    Host host;
    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());
    // The factory is stored under the id that the buffer is later asked for, and hands the pool of
    // the host to the provider.
    MultiChannelAudioBuffer::registerXYZProvider ("OwnEditor", [] (MultiChannelAudioBuffer::XYZHost& h)
                                                  { return new OwnEditorProvider (h.getXYZPool()); });
    buffer->setXYZHost (&host);

    XYZMultiChannelAudioBufferEditor e;
    e.setSize (420, 144);
    e.setComplexDataUIBase (buffer.get());

    buffer->setXYZProvider ("OwnEditor");
    // The content is created anew for the provider now selected; an empty id further down brings
    // the waveform display back.
    e.rebuildContentEditor();
    auto* own = dynamic_cast<OwnEditorProvider::OwnEditor*> (e.getContentEditor());
    ASSERT_NE (own, nullptr) << "not the waveform display";
    EXPECT_EQ (own->shown, buffer.get());
    EXPECT_EQ (own->getBounds(), juce::Rectangle<int> (0, 24, 420, 120));

    buffer->setXYZProvider ({});
    e.rebuildContentEditor();
    EXPECT_NE (dynamic_cast<MultiChannelAudioBufferDisplay*> (e.getContentEditor()), nullptr);
    buffer->setXYZHost (nullptr);
}

TEST (MultiChannelAudioBufferDisplay, CreatedForAudioFileAndFilterSlots)
{
    // The generic call that creates editors asks the installed factory, so this has to come before
    // the first editor is made.
    ComplexDataEditors::install();

    MultiChannelAudioBuffer::Ptr buffer (new MultiChannelAudioBuffer());
    std::unique_ptr<juce::Component> editor (ComplexDataUIBase::createEditor (buffer.get()));
    EXPECT_NE (dynamic_cast<MultiChannelAudioBufferDisplay*> (editor.get()), nullptr);

    // Sets to choose from change nothing while none is selected: the plain display.
    XYZSampleMapProvider::registerCreators();
    editor.reset (ComplexDataUIBase::createEditor (buffer.get()));
    EXPECT_NE (dynamic_cast<MultiChannelAudioBufferDisplay*> (editor.get()), nullptr);

    // A filter data object gets the graph of its filters.
    FilterDataObject::Ptr filters (new FilterDataObject());
    editor.reset (ComplexDataUIBase::createEditor (filters.get()));
    auto* graph = dynamic_cast<FilterGraph*> (editor.get());
    ASSERT_NE (graph, nullptr);
    EXPECT_EQ (graph->getFilterData(), filters.get());

    // A ring buffer gets the display its property object creates, connected to it.
    SimpleRingBuffer::Ptr ring (new SimpleRingBuffer());
    std::unique_ptr<juce::Component> plotter (ComplexDataUIBase::createEditor (ring.get()));
    auto* display = dynamic_cast<ModPlotter*> (plotter.get());
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getRingBuffer(), ring.get());
    // No data object gives no editor.
    EXPECT_EQ (ComplexDataUIBase::createEditor (nullptr), nullptr);
    // The factory is global, so it is taken out to keep it from reaching tests that run later.
    ComplexDataEditorFactory::set (nullptr);
}

template <typename T> bool isA (juce::Component* c)
{
    // Each instance is a plain function of the same signature, which lets the table below hold the
    // expected display type as a function pointer.
    return dynamic_cast<T*> (c) != nullptr;
}

TEST (ComplexDataEditors, EachRingBufferPropertyObjectCreatesItsDisplay)
{
    using RB = SimpleRingBuffer;

    struct Case
    {
        const char* name;
        // Makes a fresh object for each case, built without a writer: the choice of display has to
        // depend on the property object alone.
        RB::PropertyObject* (*make)();
        bool (*isExpected) (juce::Component*);
    };

    const Case cases[] = {
        { "base", []() -> RB::PropertyObject* { return new RB::PropertyObject (nullptr); }, &isA<ModPlotter> },
        { "ahdsr 2002",
          []() -> RB::PropertyObject*
          { return new radedodade::envelope::pimpl::ahdsr_base::AhdsrRingBufferProperties (nullptr); },
          &isA<AhdsrGraph> },
        { "flex ahdsr 2003", []() -> RB::PropertyObject* { return new flex_ahdsr_base::Properties (nullptr); },
          &isA<FlexAhdsrGraph> },
        { "spectrum 3001", []() -> RB::PropertyObject* { return new radedodade::analyse::Helpers::FFT (nullptr); },
          &isA<radedodade::analyse::ui::simple_fft_display> },
        { "oscilloscope 3002",
          []() -> RB::PropertyObject* { return new radedodade::analyse::Helpers::Oscilloscope (nullptr); },
          &isA<radedodade::analyse::ui::simple_osc_display> },
        { "goniometer 3003",
          []() -> RB::PropertyObject* { return new radedodade::analyse::Helpers::GonioMeter (nullptr); },
          &isA<radedodade::analyse::ui::simple_gon_display> },
    };

    ComplexDataEditors::install();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RB::Ptr ring (new RB());
        // Replaces the default property object before the editor is created, as the editor is
        // chosen from the object the buffer has at that moment.
        ring->setPropertyObject (c.make());

        std::unique_ptr<juce::Component> editor (ComplexDataUIBase::createEditor (ring.get()));
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (c.isExpected (editor.get()));

        // The displays share this base, so one check covers the connection to the buffer for each
        // of them.
        auto* display = dynamic_cast<RingBufferComponentBase*> (editor.get());
        ASSERT_NE (display, nullptr);
        EXPECT_EQ (display->getRingBuffer(), ring.get());
    }

    ComplexDataEditorFactory::set (nullptr);
}

} // namespace
} // namespace vezu
