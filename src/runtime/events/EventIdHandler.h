// Numbers artificial note-ons and pairs artificial note-offs with them; keeps the
// choke-group listeners.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "runtime/events/VezuEvent.h"

namespace vezu
{

/** One per main controller. Every operation runs on the audio thread (or with the audio
    lock held) and none allocates after construction, except reserveArtificialId,
    releaseArtificialId and isArtificialEventActive, which any thread may call.

    Ids are 16 bits and the note table has 16384 slots, so ids n and n +- 16384 share a slot.
    A slot only answers for the exact id it holds, and new ids skip slots whose note is still
    alive, so a long-held note is never replaced by a newer one behind the caller's back.
*/
class EventIdHandler
{
public:
    static constexpr int tableSize = 16384;
    static constexpr int slotMask = tableSize - 1;

    class ChokeListener
    {
    public:
        virtual ~ChokeListener() = default;

        /** Called on the audio thread when another member of the group starts a note. */
        virtual void chokeMessageSent() = 0;

        int getChokeGroup() const noexcept { return chokeGroup; }
        void setChokeGroup (int newGroup) noexcept { chokeGroup = newGroup; }

    private:
        int chokeGroup = 0;
        JUCE_DECLARE_WEAK_REFERENCEABLE (ChokeListener)
    };

    EventIdHandler();
    ~EventIdHandler();

    /** Gives the note-on the next free id and stores it under that id. The handler's own
        description names it assignArtificialId; the networks' summary calls it
        registerArtificialNoteOn. */
    void assignArtificialId (VezuEvent& noteOn) noexcept;

    /** Any thread: the next free id, for a note-on that the audio thread stores later with
        storeArtificialEvent (a script callback that runs off the audio thread needs its id at once).
        The id counts as active from now on, as the script made the note. */
    uint16_t reserveArtificialId() noexcept;

    /** Any thread: a reserved or stored id stops counting as active (its note-off was made off
        the audio thread, which takes the note-on out of the table later). */
    void releaseArtificialId (uint16_t id) noexcept;

    /** Stores a note-on that already carries its id. */
    void storeArtificialEvent (const VezuEvent& noteOn) noexcept;

    /** Takes the note-on stored under this exact id out of the table; Empty when there is none. */
    VezuEvent popArtificialEvent (uint16_t id) noexcept;

    /** Any thread. */
    bool isArtificialEventActive (uint16_t id) const noexcept;

    /** The note-off's own id, else the id of the last artificial note-on on its channel and note. */
    uint16_t getEventIdForNoteOff (const VezuEvent& noteOff) const noexcept;

    /** How often a new note had to replace a live one because all 16384 slots were in use. */
    int getNumOverwrittenNotes() const noexcept { return numOverwrittenNotes.load(); }

    /** Message thread, while audio is suspended. */
    void addChokeListener (ChokeListener* l);
    void removeChokeListener (ChokeListener* l);

    /** Tells every other live listener of the source's group (none for group 0). */
    void sendChokeMessage (ChokeListener* source, const VezuEvent& noteOn);

private:
    static int slotOf (uint16_t id) noexcept { return id & slotMask; }
    static int noteIndexOf (const VezuEvent& e) noexcept
    {
        return (e.getChannel() & 0x0F) * 128 + (e.getNumber() & 0x7F);
    }

    uint16_t takeNextId() noexcept;

    juce::Array<juce::WeakReference<ChokeListener>> chokeListeners;
    std::unique_ptr<VezuEvent[]> artificialEvents;

    // The id each slot of artificialEvents holds (0 = free), for the threads that only ask.
    std::unique_ptr<std::atomic<uint16_t>[]> liveIds;

    std::array<uint16_t, 16 * 128> lastArtificialNoteOn{};
    std::atomic<uint16_t> nextId{ 1 };
    std::atomic<int> numOverwrittenNotes{ 0 };

    JUCE_DECLARE_NON_COPYABLE (EventIdHandler)
};

} // namespace vezu
