#include "dialogs/multipage/DialogFormat.h"

#include "dialogs/multipage/Actions.h"
#include "dialogs/multipage/Constants.h"
#include "dialogs/multipage/Containers.h"
#include "dialogs/multipage/DisplayElements.h"
#include "dialogs/multipage/InputElements.h"
#include "dialogs/multipage/ListElements.h"

namespace vezu::multipage
{

namespace DialogPropertyIds
{
#define VEZU_MULTIPAGE_DEFINE_ID(name) const juce::Identifier name (#name);
VEZU_MULTIPAGE_PROPERTY_IDS (VEZU_MULTIPAGE_DEFINE_ID)
#undef VEZU_MULTIPAGE_DEFINE_ID

const juce::Identifier DialogWidth ("DialogWidth");
const juce::Identifier DialogHeight ("DialogHeight");
const juce::Identifier Font ("Font");
const juce::Identifier BoldFont ("BoldFont");
const juce::Identifier onValue ("onValue");

const juce::Array<juce::Identifier>& getAll()
{
#define VEZU_MULTIPAGE_LIST_ID(name) name,
    static const juce::Array<juce::Identifier> all{ VEZU_MULTIPAGE_PROPERTY_IDS (VEZU_MULTIPAGE_LIST_ID) };
#undef VEZU_MULTIPAGE_LIST_ID
    return all;
}

juce::var createPropertyIdObject()
{
    auto* obj = new juce::DynamicObject();

    for (const auto& id : getAll())
        obj->setProperty (id, id.toString());

    return juce::var (obj);
}
} // namespace DialogPropertyIds

using namespace DialogPropertyIds;

juce::var DialogDescription::createDefaultProperties()
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty (Header, "Header");
    obj->setProperty (Subtitle, "Subtitle");
    obj->setProperty (Image, "");
    obj->setProperty (ProjectName, "MyProject");
    obj->setProperty (Company, "MyCompany");
    obj->setProperty (Version, "1.0.0");
    obj->setProperty (BinaryName, "My Binary");
    obj->setProperty (Icon, "");
    obj->setProperty (UseGlobalAppData, false);
    return juce::var (obj);
}

juce::var DialogDescription::getProperties (const juce::var& description)
{
    const auto p = description[Properties];
    return p.getDynamicObject() != nullptr ? p : createDefaultProperties();
}

juce::var DialogDescription::getChildren (const juce::var& description)
{
    const auto c = description[Children];

    if (c.isArray())
        return c;

    auto* page = new juce::DynamicObject();
    page->setProperty (Type, "List");
    juce::Array<juce::var> pages;
    pages.add (juce::var (page));
    return juce::var (pages);
}

juce::var DialogDescription::getGlobalState (const juce::var& description)
{
    const auto g = description[GlobalState];

    if (g.getDynamicObject() != nullptr)
        return g.clone();

    return juce::var (new juce::DynamicObject());
}

juce::var DialogDescription::getAssets (const juce::var& description)
{
    const auto a = description[Assets];
    return a.isArray() ? a : juce::var (juce::Array<juce::var>());
}

void PositionInfo::fromVar (const juce::var& layoutData)
{
    if (layoutData.getDynamicObject() == nullptr)
        return;

    const auto read = [&] (const juce::Identifier& id, auto current)
    {
        const auto v = layoutData.getProperty (id, juce::var());
        return v.isVoid() ? current : static_cast<decltype (current)> (v);
    };

    dialogWidth = read (DialogWidth, dialogWidth);
    dialogHeight = read (DialogHeight, dialogHeight);
    styleSheet = read (StyleSheet, styleSheet);
    additionalStyle = read (Style, additionalStyle);
    useViewport = read (UseViewport, useViewport);
    confirmClose = read (ConfirmClose, confirmClose);
    closeMessage = read (CloseMessage, closeMessage);
}

juce::var PositionInfo::toVar() const
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty (StyleSheet, styleSheet);
    obj->setProperty (Style, additionalStyle);
    obj->setProperty (UseViewport, useViewport);
    obj->setProperty (ConfirmClose, confirmClose);
    obj->setProperty (CloseMessage, closeMessage);
    obj->setProperty (DialogWidth, dialogWidth);
    obj->setProperty (DialogHeight, dialogHeight);
    return juce::var (obj);
}

juce::var splitCommaList (const juce::String& text)
{
    juce::Array<juce::var> parts;

    if (text.isNotEmpty())
    {
        juce::StringArray sa;
        sa.addTokens (text, ",", "");

        for (const auto& s : sa)
            parts.add (s.trim());
    }

    return juce::var (parts);
}

std::unique_ptr<PageBase> PageInfo::create (Dialog& dialog, int width) const
{
    if (!pageCreator)
        return {};

    std::unique_ptr<PageBase> element (pageCreator (dialog, width, data));

    if (element == nullptr)
        return {};

    if (!useGlobalStateObject && stateObject.getDynamicObject() != nullptr)
        element->setStateObject (stateObject);

    if (customCheck)
        element->setCustomCheckFunction (customCheck);

    element->appendChildItems (childItems);
    return element;
}

