// The type factory, the font rule and image lookup the wrappers share, and the image and
// placeholder wrappers.

#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"

#include "control/FontProvider.h"
#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "pools/files/FileHandlerBase.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptFloatingTile.h"
#include "scripting/content/ScriptImage.h"
#include "scripting/content/ScriptPanel.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "pools/pools/SharedPool.h"
#include "ui/scriptcomponents/BorderPanel.h"
#include "ui/scriptcomponents/DynamicComponentWrapper.h"
#include "ui/scriptcomponents/ImageComponentWithMouseCallback.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptWrapperRegistry.h"

#include <map>

namespace vezu
{

// Both ends of the gradient are translucent: alpha 0x33 is 51 of 255, or 20 percent, and the
// outline's 0x99 is 153, or 60 percent. Whatever lies behind the component still shows through.
// The shade runs linearly from white at the top left to black at the bottom right, and as both
// points come from the local bounds it stretches with the component's size.
void DummyComponent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x33), area.getTopLeft(),
                                             juce::Colours::black.withAlpha ((juce::uint8) 0x33), area.getBottomRight(),
                                             false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawRect (getLocalBounds(), 1);
}

} // namespace vezu

namespace vezu::ScriptCreatedComponentWrappers
{

namespace
{
// The map is a function-local static, so it is built on the first call. A registration that runs
// during static initialisation of another source file therefore finds a finished map, whatever the
// order in which the files are initialised.
std::map<juce::String, WrapperCreator>& upperLayerWrappers()
{
    static std::map<juce::String, WrapperCreator> creators;
    return creators;
}
} // namespace

// Keyed by the component's type name. Registering a type again replaces its earlier creator, and
// an empty function takes the entry out, after which create() falls back to its built-in choice
// for that type.
void registerWrapperCreator (const juce::String& componentType, WrapperCreator f)
{
    if (f)
        upperLayerWrappers()[componentType] = std::move (f);
    else
        upperLayerWrappers().erase (componentType);
}

// Returns a wrapper in every case. An unknown type gets the placeholder, and so does a missing
// content or an index without a component, because the type name is then empty and matches none of
// the names below.
std::unique_ptr<ScriptCreatedComponentWrapper> create (ScriptContentComponent& content, int index)
{
    auto* sc = content.getContent() != nullptr ? content.getContent()->getComponentByIndex (index) : nullptr;
    const auto type = sc != nullptr ? sc->getObjectName().toString() : juce::String();

    // Registered creators are asked before the built-in types, so an upper layer can also replace
    // the wrapper of a built-in type. A creator may decline by returning null: the search then
    // goes on with the names below as if nothing were registered.
    if (const auto it = upperLayerWrappers().find (type); it != upperLayerWrappers().end())
        if (auto w = it->second (content, index))
            return w;

    if (type == "ScriptSlider")
        return std::make_unique<SliderWrapper> (content, index);
    if (type == "ScriptButton")
        return std::make_unique<ButtonWrapper> (content, index);
    if (type == "ScriptComboBox")
        return std::make_unique<ComboBoxWrapper> (content, index);
    if (type == "ScriptLabel")
        return std::make_unique<LabelWrapper> (content, index);
    if (type == "ScriptImage")
        return std::make_unique<ImageWrapper> (content, index);
    if (type == "ScriptPanel")
        return std::make_unique<PanelWrapper> (content, index);
    if (type == "ScriptFloatingTile")
        return std::make_unique<FloatingTileWrapper> (content, index);
    if (type == "ScriptedViewport")
        return std::make_unique<ViewportWrapper> (content, index);
    if (type == "ScriptWebView")
        return std::make_unique<WebViewWrapper> (content, sc); // not at an index of its own
    if (type == "ScriptSliderPack")
        return std::make_unique<SliderPackWrapper> (content, index);
    if (type == "ScriptTable")
        return std::make_unique<TableWrapper> (content, index);
    if (type == "ScriptAudioWaveform")
        return std::make_unique<AudioWaveformWrapper> (content, index);
    if (type == "ScriptDynamicContainer")
        return std::make_unique<DynamicComponentWrapper> (content, index);

    return std::make_unique<PlaceholderWrapper> (content, index);
}

// The order of the checks is the rule: the engine's own names win over a project font with the
// same name, and a project font wins over an installed one. The style picks bold in the engine's
// interface face and is passed on to system faces; the monospace face and project fonts are used
// as they are.
juce::Font getFont (MainController* mc, const juce::String& name, const juce::String& style, float size)
{
    const bool bold = style == "Bold";

    // These names never reach the installed-face check, so they give the same result whether or
    // not the machine has a face called "Oxygen".
    if (name == "Oxygen" || name == "Default")
        return EmbeddedTypefaces::getUIFont (bold, size);

    if (name == "Source Code Pro")
        return juce::Font (EmbeddedTypefaces::getMonoRegular()).withHeight (size);

    if (mc != nullptr)
        if (auto tf = hostOf (mc)->getFontProvider().findCustomTypeface (name))
            return juce::Font (tf).withHeight (size);

    // A face the machine lacks ("Arial" on most Linux systems) would come out as whatever the
    // font library picks: the engine's own face keeps the look the same everywhere.
    static const auto installed = juce::Font::findAllTypefaceNames();

    if (!installed.contains (name))
        return EmbeddedTypefaces::getUIFont (bold, size);

    // "Password" is no style a typeface offers, so the face is asked for "Regular" instead. Other
    // style names go to the font library unchanged.
    const auto fontStyle = style == "Password" ? juce::String ("Regular") : style;
    return juce::Font (name, fontStyle, size);
}

// Each step that finds nothing ends in an invalid image, so callers test isValid() and need no
// other error path. juce::Image is a counted handle: returning it by value shares the pixels and
// does not copy them.
juce::Image loadImage (MainController* mc, const juce::String& reference)
{
    // The two texts are choices that stand in the file property without naming a file, so they
    // count as no image and never reach the pool.
    if (mc == nullptr || reference.isEmpty() || reference == "Use default skin" || reference == "Load new File")
        return {};

    auto* eh = hostOf (mc)->getExpansionHandler();

    if (eh == nullptr)
        return {};

    // The handler depends on the reference, since an expansion resolves its own files. Without a
    // handler the reference is still built, with a null resolver, and the pool lookup decides
    // whether there is an image.
    auto* fh = eh->getFileHandler (reference);
    const PoolEntryReference ref (fh != nullptr ? fh->getReferenceResolver() : nullptr, reference,
                                  FileHandlerBase::Images);

    if (auto handle = eh->loadImageFromReference (ref, LoadWeak))
        if (auto* img = handle.getData())
            return *img;

    return {};
}

// Image ------------------------------------------------------------------------------------------

ImageWrapper::ImageWrapper (ScriptContentComponent& content, int index) : ScriptCreatedComponentWrapper (content, index)
{
    auto ic = std::make_unique<ImageComponentWithMouseCallback>();

    if (auto* sc = getScriptComponent())
        ic->setName (sc->getName().toString());

    ic->addMouseCallbackListener (this);
    // The component has to be in place before the property pass, because the update methods fetch
    // it through getComponent() and return early while there is none.
    setComponent (std::move (ic));
    initAllProperties();

    // A style sheet may style the hover and pressed states: the picture sees the mouse.
    if (auto* c = getComponent();
        c != nullptr && dynamic_cast<simple_css::StyleSheetLookAndFeel*> (&c->getLookAndFeel()))
    {
        // This comes after the property pass on purpose: updatePopupMenu() sets the same flags
        // with clicks on children turned off, and would undo this call if it ran later in the
        // constructor.
        c->setInterceptsMouseClicks (true, true);
        c->setRepaintsOnMouseActivity (true);
    }
}

ImageWrapper::~ImageWrapper() = default;

// The base class handles the shared properties first. The ones listed here are grouped, and a
// change to one re-applies its whole group from the current property values, so newValue itself is
// not read here.
void ImageWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    const auto id = getIdFor (propertyIndex).toString();

