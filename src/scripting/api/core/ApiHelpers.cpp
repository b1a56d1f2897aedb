#include "scripting/api/core/ApiHelpers.h"

#include "runtime/text/TextReaders.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/drawing/PathObject.h"

#include <cmath>
#include <cwctype>
#include <locale.h>

namespace vezu::ApiHelpers
{

namespace
{
constexpr int syncValue = 911, asyncValue = 912, asyncHiPriorityValue = 913;

float sanitisedThickness (const juce::var& v)
{
    const auto x = (float) (double) v;
    return std::isnormal (x) ? x : 0.0f;
}

// The wide-character classes of the process's locale know no letters beyond ASCII under "C" (a
// host rarely sets another): a Unicode locale of its own classes "é" as a printable letter.
class CharacterClasses
{
public:
    CharacterClasses() : unicode (newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr)) {}

    ~CharacterClasses()
    {
        if (unicode != (locale_t) nullptr)
            freelocale (unicode);
    }

    static const CharacterClasses& get()
    {
        static const CharacterClasses instance;
        return instance;
    }

    bool isPrintable (juce::juce_wchar c) const
    {
        if (c == 0)
            return false;

        if (unicode != (locale_t) nullptr)
            return iswprint_l ((wint_t) c, unicode) != 0;

        // Without the locale: everything but the C0 and C1 controls.
        return !(c < 32 || (c >= 127 && c < 160));
    }

    bool isWhitespace (juce::juce_wchar c) const
    {
        return unicode != (locale_t) nullptr ? iswspace_l ((wint_t) c, unicode) != 0
                                             : juce::CharacterFunctions::isWhitespace (c);
    }

    bool isLetter (juce::juce_wchar c) const
    {
        return unicode != (locale_t) nullptr ? iswalpha_l ((wint_t) c, unicode) != 0
                                             : juce::CharacterFunctions::isLetter (c);
    }

    bool isDigit (juce::juce_wchar c) const { return c >= '0' && c <= '9'; }

private:
    locale_t unicode;

    JUCE_DECLARE_NON_COPYABLE (CharacterClasses)
};
} // namespace

juce::PathStrokeType createPathStrokeType (const juce::var& strokeData)
{
    auto* o = strokeData.getDynamicObject();

    if (o == nullptr || strokeData.isArray())
        return juce::PathStrokeType (sanitisedThickness (strokeData));

    static const juce::StringArray joints{ "mitered", "curved", "beveled" }, caps{ "butt", "square", "rounded" };
    const auto joint = joints.indexOf (o->getProperty ("JointStyle").toString());
    const auto cap = caps.indexOf (o->getProperty ("EndCapStyle").toString());

    // A missing or unknown style (-1) is drawn as the stroker draws a value outside its list,
    // curved and rounded; it is named here because -1 is no value of the style enums.
    return juce::PathStrokeType (sanitisedThickness (o->getProperty ("Thickness")),
                                 joint >= 0 ? (juce::PathStrokeType::JointStyle) joint : juce::PathStrokeType::curved,
                                 cap >= 0 ? (juce::PathStrokeType::EndCapStyle) cap : juce::PathStrokeType::rounded);
}

void loadPathFromData (juce::Path& path, const juce::var& data)
{
    if (data.isString())
    {
        juce::MemoryBlock mb;
        readBase64Block (data.toString(), mb);
        path.clear();
        path.loadPathFromData (mb.getData(), mb.getSize());
    }
    else if (auto* bytes = data.getArray())
    {
        juce::MemoryBlock mb;

        for (const auto& b : *bytes)
        {
            const auto byte = (juce::uint8) ((int) b & 0xFF);
            mb.append (&byte, 1);
        }

        path.clear();
        path.loadPathFromData (mb.getData(), mb.getSize());
    }
    else if (auto* other = ScriptingObjects::PathObject::fromVar (data))
    {
        path = other->getPath();
    }
}

juce::StringArray getGlobalApiClassNames()
{
    static const juce::StringArray names{ "Engine",   "Console", "Content",    "Colours", "Sampler", "Synth", "Math",
                                          "Settings", "Server",  "FileSystem", "Message", "Threads", "Date" };
    return names;
}

int getMouseCursorFromString (const juce::String& name, juce::Result* result)
{
    const auto index = VarConversions::getCursorNames().indexOf (name);

    if (index >= 0)
        return index;

    if (result != nullptr)
        *result = juce::Result::fail ("Unknown Cursor name. Use the JUCE enum as string");

    return 2;
}

dispatch::DispatchType getDispatchType (const juce::var& value, bool falseIsNone)
{
    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        switch ((int) value)
        {
        case syncValue:
            return dispatch::sendNotificationSync;
        case asyncValue:
            return dispatch::sendNotificationAsync;
        case asyncHiPriorityValue:
            return dispatch::sendNotificationAsyncHiPriority;
        default:
            break;
        }
    }

    if ((bool) value)
        return dispatch::sendNotificationSync;

    return falseIsNone ? dispatch::dontSendNotification : dispatch::sendNotificationAsync;
}

bool isSynchronous (const juce::var& value)
{
    return getDispatchType (value, false) == dispatch::sendNotificationSync;
}

juce::var getVarFromDispatchType (dispatch::DispatchType t)
{
    switch (t)
    {
    case dispatch::dontSendNotification:
        return false;
    case dispatch::sendNotification:
        return true;
    case dispatch::sendNotificationSync:
        return syncValue;
    case dispatch::sendNotificationAsync:
        return asyncValue;
    case dispatch::sendNotificationAsyncHiPriority:
        return asyncHiPriorityValue;
    }

    return false;
}

juce::var createKeyPressEventObject (const juce::KeyPress& key)
{
    const auto& classes = CharacterClasses::get();
    const auto c = key.getTextCharacter();
    const auto printable = classes.isPrintable (c);
    const auto mods = key.getModifiers();

    auto* obj = new juce::DynamicObject();
    obj->setProperty ("isFocusChange", false);
    obj->setProperty ("character", printable ? juce::String::charToString (c) : juce::String());
    obj->setProperty ("specialKey", !printable);
    obj->setProperty ("isWhitespace", classes.isWhitespace (c));
    obj->setProperty ("isLetter", classes.isLetter (c));
    obj->setProperty ("isDigit", classes.isDigit (c));
    obj->setProperty ("keyCode", key.getKeyCode());
    obj->setProperty ("description", key.getTextDescription());
    obj->setProperty ("shift", mods.isShiftDown());
    obj->setProperty ("cmd", mods.isCommandDown() || mods.isCtrlDown());
    obj->setProperty ("alt", mods.isAltDown());
    return juce::var (obj);
}

} // namespace vezu::ApiHelpers
