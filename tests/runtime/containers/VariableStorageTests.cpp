// The tagged value record: what each kind converts to and the text node displays show for it.

#include "runtime/containers/VariableStorage.h"

#include <gtest/gtest.h>

namespace diza
{
namespace
{

TEST (VariableStorage, EachKindConvertsToWhatItHoldsAndNothingElse)
{
    const VariableStorage f (1.5f), d (2.25), block (nullptr, 0), empty;
    const VariableStorage event (vezu::VezuEvent (vezu::VezuEvent::Type::NoteOff, 64, 0, 2));
    float samples[3] = { 1.0f, 2.0f, 3.0f };
    const VariableStorage filled (samples, 3);

    EXPECT_EQ (f.toDouble(), 1.5);
    EXPECT_EQ (d.toFloat(), 2.25f);
    EXPECT_EQ (VariableStorage::fromInteger (-7).toDouble(), -7.0);
    EXPECT_EQ (event.toDouble(), 0.0);
    EXPECT_EQ (empty.getType(), Types::ID::Void);

    EXPECT_EQ ((int) event.getType(), (int) vezu::VezuEvent::Type::NoteOff);
    EXPECT_EQ (event.toEvent().getNoteNumber(), 64);
    EXPECT_EQ (event.toEvent().getChannel(), 2);

    // Other kinds give an empty event and an empty block.
    for (const auto& s : { f, d, block, filled, empty })
        EXPECT_TRUE (s.toEvent().isEmpty());

    for (const auto& s : { f, d, event, empty })
    {
        EXPECT_EQ (s.toBlock().getType(), Types::ID::Block);
        EXPECT_EQ (s.toBlock().blockSize(), 0);
        EXPECT_EQ (s.toBlock().blockData(), nullptr);
    }

    EXPECT_EQ (filled.toBlock().blockData(), samples);
    EXPECT_EQ (filled.toBlock().blockSize(), 3);

    EXPECT_TRUE (VariableStorage::isFloatingPoint (Types::ID::Float));
    EXPECT_TRUE (VariableStorage::isFloatingPoint (Types::ID::Double));
    EXPECT_FALSE (VariableStorage::isFloatingPoint (Types::ID::Integer));
    EXPECT_FALSE (VariableStorage::isFloatingPoint (Types::ID::FirstEvent));
}

TEST (VariableStorage, DebugTextsNameTheKindAndItsValue)
{
    using Type = vezu::VezuEvent::Type;
    float samples[2] = {};

    const std::pair<VariableStorage, const char*> rows[] = {
        { VariableStorage (1.5f), "1.5f" },
        { VariableStorage (0.25f), "0.25f" },
        { VariableStorage (2.0f), "2.f" },
        { VariableStorage (0.5), "0.5" },
        { VariableStorage (2.0), "2." },
        { VariableStorage (0.0), "0." },
        { VariableStorage (-3.0), "-3." },
        // No near-whole rule here, and the zeros of a whole text are kept.
        { VariableStorage (100.0004), "100" },
        { VariableStorage (9.0004), "9.0004" },
        { VariableStorage (3.0e9), "3000000000." },
        { VariableStorage (1.0e20), "1e+20" },
        { VariableStorage (1.5e-10), "1.5e-10" },
        { VariableStorage (vezu::VezuEvent (Type::NoteOn, 60, 127, 1)), "VezuEvent(VezuEvent::TypeNoteOn,60,127,1)" },
        { VariableStorage (vezu::VezuEvent (Type::Controller, 7, 100, 16)),
          "VezuEvent(VezuEvent::TypeController,7,100,16)" },
        { VariableStorage::fromPointer (reinterpret_cast<void*> (0x1f)), "p0x1f" },
        { VariableStorage (samples, 2), "block()" },
        { VariableStorage::fromInteger (42), "42" },
        { VariableStorage::fromInteger ((std::int64_t (1) << 32) + 5), "5" },
        { VariableStorage::fromInteger (-1), "-1" },
        { VariableStorage(), "0" },
    };

    for (const auto& [storage, text] : rows)
        EXPECT_EQ (storage.toDebugString(), text);
}

} // namespace
} // namespace diza
