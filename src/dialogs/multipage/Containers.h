// The layout elements of a multipage dialog: containers that make one child element per entry
// of their "Children" and lay them out as flex items. "Column" puts them side by side, "List"
// one under the other (foldable under a title bar), "Branch" shows only the child whose
// position its value names.
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"

namespace vezu::multipage::factory
{

class Container : public PageBase
{
public:
    Container (Dialog& dialog, int width, const juce::var& description);
    ~Container() override;

    /** The creator of "Branch", "Column" and "List"; an empty function for other names. */
    static PageInfo::CreateFunction getBuiltInCreator (const juce::Identifier& type);

    void postInit() override;
    void clearInitValue() override;

    /** The children in display order; the first failure decides. */
    juce::Result checkGlobalState (juce::var globalState) override;
    void appendChildItems (const PageInfo::List& children) override;

    virtual juce::Identifier getContainerType() const = 0;

    /** Checks the element when it is a container (the result is not used) and lays this and
        every container above out again. */
    virtual juce::Result checkAndRelayout (PageBase* element, const juce::var& values);

    /** Deletes the children and makes them again from "Children" (an empty array is stored
        when it is missing); then the children added in code. */
    void createChildrenFromInfo();

    /** Rebuilds the children for a changed description with one style pass at the end. The
        element script's "replaceChildren" runs it and names it; the dialog services' summary
        calls it rebuildChildren. */
    void replaceChildren();

    /** One child made from the description, appended. */
    PageBase* addChildFromInfo (int width, const juce::var& childDescription);

    void addChildInfo (PageInfo::Ptr info) { staticChildren.add (info); }

    /** Makes the element for the description at its place in "Children" (appended when it is
        not there); nothing for a type without creator. The containers' own description names it
        so; the dialogs' summary calls it insertChild. */
    void addChild (const juce::var& childDescription, bool refreshLayout);

    /** Each child's "Visibility" becomes its flex record; then the layout is refreshed. The
        container elements' own description names it so; the layout containers' summary of the
        page services says applyChildVisibility. */
    void updateChildVisibility();

    /** The element's check for a leaf; the first failure of a container's direct children. */
    static juce::Result checkChildren (PageBase* element, const juce::var& globalState);

    int getNumChildElements() const noexcept { return childElements.size(); }
    PageBase* getChildElement (int index) const { return childElements[index]; }

protected:
    /** Makes the element of the page info with the container's width; null without creator. */
    std::unique_ptr<PageBase> createChild (const PageInfo::Ptr& info);
    void appendChild (std::unique_ptr<PageBase> child);
    void clearChildren();

    /** updateVisibility here and in every flex container above. */
    void refreshLayoutUpwards();

    juce::OwnedArray<PageBase> childElements;
    PageInfo::List staticChildren;
    Factory factory;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Container)
};

class Column : public Container
{
public:
    Column (Dialog& dialog, int width, const juce::var& description);

    static juce::Identifier getStaticId();
    juce::Identifier getContainerType() const override { return getStaticId(); }
    DefaultProperties getDefaultProperties() const override;
};

class List : public Container
{
public:
    List (Dialog& dialog, int width, const juce::var& description);
    ~List() override;

    static juce::Identifier getStaticId();
    static DefaultProperties getListDefaults();
    juce::Identifier getContainerType() const override { return getStaticId(); }
    DefaultProperties getDefaultProperties() const override { return getListDefaults(); }

    void postInit() override;
    juce::Result checkAndRelayout (PageBase* element, const juce::var& values) override;

    /** Hides the children below the title bar while it is toggled, then grows or shrinks the
        list and the containers above. */
    void refreshFold();

    juce::TextButton* getFoldButton() const noexcept { return foldButton.get(); }

private:
    juce::String title;
    bool foldable = false;
    bool folded = false;
    std::unique_ptr<juce::TextButton> foldButton;
};

class Branch : public Container
{
public:
    Branch (Dialog& dialog, int width, const juce::var& description);

    static juce::Identifier getStaticId();
    juce::Identifier getContainerType() const override { return getStaticId(); }
    DefaultProperties getDefaultProperties() const override;

    /** Keeps only the child at the position the value names. */
    void postInit() override;

    /** The shown child's check; "No branch selected" when none is shown. */
    juce::Result checkGlobalState (juce::var globalState) override;

    int getCurrentIndex() const noexcept { return currentIndex; }

private:
    int currentIndex = 0;
};

} // namespace vezu::multipage::factory