    if (id == "fileName" || id == "alpha" || id == "offset" || id == "scale" || id == "blendMode")
        updateImage();
    else if (id == "allowCallbacks" || id == "popupMenuItems" || id == "popupOnRightClick")
        updatePopupMenu();
}

void ImageWrapper::updateComponent()
{
    auto* ic = dynamic_cast<ImageComponentWithMouseCallback*> (getComponent());
    auto* sc = getScriptComponent();

    if (ic == nullptr || sc == nullptr)
        return;

    ic->setBounds ((int) sc->getPropertyValue ("x"), (int) sc->getPropertyValue ("y"),
                   (int) sc->getPropertyValue ("width"), (int) sc->getPropertyValue ("height"));

    auto* si = dynamic_cast<ScriptingApi::Content::ScriptImage*> (sc);

    // A script image knows itself whether it has a picture. Another component type that uses this
    // wrapper has its file looked up in the pool instead.
    if (si != nullptr ? si->hasImage() : currentImage().isValid())
    {
        updatePopupMenu();
        updateImage();
    }
    else
        ic->setImage (ImagePool::createMissingImage (juce::jmax (1, ic->getWidth()), juce::jmax (1, ic->getHeight())));

    getContentComponent().repaint();
}

juce::Image ImageWrapper::currentImage() const
{
    auto* si = dynamic_cast<ScriptingApi::Content::ScriptImage*> (getScriptComponent());
    return si != nullptr ? si->getImage() : loadImage (getMainController(), getProperty ("fileName", "").toString());
}

