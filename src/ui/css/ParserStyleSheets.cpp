// From raw rules to style sheets: what each declaration becomes (shorthands expanded,
// importance, variables, normalised colours, transitions).

#include "ui/css/Parser.h"

#include "runtime/text/TextReaders.h"
#include "ui/css/ColourInfo.h"
#include "ui/css/ShadowParser.h"

#include <map>
#include <string>
#include <tuple>

namespace vezu::simple_css
{

namespace
{
bool isColourValue (const juce::String& v)
{
    return getValueType (v) == ValueType::Colour;
}

// Padding to eight digits keeps a zero alpha in the text: the ARGB value 0x00FF0000 prints as
// "ff0000" and ends up as "0x00FF0000". The prefix stays lower case because the upper-casing
// covers the digits alone.
juce::String colourToText (juce::Colour c)
{
    return "0x" + juce::String::toHexString (c.getARGB()).paddedLeft ('0', 8).toUpperCase();
}

juce::String normaliseValue (const juce::String& v)
{
    // The value of a variable is not known while sheets are built, so a text with a reference is
    // kept word for word; PropertyValue::getValue resolves it later.
    if (v.contains ("var(--"))
        return v;

    return isColourValue (v) ? colourToText (parseColour (v)) : v;
}

// The result is in seconds: "250ms" is read as the integer 250 and gives 0.25. A text with a
// variable reference gives 0.
double getSeconds (const juce::String& v)
{
    if (v.contains ("var(--"))
        return 0.0;

    // Fractions of a millisecond are dropped.
    if (v.endsWith ("ms"))
        return v.getIntValue() / 1000.0;

    return readDoubleValue (v);
}

bool containsSizeUnit (const juce::String& v)
{
    return v.contains ("px") || v.contains ("em") || v.contains ("%");
}

// Picks the longhand for one value by the look of the value: for "border", "2px" gives "-width"
// and "dashed" gives "-style". v is an output too, since a colour is rewritten in its normalised
// form. The result is empty when the name already ends with the suffix, so "border-width" does not
// become "border-width-width".
juce::String getShorthandSuffix (juce::String& v, const juce::String& name, PropertyType category)
{
    juce::String suffix;

    // Tested before the size units: a gradient can hold stops such as "50%" and would then be
    // taken for a width.
    if (getValueType (v) == ValueType::Gradient)
        suffix = "-color";
    else if (!containsSizeUnit (v))
    {
        if (v == "solid" || v == "dotted" || v == "outset" || v == "dashed")
            suffix = "-style";
        else if (isColourValue (v))
        {
            v = normaliseValue (v);

            // For other names, such as "color", the value is normalised but the name gets no
            // suffix.
            if (category == PropertyType::Border || name == "background")
                suffix = "-color";
        }
    }
    else if (category == PropertyType::Border)
        suffix = "-width";

    return name.endsWith (suffix) ? juce::String() : suffix;
}

// Where the value of a name for a state sits in a sheet's slot: looking it up in the slot's
// list made a sheet of many properties cost their square.
using PropertyIndex = std::map<std::tuple<int, juce::String, int>, size_t>;

// Rules whose selectors are the same in some order share a sheet, found by this key instead of
// comparing the selectors with those of every sheet before.
juce::String getSelectorsKey (const ComplexSelector::List& selectors)
{
    // One text per selector, sorted at the end, so ".a, .b" and ".b, .a" give the same key; the
    // order of items inside a selector still counts. The text holds the pseudo-element but not the
    // pseudo-class state: rules that differ just in state share a sheet, where their values are
    // kept apart by state.
    juce::StringArray keys;

    for (const auto& s : selectors)
    {
        juce::String k;

        for (const auto* part : { &s->parentPart, &s->ownPart })
        {
            for (const auto& item : *part)
                k << (int) item.selector.type << ":" << item.selector.name << ":" << (int) item.state.element << " ";

            // Marks the end of a part, so that an item of the parent part is not confused with one
            // of the own part.
            k << "|";
        }

        keys.add (k);
    }

    keys.sort (false);
    return keys.joinIntoString ("\n");
}

// Writes one rule into its sheet. The states have to be filled in first, then come the
// declarations, flushAppends and applyTransitions. The sheet and its index carry over to the next
// rule with the same selectors, while pending appends and transitions last for one rule.
struct RuleBuilder
{
    StyleSheet& sheet;
    PropertyIndex& index;
    std::vector<PseudoState> states;
    std::map<juce::String, Transition> transitions;

    // Shadows and transforms appended in this rule, added to their values once at its end:
    // appending to a string measures it again each time, the square of the declarations.
    std::map<PropertyIndex::key_type, std::string> pendingAppends;

    // The stored position stays valid because the builder adds properties at the end of a slot and
    // removes none. The returned pointer leads into the slot's vector, so do not hold it across a
    // call that may add a property.
    PropertyValue* findValue (const PropertyIndex::key_type& key)
    {
        const auto it = index.find (key);

        if (it == index.end())
            return nullptr;

        for (auto& e : sheet.getProperties ((PseudoElementType) std::get<0> (key))[it->second].values)
            if (e.state == std::get<2> (key))
                return &e.value;

        return nullptr;
    }

