/*
 * Turns note and controller events into numbers along two paths. In midi, handleVezuEvent stores
 * the mode's value and raises a flag, and handleModulation later hands that value over and clears
 * the flag. midi_cc and voice_bang call p inside handleVezuEvent instead, so a matching event
 * passes even when its value repeats. The midi mode must be initialised before prepare(), as the
 * context check is skipped while parentNode is null.
 */
#include "radedodade/nodes/control/EventNodes.h"

#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace radedodade
{

// Gate is tested first because it also uses note-offs; past that block an event must be a note-on.
// A mode index outside 0 to 4 returns false and leaves v untouched.
bool midi_logic::dynamic::getMidiValue (const vezu::VezuEvent& e, double& v) const noexcept
{
    const int m = getModeIndex();

    if (m == 0 && (e.isNoteOn() || e.isNoteOff()))
    {
        v = e.isNoteOn() ? 1.0 : 0.0;
        return true;
    }

    if (!e.isNoteOn())
        return false;

    switch (m)
    {
    case 1:
        v = (double) ((float) e.getVelocity() / 127.0f);
        return true;
    case 2:
        // Nothing is clamped: note 120 transposed by 12 gives 132 / 127, about 1.04.
        v = (double) ((float) (e.getNoteNumber() + e.getTransposeAmount()) / 127.0f);
        return true;
    case 3:
        v = e.getFrequency() / 20000.0;
        return true;
    case 4:
    {
        juce::Random r;
        // The unsigned cast maps the signed 32-bit draw to 0 ... 4294967295, so the double lands
        // in 0 <= v < 1 instead of going negative.
        v = (double) (juce::uint32) r.nextInt() * (1.0 / 4294967296.0);
        return true;
    }
    default:
        return false;
    }
}

bool midi_logic::dynamic::getMidiValue (const vezu::VezuEvent& e, double& v) noexcept
{
    // The cast selects the const overload; a plain call would pick this function again and recurse
    // without end.
    if (!static_cast<const dynamic&> (*this).getMidiValue (e, v))
        return false;

    display.writeIfChanged ((float) v);
    return true;
}

void midi_logic::dynamic::checkContext()
{
    if (parentNode != nullptr)
        NetworkErrorHandler::checkMidiContext (parentNode);
}

namespace control
{

//==============================================================================
template <typename M> juce::Identifier midi<M>::getNodeTypeId()
{
    static const juce::Identifier id ("midi");
    return id;
}

template <typename M> midi<M>::midi() : templated_mode (getNodeTypeId(), M::modeNamespace)
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsProcessingVezuEvent);
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::TemplateArgumentIsPolyphonic);
}

template <typename M> void midi<M>::prepare (PrepareSpecs)
{
    mode.checkContext();
}

template <typename M> void midi<M>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    double d = 0.0;

    if (!mode.getMidiValue (e, d))
        return;

    const auto v = (float) d;

    // An equal value raises no flag, so two note-ons of the same velocity in "Velocity" count as
    // one change, and a first value of 0 matches the initial modValue.
    if (v != modValue)
    {
        modValue = v;
        changed = 1;
    }
}

template <typename M> bool midi<M>::handleModulation (double& v) noexcept
{
    if (changed == 0)
        return false;

    changed = 0;
    v = (double) modValue;
    return true;
}

template class midi<midi_logic::dynamic>;

//==============================================================================
juce::Identifier midi_cc::getNodeTypeId()
{
    static const juce::Identifier id ("midi_cc");
    return id;
}

juce::StringArray midi_cc::getControllerNames()
{
    juce::StringArray names;

    for (int i = 0; i < 132; ++i)
        names.add ("CC " + juce::String (i));

    // The index is the controller number, so the loop must fill all 132 entries before set() can
    // replace one in place.
    names.set (1, "Modwheel");
    names.set (2, "Breath Control");
    names.set (7, "Volume");
    names.set (11, "Expression");
    names.set (64, "Sustain");
    names.set (128, "Pitchbend");
    names.set (129, "Aftertouch");
    names.set (130, "Stroke");
    names.set (131, "Release");
    return names;
}

void midi_cc::setCCNumber (double v)
{
    using Type = vezu::VezuEvent::Type;
    // Clamping before the cast keeps the number within int, and NaN or infinity becomes 0. An
    // input of 129.6 rounds to 130 and selects note-ons.
    const int n = std::isfinite (v) ? (int) std::nearbyint (juce::jlimit (-1.0, 1000.0, v)) : 0;

    Type t = Type::Controller;

    if (n == 128)
        t = Type::PitchBend;
    else if (n == 129)
        t = Type::Aftertouch;
    else if (n == 130)
        t = Type::NoteOn;
    else if (n == 131)
        t = Type::NoteOff;

    ccNumber = n;
    expectedType = (int) t;
}

void midi_cc::setDefaultValue (double v)
{
    defaultValue = v;
    p.call (v);
}

void midi_cc::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if ((int) e.getType() != expectedType.get())
        return;

    // The number matters for controllers alone; for 128 to 131 the type test above has already
    // made the whole choice.
    if (e.isController() && e.getNumber() != ccNumber.get())
        return;

    double v = 0.0;

    if (e.isController() || e.isNoteOn() || e.isNoteOff())
        v = (double) e.getValue() / 127.0;
    else if (e.isPitchBend())
        v = (double) e.getPitchWheelValue() / 16384.0;
    else if (e.isAftertouch())
        v = (double) e.getNumber() / 127.0;

    p.call (v);
}

void midi_cc::createParameters (ParameterDataList& list)
{
    // The range, the names and setCCNumber() share the numbering 0 to 131, so a new source has to
    // be added to all three.
    auto number =
        createParameterData<&midi_cc::setCCNumber> (*this, 0, "CCNumber", ParameterRange (0.0, 131.0, 1.0), 1.0);
    number.setValueNames (getControllerNames());
    list.add (number);

    auto mpe = createParameterData<&midi_cc::setEnableMPE> (*this, 1, "EnableMPE", ParameterRange (0.0, 1.0, 1.0), 0.0);
    // "Off" first: value 0 is the flag off, and "On" there would show the opposite of the state.
    mpe.setValueNames ({ "Off", "On" });
    list.add (mpe);

    list.add (createParameterData<&midi_cc::setDefaultValue> (*this, 2, "DefaultValue"));
}

//==============================================================================
juce::Identifier voice_bang::getNodeTypeId()
{
    static const juce::Identifier id ("voice_bang");
    return id;
}

void voice_bang::prepare (PrepareSpecs specs)
{
    if (specs.voiceIndex == nullptr || !specs.voiceIndex->isEnabled())
        Error::throwError (Error::IllegalMonophony);
}

void voice_bang::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (e.isNoteOn())
        p.call (value);
}

void voice_bang::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&voice_bang::setValue> (*this, 0, "Value"));
}

} // namespace control
} // namespace radedodade
