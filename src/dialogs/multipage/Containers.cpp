#include "dialogs/multipage/Containers.h"

#include "dialogs/multipage/Dialog.h"
#include "ui/css/ComponentSelectors.h"

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
const char* const columnStyle =
    "display:flex; flex-direction: row; flex-wrap: nowrap;height: auto;width:100%; gap: 10px;";
const char* const listStyle =
    "display:flex; flex-direction: column; flex-wrap: nowrap;height: auto;width:100%; gap: 10px;";

template <class T> PageInfo::CreateFunction makeContainerCreator()
{
    return
        [] (Dialog& d, int width, const juce::var& description) -> PageBase* { return new T (d, width, description); };
}

juce::var childrenOf (const juce::var& info)
{
    auto children = info[Children];

    if (!children.isArray())
    {
        children = juce::var (juce::Array<juce::var>());

        if (auto* obj = info.getDynamicObject())
            obj->setProperty (Children, children);
    }

    return children;
}
} // namespace

// Container -------------------------------------------------------------------------------

Container::Container (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
}

Container::~Container()
{
    masterReference.clear();
    clearWeakReferences();
    clearChildren();
}

PageInfo::CreateFunction Container::getBuiltInCreator (const juce::Identifier& type)
{
    if (type == List::getStaticId())
        return makeContainerCreator<List>();

    if (type == Column::getStaticId())
        return makeContainerCreator<Column>();

    if (type == Branch::getStaticId())
        return makeContainerCreator<Branch>();

    return {};
}

std::unique_ptr<PageBase> Container::createChild (const PageInfo::Ptr& info)
{
    if (info == nullptr)
        return {};

    return info->create (rootDialog, getWidth());
}

void Container::appendChild (std::unique_ptr<PageBase> child)
{
    addStyledFlexItem (*child);
    childElements.add (child.release());
}

void Container::clearChildren()
{
    for (auto* c : childElements)
        removeFlexItem (*c);

    childElements.clear();
}

void Container::refreshLayoutUpwards()
{
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (auto* fc = dynamic_cast<simple_css::FlexboxContainer*> (c))
            fc->updateVisibility();
}

void Container::postInit()
{
    init();

    if ((bool) infoObject[UseChildState])
        stateObject = Dialog::getOrCreateChild (stateObject, id);

    createChildrenFromInfo();

    for (auto* child : childElements)
    {
        child->setStateObject (stateObject);

        if (auto* obj = stateObject.getDynamicObject();
            obj != nullptr && !child->getId().isNull() && obj->hasProperty (child->getId()))
            child->clearInitValue();

        child->postInit();
    }

    updateChildVisibility();
}

void Container::clearInitValue()
{
    PageBase::clearInitValue();

    for (auto* c : childElements)
        c->clearInitValue();
}

void Container::createChildrenFromInfo()
{
    clearChildren();

    const auto children = childrenOf (infoObject);

    for (const auto& entry : *children.getArray())
        if (auto child = createChild (factory.create (entry)))
            appendChild (std::move (child));

    for (auto* info : staticChildren)
        if (auto child = createChild (info))
            appendChild (std::move (child));
}

void Container::replaceChildren()
{
    const auto wasSuspended = rootDialog.styleUpdatesSuspended;
    rootDialog.styleUpdatesSuspended = true;

    clearChildren();

    const auto children = childrenOf (infoObject);

    for (const auto& entry : *children.getArray())
        addChild (entry, false);

    rootDialog.styleUpdatesSuspended = wasSuspended;
    rootDialog.reapplyStyleSheets();
}

PageBase* Container::addChildFromInfo (int width, const juce::var& childDescription)
{
    auto info = factory.create (childDescription);

    if (info == nullptr)
        return nullptr;

    auto child = info->create (rootDialog, width);

    if (child == nullptr)
        return nullptr;

    auto* c = child.get();
    appendChild (std::move (child));
    return c;
}

void Container::addChild (const juce::var& childDescription, bool refreshLayout)
{
    const auto children = infoObject[Children];
    const auto position = children.isArray() ? children.getArray()->indexOf (childDescription) : -1;

    auto child = createChild (factory.create (childDescription));

    if (child == nullptr)
        return;

    auto* c = child.get();
    const auto inside = juce::isPositiveAndBelow (position, childElements.size());
    auto* next = inside ? childElements[position] : nullptr;
    childElements.insert (inside ? position : -1, child.release());

    // The layout follows the items' order, so the new child stands where the list has it.
    insertFlexItem (*c, next);

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        c->setCSS (root->css);

    c->postInit();

    if (refreshLayout)
        refreshLayoutUpwards();
}

void Container::updateChildVisibility()
{
    for (auto* child : childElements)
    {
        for (int i = 0; i < getNumFlexItems(); ++i)
        {
            if (getFlexItem (i) == child)
            {
                const auto v = child->getVisibility();
                setFlexChildVisibility (i, v.forceVisible, v.hidden);
            }
        }
    }

    updateVisibility();
}