// Fetches the picture anew each time, so a changed file name and a changed offset, scale or alpha
// take the same path.
void ImageWrapper::updateImage()
{
    auto* ic = dynamic_cast<ImageComponentWithMouseCallback*> (getComponent());

    if (ic == nullptr)
        return;

    ic->setImage (currentImage());
    ic->setOffset ((int) getProperty ("offset", 0));
    ic->setScale ((double) getProperty ("scale", 1.0));
    ic->setAlpha ((float) (double) getProperty ("alpha", 1.0));
}

void ImageWrapper::updatePopupMenu()
{
    auto* ic = dynamic_cast<ImageComponentWithMouseCallback*> (getComponent());

    if (ic == nullptr)
        return;

    ic->setCallbackLevel (getProperty ("allowCallbacks", "No Callbacks").toString());
    // One item per line, with empty lines dropped before the menu sees them: "A", an empty line
    // and "B" give two items, and "B" is the second, not the third.
    auto items = juce::StringArray::fromLines (getProperty ("popupMenuItems", "").toString());
    items.removeEmptyStrings();
    ic->setPopupMenuItems (items);
    ic->setPopupOnRightClick ((bool) getProperty ("popupOnRightClick", true));

    // Whether a disabled picture takes them is the interface's refresh.
    ic->setInterceptsMouseClicks (true, false);
}

// Panel ------------------------------------------------------------------------------------------

PanelWrapper::PanelWrapper (ScriptContentComponent& content, int index) : ScriptCreatedComponentWrapper (content, index)
{
    initPanel();
}

// A child panel is handed over directly, not looked up by an index in the content. The wrapper
// starts listening to it once initPanel() has built the component that updateValue() needs.
PanelWrapper::PanelWrapper (ScriptContentComponent& content, ScriptingApi::Content::ScriptPanel* child)
    : ScriptCreatedComponentWrapper (content, child)
{
    initPanel();

    if (child != nullptr)
        child->addChangeListener (this);
}

// Undoes the registrations while the panel component still exists; the base class lets go of it
// only after this body. The interface is told first, so that its overlay does not keep a popup
// whose wrapper is going. The removals run for both kinds of wrapper, although only a child's
// wrapper added itself as change listener.
PanelWrapper::~PanelWrapper()
{
    getContentComponent().modalPopupRemoved (*this);

    if (auto* sc = getScriptComponent())
    {
        sc->removeChangeListener (this);
        sc->removeSubComponentListener (this);
    }

    if (auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent()))
        sp->removeAnimationListener (this);

    if (auto* bp = dynamic_cast<BorderPanel*> (getComponent()))
        bp->removeMouseCallbackListener (this);

    // The children's components sit inside this panel's component, so their wrappers go first, and
    // each clears its own children in the same way.
    childWrappers.clear();
}

