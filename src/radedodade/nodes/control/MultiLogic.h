// The logics of the multi-input control nodes: each keeps its inputs and a dirty flag, takes a
// new value for one of its inputs, and computes the output when a send is due. Every field is a
// shared_value, so inputs may arrive on any thread while the audio thread sends.
#pragma once

#include "radedodade/core/ParameterRange.h"
#include "radedodade/nodes/control/ControlNodeBases.h"

#include <vector>

namespace radedodade::control::multilogic
{

/** One input of a logic as its node lists it. */
struct InputInfo
{
    const char* name;
    double minimum, maximum, step, defaultValue;
    double centre = 0.0; // a skew that puts this value at mid travel, when not 0
    juce::StringArray valueNames = {};
};

/** What every logic shares: whether its output is normalised or an unscaled value (a blend is
    neither: it keeps its inputs' range), the inputs that stay unscaled, and the flag of a value
    due. */
template <bool Normalised, bool Unnormalised = !Normalised> struct logic_base
{
    static constexpr bool normalised = Normalised;
    static constexpr bool unnormalised = Unnormalised;
    static juce::StringArray getUnscaledInputs() { return {}; }

    shared_value<bool> dirty{ false };
};

/** A logic that sends its one unscaled value on, once its condition holds. */
struct value_logic : public logic_base<false>
{
    static juce::StringArray getUnscaledInputs() { return { "Value" }; }
    double getValue() const noexcept { return value; }

    shared_value<double> value{ 0.0 };
};

struct bipolar : public logic_base<true>
{
    static constexpr const char* id = "bipolar";
    static constexpr const char* description = "Creates a bipolar mod signal from a 0...1 range";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
    double getValue() const noexcept;

    shared_value<double> value{ 0.5 }, scale{ 0.0 }, gamma{ 1.0 };
};

struct blend : public logic_base<false, false>
{
    static constexpr const char* id = "blend";
    static constexpr const char* description = "Blends the two input values based on the Alpha parameter.";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
    double getValue() const noexcept { return (1.0 - alpha) * value1 + alpha * value2; }

    shared_value<double> alpha{ 0.0 }, value1{ 0.0 }, value2{ 0.0 };
};

struct intensity : public logic_base<true>
{
    static constexpr const char* id = "intensity";
    static constexpr const char* description = "applies the VEZU modulation intensity to the value";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
    double getValue() const noexcept { return intensityValue * value + (1.0 - intensityValue); }

    shared_value<double> intensityValue{ 1.0 }, value{ 1.0 };
};

template <bool Normalised> struct pma_base : public logic_base<Normalised>
{
    static std::vector<InputInfo> getInputs();
    void set (int index, double x) noexcept;

    shared_value<double> value{ 0.0 }, mulValue{ 1.0 }, addValue{ 0.0 };
};

struct pma : public pma_base<true>
{
    static constexpr const char* id = "pma";
    static constexpr const char* description = "Scales and offsets a modulation signal";
    double getValue() const noexcept { return juce::jlimit (0.0, 1.0, value * mulValue + addValue); }
};

struct pma_unscaled : public pma_base<false>
{
    static constexpr const char* id = "pma_unscaled";
    static constexpr const char* description = "multiplies and adds an offset to an unscaled modulation signal";
    static juce::StringArray getUnscaledInputs() { return { "Value", "Add" }; }
    double getValue() const noexcept { return value * mulValue + addValue; }
};

struct minmax : public logic_base<false>
{
    static constexpr const char* id = "minmax";
    static constexpr const char* description = "Scales the input value to a modifyable range";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
    double getValue() const noexcept;
    ParameterRange getRange() const;

    shared_value<double> value{ 0.0 }, minimum{ 0.0 }, maximum{ 1.0 }, skew{ 1.0 }, step{ 0.0 };
    shared_value<bool> inverted{ false };
};

struct logic_op : public logic_base<true>
{
    static constexpr const char* id = "logic_op";
    static constexpr const char* description = "Combines the (binary) input signals using a logic operator";
    static std::vector<InputInfo> getInputs();

    enum State
    {
        Unset = 0,
        Off = 1,
        On = 2
    };

    void set (int index, double x) noexcept;
    double getValue() const noexcept;

    /** Both inputs unset again; the operator stays. */
    void reset() noexcept;

    shared_value<int> left{ Unset }, right{ Unset }, op{ 0 };
};

struct compare : public logic_base<true>
{
    static constexpr const char* id = "compare";
    static constexpr const char* description = "compares the input signals and outputs either 1.0 or 0.0";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
    double getValue() const noexcept;

    shared_value<double> left{ 0.0 }, right{ 0.0 };
    shared_value<int> comparator{ 0 };
};

struct bang : public value_logic
{
    static constexpr const char* id = "bang";
    static constexpr const char* description = "send the value when the bang input changes";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
};

struct change : public value_logic
{
    static constexpr const char* id = "change";
    static constexpr const char* description = "Filters out repetitions of the same value";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;
};

struct delay_cable : public value_logic
{
    static constexpr const char* id = "delay_cable";
    static constexpr const char* description = "Delays the message by a given amount";
    static std::vector<InputInfo> getInputs();

    void set (int index, double x) noexcept;

    /** Audio thread: a processing call of numSamples passed; the value is due once the delay
        has. */
    void advance (int numSamples) noexcept;

    shared_value<double> delay{ 0.0 }, elapsed{ 0.0 };
    shared_value<bool> counting{ false };
};

} // namespace radedodade::control::multilogic
