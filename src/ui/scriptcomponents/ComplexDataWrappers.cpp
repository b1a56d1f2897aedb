// The wrappers of the complex-data components: slider pack, table and audio waveform. They
// connect their editor to the data object the component uses and configure it; the editors
// edit the data themselves.

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "runtime/gui/ComponentTreeSearch.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/SamplerSoundWaveform.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"

#include <cmath>

namespace vezu::ScriptCreatedComponentWrappers
{

namespace
{
using Content = ScriptingApi::Content;

juce::Colour colourOf (const juce::var& v)
{
    return juce::Colour (VarConversions::toColour (v));
}

/** The local look-and-feel when it has the methods, else the main one when it has them. */
template <class Methods> juce::LookAndFeel* lookAndFeelWith (juce::LookAndFeel* local, MainController* mc)
{
    // A null local look-and-feel fails the cast and falls through to the main one, so callers
    // needn't check it first.
    if (dynamic_cast<Methods*> (local) != nullptr)
        return local;

    // When neither has the methods the result is null, and callers then leave the widget's current
    // look alone.
    auto* global = mc != nullptr ? mainLookAndFeelOf (*mc) : nullptr;
    return dynamic_cast<Methods*> (global) != nullptr ? global : nullptr;
}

juce::String nameOf (ScriptingApi::Content::ScriptComponent* sc)
{
    return sc != nullptr ? sc->getName().toString() : juce::String();
}
} // namespace

// Slider pack --------------------------------------------------------------------------------------

SliderPackWrapper::SliderPackWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    // The cast gives null for a missing component or one of another type. The pack is then built
    // without data and with an empty name.
    auto* sp = dynamic_cast<Content::ScriptSliderPack*> (getScriptComponent());
    auto pack = std::make_unique<SliderPack> (sp != nullptr ? sp->getSliderPackData() : nullptr);

    if (sp != nullptr && sp->getSliderPackData() != nullptr)
    {
        listenedPack = sp->getSliderPackData();
        pack->addListener (this);
    }

    pack->setName (nameOf (sp));

    if (sp != nullptr)
        pack->setSliderWidths (sp->getWidthArray());

    listenToComplexDataSource();
    setComponent (std::move (pack));
    initAllProperties();

    // The pack is fetched with getSliderPack because the local pointer was emptied by the move
    // into setComponent.
    if (auto* laf = lookAndFeelWith<SliderPack::LookAndFeelMethods> (getLocalLookAndFeel(), getMainController()))
        getSliderPack()->setSpecialLookAndFeel (laf, false);
}

SliderPackWrapper::~SliderPackWrapper()
{
    if (auto* d = listenedPack.get())
        d->removeListener (this);
}

// Null when there is no component or it is of another type, so callers check the result.
SliderPack* SliderPackWrapper::getSliderPack() const
{
    return dynamic_cast<SliderPack*> (getComponent());
}

// The base class sees the change first. When checkComplexDataProperty returns true, the property
// counts as handled and the switch is skipped.
void SliderPackWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* pack = getSliderPack();
    auto* sp = dynamic_cast<Content::ScriptSliderPack*> (getScriptComponent());

    if (pack == nullptr || sp == nullptr || checkComplexDataProperty (propertyIndex))
        return;

    using P = Content::ScriptSliderPack;

    switch (propertyIndex)
    {
    case P::min:
    case P::max:
    case P::stepSize:
        // The three limits are applied together, read afresh from the properties, because the
        // range is set on the data in one call.
        updateRange (sp->getSliderPackData());
        break;
    case P::tooltip:
        pack->setTooltip (newValue.toString());
        break;
    case P::bgColour:
    case P::itemColour:
    case P::itemColour2:
    case P::textColour:
        updateColours();
        break;
    case P::flashActive:
        pack->setFlashActive ((bool) newValue);
        break;
    case P::showValueOverlay:
        pack->setShowValueOverlay ((bool) newValue);
        break;
    case P::mouseUpCallback:
        pack->setCallbackOnMouseUp ((bool) newValue);
        break;
    case P::stepSequencerMode:
        pack->setStepSequencerMode ((bool) newValue);
        break;
    default:
        break;
    }
}

// A full refresh covers only the colours; the other properties arrive through the indexed version.
void SliderPackWrapper::updateComponent()
{
    updateColours();
}