    void flushAppends()
    {
        // toStdString gives UTF-8, so the text is read back as UTF-8 with its length in bytes.
        for (const auto& [key, text] : pendingAppends)
            if (auto* v = findValue (key))
                v->appendToValue (juce::String::fromUTF8 (text.data(), (int) text.size()));

        pendingAppends.clear();
    }

    void addValueForStates (PropertyType category, bool important, const juce::String& name, const juce::String& text)
    {
        if (category == PropertyType::Variable)
        {
            // Cuts off the "--", so "--accent" is stored as "accent", the same name
            // PropertyValue::getValue takes out of "var(--accent)". A variable belongs to the
            // whole sheet: state and importance play no part.
            sheet.setPropertyVariable (juce::Identifier (name.substring (2, 1000)), text);
            return;
        }

        // A reset is stored as "default", which PropertyValue::isSet reports as not set.
        const auto reset = text == "initial" || text == "unset" || text == "inherit";
        const auto append = category == PropertyType::Shadow || category == PropertyType::Transform;

        for (const auto& ps : states)
        {
            auto& slot = sheet.getProperties (ps.element);
            const auto key = std::make_tuple ((int) ps.element, name, ps.state);

            if (auto* value = findValue (key))
            {
                // An important value is never replaced by a plain one.
                if (important || !value->important)
                {
                    if (reset || !append)
                    {
                        // The replacement also cancels text still waiting to be appended. After
                        // "transform" got the values a and b, a reset would otherwise end as
                        // "defaultb" when flushAppends runs.
                        pendingAppends.erase (key);
                        *value = PropertyValue (category, reset ? juce::String ("default") : text, important);
                    }
                    else
                    {
                        pendingAppends[key] += text.toStdString();
                    }
                }
            }
            else
            {
                Property p (name);
                p.values.push_back (
                    { ps.state, PropertyValue (category, reset ? juce::String ("default") : text, important) });
                // Must come before the push_back: the size at this point is the position the new
                // property will take.
                index.emplace (key, slot.size());
                slot.push_back (std::move (p));
            }
        }
    }

    void setDefaultTransition (const Transition& t)
    {
        // Only the plain state sets the default; a transition in a ":hover" rule leaves it alone.
        for (const auto& ps : states)
            if (ps.state == 0)
                sheet.defaultTransitions[static_cast<size_t> (ps.element)] = t;
    }

    void addDeclaration (const Parser::RawDeclaration& d)
    {
        const auto category = getPropertyType (d.name);
        auto values = d.values;
        auto important = false;

        // The importance mark arrives as the last value and is taken off before the values are
        // counted, or "2px !important" would look like a shorthand of two values.
        if (!values.empty() && values.back() == "!important")
        {
            values.pop_back();
            important = true;
        }

        // Nothing is left to store of a lone "!important".
        if (values.empty())
            return;

        const auto& n = d.name;
        // "margin", "padding" and "border-radius" are expanded even with a single value, so that
        // the sides or corners get entries of their own. Other names count as shorthands from two
        // values on; "border: 2px" takes the short path below and becomes "border-width".
        const auto shorthand = category == PropertyType::Layout         ? !n.containsChar ('-')
                               : category == PropertyType::BorderRadius ? n == "border-radius"
                                                                        : values.size() > 1;

        if (!shorthand)
        {
            auto v = values.front();
            const auto suffix = getShorthandSuffix (v, n, category);

            // A gradient image is filed under the background colour, because the renderer paints
            // gradients through that brush and takes "background-image" for a URL.
            if (n == "background-image" && v.startsWith ("linear-gradient"))
                addValueForStates (PropertyType::Background, important, "background-color", normaliseValue (v));
            else if (category == PropertyType::TransitionType)
            {
                // A lone value is read as the duration and applies to all properties.
                Transition t;
                t.active = true;
                t.duration = getSeconds (v);
                setDefaultTransition (t);
                transitions["all"] = t;
            }
            else
                addValueForStates (category, important, n + suffix, normaliseValue (v));

            return;
        }

        switch (category)
        {
        case PropertyType::Layout:
        {
            static const int orders[4][4] = { { 0, 0, 0, 0 }, { 0, 0, 1, 1 }, { 0, 2, 1, 1 }, { 0, 1, 2, 3 } };
            static const char* const sides[] = { "-top", "-bottom", "-left", "-right" };

            // The table has rows for one to four values; a fifth would read past its end. The
            // count is at least one here, so the row index cannot drop below zero. With "4px 8px",
            // row {0, 0, 1, 1} gives top and bottom 4px, left and right 8px.
            if (values.size() > 4)
                return;

            for (int i = 0; i < 4; ++i)
                addValueForStates (category, important, n + sides[i], values[(size_t) orders[values.size() - 1][i]]);

            return;
        }

        case PropertyType::BorderRadius:
        {
            static const char* const corners[] = { "border-top-left-radius", "border-top-right-radius",
                                                   "border-bottom-left-radius", "border-bottom-right-radius" };
            static const int two[] = { 0, 1, 1, 0 };

            // A declaration with another count stores nothing, so an earlier radius stays in
            // force.
            if (values.size() != 1 && values.size() != 2 && values.size() != 4)
                return;

            for (int i = 0; i < 4; ++i)
            {
                const auto index = values.size() == 1 ? 0 : (values.size() == 2 ? two[i] : i);
                addValueForStates (category, important, corners[i], values[(size_t) index]);
            }

            return;
        }

        case PropertyType::Border:
        case PropertyType::Background:
            // Works on a copy of each value, since getShorthandSuffix may rewrite it and the
            // declaration is const.
            for (auto v : values)
            {
                const auto suffix = getShorthandSuffix (v, n, category);
                addValueForStates (category, important, n + suffix, normaliseValue (v));
            }

            return;

        case PropertyType::Transform:
            for (const auto& v : values)
                addValueForStates (category, important, n, v);

            return;

        case PropertyType::TransitionType:
        {
            Transition t;
            t.active = true;
            // Parts are read by position: "opacity 200ms ease 50ms" gives duration 0.2, timing
            // "ease" and delay 0.05. values[1] exists because a shorthand of this type has at
            // least two values.
            t.duration = getSeconds (values[1]);

            if (values.size() > 2)
            {
                t.timingFunctionName = values[2];
                t.timingFunction = createTimingFunction (values[2]);
            }

            if (values.size() > 3)
                t.delay = getSeconds (values[3]);

            if (values.front() == "all")
                setDefaultTransition (t);

            transitions[values.front()] = t;
            return;
        }

        case PropertyType::Shadow:
        {
            juce::String joined;

            // Shadow tokens cannot be parsed before their variables are known, so they are kept
            // unparsed, each with a "|" in front.
            if (std::any_of (values.begin(), values.end(),
                             [] (const juce::String& v) { return v.startsWith ("--") || v.startsWith ("var(--"); }))
            {
                for (const auto& v : values)
                    joined << "|" << v;
            }
            else
            {
                juce::StringArray tokens;

                for (const auto& v : values)
                    tokens.add (v);

                joined = ShadowParser::toText (ShadowParser::parseTokens (tokens));
            }

            addValueForStates (category, important, n, joined);
            return;
        }

        case PropertyType::Positioning:
        case PropertyType::Font:
        case PropertyType::Variable:
        case PropertyType::Other:
            return;
        }
    }