// Shared by both constructors, and dependent on its order: the border panel is set up, then handed
// to the base class, and only then do the update methods run, since they find it through
// getComponent(). Without a script panel it gets a null draw handler and the listener steps are
// skipped.
void PanelWrapper::initPanel()
{
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent());
    auto bp = std::make_unique<BorderPanel> (sp != nullptr ? sp->getDrawActionHandler() : nullptr);

    bp->addMouseCallbackListener (this);
    bp->setConnectedMainController (getMainController());
    bp->setIsPopupPanel ((bool) getProperty ("isPopupPanel", false));
    bp->setDraggingEnabled ((bool) getProperty ("allowDragging", false));
    bp->setOpaque ((bool) getProperty ("opaque", false));
    bp->setBufferedToImage ((bool) getProperty ("bufferToImage", false));

    // Bound like any control: macros and MIDI learn reach the panel's value.
    bp->setEnabledFlag ((bool) getProperty ("enabled", true));

    if (auto* sc = getScriptComponent())
        bp->setup (getContentComponent().getProcessor(), getIndex(), sc->getName().toString());

    setComponent (std::move (bp));

    if (sp != nullptr)
    {
        sp->addAnimationListener (this);
        // Registering reports later changes only, so an animation the panel already has is fetched
        // by hand.
        animationChanged();
    }

    updateDrawsItself();
    initAllProperties();
    updateColourAndBorder();
    updateRange();
    updateMouseOptions();
    // Wraps the child panels that exist by now. Those added later arrive through
    // subComponentAdded(), for which the wrapper registers just below.
    createChildPanelWrappers();

    if (sp != nullptr)
    {
        sp->addSubComponentListener (this);
        // The lambda captures nothing and is handed the wrapper as its base type. The cast back is
        // valid because the object registered here is a PanelWrapper. The cursor info is ignored,
        // since updateMouseCursor() asks for the current cursor itself.
        sp->getCursorBroadcaster().addListener (
            static_cast<ScriptCreatedComponentWrapper*> (this),
            [] (ScriptCreatedComponentWrapper& w, ScriptingApi::Content::ScriptPanel::MouseCursorInfo)
            { static_cast<PanelWrapper&> (w).updateMouseCursor(); });
    }

    // A routine set during onInit has not run yet: the panel draws once it shows.
    if (sp != nullptr && sp->hasPaintRoutine())
        sp->repaint();
}

// Recursive by way of the constructor: each child wrapper runs initPanel(), which calls this
// method for its own children, so a whole tree of panels is wrapped depth first.
void PanelWrapper::createChildPanelWrappers()
{
    if (auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent()))
        for (int i = 0; i < sp->getNumChildPanels(); ++i)
            addChildWrapper (sp->getChildPanel (i));
}

void PanelWrapper::addChildWrapper (ScriptingApi::Content::ScriptPanel* child)
{
    auto* bp = getComponent();

    if (child == nullptr || bp == nullptr)
        return;

    // A child has one wrapper at most. A notice for a child that the build already wrapped ends
    // here instead of putting a second component on top of the first.
    for (auto* w : childWrappers)
        if (w->getScriptComponent() == child)
            return;

    auto* w = childWrappers.add (new PanelWrapper (getContentComponent(), child));

    if (auto* c = w->getComponent())
    {
        // addChildComponent() leaves the visibility alone, so the child does not flash up before
        // the next line decides whether it shows.
        bp->addChildComponent (c);

        // A popup child shows only while open, a modal one only in the overlay.
        c->setVisible (child->isShowing (false) && !child->isModalPopup());
        w->updateValue (child->getValue());
    }
}

// Goes from parent to child at each level, so a nested panel is brought up to date after the one
// that holds it.
void PanelWrapper::updateChildValues()
{
    for (auto* w : childWrappers)
    {
        if (auto* sc = w->getScriptComponent())
            w->updateValue (sc->getValue());

        w->updateChildValues();
    }
}

void PanelWrapper::changeListenerCallback (SafeChangeBroadcaster*)
{
    // Only a child panel's wrapper listens: a notice without a new value is a popup change.
    if (auto* sc = getScriptComponent())
        updateValue (sc->getValue());
}

void PanelWrapper::subComponentAdded (ScriptComponent* c)
{
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent());
    auto* child = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (c);

    if (sp == nullptr || child == nullptr)
        return;

    // The child must be in this panel's own list. Panels that belong elsewhere, and subcomponents
    // that are not panels, are ignored.
    for (int i = 0; i < sp->getNumChildPanels(); ++i)
        if (sp->getChildPanel (i) == child)
            addChildWrapper (child);
}