// Only the slider widths are refreshed here. The slider values live in the SliderPackData the
// editor is connected to, so the argument isn't needed.
void SliderPackWrapper::updateValue (const juce::var&)
{
    auto* pack = getSliderPack();
    auto* sp = dynamic_cast<Content::ScriptSliderPack*> (getScriptComponent());

    if (pack != nullptr && sp != nullptr)
        pack->setSliderWidths (sp->getWidthArray());
}

// Writes the script's limits into the data object, then lets the editor pick them up. It does
// nothing without data, or when the data comes from an external holder.
void SliderPackWrapper::updateRange (SliderPackData* data)
{
    auto* sp = dynamic_cast<Content::ScriptSliderPack*> (getScriptComponent());
    auto* pack = getSliderPack();

    // A module's pack keeps the range its module gives it.
    if (data == nullptr || sp == nullptr || pack == nullptr || sp->getExternalDataHolder() != nullptr)
        return;

    const auto minimum = (double) getProperty ("min", 0.0);
    // The maximum is never below the minimum: with min 5 and max 1 the range becomes 5 to 5
    // instead of a reversed one.
    const auto maximum = juce::jmax (minimum, (double) getProperty ("max", 1.0));
    data->setRange (minimum, maximum, (double) getProperty ("stepSize", 0.01));
    // This call takes no limits, so the data must hold the new range before it runs.
    pack->updateRange();
    pack->repaint();
}

// The pack borrows colour ids from juce::Slider, so the ids don't name the script properties:
// itemColour goes to the thumb, itemColour2 to the text box outline, textColour to the track. All
// four are reread on each change and followed by one repaint.
void SliderPackWrapper::updateColours()
{
    auto* pack = getSliderPack();

    if (pack == nullptr)
        return;

    pack->setColourAndUpdateSliders (juce::Slider::thumbColourId, colourOf (getProperty ("itemColour", 0)));
    pack->setColour (juce::Slider::textBoxOutlineColourId, colourOf (getProperty ("itemColour2", 0)));
    pack->setColour (juce::Slider::backgroundColourId, colourOf (getProperty ("bgColour", 0)));
    pack->setColourAndUpdateSliders (juce::Slider::trackColourId, colourOf (getProperty ("textColour", 0)));
    pack->repaint();
}

// Table --------------------------------------------------------------------------------------------

TableWrapper::TableWrapper (ScriptContentComponent& content, int index) : ScriptCreatedComponentWrapper (content, index)
{
    // Both the component and the controller may be null; the editor is then built without table
    // data or without an undo manager.
    auto* st = dynamic_cast<Content::ScriptTable*> (getScriptComponent());
    auto* mc = getMainController();
    auto editor = std::make_unique<TableEditor> (mc != nullptr ? hostOf (mc)->getControlUndoManager() : nullptr,
                                                 st != nullptr ? st->getTableData() : nullptr);
    editor->setName (nameOf (st));

    // The editor stores this function, so it holds a weak reference to the wrapper and gives an
    // empty text once the wrapper is gone. The static cast below holds because the reference was
    // made from a TableWrapper.
    juce::WeakReference<ScriptCreatedComponentWrapper> safeThis (this);
    editor->popupFunction = [safeThis] (float x, float y)
    {
        auto* w = static_cast<TableWrapper*> (safeThis.get());
        return w != nullptr ? w->getTextForTablePopup (x, y) : juce::String();
    };

    // The drag callbacks open the wrapper's own popup only while the editor's value label is
    // hidden, so switching the label off here is what makes script-made popup texts appear.
    editor->setShowValueLabel (false);

    // The editor's own description names its operations setEditProperties and getPopupText; the
    // table wrapper's summary of them says setMouseHandlingProperties and getDefaultPopupText.
    if (st != nullptr)
        st->mouseHandlingProperties.addListener (static_cast<ScriptCreatedComponentWrapper*> (this),
                                                 [] (ScriptCreatedComponentWrapper& w, juce::var properties)
                                                 {
                                                     if (auto* e = static_cast<TableWrapper&> (w).getEditor())
                                                         e->setEditProperties (properties);
                                                 });

    listenToComplexDataSource();
    // The raw pointer is taken before the move, since editor is empty after setComponent.
    auto* e = editor.get();
    setComponent (std::move (editor));
    e->addEditListener (this);
    initAllProperties();

    if (auto* laf = lookAndFeelWith<TableEditor::LookAndFeelMethods> (getLocalLookAndFeel(), mc))
        e->setSpecialLookAndFeel (laf, false);
}

