// The edit settings of the table editor, read from a JSON object.
#include "ui/complexdata/TableEditor.h"

namespace vezu
{

void TableEditor::EditProperties::setEditSettingsFromJSON (const juce::var& settings)
{
    auto* obj = settings.getDynamicObject();

    if (obj == nullptr)
        return;

    // Leaves the field as it is when the key is absent. Numbers pass through double before the
    // cast, so a fraction given for numSteps is cut off: 7.9 becomes 7.
    const auto read = [obj] (const char* key, auto& field)
    {
        const juce::Identifier id (key);

        if (!obj->hasProperty (id))
            return;

        using T = std::decay_t<decltype (field)>;
        const auto value = obj->getProperty (id);

        // Converting straight to bool keeps a string such as "true" true; through double it would
        // become 0.
        if constexpr (std::is_same_v<T, bool>)
            field = static_cast<bool> (value);
        else
            field = static_cast<T> (static_cast<double> (value));
    };

    read ("syncStartEnd", syncStartEnd);
    read ("allowSwap", allowSwap);
    read ("fixLeftEdge", fixLeftEdge);
    read ("fixRightEdge", fixRightEdge);
    read ("snapWidth", snapWidth);
    read ("numSteps", numSteps);
}

} // namespace vezu