    void applyTransitions()
    {
        // In name order: "all" first, so a named transition wins over it.
        for (const auto& [target, t] : transitions)
        {
            for (const auto& ps : states)
            {
                // Covers properties stored by earlier rules with the same selectors too, not just
                // those of this rule.
                for (auto& p : sheet.getProperties (ps.element))
                {
                    if (!PropertyKey::matchesTransitionTarget (target, p.name) || p.values.empty())
                        continue;

                    for (auto& e : p.values)
                    {
                        if (e.state == ps.state)
                        {
                            e.value.transition = t;
                            auto& first = p.values.front().value;

                            if (first.valueAsString.isEmpty() || first.valueAsString == "default")
                                first.transition = t;

                            break;
                        }
                    }
                }
            }
        }
    }
};
} // namespace

StyleSheet::Collection Parser::getCSSValues() const
{
    StyleSheet::List sheets;
    std::map<juce::String, StyleSheet::Ptr> sheetsBySelectors;
    // Keyed by address, which works because the Ptrs held in this function keep the sheets alive,
    // so no address is used twice.
    std::map<const StyleSheet*, PropertyIndex> indexes;

    for (const auto& rule : rules)
    {
        ComplexSelector::List selectors;

        for (const auto& group : rule.selectors)
            selectors.add (new ComplexSelector (group));

        StyleSheet::Ptr sheet;

        // Every "@import" and "@font-face" keeps its own sheet: sharing one would leave only
        // the last source of each.
        const auto isAtRule = selectors.size() == 1 && selectors.getFirst()->ownPart.size() == 1 &&
                              selectors.getFirst()->ownPart.front().selector.type == SelectorType::AtRule;

        if (isAtRule)
        {
            sheet = new StyleSheet (selectors);
        }
        else
        {
            auto& shared = sheetsBySelectors[getSelectorsKey (selectors)];

            if (shared == nullptr)
                shared = new StyleSheet (selectors);

            sheet = shared;
        }

        // The initialisers follow the order of the members in RuleBuilder; keep the two in step.
        RuleBuilder b{ *sheet, indexes[sheet.get()], {}, {}, {} };

        for (const auto& s : selectors)
            for (const auto& item : s->ownPart)
                if (std::find (b.states.begin(), b.states.end(), item.state) == b.states.end())
                    b.states.push_back (item.state);

        for (const auto& d : rule.declarations)
            b.addDeclaration (d);

        b.flushAppends();
        // Comes after the declarations because a transition may stand before the property it
        // names, and replacing a value resets its transition.
        b.applyTransitions();
        sheets.add (sheet);
    }

    return StyleSheet::Collection (sheets);
}

} // namespace vezu::simple_css