// Undoes the two registrations of the constructor. The listener is removed under the same base
// class pointer it was added with, so the two casts must stay alike. Either object may be missing,
// hence the checks.
TableWrapper::~TableWrapper()
{
    if (auto* st = dynamic_cast<Content::ScriptTable*> (getScriptComponent()))
        st->mouseHandlingProperties.removeListener (static_cast<ScriptCreatedComponentWrapper*> (this));

    if (auto* e = getEditor())
        e->removeEditListener (this);
}

// Unlike the slider pack, a colour change here sets just the one colour, directly from newValue.
void TableWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* e = getEditor();
    auto* st = dynamic_cast<Content::ScriptTable*> (getScriptComponent());

    if (e == nullptr || st == nullptr || checkComplexDataProperty (propertyIndex))
        return;

    using P = Content::ScriptTable;

    switch (propertyIndex)
    {
    case P::tooltip:
        e->setTooltip (newValue.toString());
        break;
    case P::bgColour:
        e->setColour (TableEditor::bgColour, colourOf (newValue));
        e->repaint();
        break;
    case P::itemColour:
        e->setColour (TableEditor::fillColour, colourOf (newValue));
        e->repaint();
        break;
    case P::itemColour2:
        e->setColour (TableEditor::lineColour, colourOf (newValue));
        e->repaint();
        break;
    case P::parameterId:
        // setSnapValues signals its change through this property.
        e->setSnapValues (st->getSnapValues());
        break;
    case P::customColours:
        e->setUseCustomColours ((bool) newValue);
        break;
    default:
        break;
    }
}

// Asks the script's popup function for the text and falls back on the editor's own text. The
// fallback is computed first so that each early return can hand it out: no engine, no callable
// function, a busy lock or a failed call.
juce::String TableWrapper::getTextForTablePopup (float x, float y)
{
    auto* e = getEditor();
    const auto ownText = e != nullptr ? e->getPopupText (x, y) : juce::String();
    auto* st = dynamic_cast<Content::ScriptTable*> (getScriptComponent());
    auto* jp = st != nullptr ? dynamic_cast<JavascriptProcessor*> (st->getContent().getScriptProcessor()) : nullptr;
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;
    auto* mc = getMainController();

    // A non-null engine implies a non-null st, because jp and engine are derived from it; that is
    // why st can be dereferenced in the last test. The cast rejects a popup function that was
    // never set to something callable.
    if (engine == nullptr || mc == nullptr ||
        dynamic_cast<WeakCallbackHolder::CallableObject*> (st->getTablePopupFunction().getObject()) == nullptr)
        return ownText;

    // The scripting thread may be running this engine: the popup never waits for it, it shows the
    // editor's text while a script or a compile runs.
    auto& pool = hostOf (mc)->getJavascriptThreadPool();
    SimpleReadWriteLock::ScopedTryReadLock compileLock (pool.getCompileLock());

    auto& cl = pool.getCompileLock();

    // A failed try-lock isn't always a reason to give up. If this very thread holds the write
    // lock, or the lock is disabled, the call goes on; only a lock held elsewhere leads to the
    // fallback.
    if (!compileLock.holdsLock() && !cl.writeAccessIsLockedByCurrentThread() && cl.isEnabled())
        return ownText;

    // Taken after the compile lock and, like it, held until the method returns, so both cover the
    // reading of the function and the call itself.
    const juce::ScopedTryLock scriptLock (pool.getLock());

    if (!scriptLock.isLocked())
        return ownText;

    // Read only once both locks are held. The script table itself is passed as the "this" object,
    // with x and y as the two arguments.
    const auto function = st->getTablePopupFunction();
    const juce::var args[] = { juce::var ((double) x), juce::var ((double) y) };
    auto result = juce::Result::ok();
    const auto text =
        engine->callExternalFunction (function, juce::var::NativeFunctionArgs (juce::var (st), args, 2), &result);

    // The returned text counts only when the call succeeded; after a script error the popup still
    // shows the editor's text.
    return result.wasOk() ? text.toString() : ownText;
}