void PanelWrapper::subComponentRemoved (ScriptComponent* c)
{
    // Runs backwards because removing an entry shifts those behind it: a forward loop would skip
    // the entry after each removal.
    for (int i = childWrappers.size(); --i >= 0;)
    {
        if (childWrappers[i]->getScriptComponent() != c)
            continue;

        // The component is detached before its wrapper is deleted by the next step, while both
        // pointers are still valid.
        if (auto* comp = childWrappers[i]->getComponent(); comp != nullptr && getComponent() != nullptr)
            getComponent()->removeChildComponent (comp);

        childWrappers.remove (i);
    }
}

// Does nothing when no cursor is found for the component or the panel already shows that one, so
// repeated notices cost little.
void PanelWrapper::updateMouseCursor()
{
    auto* bp = getComponent();
    juce::MouseCursor cursor;

    if (bp == nullptr || !getMouseCursorFor (getScriptComponent(), cursor) || cursor == bp->getMouseCursor())
        return;

    bp->setMouseCursor (cursor);

    if (bp->isVisible())
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

// The base class goes first, then each group of properties is applied on its own. The colour,
// range and mouse groups read all their values again from the properties, while opaque, tooltip
// and enabled take newValue directly.
void PanelWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    const auto id = getIdFor (propertyIndex).toString();

    if (id == "bgColour" || id == "itemColour" || id == "itemColour2" || id == "textColour" || id == "borderSize" ||
        id == "borderRadius")
        updateColourAndBorder();

    if (id == "opaque")
        if (auto* bp = dynamic_cast<BorderPanel*> (getComponent()))
            bp->setOpaque ((bool) newValue);

    if (id == "min" || id == "max" || id == "stepSize")
        updateRange();

    if (id == "tooltip")
        if (auto* bp = dynamic_cast<BorderPanel*> (getComponent()))
            bp->setTooltip (newValue.toString());

    if (id == "enabled")
        if (auto* bp = dynamic_cast<BorderPanel*> (getComponent()))
            bp->setEnabledFlag ((bool) newValue);

    static const juce::StringArray mouseIds{ "allowCallbacks",  "popupMenuItems",     "popupOnRightClick",
                                             "popupMenuAlign",  "selectedPopupIndex", "enableMidiLearn",
                                             "holdIsRightClick" };

    if (mouseIds.contains (id))
        updateMouseOptions();
}

void PanelWrapper::updateComponent()
{
    updateColourAndBorder();

    if (auto* bp = dynamic_cast<BorderPanel*> (getComponent()))
        bp->setOpaque ((bool) getProperty ("opaque", false));

    updateRange();
    updateMouseOptions();

    if (auto* bp = dynamic_cast<BorderPanel*> (getComponent()))
        bp->setTooltip (getProperty ("tooltip", "").toString());
}

void PanelWrapper::updateRange()
{
    auto* bp = dynamic_cast<BorderPanel*> (getComponent());

    if (bp == nullptr)
        return;

    const auto lo = (double) getProperty ("min", 0.0);
    const auto hi = (double) getProperty ("max", 1.0);

    // An empty or reversed range is skipped and the panel keeps its last one. This matters when
    // limits change one at a time: going from 0...1 to 5...10, setting min gives 5...1, which is
    // passed over, and setting max then gives 5...10, which is applied. A negative step counts as
    // 0.
    if (lo < hi)
        bp->setRange ({ lo, hi, juce::jmax (0.0, (double) getProperty ("stepSize", 0.0)) });
}

// Must run again whenever the script sets or clears its paint routine, as the flag is copied into
// the border panel and not asked for at each paint.
void PanelWrapper::updateDrawsItself()
{
    auto* bp = dynamic_cast<BorderPanel*> (getComponent());
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent());

    if (bp != nullptr && sp != nullptr)
        bp->setUsePaintRoutine (sp->hasPaintRoutine() || sp->hasFixedImage());
}

// The argument is unused: what shows is decided by the script panel's popup and visibility state,
// so a call without a new value is a plain refresh.
void PanelWrapper::updateValue (const juce::var&)
{
    auto* bp = getComponent();
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent());

    if (bp == nullptr || sp == nullptr)
        return;

    if (sp->isModalPopup())
    {
        auto& content = getContentComponent();

        // A child panel made while its parent is being built is not in the interface yet: the
        // rebuild shows it once everything is placed.
        if (sp->isShowing (true))
        {
            if (content.isParentOf (bp))
                content.showModalPopup (*this, true);
        }
        else if (content.getCurrentModalPopup() == this)
            content.closeModalPopup();
        else
            bp->setVisible (false);

        return;
    }

    bp->setVisible (sp->isShowing (false));
    bp->repaint();
}

