#include "scripting/api/ScriptingSynth.h"

namespace vezu::ScriptingApi
{

Synth::Synth() : ApiClass (0)
{
    addFunction0 ("getNumPressedKeys",
                  [] (ApiClass* c) -> juce::var { return static_cast<Synth*> (c)->getNumPressedKeys(); });
    addFunction1 ("isKeyDown",
                  [] (ApiClass* c, const juce::var& n) -> juce::var { return static_cast<Synth*> (c)->isKeyDown (n); });
    addFunction0 ("isSustainPedalDown",
                  [] (ApiClass* c) -> juce::var { return static_cast<Synth*> (c)->isSustainPedalDown(); });
}

juce::Identifier Synth::getObjectTypeName() const
{
    static const juce::Identifier id ("Synth");
    return id;
}

void Synth::handleNoteCounter (const VezuEvent& e) noexcept
{
    if (e.isArtificial())
        return;

    if (e.isAllNotesOff())
    {
        clearPressedKeys();
        return;
    }

    const auto note = e.getNoteNumber();

    if (e.isNoteOn())
    {
        ++numPressedKeys;

        if (juce::isPositiveAndBelow (note, 128))
            keysDown[note].store (true);
    }
    else if (e.isNoteOff())
    {
        auto n = numPressedKeys.load();

        while (n > 0 && !numPressedKeys.compare_exchange_weak (n, n - 1))
        {
        }

        if (juce::isPositiveAndBelow (note, 128))
            keysDown[note].store (false);
    }
}

void Synth::clearPressedKeys() noexcept
{
    numPressedKeys.store (0);

    for (auto& k : keysDown)
        k.store (false);
}

bool Synth::isKeyDown (int noteNumber) const noexcept
{
    return juce::isPositiveAndBelow (noteNumber, 128) && keysDown[noteNumber].load();
}

} // namespace vezu::ScriptingApi