// popupPoint is relative to the component, so its position is added. Bounds at (100, 50) and a
// point of (30, -5) give (130, 45).
juce::Point<int> TableWrapper::getValuePopupPosition (juce::Rectangle<int> componentBounds) const
{
    return componentBounds.getPosition() + popupPoint;
}

// The popup sits 20 pixels above the dragged point, so a point at y 15 gives -5, above the
// component's top edge. Text and position are stored before the popup opens, as openValuePopup
// takes no arguments.
void TableWrapper::pointDragStarted (juce::Point<int> position, float x, float y)
{
    popupPoint = { position.x, position.y - 20 };
    popupText = getTextForTablePopup (x, y);

    if (auto* e = getEditor(); e != nullptr && !e->isValueLabelShown())
        openValuePopup();
}

// Follows the drag with fresh text. The popup is opened before the point is changed, so
// updatePopupPosition is what moves it to the new place.
void TableWrapper::pointDragged (juce::Point<int> position, float x, float y)
{
    if (auto* e = getEditor(); e == nullptr || e->isValueLabelShown())
        return;

    popupText = getTextForTablePopup (x, y);
    openValuePopup();
    popupPoint = { position.x, position.y - 20 };
    updatePopupPosition();
}

// The popup isn't closed at once: a timer hides it, so the last value stays readable for a moment.
void TableWrapper::pointDragEnded()
{
    if (auto* e = getEditor(); e != nullptr && !e->isValueLabelShown())
        startPopupHideTimer();
}

// A curve change has no start and end callbacks like a point drag, so each call opens the popup
// and starts the hide timer itself. It shows whether or not the editor's label is on, at the
// position itself without the 20 pixel lift. With the default rounding mode a curve of 0.375 is
// 37.5 and shows 38%.
void TableWrapper::curveChanged (juce::Point<int> position, float curve)
{
    popupPoint = position;
    // Ties go to the even percentage (12.5 shows 12).
    popupText = juce::String ((int) std::nearbyint ((double) curve * 100.0)) + "%";
    openValuePopup();
    startPopupHideTimer();
}

// Audio waveform -----------------------------------------------------------------------------------

namespace
{
// The sample properties that move the ranges drawn over the waveform. onSamplePropertyChange
// ignores other ids, so a property that affects the drawn ranges has to be listed here.
const std::array<juce::Identifier, 8> rangeProperties{ SampleIds::SampleStart,    SampleIds::SampleEnd,
                                                       SampleIds::SampleStartMod, SampleIds::LoopStart,
                                                       SampleIds::LoopEnd,        SampleIds::LoopXFade,
                                                       SampleIds::LoopEnabled,    SampleIds::ReleaseStart };

// Null when the component holds no complex data, is connected to nothing or is connected to
// another kind of processor. The waveform wrapper uses this test to choose its display and its way
// of connecting.
ModulatorSampler* samplerOf (Content::ScriptComponent* sc)
{
    auto* complex = dynamic_cast<Content::ComplexDataScriptComponent*> (sc);
    return complex != nullptr ? dynamic_cast<ModulatorSampler*> (complex->connectedProcessor.get()) : nullptr;
}

/** Where the last started voice plays, as the display wants it: normalised over the file. */
SamplerSoundWaveform::PlaybackState playbackStateOf (const ModulatorSampler& sampler,
                                                     const ModulatorSamplerSound* shown)
{
    // The display state is fetched once, so sound, position and offset come from the same copy.
    const auto d = sampler.getPlaybackDisplay();
    SamplerSoundWaveform::PlaybackState state;

    // Always "started": a stopped voice then takes the ruler down.
    state.hasStartedVoice = true;
    state.voiceSound = d.sound;

    // The voice may play a sound other than the one shown. Its sound is still reported, but the
    // positions keep their defaults, since they would be measured against the wrong file.
    if (shown == nullptr || d.sound != shown)
        return state;

    const auto length = (double) shown->getFileLength();
    const auto modulation = (double) (int) shown->getSampleProperty (SampleIds::SampleStartMod);

    // File position 22050 in a file of 88200 samples gives 0.25. A position past the end is
    // limited to 1, and an empty file gives 0 instead of a division by zero.
    state.playbackPosition = length > 0.0 ? juce::jlimit (0.0, 1.0, d.filePosition / length) : 0.0;
    // The start offset is measured against the modulation range, not the file length: an offset of
    // 500 with SampleStartMod 2000 gives 0.25. Without a modulation range it is 0.
    state.sampleStartPosition = modulation > 0.0 ? juce::jlimit (0.0, 1.0, (double) d.startOffset / modulation) : 0.0;
    return state;
}
} // namespace

