#include "dialogs/multipage/HtmlConversion.h"
#include "runtime/text/TextReaders.h"

#include "dialogs/multipage/DialogFormat.h"
#include "dialogs/multipage/State.h"
#include "ui/css/Parser.h"

namespace vezu::multipage
{

using namespace DialogPropertyIds;

juce::Identifier HtmlMapping::lookup (const NamePairs& list, const juce::Identifier& name)
{
    for (const auto& [html, dialog] : list)
    {
        if (html == name)
            return dialog;

        if (dialog == name)
            return html;
    }

    return {};
}

HtmlMapping::Side HtmlMapping::getSide (const NamePairs& list, const juce::Identifier& name)
{
    for (const auto& [html, dialog] : list)
    {
        if (html == name)
            return HtmlSide;

        if (dialog == name)
            return DialogSide;
    }

    return NoSide;
}

HtmlMapping createHtmlMapping()
{
    HtmlMapping m;

    const std::pair<const char*, const char*> types[] = {
        { "body", "List" },       { "button", "Button" },   { "img", "Image" },          { "div", "List" },
        { "select", "Choice" },   { "input", "TextInput" }, { "textarea", "TextInput" }, { "p", "MarkdownText" },
        { "span", "SimpleText" }, { "li", "TagList" },      { "table", "Table" },
    };

    const std::pair<const char*, juce::Identifier> attributes[] = {
        { "id", ID },
        { "class", Class },
        { "style", Style },
        { "onclick", Code },
        { "onchange", Code },
        { "src", Source },
        { "required", Required },
        { "items", Items },
        { "disabled", Enabled },
        { "placeholder", EmptyText },
        { "autofocus", Autofocus },
    };

    for (const auto& [html, dialog] : types)
        m.elementTypes.emplace_back (juce::Identifier (html), juce::Identifier (dialog));

    for (const auto& [html, property] : attributes)
        m.attributes.emplace_back (juce::Identifier (html), property);

    return m;
}

// HtmlHead --------------------------------------------------------------------------------

void HtmlHead::appendCode (CodeType type, const juce::String& text)
{
    (type == StyleCode ? styleCode : scriptCode) += text;
}

juce::Result HtmlHead::apply (simple_css::StyleSheet::Collection::DataProvider* provider, State& state)
{
    simple_css::Parser parser (styleCode);

    if (auto r = parser.parse(); r.failed())
        return r;

    styleSheets = parser.getCSSValues();

    // A sheet or font that cannot be fetched leaves its rule out; the page still shows.
    if (provider != nullptr)
        styleSheets.performAtRules (provider);

    return state.getJavascriptEngine().execute (scriptCode);
}

HtmlHead parseHtmlHead (simple_css::StyleSheet::Collection::DataProvider* provider, const juce::XmlElement& head)
{
    HtmlHead result;

    for (auto* child : head.getChildIterator())
    {
        if (child->hasTagName ("style"))
            result.appendCode (HtmlHead::StyleCode, child->getAllSubText());
        else if (child->hasTagName ("script"))
            result.appendCode (HtmlHead::ScriptCode, child->getAllSubText());
        else if (child->hasTagName ("link") && provider != nullptr)
        {
            const auto text = provider->importStyleSheet (child->getStringAttribute ("href"));
            const auto isSheet = child->getStringAttribute ("rel") == "stylesheet";
            result.appendCode (isSheet ? HtmlHead::StyleCode : HtmlHead::ScriptCode, text);
        }
    }

    return result;
}

void convertHtmlTable (const juce::XmlElement& table, juce::DynamicObject& description)
{
    juce::StringArray columns, rows;
    int index = 0;

    for (auto* child : table.getChildIterator())
    {
        // The header is the first child only when it is a row; a "thead" there hides it.
        const auto isHeader = index++ == 0;

        if (!child->hasTagName ("tr"))
            continue;

        juce::StringArray cells;

        for (auto* cell : child->getChildIterator())
        {
            if (cell->isTextElement())
                continue;

            if (isHeader)
                columns.add ("name:" + cell->getAllSubText());
            else
                cells.add (cell->getAllSubText());
        }

        if (!isHeader)
            rows.add (cells.joinIntoString (" | "));
    }

    description.setProperty (Items, rows.joinIntoString ("\n"));
    description.setProperty (Columns, columns.joinIntoString ("\n"));
}

namespace
{
bool htmlTextIsTrue (const juce::String& text)
{
    const auto t = text.trim();

    if (t.equalsIgnoreCase ("true") || t.equalsIgnoreCase ("yes"))
        return true;

    return t.containsOnly ("-+.0123456789") && readDoubleValue (t) != 0.0;
}
} // namespace

juce::var convertHtmlElement (const HtmlMapping& mapping, simple_css::StyleSheet::Collection::DataProvider* provider,
                              HtmlHead& head, const juce::XmlElement& element)
{
    if (element.hasTagName ("html"))
    {
        if (auto* h = element.getChildByName ("head"))
        {
            auto parsed = parseHtmlHead (provider, *h);
            head.styleSheets = std::move (parsed.styleSheets);
            head.styleCode = parsed.styleCode;
            head.scriptCode = parsed.scriptCode;
        }

        if (auto* body = element.getChildByName ("body"))
            return convertHtmlElement (mapping, provider, head, *body);
    }

    const juce::Identifier tag (element.isTextElement() || element.getTagName().isEmpty() ? "-" : element.getTagName());

    if (HtmlMapping::getSide (mapping.elementTypes, tag) != HtmlMapping::HtmlSide)
        return juce::var::undefined();

    const auto type = HtmlMapping::lookup (mapping.elementTypes, tag);
    auto* obj = new juce::DynamicObject();
    juce::var result (obj);

    obj->setProperty (Type, type.toString());
    obj->setProperty (NoLabel, true);

    if (type.toString() == "List")
        obj->setProperty (Children, juce::Array<juce::var>());

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const juce::Identifier name (element.getAttributeName (i));

        if (HtmlMapping::getSide (mapping.attributes, name) != HtmlMapping::HtmlSide)
            continue;

        const auto property = HtmlMapping::lookup (mapping.attributes, name);
        const auto value = element.getAttributeValue (i);

        if (property == Enabled)
            obj->setProperty (Enabled, !htmlTextIsTrue (value));
        else
            obj->setProperty (property, value);
    }

    if (type.toString() == "Table")
    {
        convertHtmlTable (element, *obj);
        return result;
    }

    juce::String itemText;
    juce::Array<juce::var> children;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            obj->setProperty (Text, child->getText());
        else if (child->hasTagName ("option"))
            itemText << child->getAllSubText() << "\n";
        else if (auto c = convertHtmlElement (mapping, provider, head, *child); c.isObject())
            children.add (c);
    }

    if (itemText.isNotEmpty())
        obj->setProperty (Items, itemText.upToLastOccurrenceOf ("\n", false, false));

    if (!children.isEmpty())
        obj->setProperty (Children, children);

    if (element.hasTagName ("textarea"))
        obj->setProperty (Multiline, true);

    return result;
}

} // namespace vezu::multipage