PageInfo::Ptr PageInfo::makeShared (const juce::Identifier& type, Properties properties)
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty (Type, type.toString());

    if (properties.size() == 0 && type == factory::List::getStaticId())
        for (const auto& [key, value] : factory::List::getListDefaults())
            obj->setProperty (key, value);

    for (const auto& [key, value] : properties)
        obj->setProperty (key, value);

    return Factory().create (juce::var (obj));
}

PageInfo::Ptr PageInfo::createInfoOfType (const juce::Identifier& type)
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty (Type, type.toString());
    return Factory().create (juce::var (obj));
}

PageInfo::Ptr PageInfo::addChild (const juce::Identifier& type, Properties properties)
{
    auto child = createInfoOfType (type);
    childItems.add (child);

    for (const auto& [key, value] : properties)
        (*child)[key] = value;

    return child;
}

juce::var& PageInfo::operator[] (const juce::Identifier& id)
{
    if (auto* obj = data.getDynamicObject())
    {
        if (!obj->hasProperty (id))
            obj->setProperty (id, juce::var());

        return *obj->getProperties().getVarPointer (id);
    }

    static juce::var dummy;
    dummy = juce::var();
    return dummy;
}

namespace
{
struct Registration
{
    const char* name;
    const char* category;
    bool isContainer;
};

constexpr Registration registrations[] = {
    { "Branch", "Layout", true },
    { "FileSelector", "UI Elements", false },
    { "Choice", "UI Elements", false },
    { "ColourChooser", "UI Elements", false },
    { "Column", "Layout", true },
    { "Spacer", "Layout", false },
    { "Image", "Layout", false },
    { "HtmlElement", "Layout", false },
    { "List", "Layout", true },
    { "SimpleText", "Layout", false },
    { "MarkdownText", "Layout", false },
    { "Placeholder", "Layout", false },
    { "Button", "UI Elements", false },
    { "TextInput", "UI Elements", false },
    { "Skip", "Actions", false },
    { "Launch", "Actions", false },
    { "DummyWait", "Actions", false },
    { "LambdaTask", "Actions", false },
    { "DownloadTask", "Actions", false },
    { "UnzipTask", "Actions", false },
    { "CommandLineTask", "Actions", false },
    { "ZevuDecoder", "Actions", false },
    { "AppDataFileWriter", "Actions", false },
    { "RelativeFileLoader", "Constants", false },
    { "HttpRequest", "Actions", false },
    { "CodeEditor", "UI Elements", false },
    { "FileAction", "Actions", false },
    { "ProjectInfo", "Constants", false },
    { "PluginDirectories", "Constants", false },
    { "PersistentSettings", "Constants", false },
    { "CopyAsset", "Actions", false },
    { "CopySiblingFile", "Actions", false },
    { "OperatingSystem", "Constants", false },
    { "EventLogger", "Layout", false },
    { "FileLogger", "Constants", false },
    { "JavascriptFunction", "Actions", false },
    { "Table", "UI Elements", false },
    { "TagList", "UI Elements", false },
    { "DirectoryScanner", "Constants", false },
    { "ClipboardLoader", "Actions", false },
    { "CoallascatedTask", "Actions", false },
};

} // namespace

void Factory::registerType (const juce::Identifier& id, const juce::Identifier& category, bool isContainer,
                            PageInfo::CreateFunction create)
{
    Item item;
    item.isContainer = isContainer;
    item.id = id;
    item.category = category;
    item.pageCreator = std::move (create);
    items.push_back (std::move (item));
}

Factory::Factory()
{
    items.reserve (std::size (registrations));

    for (const auto& reg : registrations)
    {
        const juce::Identifier id (reg.name);
        auto create = factory::Container::getBuiltInCreator (id);

        if (!create)
            create = factory::Action::getBuiltInCreator (id);

        if (!create)
            create = factory::Constants::getBuiltInCreator (id);

        if (!create)
            create = factory::LabelledComponent::getBuiltInCreator (id);

        if (!create)
            create = factory::getDisplayElementCreator (id);

        if (!create)
            create = factory::getListElementCreator (id);

        registerType (id, reg.category, reg.isContainer, std::move (create));
    }
}

Factory::~Factory() = default;

PageInfo::Ptr Factory::create (const juce::var& description) const
{
    const auto typeName = description[Type].toString();

    if (typeName.isEmpty())
        return nullptr;

    PageInfo::Ptr info (new PageInfo (description));
    const juce::Identifier type (typeName);

    for (const auto& item : items)
        if (item.id == type)
        {
            info->pageCreator = item.pageCreator;
            break;
        }

    return info;
}

} // namespace vezu::multipage