// Links a sampler with its waveform display in both directions. Playback and sample map changes
// choose the sound to show, and dragged areas are written back to that sound. It either follows
// the last started sound or stays on a fixed index. Sampler, map and display are held weakly,
// since each may go away before the listener.
class AudioWaveformWrapper::SamplerListener final : public Processor::OtherListener,
                                                    public SampleMap::Listener,
                                                    public AudioDisplayComponent::Listener
{
public:
    // Both pointers must be non-null, as they are dereferenced straight away. The map is
    // remembered as it is now, and the destructor unregisters from that same one.
    SamplerListener (ModulatorSampler* s, SamplerSoundWaveform* d)
        : Processor::OtherListener (s, Processor::CustomChange), sampler (s), sampleMap (s->getSampleMap()), display (d)
    {
        if (auto* map = sampleMap.get())
            map->addListener (this);

        // Checked only once, here: areas have to be enabled before this object is built, or their
        // drags aren't reported to it.
        if (d->getSampleArea (0)->isAreaEnabled())
            d->addAreaListener (this);

        shownSound = s->getLastStartedSound();

        // The display keeps this function, so it captures weak references and not the listener. It
        // asks for the current sound on each call and so follows a change of the shown sound.
        juce::WeakReference<ModulatorSampler> safeSampler (s);
        juce::WeakReference<SamplerSoundWaveform> safeDisplay (d);
        d->playbackStateFunction = [safeSampler, safeDisplay]
        {
            auto* smp = safeSampler.get();
            auto* w = safeDisplay.get();
            return smp != nullptr && w != nullptr ? playbackStateOf (*smp, w->getCurrentSound())
                                                  : SamplerSoundWaveform::PlaybackState();
        };
    }

    // Detaches from whatever still exists. The playback function is cleared as well, so the
    // display stops asking for a state that belongs to this connection.
    ~SamplerListener() override
    {
        shownSound = nullptr;

        if (auto* d = display.get())
        {
            d->removeAreaListener (this);
            d->playbackStateFunction = nullptr;
        }

        if (auto* map = sampleMap.get())
            map->removeListener (this);

        sampler = nullptr;
        sampleMap = nullptr;
        display = nullptr;
    }

    // An index of -1 means follow the last started sound. Any other value stops that; a further
    // negative one such as -2 would make showSoundAt show nothing. This only stores the mode, and
    // the caller triggers the display.
    void setFixedIndex (int index) noexcept
    {
        fixedIndex = index;
        follow = index == -1;
    }

    /** Shows the sampler's sound at the index, or none. */
    void showSoundAt (int index)
    {
        // A missing sampler or a negative index gives null, and showing null empties the display.
        auto* s = sampler.get();
        shownSound = s != nullptr && index >= 0 ? s->getSamplerSound (index) : nullptr;
        show();
    }

    void otherChange (Processor*) override { onPlaybackChange(); }

    // The three map callbacks share one reaction: whatever changed, the sound is looked up again
    // on the message thread.
    void sampleMapWasChanged (const juce::String&) override
    {
        onMessageThread ([] (SamplerListener& l) { l.refreshFromIndex(); });
    }
    void sampleAmountChanged() override
    {
        onMessageThread ([] (SamplerListener& l) { l.refreshFromIndex(); });
    }
    void sampleMapCleared() override
    {
        onMessageThread ([] (SamplerListener& l) { l.refreshFromIndex(); });
    }

    void samplePropertyWasChanged (const juce::var& sound, const juce::Identifier& id, const juce::var&) override
    {
        // The counted pointer is captured by the function, so the sound stays alive until a
        // delayed call has run. A var that holds no sampler sound gives null, which
        // onSamplePropertyChange ignores.
        ModulatorSamplerSound::Ptr changed (dynamic_cast<ModulatorSamplerSound*> (sound.getObject()));
        onMessageThread ([changed, id] (SamplerListener& l) { l.onSamplePropertyChange (changed.get(), id); });
    }

    void rangeChanged (AudioDisplayComponent* d, int areaIndex) override { onAreaChanged (d, areaIndex); }

    // Reacts to the sampler's change message. Removed sounds are dropped in both modes, before
    // anything else is read; only then, and only in follow mode, is a newly started sound shown.
    void onPlaybackChange()
    {
        // The same slot tells of removed sounds.
        releaseIfRemoved();
        auto* s = sampler.get();

        if (!follow || s == nullptr)
            return;

        // Comparing with shownSound avoids setting the display again each time the same sound is
        // retriggered.
        if (auto playing = s->getLastStartedSound(); playing != nullptr && playing != shownSound)
        {
            shownSound = playing;
            show();
        }
    }

    // With a fixed index the sound is fetched again, because the map may now hold another sound,
    // or none, at that place. In follow mode there is no index to look up, so the method merely
    // drops a removed sound.
    void refreshFromIndex()
    {
        auto* s = sampler.get();

        if (fixedIndex == -1)
        {
            releaseIfRemoved();
            return;
        }

        showSoundAt (s != nullptr ? fixedIndex : -1);
    }

    // Only the sound on display matters here. The ranges are redrawn without loading the sound
    // again.
    void onSamplePropertyChange (ModulatorSamplerSound* sound, const juce::Identifier& id)
    {
        auto* d = display.get();

        if (d == nullptr || sound == nullptr || sound != d->getCurrentSound())
            return;

        if (std::find (rangeProperties.begin(), rangeProperties.end(), id) != rangeProperties.end())
            d->updateRanges (nullptr);
    }

    // Writes a dragged area back to the sound on display. Calls from another display, an area
    // index out of range or a deleted sound are ignored.
    void onAreaChanged (AudioDisplayComponent* d, int areaIndex)
    {
        auto* w = display.get();

        if (w == nullptr || d != w || !juce::isPositiveAndBelow (areaIndex, (int) SamplerSoundWaveform::numAreas))
            return;

        ModulatorSamplerSound::Ptr sound (w->getCurrentSound());

        if (sound == nullptr || sound->isDeleted())
            return;

        const auto range = w->getSampleArea (areaIndex)->getSampleRange();

        // The loop is fitted to the new range before the range is stored. With a loop of 500 to
        // 6000 and a new range of 1000 to 5000 it becomes 1000 to 5000. A loop of 500 to 2000 with
        // a range of 3000 to 5000 shrinks to the empty loop 3000 to 3000.
        if ((bool) sound->getSampleProperty (SampleIds::LoopEnabled))
        {
            const int oldStart = (int) sound->getSampleProperty (SampleIds::LoopStart);
            const int oldEnd = (int) sound->getSampleProperty (SampleIds::LoopEnd);
            const int loopStart = juce::jmax (oldStart, range.getStart());
            // The outer jmax keeps the end from falling before the start; the inner one treats an
            // old end lying before the old start as equal to it.
            const int loopEnd = juce::jmax (loopStart, juce::jmin (range.getEnd(), juce::jmax (oldStart, oldEnd)));

            sound->setSampleProperty (SampleIds::LoopStart, loopStart);
            sound->setSampleProperty (SampleIds::LoopEnd, loopEnd);
        }

        sound->setSampleProperty (SampleIds::SampleStart, range.getStart());
        sound->setSampleProperty (SampleIds::SampleEnd, range.getEnd());
        // Redraws from the stored properties, so the display shows what the sound now holds.
        w->updateRanges (nullptr);
    }

private:
    /** Sample-map news may come from a loading thread; the display lives on the message thread. */
    void onMessageThread (std::function<void (SamplerListener&)> f)
    {
        // On the message thread the function runs at once, so callers there see its effect on
        // return; from another thread it runs later.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            f (*this);
            return;
        }

        // The listener may be destroyed before the message is delivered, so the call holds a weak
        // reference and does nothing if that is empty. The reference is to the SampleMap::Listener
        // base, hence the cast back.
        juce::WeakReference<SampleMap::Listener> safe (this);
        juce::MessageManager::callAsync (
            [safe, f]
            {
                if (auto* l = dynamic_cast<SamplerListener*> (safe.get()))
                    f (*l);
            });
    }

    /** A sound the sampler no longer holds is let go rather than read. */
    void releaseIfRemoved()
    {
        // Two sounds are checked because the display's current one can differ from shownSound.
        // Either being gone clears both.
        auto* d = display.get();
        const bool shownGone = shownSound != nullptr && !isInSampler (shownSound.get());
        const bool displayedGone =
            d != nullptr && d->getCurrentSound() != nullptr && !isInSampler (d->getCurrentSound());

        if (shownGone || displayedGone)
        {
            shownSound = nullptr;
            show();
        }
    }

    // A null sound, a deleted one or a missing sampler counts as not held, which makes
    // releaseIfRemoved let go of it.
    bool isInSampler (const ModulatorSamplerSound* sound) const
    {
        auto* s = sampler.get();

        if (s == nullptr || sound == nullptr || sound->isDeleted())
            return false;

        // The iteration object is asked first whether it may be walked, since the sampler's sounds
        // can be changing at that time.
        auto it = s->getSoundsForIteration();

        if (!it.canIterate())
            return true; // being rewritten: the next change message tells

        for (auto* candidate : it)
            if (candidate == sound)
                return true;

        return false;
    }

    void show()
    {
        if (auto* d = display.get())
            d->setSoundToDisplay (shownSound.get());
    }

    juce::WeakReference<ModulatorSampler> sampler;
    juce::WeakReference<SampleMap> sampleMap;
    juce::WeakReference<SamplerSoundWaveform> display;
    int fixedIndex = -1;
    bool follow = true;
    // The one counted pointer among weak ones: it keeps the sound alive, so it has to be cleared
    // explicitly when the sampler drops the sound.
    ModulatorSamplerSound::Ptr shownSound;
};

