// libFuzzer target: reading arbitrary bytes as a MIDI file must give a file or an error, never
// crash; a file that reads converts its times to seconds without a sanitizer report, and goes
// the MIDI player's way: into a sequence, out as an event list and through the stored tree.

#include "processors/midi/VezuMidiSequence.h"
#include "runtime/midi/MidiFileReading.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MidiFile file;
    juce::String error;

    if (vezu::MidiFileReading::read (data, size, file, &error))
    {
        if (error.isNotEmpty())
            __builtin_trap();

        {
            vezu::VezuMidiSequence::Ptr sequence (new vezu::VezuMidiSequence());
            sequence->loadFrom (file);
            sequence->getEventList (44100.0, 120.0, vezu::VezuMidiSequence::Samples);

            vezu::VezuMidiSequence::Ptr restored (new vezu::VezuMidiSequence());
            restored->restoreFromValueTree (sequence->exportAsValueTree());

            // The toolkit's reader can take damaged events apart into messages its writer stores
            // unreadably; the restore must then say so, never lose tracks silently.
            if (restored->getLastRestoreError().isEmpty() && restored->getNumTracks() != sequence->getNumTracks())
                __builtin_trap();
        }

        file.convertTimestampTicksToSeconds();

        for (int t = 0; t < file.getNumTracks(); ++t)
            for (auto* e : *file.getTrack (t))
                if (!std::isfinite (e->message.getTimeStamp()))
                    __builtin_trap();
    }
    else if (error.isEmpty())
    {
        __builtin_trap();
    }

    return 0;
}
