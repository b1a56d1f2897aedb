// The "Message" API class of a script MIDI processor: the event of the running MIDI callback,
// read and changed in place, made artificial with an id of its own, ignored, stored in a message
// holder or sent to the plug-in's MIDI output.
//
// The processor points the object at each event just before a callback runs (writable when the
// callbacks run on the audio thread, read-only when deferred) and clears it when the callback
// returns: outside a callback the getters read nothing and the setters write nothing.
#pragma once

#include "runtime/events/VezuEvent.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <array>
#include <atomic>

namespace vezu
{
class EventIdHandler;
class MainController;
} // namespace vezu

namespace vezu::ScriptingApi
{

class Message final : public ScriptingObject, public ApiClass
{
public:
    static constexpr int numConstants = 11;

    explicit Message (JavascriptProcessor* processor);

    /** The Message object of a compiled MIDI processor, which has no script processor. */
    explicit Message (MainController* mainController);
    ~Message() override;

    juce::Identifier getObjectTypeName() const override;

    /** The thread of the callback: before it runs. */
    void setMessage (VezuEvent* writable, const VezuEvent* readable) noexcept;

    /** When the callback has returned. */
    void clearMessage() noexcept;

    VezuEvent* getWritableEvent() const noexcept { return writableEvent; }
    const VezuEvent* getReadableEvent() const noexcept { return readableEvent; }

    /** An all-notes-off reached the processor: the script's function, if one is set, at once. */
    void onAllNotesOff();

    /** The Synth object's artificial note-ons share the per-note ids, so a note-off made
        artificial here finds them. Any thread. */
    void setArtificialNoteId (int noteNumber, juce::uint16 id) noexcept;

    // Native reads and writes of the current event, as the method table's calls do them: reads
    // give 0 and writes do nothing outside a callback.
    int getNoteNumber() const noexcept { return readableEvent != nullptr ? readableEvent->getNoteNumber() : 0; }
    int getVelocity() const noexcept { return readableEvent != nullptr ? readableEvent->getVelocity() : 0; }
    int getChannel() const noexcept { return readableEvent != nullptr ? readableEvent->getChannel() : 0; }

    /** 128 for a pitch bend, 129 for aftertouch, else the number byte. */
    int getControllerNumber() const noexcept
    {
        auto* e = readableEvent;
        return e == nullptr ? 0 : e->isPitchBend() ? 128 : e->isAftertouch() ? 129 : e->getNumber();
    }

    int getTimestamp() const noexcept
    {
        return readableEvent != nullptr ? (int) (readableEvent->getTimeStamp() & 0x0FFFFFFF) : 0;
    }

    void setChannel (int channel) noexcept
    {
        if (writableEvent != nullptr)
            writableEvent->setChannel (channel & 0xFF);
    }

    void setControllerNumber (int number) noexcept
    {
        if (writableEvent != nullptr)
            writableEvent->setNumber (juce::jmin (127, number & 0xFF));
    }

    // The calls with behaviour of their own (the field accessors are inline in the method table).
    int makeArtificial (bool orLocal) noexcept;
    void ignoreEvent (bool shouldBeIgnored);
    void sendToMidiOut();
    void store (const juce::var& holder) const;
    void setAllNotesOffCallback (const juce::var& function);

    /** A failed check hands its text here, in parts. The report neither stops the call nor
        shows in the plug-in; the text is built only for a development reader, never on the
        audio thread (where the calls normally run). */
    template <typename... Parts> void reportScriptError (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

    void reportIllegalCall (const char* method, const char* callback) const
    {
        reportScriptError ("Call of ", method, " outside of ", callback, " callback");
    }

private:
    friend struct MessageMethods;

    Message (JavascriptProcessor* processor, MainController* mainController);

    EventIdHandler* getIdHandler() const;
    MainController* getMainController() const;
    void registerMethods();

    MainController* const nativeController = nullptr;

    VezuEvent* writableEvent = nullptr;
    const VezuEvent* readableEvent = nullptr;
    // Written by the Synth object from any thread; read and written by the callbacks.
    std::array<std::atomic<juce::uint16>, 128> artificialNoteIds{};
    VezuEvent removedNoteOn;
    WeakCallbackHolder allNotesOffCallback;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Message)
};

} // namespace vezu::ScriptingApi