AudioWaveformWrapper::AudioWaveformWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    // The kind of display is chosen once, at construction: a sampler waveform when the component
    // is connected to a sampler, else a plain buffer display. getSamplerDisplay and getDisplay
    // later tell the two apart by type.
    if (auto* sampler = samplerOf (getScriptComponent()))
    {
        auto display = std::make_unique<SamplerSoundWaveform> (sampler);
        display->setName (nameOf (getScriptComponent()));
        // The area is enabled before the SamplerListener is built, because that constructor looks
        // at the enabled state to decide whether to listen for drags.
        display->getSampleArea (SamplerSoundWaveform::PlayArea)->setAreaEnabled (true);
        display->setIsOnInterface (true);
        // The raw pointer outlives the move below: setComponent takes ownership, and the listener
        // then gets the same display.
        auto* d = display.get();
        setComponent (std::move (display));
        samplerListener = std::make_unique<SamplerListener> (sampler, d);
    }
    else
    {
        auto display = std::make_unique<MultiChannelAudioBufferDisplay>();
        display->setName (nameOf (getScriptComponent()));
        setComponent (std::move (display));
    }

    listenToComplexDataSource();
    initAllProperties();

    auto* d = getAudioDisplay();
    auto* local = getLocalLookAndFeel();

    if (d == nullptr)
        return;

    if (auto* css = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::CSSLaf*> (local))
    {
        // A CSS look is set on the resizable edges inside the display too, skipping those that
        // already use it.
        callRecursive<juce::ResizableEdgeComponent> (d,
                                                     [css] (juce::ResizableEdgeComponent* edge)
                                                     {
                                                         if (&edge->getLookAndFeel() != css)
                                                             edge->setLookAndFeel (css);

                                                         return false;
                                                     });
    }

    // The thumbnail draws the waveform with its own look-and-feel methods, so the look goes to it
    // and not to the surrounding display. It is set only when it differs from the current one.
    auto* thumbnail = d->getThumbnail();

    if (auto* laf = lookAndFeelWith<VezuAudioThumbnail::LookAndFeelMethods> (local, getMainController());
        laf != nullptr && thumbnail != nullptr && &thumbnail->getLookAndFeel() != laf)
        thumbnail->setLookAndFeel (laf);
}