juce::Result Container::checkChildren (PageBase* element, const juce::var& globalState)
{
    if (auto* container = dynamic_cast<Container*> (element))
    {
        for (auto* child : container->childElements)
            if (auto r = child->check (globalState); r.failed())
                return r;

        return juce::Result::ok();
    }

    return element->check (globalState);
}

juce::Result Container::checkGlobalState (juce::var globalState)
{
    return checkChildren (this, globalState);
}

void Container::appendChildItems (const PageInfo::List& children)
{
    for (auto* info : children)
        addChildInfo (info);
}

juce::Result Container::checkAndRelayout (PageBase* element, const juce::var& values)
{
    if (auto* c = dynamic_cast<Container*> (element))
        (void) c->checkGlobalState (values);

    refreshLayoutUpwards();
    return juce::Result::ok();
}

// Column ----------------------------------------------------------------------------------

Column::Column (Dialog& dialog, int width, const juce::var& description) : Container (dialog, width, description)
{
    setDefaultInlineStyle (columnStyle);
    setBounds (getX(), getY(), width, 0);
}

juce::Identifier Column::getStaticId()
{
    static const juce::Identifier typeId ("Column");
    return typeId;
}

PageBase::DefaultProperties Column::getDefaultProperties() const
{
    return { { ID, "columnId" } };
}

// List ------------------------------------------------------------------------------------

List::List (Dialog& dialog, int width, const juce::var& description) : Container (dialog, width, description)
{
    setDefaultInlineStyle (listStyle);

    foldable = (bool) infoObject[Foldable];
    folded = (bool) infoObject[Folded];
    title = infoObject[Text].toString();

    if (foldable)
    {
        foldButton = std::make_unique<juce::TextButton> (title);
        foldButton->setButtonText (title);
        foldButton->setClickingTogglesState (true);
        foldButton->setToggleState (folded, juce::dontSendNotification);
        foldButton->setWantsKeyboardFocus (false);
        simple_css::setSelectorsOfComponent (foldButton.get(), { ".fold-bar" });
        foldButton->onClick = [this] { refreshFold(); };
        addFlexItem (*foldButton);
    }

    setBounds (getX(), getY(), width, 0);
}

List::~List()
{
    if (foldButton != nullptr)
        removeFlexItem (*foldButton);
}

juce::Identifier List::getStaticId()
{
    static const juce::Identifier typeId ("List");
    return typeId;
}

PageBase::DefaultProperties List::getListDefaults()
{
    return { { Text, "Title" }, { Foldable, false }, { Folded, false } };
}

void List::postInit()
{
    Container::postInit();

    if (foldable)
    {
        foldButton->setToggleState (folded, juce::dontSendNotification);
        refreshFold();
    }
}

void List::refreshFold()
{
    if (!foldable)
        return;

    const auto hide = foldButton->getToggleState();

    for (int i = 0; i < getNumFlexItems(); ++i)
        if (getFlexItem (i) != foldButton.get())
            setFlexChildVisibility (i, false, hide);

    updateVisibility();
    setSize (getWidth(), juce::roundToInt (getAutoHeightForWidth ((float) getWidth())));
    updateVisibility();
    refreshLayoutUpwards();
}

juce::Result List::checkAndRelayout (PageBase* element, const juce::var& values)
{
    foldable = (bool) values[Foldable];
    folded = (bool) values[Folded];
    title = values[Text].toString();
    return Container::checkAndRelayout (element, values);
}

// Branch ----------------------------------------------------------------------------------

Branch::Branch (Dialog& dialog, int width, const juce::var& description) : Container (dialog, width, description)
{
    setDefaultInlineStyle (listStyle);
    setBounds (getX(), getY(), width, 0);
}

juce::Identifier Branch::getStaticId()
{
    static const juce::Identifier typeId ("Branch");
    return typeId;
}

PageBase::DefaultProperties Branch::getDefaultProperties() const
{
    return { { ID, "branchId" } };
}

void Branch::postInit()
{
    init();

    const auto value = getValueFromGlobalState (0);
    currentIndex = value.isString() ? value.toString().getIntValue() : (int) value;

    clearChildren();

    // Positions count every entry, also one that makes no element.
    std::vector<std::unique_ptr<PageBase>> created;
    const auto children = childrenOf (infoObject);

    for (const auto& entry : *children.getArray())
        created.push_back (createChild (factory.create (entry)));

    for (auto* info : staticChildren)
        created.push_back (createChild (info));

    if (juce::isPositiveAndBelow (currentIndex, (int) created.size()) && created[(size_t) currentIndex] != nullptr)
    {
        auto kept = std::move (created[(size_t) currentIndex]);
        created.clear();
        auto* child = kept.get();
        appendChild (std::move (kept));
        child->postInit();
    }

    updateVisibility();
}

juce::Result Branch::checkGlobalState (juce::var globalState)
{
    if (childElements.isEmpty())
        return juce::Result::fail ("No branch selected");

    return childElements.getFirst()->check (globalState);
}

} // namespace vezu::multipage::factory