void PanelWrapper::animationChanged()
{
    auto* bp = dynamic_cast<BorderPanel*> (getComponent());
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent());

    // A null animation is passed on as well, which is how the border panel learns that there is
    // none any more.
    if (bp != nullptr)
        bp->setAnimation (sp != nullptr ? sp->getAnimation() : nullptr);
}

void PanelWrapper::paintRoutineChanged()
{
    juce::Component::SafePointer<juce::Component> safe (getComponent());
    juce::WeakReference<ScriptCreatedComponentWrapper> self (this);

    // The lambda may run later, when the wrapper or its component is already gone. It holds weak
    // pointers to both by value and does nothing unless both are still there.
    auto update = [safe, self]
    {
        if (auto* w = dynamic_cast<PanelWrapper*> (self.get()); w != nullptr && safe != nullptr)
        {
            w->updateDrawsItself();
            safe->repaint();
        }
    };

    // On the message thread the update runs at once, so the caller finds the panel already
    // switched; from any other thread it is queued.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        update();
    else
        juce::MessageManager::callAsync (update);
}

// Copies the whole set of mouse, popup and file options at once, some from properties and some
// from the script panel itself, so one call is enough after any of them changes.
void PanelWrapper::updateMouseOptions()
{
    auto* bp = dynamic_cast<BorderPanel*> (getComponent());
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent());

    if (bp == nullptr || sp == nullptr)
        return;

    bp->setCallbackLevel (getProperty ("allowCallbacks", "No Callbacks").toString());
    bp->setPopupMenuItems (sp->getPopupMenuItems());
    bp->setPopupOnRightClick ((bool) getProperty ("popupOnRightClick", true));
    bp->setPopupMenuAlign ((bool) getProperty ("popupMenuAlign", false));
    bp->setSelectedPopupIndex ((int) getProperty ("selectedPopupIndex", 0));
    bp->setEnableMidiLearn ((bool) getProperty ("enableMidiLearn", false));
    bp->setTouchEnabled ((bool) getProperty ("holdIsRightClick", true));
    bp->setFileCallbackLevel (sp->getFileCallbackLevel(), sp->getFileWildcard());
    bp->setPopupData (sp->getPopupData(), sp->getPopupBounds());

    // The method runs for each mouse property that changes, so the bounds are handed over only
    // when they differ. The wrapper goes along as listener, so moves come back through
    // boundsChanged().
    if (bp->getConstrainer().getDraggingArea() != sp->getDraggingBoundsRect())
        bp->setDraggingBounds (sp->getDraggingBoundsRect(), this);

    // An enabled panel takes the clicks on it, whatever it reports; its child panels always do.
    bp->setInterceptsMouseClicks (bp->isEnabled(), true);
}

void PanelWrapper::mouseCallback (const juce::var& event)
{
    if (auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent()))
        sp->runMouseCallback (event);
}

// A drop goes to the function setFileDropCallback gave: through the mouse callback that
// function would never run, and a mouse callback would get drop events it did not ask for.
void PanelWrapper::fileDropCallback (const juce::var& event)
{
    if (auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (getScriptComponent()))
        sp->runFileDropCallback (event);
}

// Writes back the position alone: a drag moves the panel and leaves its width and height
// properties as they are.
void PanelWrapper::boundsChanged (const juce::Rectangle<int>& newBounds)
{
    if (auto* sc = getScriptComponent())
    {
        sc->setScriptObjectProperty (juce::Identifier ("x"), newBounds.getX());
        sc->setScriptObjectProperty (juce::Identifier ("y"), newBounds.getY());
    }
}

void PanelWrapper::updateColourAndBorder()
{
    auto* bp = dynamic_cast<BorderPanel*> (getComponent());

    if (bp == nullptr)
        return;

    const auto colour = [this] (const char* id)
    { return juce::Colour (VarConversions::toColour (getProperty (id, 0))); };
    bp->setColours (colour ("itemColour"), colour ("itemColour2"), colour ("textColour"));
    bp->setBorder ((float) (double) getProperty ("borderSize", 2.0),
                   (float) (double) getProperty ("borderRadius", 6.0));
    bp->repaint();
}