AudioWaveformWrapper::~AudioWaveformWrapper()
{
    // Destroyed first, while the display still exists, so that it can unregister its area listener
    // and clear the playback function.
    samplerListener = nullptr;

    // The thumbnail may use a look-and-feel the wrapper owns.
    if (auto* d = getAudioDisplay())
        if (auto* thumbnail = d->getThumbnail();
            thumbnail != nullptr && &thumbnail->getLookAndFeel() == getLocalLookAndFeel())
            thumbnail->setLookAndFeel (nullptr);
}

// Null in sampler mode; updateComponent relies on this to skip the options only a buffer display
// has.
MultiChannelAudioBufferDisplay* AudioWaveformWrapper::getDisplay() const
{
    return dynamic_cast<MultiChannelAudioBufferDisplay*> (getComponent());
}

SamplerSoundWaveform* AudioWaveformWrapper::getSamplerDisplay() const
{
    return dynamic_cast<SamplerSoundWaveform*> (getComponent());
}

// The shared base of both displays, for code that works in either mode.
AudioDisplayComponent* AudioWaveformWrapper::getAudioDisplay() const
{
    return dynamic_cast<AudioDisplayComponent*> (getComponent());
}

// In sampler mode there is no data object to connect: the sampleIndex property decides what is
// shown, and the base class connection is bypassed. Otherwise the base class does the work.
void AudioWaveformWrapper::updateComplexDataConnection()
{
    if (samplerOf (getScriptComponent()) != nullptr && samplerListener != nullptr && getSamplerDisplay() != nullptr)
    {
        const int index = (int) getProperty ("sampleIndex", -1);
        // The mode is stored even when the index is unchanged or -1, as the listener needs it for
        // later change messages.
        samplerListener->setFixedIndex (index);

        // Showing is skipped when the index equals the last one shown, since updateComponent also
        // comes here for a processorId change. With -1 the listener picks the sound itself.
        if (index != -1 && index != lastSoundIndex)
        {
            samplerListener->showSoundAt (index);
            lastSoundIndex = index;
        }

        return;
    }

    ScriptCreatedComponentWrapper::updateComplexDataConnection();
}

