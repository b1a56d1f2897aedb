// The JSON form of a multipage dialog: top-level keys with their defaults, page infos that pair
// an element description with its creator, the registry of element types and the property
// identifiers. The element classes register their creators here as they are built.
#pragma once

#include "runtime/gui/PathFactory.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vezu::multipage
{

namespace DialogPropertyIds
{
// clang-format off
#define VEZU_MULTIPAGE_PROPERTY_IDS(X) \
    X (ActionType) X (Assets) X (Args) X (Autofocus) X (ButtonType) X (BinaryName) X (CallOnTyping) \
    X (CheckSubmit) X (Cleanup) X (Class) X (CloseMessage) X (ContentType) X (ConfirmClose) X (Code) \
    X (Columns) X (Children) X (Company) X (Custom) X (Data) X (Directory) X (DecodeFlac) X (EmptyText) \
    X (Enabled) X (EventTrigger) X (ExtraHeaders) X (FailIndex) X (Filename) X (FilterFunction) X (Foldable) \
    X (Folded) X (Function) X (GlobalState) X (Header) X (Help) X (Height) X (Icon) X (Image) X (Inverted) \
    X (ID) X (InitValue) X (Items) X (LayoutData) X (Multiline) X (NumTodo) X (NoLabel) X (Overwrite) \
    X (OperatingSystem) X (Parameters) X (ParseArray) X (ParseJSON) X (Product) X (ProjectName) X (Properties) \
    X (Required) X (RelativePath) X (SaveFile) X (SelectOnClick) X (SimulateFileAction) X (SkipIfNoSource) \
    X (SkipFirstFolder) X (SkipIfTrue) X (Source) X (SpecialLocation) X (StyleData) X (Style) X (StyleSheet) \
    X (Subtitle) X (SupportFullDynamics) X (Syntax) X (Target) X (Tooltip) X (Text) X (Trigger) X (Type) \
    X (UseChildState) X (UseGlobalAppData) X (UseInitValue) X (UseLabel) X (UsePost) X (UseProject) \
    X (UseTotalProgress) X (UseViewport) X (Value) X (ValueMode) X (Version) X (Visibility) X (WaitTime) \
    X (Width) X (Wildcard)
// clang-format on

#define VEZU_MULTIPAGE_DECLARE_ID(name) extern const juce::Identifier name;
VEZU_MULTIPAGE_PROPERTY_IDS (VEZU_MULTIPAGE_DECLARE_ID)
#undef VEZU_MULTIPAGE_DECLARE_ID

// Not in the scripts' list: they belong to the layout and style objects.
extern const juce::Identifier DialogWidth;
extern const juce::Identifier DialogHeight;
extern const juce::Identifier Font;
extern const juce::Identifier BoldFont;
extern const juce::Identifier onValue;

/** Every property identifier, in the order scripts see them. */
const juce::Array<juce::Identifier>& getAll();

/** A new object in which every identifier maps to its own name. */
juce::var createPropertyIdObject();
} // namespace DialogPropertyIds

/** The top-level keys of a description, each with the value a missing or wrongly typed key
    takes. A given "Properties" object is used as it is: its missing keys are not filled in. */
struct DialogDescription
{
    static juce::var getProperties (const juce::var& description);
    static juce::var createDefaultProperties();
    static juce::var getChildren (const juce::var& description);
    static juce::var getGlobalState (const juce::var& description);
    static juce::var getAssets (const juce::var& description);
};

/** The layout keys; reading a partial object changes only the keys it names. */
struct PositionInfo
{
    int dialogWidth = 800;
    int dialogHeight = 600;
    juce::String styleSheet = "Dark";
    juce::String additionalStyle;
    bool useViewport = true;
    bool confirmClose = true;
    juce::String closeMessage = "Do you want to close this popup?";

    void fromVar (const juce::var& layoutData);
    juce::var toVar() const;
};

/** Comma-separated, trimmed parts as an array of texts; an empty text gives an empty array. */
juce::var splitCommaList (const juce::String& text);

class Dialog;

/** The element a page info creates (PageBase.h). */
class PageBase;

struct PageInfo : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<PageInfo>;
    using List = juce::ReferenceCountedArray<PageInfo>;
    using CreateFunction = std::function<PageBase*(Dialog&, int width, const juce::var& description)>;
    using CustomCheck = std::function<juce::Result (PageBase*, juce::var)>;

    explicit PageInfo (const juce::var& description = {}) : data (description) {}

    bool useGlobalStateObject = false;
    juce::var stateObject;
    juce::var data;
    CreateFunction pageCreator;
    List childItems;
    CustomCheck customCheck;

    /** The caller owns the element; null when there is no creator. */
    std::unique_ptr<PageBase> create (Dialog& dialog, int width) const;

    /** Adds a missing property as void first; a description that is no object gives a shared
        dummy whose writes are lost. */
    juce::var& operator[] (const juce::Identifier& id);

    void setStateObject (const juce::var& newStateObject)
    {
        stateObject = newStateObject;
        useGlobalStateObject = false;
    }

    void setCustomCheckFunction (CustomCheck f) { customCheck = std::move (f); }
    void setCreateFunction (CreateFunction f) { pageCreator = std::move (f); }

    using Properties = std::initializer_list<std::pair<juce::Identifier, juce::var>>;

    /** A page info of the type with the creator the factory has for it; a "List" made
        without properties gets the list's defaults. */
    static Ptr makeShared (const juce::Identifier& type, Properties properties = {});

    /** A page info whose description holds only "Type", with the creator the registry has
        for the element class. */
    template <class ElementType> static Ptr createInfo() { return createInfoOfType (ElementType::getStaticId()); }

    static Ptr createInfoOfType (const juce::Identifier& type);

    /** A child holding only "Type" and the given properties, appended to the children added
        in code. */
    Ptr addChild (const juce::Identifier& type, Properties properties = {});
};

/** The element types by name and category, in registration order. Types whose classes are not
    built yet are registered without creator: their pages count but show nothing. The list is
    the same in every factory; a page info made in code takes another element through
    setCreateFunction. The path factory base draws nothing and plays no part in registration
    or lookup. */
class Factory : public PathFactory
{
public:
    struct Item
    {
        bool isContainer = false;
        juce::Identifier id;
        juce::Identifier category;
        PageInfo::CreateFunction pageCreator;
    };

    Factory();
    ~Factory() override;

    juce::Path createPath (const juce::String&) const override { return {}; }

    /** Null when "Type" is missing or empty; an unknown type gives a page info without creator.
        The factory's own description names it so; the dialog summary, createPageInfo. */
    PageInfo::Ptr create (const juce::var& description) const;

    const std::vector<Item>& getItems() const noexcept { return items; }

private:
    /** One registration step: appends the type's item. */
    void registerType (const juce::Identifier& id, const juce::Identifier& category, bool isContainer,
                       PageInfo::CreateFunction create);

    std::vector<Item> items;
};

} // namespace vezu::multipage