// Floating tile ------------------------------------------------------------------------------------

FloatingTileWrapper::FloatingTileWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto* sc = getScriptComponent();
    auto tile = std::make_unique<FloatingTile> (getMainController(), nullptr);
    tile->setCreatedByScript (true);
    const auto name = sc != nullptr ? sc->getName().toString() : juce::String();
    tile->setComponentID (name);
    tile->setName (name);
    tile->setOpaque (false);
    setComponent (std::move (tile));
    // The content is made before the look is applied, because updateLookAndFeel() walks the
    // components that exist at that moment.
    applyDescription();

    // No property pass: its colour and content properties would set the content again, once each.
    createMouseCallbacks();
    updateLookAndFeel();
}

void FloatingTileWrapper::updateLookAndFeel()
{
    auto* tile = getComponent();

    // A local look object given since the wrapper was built counts from now on.
    if (getLocalLookAndFeel() == nullptr)
        createLocalLookAndFeel();

    auto* laf = getLocalLookAndFeel();

    // Without a look of its own the tile's editors take the interface's, so that a global
    // script look draws them too.
    if (laf == nullptr)
        if (auto* mc = getMainController())
            laf = mainLookAndFeelOf (*mc);

    // Only a scripted look reaches inside: the tile's contents keep their own looks otherwise.
    if (tile == nullptr || dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LafBase*> (laf) == nullptr)
        return;

    // A std::function, since a plain lambda cannot call itself by name. Capturing by reference is
    // fine here because it runs only within this call.
    std::function<void (juce::Component&)> apply = [&] (juce::Component& c)
    {
        // getLookAndFeel() also finds a look inherited from a parent. Once the tile has the look,
        // a child without one of its own already matches and is left alone; a child with a
        // different look has it replaced.
        if (&c.getLookAndFeel() != laf)
            c.setLookAndFeel (laf);

        if (auto* editor = dynamic_cast<ComplexDataUIBase::EditorBase*> (&c))
            editor->setSpecialLookAndFeel (laf, false);

        for (auto* child : c.getChildren())
            apply (*child);
    };

    apply (*tile);
}

// Setting the content comes first, as the container to lay out is the one the new description
// produced. A description that is not an object leaves the current content as it is.
void FloatingTileWrapper::applyDescription()
{
    auto* tile = dynamic_cast<FloatingTile*> (getComponent());
    auto* ft = dynamic_cast<ScriptingApi::Content::ScriptFloatingTile*> (getScriptComponent());

    if (tile == nullptr || ft == nullptr)
        return;

    const auto& d = ft->getTileDescription();

    if (d.isObject())
        tile->setContent (d);

    if (auto* container = dynamic_cast<FloatingTileContainer*> (tile->getCurrentFloatingPanel()))
        container->refreshLayout();
}

void FloatingTileWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    static const juce::StringArray panelIds{ "bgColour",    "itemColour", "itemColour2", "textColour", "itemColour3",
                                             "ContentType", "Font",       "FontSize",    "Data" };

    if (panelIds.contains (getIdFor (propertyIndex).toString()))
        if (auto* tile = dynamic_cast<FloatingTile*> (getComponent());
            tile != nullptr && tile->getCurrentFloatingPanel())
        {
            applyDescription();
            // The description may have brought new components that have not seen the scripted
            // look, so it is handed out again after each change of content.
            updateLookAndFeel();
        }
}

void FloatingTileWrapper::updateComponent() {}

// The value itself is ignored: a value update serves as the signal to load the description again,
// and the component can turn that off with "updateAfterInit".
void FloatingTileWrapper::updateValue (const juce::var&)
{
    if ((bool) getProperty ("updateAfterInit", true))
        applyDescription();
}

// Placeholder ------------------------------------------------------------------------------------

PlaceholderWrapper::PlaceholderWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto c = std::make_unique<juce::Component>();
    // The placeholder lets clicks through to what lies behind it, while its children still receive
    // theirs.
    c->setInterceptsMouseClicks (false, true);
    setComponent (std::move (c));
    initAllProperties();
}

} // namespace vezu::ScriptCreatedComponentWrappers