// Handles both kinds of display through their shared base. Options that only the buffer display
// has are guarded by the buffer pointer and have no effect in sampler mode.
void AudioWaveformWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* d = getAudioDisplay();

    if (d == nullptr)
        return;

    auto* buffer = getDisplay();
    using P = Content::ScriptAudioWaveform;
    auto* area = d->getSampleArea (0);

    switch (propertyIndex)
    {
    // This switches the area component itself on or off for input, while enableRange below decides
    // whether the area is in use at all.
    case P::enabled:
        if (area != nullptr)
            area->setEnabled ((bool) newValue);
        break;
    case P::tooltip:
        d->setTooltip (newValue.toString());
        break;
    case P::bgColour:
    case P::itemColour:
    case P::itemColour2:
    case P::textColour:
    case P::itemColour3:
        updateColours();
        break;
    case P::processorId:
    case P::sampleIndex:
        updateComplexDataConnection();
        break;
    case P::opaque:
        d->setOpaque ((bool) newValue);
        break;
    case P::showLines:
        if (auto* thumbnail = d->getThumbnail())
        {
            // The options are fetched as a copy, changed in one field and set back, so the other
            // render options keep their values.
            auto options = thumbnail->getRenderOptions();
            options.drawHorizontalLines = (bool) newValue;
            thumbnail->setRenderOptions (options);
            thumbnail->repaint();
        }
        break;
    case P::enableRange:
        if (area != nullptr)
            area->setAreaEnabled ((bool) newValue);
        break;
    case P::showFileName:
        if (buffer != nullptr)
            buffer->setShowFileName ((bool) newValue);
        break;
    case P::loadWithLeftClick:
        if (buffer != nullptr)
            buffer->setLoadWithLeftClick ((bool) newValue);
        break;
    default:
        break;
    }
}

// The background goes to the display, the other three colours to the thumbnail, under the plain
// numbers both use as colour ids. Each gets its own repaint, and a display without a thumbnail
// still gets its background.
void AudioWaveformWrapper::updateColours()
{
    auto* d = getAudioDisplay();

    if (d == nullptr)
        return;

    d->setColour (0, colourOf (getProperty ("bgColour", 0)));

    if (auto* thumbnail = d->getThumbnail())
    {
        thumbnail->setColour (1, colourOf (getProperty ("itemColour", 0)));
        thumbnail->setColour (2, colourOf (getProperty ("itemColour2", 0)));
        thumbnail->setColour (3, colourOf (getProperty ("textColour", 0)));
        thumbnail->repaint();
    }

    d->repaint();
}

} // namespace vezu::ScriptCreatedComponentWrappers
