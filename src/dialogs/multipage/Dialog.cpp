/*
 * Shows the pages of a dialog one at a time, between a header with title and total progress and a
 * footer with the navigation buttons. The constructor turns the description into page infos but
 * builds no page; reset does that by stepping forward from index -1. A step checks the current
 * page, stores the new index in the State and has refreshCurrentPage build the next page's
 * elements from scratch, so values have to live in the state object and not in the elements. A
 * step past the last page ends the dialog. The error mark, the modal popup and the job
 * notifications work on top of this cycle.
 */
#include "dialogs/multipage/Dialog.h"

#include "dialogs/multipage/Containers.h"
#include "runtime/updaters/SafeLambda.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Renderer.h"
#include "runtime/gui/PathFactory.h"

namespace vezu::multipage
{

using namespace DialogPropertyIds;

namespace
{
// A free function because its result goes to the base class constructor, before any member of the
// dialog exists. A description without a layout object, or a layout without this key, gives true.
// The value is read once, so a later change takes effect when the dialog is made again.
bool readUseViewport (const juce::var& description)
{
    const auto layout = description[LayoutData];

    if (layout.getDynamicObject() == nullptr)
        return true;

    return (bool) layout.getProperty (UseViewport, true);
}

// The icons, each in a 24 x 24 box; the buttons scale them to fit.
juce::Path makeDialogIcon (const juce::String& name)
{
    // A name that matches none of the branches gives an empty path.
    juce::Path p;

    if (name == "stop")
    {
        p.addRoundedRectangle (4.0f, 4.0f, 16.0f, 16.0f, 2.0f);
    }
    else if (name == "retry")
    {
        // The angles run clockwise from the top, so the ring is open from 0.2 radians before the
        // top to 0.6 after it. The arrow head fills that gap and points along the ring's
        // direction.
        p.addCentredArc (12.0f, 12.0f, 8.0f, 8.0f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.2f, true);
        auto ring = PathFactory::stroked (p, 2.5f);
        ring.addTriangle (12.0f, 0.5f, 18.0f, 4.5f, 12.0f, 8.5f);
        return ring;
    }
    else if (name == "close")
    {
        return PathFactory::stroked (PathFactory::cross ({ 5.0f, 5.0f, 14.0f, 14.0f }), 3.0f, true);
    }
    else if (name == "help")
    {
        p.addEllipse (0.0f, 0.0f, 24.0f, 24.0f);
        juce::Path mark;
        mark.startNewSubPath (8.5f, 9.0f);
        mark.cubicTo (8.5f, 4.5f, 15.5f, 4.5f, 15.5f, 9.0f);
        mark.cubicTo (15.5f, 12.0f, 12.0f, 12.0f, 12.0f, 15.0f);
        auto stroke = PathFactory::stroked (mark, 2.5f, true);
        stroke.addEllipse (10.5f, 17.0f, 3.0f, 3.0f);
        p.addPath (stroke);
        // With the even-odd rule the question mark inside the disc becomes a hole; with non-zero
        // winding it could disappear in the filled disc.
        p.setUsingNonZeroWinding (false);
    }
    else if (name == "add")
    {
        p.addRoundedRectangle (10.0f, 3.0f, 4.0f, 18.0f, 1.0f);
        p.addRoundedRectangle (3.0f, 10.0f, 18.0f, 4.0f, 1.0f);
    }
    else if (name == "edit")
    {
        p.addPath (PathFactory::polygon (
            { { 15.0f, 3.0f }, { 21.0f, 9.0f }, { 9.0f, 21.0f }, { 3.0f, 21.0f }, { 3.0f, 15.0f } }));
    }

    return p;
}

// Font assets by reference; a plain name is an installed typeface, so that a written style
// reads back the same.
juce::Font loadStyleFont (const State& s, const juce::String& name)
{
    // This is the form exportAsJSON writes for fonts that come from an asset.
    if (name.startsWith ("${"))
        return s.loadFont (name);

    return juce::Font (name, 13.0f, juce::Font::plain);
}

// The script function gets the outcome and the state object: true from navigate after the last
// page, false when the dialog is cancelled.
void callOnFinish (State& s, bool finishedNormally)
{
    juce::var args[2] = { finishedNormally, s.globalState };
    s.callNativeFunction ("onFinish", juce::var::NativeFunctionArgs (juce::var(), args, 2));
}
} // namespace

// Dialog ----------------------------------------------------------------------------------

Dialog::Dialog (const juce::var& description, State& s)
    : HeaderContentFooter (readUseViewport (description)), state (&s)
{
    s.addDialog (this);

    if (const auto sd = description[StyleData]; sd.getDynamicObject() != nullptr)
        styleData.fromDynamicObject (sd, [&s] (const juce::String& name) { return loadStyleFont (s, name); });

    // Has to follow the reading of the style data, since the variables are copied from it.
    updateStyleVariables();

    positionInfo.fromVar (description[LayoutData]);
    properties = DialogDescription::getProperties (description);
    pageListData = DialogDescription::getChildren (description);

    {
        const Factory pageFactory;

        for (const auto& entry : *pageListData.getArray())
        {
            // Entries for which the factory gives nothing are left out, so an index into pages can
            // differ from the position in pageListData.
            if (auto info = pageFactory.create (entry))
            {
                // A juce::var shares its object when it is copied: the pages work on one and the
                // same set of values, and what one page stores is visible to the next.
                info->stateObject = s.globalState;
                info->useGlobalStateObject = true;
                pages.add (info);
            }
        }
    }

    getHeader().addTextElement ({ "#title" }, properties[Header].toString());
    getHeader().addTextElement ({ "#subtitle" }, properties[Subtitle].toString());
    simple_css::setSelectorsOfComponent (&totalProgressBar, { "#total-progress" });
    totalProgressBar.setOpaque (true);
    getHeader().addFlexItem (totalProgressBar);

    // refreshCurrentPage addresses a footer item by the index 2, so the order in which the items
    // are added here must be kept.
    getFooter().addFlexItem (cancelButton);
    getFooter().addSpacer();
    getFooter().addFlexItem (prevButton);
    getFooter().addFlexItem (nextButton);
    simple_css::setSelectorsOfComponent (&cancelButton, { "#cancel", ".nav-button" });
    simple_css::setSelectorsOfComponent (&prevButton, { "#prev", ".nav-button" });
    simple_css::setSelectorsOfComponent (&nextButton, { "#next", ".nav-button" });

    setWantsKeyboardFocus (true);
    setSize (positionInfo.dialogWidth, positionInfo.dialogHeight);

    nextButton.onClick = [this]
    {
        // Set once the last page was submitted and the callback is waiting for its delay. Without
        // the test a second click in that time would finish the dialog again.
        if (!finished)
            navigate (true);
    };

    prevButton.onClick = [this] { navigate (false); };
    cancelButton.onClick = [this] { cancel(); };

    for (auto* bar : getScrollBars())
        bar->addListener (this);
}

Dialog::~Dialog()
{
    // Cleared first, so that nothing that happens while the elements are taken down can still run
    // it.
    finishCallback = nullptr;
    // From here on weak references to the dialog give null. Calls that are still queued, and the
    // popup's check function, then do nothing.
    masterReference.clear();

    for (auto* bar : getScrollBars())
        bar->removeListener (this);

    // Elements reach back into the dialog while they go: they go first.
    if (popup != nullptr)
        getBody().removeFlexItem (*popup);

    popup.reset();

    if (currentPage != nullptr)
        getContent().removeFlexItem (*currentPage);

    currentPage.reset();
    // The page infos go after the elements that were made from them.
    pages.clear();
}

// Empty when the dialog was made without a viewport, so the loops that add and remove the listener
// then do nothing. The constructor and the destructor have to see the same bars.
juce::Array<juce::ScrollBar*> Dialog::getScrollBars()
{
    if (auto* viewport = dynamic_cast<simple_css::FlexboxViewport*> (&getContentComponent()))
        return { &viewport->getViewport().getVerticalScrollBar(), &viewport->getViewport().getHorizontalScrollBar() };

    return {};
}

// Makes each property of the style data a style variable of the same name, which the sheets read
// as var(--name). The new object is a snapshot: a later change of styleData reaches the variables
// when this runs again.
void Dialog::updateStyleVariables()
{
    juce::DynamicObject::Ptr variables (new juce::DynamicObject());

    const auto style = styleData.toDynamicObject (true);

    if (auto* obj = style.getDynamicObject())
        for (const auto& p : obj->getProperties())
            variables->setProperty (p.name, p.value);

    setStyleVariables (variables);
}

void Dialog::loadStyleFromPositionInfo()
{
    if (auto* s = state.get())
        setStyleSheetCollection (s->loadStyleSheet (positionInfo.styleSheet, positionInfo.additionalStyle));
}

// Sets the collection that is already in use once more. refreshCurrentPage does this after it has
// put new elements into the dialog.
void Dialog::reapplyStyleSheets()
{
    setStyleSheetCollection (css);
    resized();
}

// Replaces the shown page by a new one for the State's current index. The result is false without
// a State or when the page's element could not be made; in that second case the old page is gone
// already. Pointers to elements of the old page or of the popup are invalid after this call.
bool Dialog::refreshCurrentPage()
{
    auto* s = state.get();

    if (s == nullptr)
        return false;

    getFooter().setFlexChildVisibility (2, false, pages.size() <= 1);
    getFooter().updateVisibility();

    if (popup != nullptr)
    {
        getBody().removeFlexItem (*popup);
        popup.reset();
    }

    // Limits the index for this call and leaves the stored one alone. With three pages, -1 shows
    // page 0 and 5 shows page 2. With no pages the lookup below finds nothing and the method
    // returns false.
    const auto n = s->currentPageIndex < 0 ? 0 : juce::jmin (s->currentPageIndex, pages.size() - 1);

    prevButton.setEnabled (n != 0);
    stepText = "Step " + juce::String (n + 1) + " / " + juce::String (pages.size());
    totalProgressBar.setTextToDisplay (stepText);

    // Three pages give 0, 0.5 and 1. A single page is left out because it would divide by zero.
    if (pages.size() > 1)
        totalProgress = (double) n / (double) (pages.size() - 1);

    // Cached styles are looked up by component, so they are dropped before the old elements are
    // deleted.
    css.clearCache();
    s->logMessage (MessageType::Navigation, "Goto page " + juce::String (n + 1));

    {
        // The script runs before the new elements exist; values it puts into the state are in
        // place when the page is built.
        juce::var args[2] = { n, s->globalState };
        s->callNativeFunction ("onPageLoad", juce::var::NativeFunctionArgs (juce::var(), args, 2));
    }

    if (currentPage != nullptr)
        getContent().removeFlexItem (*currentPage);

    currentPage.reset();

    if (auto info = pages[n])
        currentPage = info->create (*this, getContentComponent().getWidth());

    if (currentPage == nullptr)
        return false;

    // The page joins the component tree before postInit, so that elements can already find their
    // parents, the dialog among them, from there.
    getContent().addFlexItem (*currentPage);
    currentPage->postInit();
    nextButton.setButtonText (s->currentPageIndex + 1 == pages.size() ? "Finish" : "Next");

    // Sent synchronously and before the style pass, so that what a listener changes on the page is
    // still covered by that pass.
    refreshBroadcaster.sendMessage (juce::sendNotificationSync, n);
    reapplyStyleSheets();
    return true;
}

// One step forward or back. The target runs from 0 to pages.size(), where the upper end means
// finished: with three pages, forward from 2 gives 3. Back from 0 stays at 0 and just builds the
// page again, and forward from -1 gives 0. False means that the check failed, that work is
// pending, that there is no State or that the page could not be made.
bool Dialog::navigate (bool forward)
{
    // Restores the former value on every way out, so the direction is valid just while this step
    // runs, including the check and the building of the page.
    const juce::ScopedValueSetter<bool> direction (navigatingForward, forward);

    // The old mark goes before the check. An element found marked after a failed check was
    // therefore marked by that check.
    setCurrentErrorPage (nullptr);
    repaint();

    auto* s = state.get();

    if (s == nullptr)
        return false;

    const auto target = juce::jlimit (0, pages.size(), s->currentPageIndex + (forward ? 1 : -1));

    // jobsFinished can leave "Next" off after an error; going back must not carry that over to
    // another page.
    if (!forward)
        nextButton.setEnabled (true);

    prevButton.setEnabled (target != 0);

    // Going back does not check the page, so a user can leave a page whose values are not valid
    // yet. After reset there is no page to check either.
    if (forward && currentPage != nullptr)
    {
        // The message is shown at the element that was marked during the check. When none is
        // marked, the step is refused without a message from here.
        if (auto r = currentPage->check (s->globalState); r.failed())
        {
            if (auto* e = currentErrorElement.get())
                e->setModalHelp (r.getErrorMessage());

            return false;
        }

        // The visit ends at the first element that reports pending work. The index is not moved
        // yet: the flag on the State asks for the step later, and jobsFinished with true calls
        // navigate again, which repeats the check of this page.
        const auto pending = visitPageElements (currentPage.get(), [] (PageBase* e) { return e->isPendingOnSubmit(); });

        if (pending)
        {
            s->navigateOnFinish = true;
            nextButton.setEnabled (false);
            prevButton.setEnabled (false);
            return false;
        }
    }

    // The stored index is not raised to pages.size(); it stays on the last page.
    if (target == pages.size())
    {
        callOnFinish (*s, true);

        if (finishCallback)
        {
            finished = true;

            // Held weakly: a dialog deleted in the meantime runs nothing.
            SafeAsyncCall::callWithDelay<Dialog> (
                *this,
                [] (Dialog& d)
                {
                    // Copied before the call: the callback may delete the dialog, and with it the
                    // member, while the function is still running.
                    if (auto f = d.finishCallback)
                        f();
                },
                finishDelayMs);
        }

        return true;
    }

    // Stored after the checks have passed, so a refused step leaves the index where it was.
    s->currentPageIndex = target;
    return refreshCurrentPage();
}

// Runs the callback from a later message. The caller may be a button of the dialog or of its
// popup, and the callback may delete both, so the click has to be through first. Unlike the end of
// navigate this adds no delay.
void Dialog::postFinishCallback()
{
    SafeAsyncCall::callAsync<Dialog> (*this,
                                      [] (Dialog& d)
                                      {
                                          if (auto f = d.finishCallback)
                                              f();
                                      });
}

// Ends the dialog as not finished normally. With confirmClose set this first opens a popup with
// the closing message: its OK button reaches the check function below and closes the dialog, its
// Cancel button just hides the popup.
void Dialog::cancel()
{
    if (positionInfo.confirmClose)
    {
        auto info = PageInfo::makeShared (factory::List::getStaticId());
        info->addChild ("MarkdownText", { { Text, positionInfo.closeMessage } });

        // The function is stored in the page info, which is reference counted and can outlive the
        // dialog.
        juce::WeakReference<Dialog> weakThis (this);

        info->setCustomCheckFunction (
            [weakThis] (PageBase*, juce::var)
            {
                if (auto* d = weakThis.get())
                {
                    if (auto* s = d->state.get())
                        callOnFinish (*s, false);

                    d->postFinishCallback();
                }

                // Success makes the popup dismiss itself right after this returns. That works
                // because the finish callback was posted and has not run yet; called directly, it
                // could delete the popup in the middle of its own click.
                return juce::Result::ok();
            });

        showModalPopup (info);
        return;
    }

    if (auto* s = state.get())
        callOnFinish (*s, false);

    postFinishCallback();
}

// Runs the callback at most once, on the message thread; called from another thread it posts
// itself there and returns at once.
void Dialog::callFinishCallback()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Moved out and cleared before the call, so that a second call finds nothing and a
        // callback that deletes the dialog does not destroy the function it runs in.
        auto f = std::move (finishCallback);
        finishCallback = nullptr;

        if (f)
            f();

        return;
    }

    SafeAsyncCall::callAsync<Dialog> (*this, [] (Dialog& d) { d.callFinishCallback(); });
}

// Starts over at the first page with the style sheet loaded again. The page is removed first, so
// navigate has nothing to check, and the index of -1 makes the step forward end at 0. The values
// in the state object are not cleared here.
void Dialog::reset()
{
    loadStyleFromPositionInfo();

    if (currentPage != nullptr)
        getContent().removeFlexItem (*currentPage);

    currentPage.reset();

    if (auto* s = state.get())
        s->currentPageIndex = -1;

    navigate (true);
}

// Replaces a popup that is still there. The popup is added to the body before show, which creates
// its content, and the style sheet is set after show because the content's elements do not exist
// earlier.
void Dialog::showModalPopup (PageInfo::Ptr info)
{
    if (popup != nullptr)
        getBody().removeFlexItem (*popup);

    popup = std::make_unique<ModalPopup> (*this, info);
    popup->setVisible (true);
    getBody().addFlexItem (*popup);
    popup->show();
    getBody().setCSS (css);
    resized();
}

// Elements --------------------------------------------------------------------------------

bool Dialog::visitPageElements (juce::Component* root, const std::function<bool (PageBase*)>& f)
{
    if (root == nullptr)
        return false;

    // The root itself comes first, then its children in depth. The walk goes through plain
    // components as well, so elements nested inside them are found. A function that returns true
    // ends the whole walk, and it must not add or remove components on the way.
    if (auto* e = dynamic_cast<PageBase*> (root))
        if (f (e))
            return true;

    for (auto* c : root->getChildren())
        if (visitPageElements (c, f))
            return true;

    return false;
}

// Visits the value itself first and then what the function left in it. Array elements are passed
// by reference and can be replaced. The objects must not contain themselves, since nothing here
// stops such a recursion.
bool Dialog::visitJSON (juce::var& v, const std::function<bool (juce::var&)>& f)
{
    if (f (v))
        return true;

    if (auto* a = v.getArray())
    {
        for (auto& element : *a)
            if (visitJSON (element, f))
                return true;
    }
    else if (auto* obj = v.getDynamicObject())
    {
        auto& props = obj->getProperties();

        // A copy of each property: the function may change nested objects (they are shared),
        // never the value a property holds.
        for (int i = 0; i < props.size(); ++i)
        {
            auto copy = props.getValueAt (i);

            if (visitJSON (copy, f))
                return true;
        }
    }

    return false;
}

void Dialog::addRepaintListener (LambdaBroadcaster<bool>& broadcaster, PageBase& element)
{
    broadcaster.addListener (
        &element, [] (PageBase& e, bool b) { e.repaintElement (b); }, false);
}

PageBase* Dialog::findPageBaseForInfo (const juce::var& info)
{
    PageBase* found = nullptr;

    visitPageElements (this,
                       [&] (PageBase* e)
                       {
                           // Compares the identity of the objects and not their content: a clone
                           // of an element's description is not found.
                           if (e->getInfoObject().getDynamicObject() != info.getDynamicObject())
                               return false;

                           found = e;
                           return true;
                       });

    return found;
}

// With duplicate ids the first element in depth-first order is returned; null when no element has
// the id.
PageBase* Dialog::findPageBaseById (juce::Component* root, const juce::String& id)
{
    PageBase* found = nullptr;

    visitPageElements (root,
                       [&] (PageBase* e)
                       {
                           if (e->getId().toString() != id)
                               return false;

                           found = e;
                           return true;
                       });

    return found;
}

State::Job::Ptr Dialog::getJob (const juce::var& info) const
{
    if (auto* s = state.get())
        return s->getJob (info);

    return nullptr;
}

// Does the smallest refresh that fits the changed property: the element alone, its page, the
// visibility in its container, or its style. A property in none of these groups rebuilds the whole
// page. That deletes the page's elements, so the caller must not use the reference afterwards
// unless it knows which branch was taken.
void Dialog::updateForProperty (PageBase& element, const juce::Identifier& property)
{
    static const juce::Array<juce::Identifier> elementProperties{ Items,   EmptyText, Help,   Multiline, Text,
                                                                  Tooltip, Source,    Target, Enabled,   Autofocus };

    if (elementProperties.contains (property))
    {
        // Called again on an element that is already set up, so postInit has to cope with running
        // more than once.
        element.postInit();
        element.resized();
        element.repaint();
    }
    else if (property == NoLabel || property == Folded || property == Height)
    {
        if (auto* page = element.findParentPage())
            page->postInit();
    }
    else if (property == Visibility)
    {
        if (auto* container = element.findParentContainer())
            container->updateChildVisibility();
    }
    else if (property == Style || property == Class)
    {
        element.updateStyleSheetInfo (true);
        element.getRootDialog().css.clearCache (&element);
    }
    else if (auto* d = element.findParentDialog())
    {
        d->refreshCurrentPage();
    }
}

// Moves the error mark, so that one element at most carries the ".error" class. Null removes the
// mark.
void Dialog::setCurrentErrorPage (PageBase* element)
{
    if (element == currentErrorElement.get())
        return;

    // A wrapper that is not visible could not show the mark. The call is ignored and the element
    // marked before keeps it.
    if (element != nullptr && element->isInvisibleWrapper)
        return;

    if (auto* previous = currentErrorElement.get())
        previous->changeClass (simple_css::Selector (".error"), false);

    currentErrorElement = element;

    if (element != nullptr)
        element->changeClass (simple_css::Selector (".error"), true);

    repaint();
}

PageBase* Dialog::getCurrentErrorElement() const
{
    return currentErrorElement.get();
}

// The message is removed in any case, the mark just when it belongs to this element, so an error
// shown elsewhere stays.
void Dialog::clearErrorForElement (PageBase& element)
{
    if (currentErrorElement.get() == &element)
        setCurrentErrorPage (nullptr);

    element.setModalHelp ({});
}

// Style and values ------------------------------------------------------------------------

void Dialog::setStyleData (const MarkdownStyleData& newStyle)
{
    styleData = newStyle;
    repaint();
}

std::pair<juce::Font, juce::Colour> Dialog::getDefaultFont (juce::Component& c)
{
    // The search starts at the parent of the component. The dialog itself, or a component outside
    // a dialog, therefore gets the default font and white.
    if (auto* d = c.findParentComponentOfClass<Dialog>())
    {
        // The style sheet's text colour: the markdown style's white is unreadable on the
        // bright style's light grey.
        auto colour = d->styleData.textColour;
        juce::Rectangle<float> area;

        if (auto sheet = d->css.getForComponent (&c))
            colour = sheet->getColourOrGradient (area, { "color", 0 }, colour).colour;

        return { d->styleData.font.withHeight (d->styleData.fontSize), colour };
    }

    return { juce::Font(), juce::Colours::white };
}

juce::var Dialog::getGlobalStateValue (juce::Component& c, const juce::Identifier& id, const juce::var& defaultValue)
{
    // Tests the component first, because the search for a parent would skip a dialog that is
    // passed in directly.
    auto* d = dynamic_cast<Dialog*> (&c);

    if (d == nullptr)
        d = c.findParentComponentOfClass<Dialog>();

    if (d == nullptr || d->state == nullptr)
        return defaultValue;

    const auto& values = d->state->globalState;

    // A null id asks for the whole state. The returned value shares its object, so what a caller
    // writes into it lands in the dialog's state.
    if (id.isNull())
        return values;

    return values.getProperty (id, defaultValue);
}

// Gives the nested object under the id and stores an empty one when it is missing. The result is
// shared with the parent, so writing to it changes the parent's data. An existing property is
// returned whatever its type, and a value that is not an object comes back unchanged.
juce::var Dialog::getOrCreateChild (const juce::var& obj, const juce::Identifier& id)
{
    if (id.isNull())
        return obj;

    auto* o = obj.getDynamicObject();

    if (o == nullptr)
        return obj;

    if (o->hasProperty (id))
        return o->getProperty (id);

    juce::var child (new juce::DynamicObject());
    o->setProperty (id, child);
    return child;
}

void Dialog::registerPlaceholderContent (const juce::Identifier& contentType, ContentCreator f)
{
    placeholderContentTypes.emplace_back (contentType, std::move (f));
}

juce::Component* Dialog::createCustomContent (const juce::var& description)
{
    // An identifier must not be made from an empty string, so a missing content type is looked up
    // as "-".
    const juce::Identifier type (description[ContentType].toString().isEmpty() ? "-"
                                                                               : description[ContentType].toString());

    // The first registered entry with a creator wins; a later one for the same type is not
    // reached.
    for (const auto& [id, creator] : placeholderContentTypes)
        if (id == type && creator)
            return creator (*this, description);

    return nullptr;
}

// juce::Component -------------------------------------------------------------------------

std::unique_ptr<juce::ComponentTraverser> Dialog::createKeyboardFocusTraverser()
{
    return std::make_unique<TabTraverser> (*this);
}

void Dialog::paint (juce::Graphics& g)
{
    if (auto sheet = css.getCombinedStates (this, simple_css::Selector (simple_css::ElementType::Body)))
    {
        simple_css::Renderer r (this, stateTracker);
        r.drawBackground (g, getLocalBounds().toFloat(), sheet);
        return;
    }

    // A missing sheet should be obvious.
    g.fillAll (juce::Colour (0xFFFF0000));
}

// Handles F5, Escape and Return, and reports a key as not used when it had no effect here, so that
// others can have it.
bool Dialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::F5Key)
    {
        // The result is not used: the host is refreshed even when a value on the page is not
        // valid.
        if (currentPage != nullptr && state != nullptr)
            (void) currentPage->check (state->globalState);

        if (auto* host = findParentComponentOfClass<ComponentWithSideTab>())
            host->refreshDialog();

        return true;
    }

    if (key == juce::KeyPress::escapeKey && popup != nullptr && popup->isVisible())
    {
        popup->dismiss();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // A visible popup takes the key, so that Return cannot press "Next" on the page behind it.
        if (popup != nullptr && popup->isVisible())
            return popup->keyPressed (key);

        if (nextButton.isEnabled() && nextButton.isVisible())
        {
            nextButton.triggerClick();
            return true;
        }
    }

    return false;
}

void Dialog::resized()
{
    HeaderContentFooter::resized();
}

simple_css::StyleSheet::Collection::DataProvider* Dialog::createDataProvider()
{
    return new DialogDataProvider (*this);
}

juce::Path Dialog::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    return makeDialogIcon (key);
}

// Locks both directions while jobs run; jobsFinished is the counterpart. Clearing the mark here
// means that an element marked at the end got its error after the start.
void Dialog::jobsStarted()
{
    setCurrentErrorPage (nullptr);
    nextButton.setEnabled (false);
    prevButton.setEnabled (false);
}

void Dialog::jobsFinished (bool navigateForward)
{
    // A failed task that runs when its page is submitted keeps "Next" off: going on would
    // skip it. One that is called from elsewhere does not hold the page.
    auto nextEnabled = true;

    if (auto* e = currentErrorElement.get())
        nextEnabled = e->getInfoObject()[DialogPropertyIds::EventTrigger].toString() == "OnCall";

    nextButton.setEnabled (nextEnabled);

    // On the first page "Previous" only shows the page again: navigate keeps the index at 0.
    prevButton.setEnabled (true);

    // Comes last because navigate sets the buttons for the page it arrives at, which the lines
    // above would otherwise overwrite.
    if (navigateForward)
        navigate (true);
}

// DialogDataProvider ----------------------------------------------------------------------

juce::Font Dialog::DialogDataProvider::loadFont (const juce::String&, const juce::String& url)
{
    // Without a State the three loaders still give usable results: a default font, an empty text
    // and a null image.
    if (auto* s = dialog.getState())
        return s->loadFont (url);

    return juce::Font (13.0f);
}

juce::String Dialog::DialogDataProvider::importStyleSheet (const juce::String& url)
{
    if (auto* s = dialog.getState())
        return s->loadText (url, true);

    return {};
}

juce::Image Dialog::DialogDataProvider::loadImage (const juce::String& imageURL)
{
    if (auto* s = dialog.getState())
        return s->loadImage (imageURL);

    return {};
}

// TabTraverser ----------------------------------------------------------------------------

namespace
{
// A component's own disabled flag decides, not its parents': under a disabled parent the
// component's own flag cannot be read, and such a component counts as enabled.
bool isOwnFlagEnabled (const juce::Component* c)
{
    const auto* parent = c->getParentComponent();
    return parent == nullptr || parent->isEnabled() ? c->isEnabled() : true;
}

// Lists the component itself before its children. Both focus queries build on this order, so
// tabbing follows the component tree and not the positions on screen.
void collectPreOrder (juce::Component* c, std::vector<juce::Component*>& list)
{
    list.push_back (c);

    for (auto* child : c->getChildren())
        collectPreOrder (child, list);
}
} // namespace

// The first component behind the current one that takes the focus. The current one is noted after
// the test, so it cannot be its own successor. At the end of the list the result is null, without
// a jump back to the start, and likewise when the current component is not inside the dialog.
juce::Component* Dialog::TabTraverser::getNextComponent (juce::Component* current)
{
    std::vector<juce::Component*> all;
    collectPreOrder (&dialog, all);

    auto passed = false;

    for (auto* c : all)
    {
        if (passed && c->getWantsKeyboardFocus() && isOwnFlagEnabled (c))
            return c;

        if (c == current)
            passed = true;
    }

    return nullptr;
}

// The parent is part of the search and can appear in the result itself; a null parent gives an
// empty list.
std::vector<juce::Component*> Dialog::TabTraverser::getAllComponents (juce::Component* parent)
{
    std::vector<juce::Component*> all, result;

    if (parent == nullptr)
        return result;

    collectPreOrder (parent, all);

    for (auto* c : all)
        if (c->getWantsKeyboardFocus() && isOwnFlagEnabled (c))
            result.push_back (c);

    return result;
}

// ModalPopup ------------------------------------------------------------------------------

Dialog::ModalPopup::ModalPopup (Dialog& p, PageInfo::Ptr pageInfo)
    : FlexboxComponent (simple_css::Selector (".modal-bg")), parent (p), info (std::move (pageInfo))
{
    // The popup itself is the backdrop. The panel lies on it and holds the content above a row
    // with the two buttons. These inline styles are defaults, set before a style sheet is applied.
    setDefaultInlineStyle ("position: absolute; background: rgba(128,128,128, 0.8);");
    panel.setDefaultInlineStyle (
        "background: #161616;display:flex;width: 100%;flex-direction: column;margin: 120px 90px;padding: 20px;");
    contentViewport.setDefaultInlineStyle ("display: flex;flex-direction: row;width: 100%;flex-grow: 1;");
    bottom.setDefaultInlineStyle ("width: 100%;height: auto;");

    simple_css::setSelectorsOfComponent (&okButton, { ".modal-button", "#modal-ok" });
    simple_css::setSelectorsOfComponent (&cancelButton, { ".modal-button", "#modal-cancel" });

    addFlexItem (panel);
    panel.addFlexItem (contentViewport);
    panel.addFlexItem (bottom);
    bottom.addFlexItem (okButton);
    bottom.addSpacer();
    bottom.addFlexItem (cancelButton);

    okButton.setVisible (true);
    cancelButton.setVisible (true);
    setWantsKeyboardFocus (true);
    // Without the nested children: just presses on the panel's own area arrive, which is what
    // mouseDown compares against.
    panel.addMouseListener (this, false);

    okButton.onClick = [this] { onOk(); };
    cancelButton.onClick = [this] { dismiss(); };
}

Dialog::ModalPopup::~ModalPopup()
{
    panel.removeMouseListener (this);

    // The content is taken out of the viewport before the members are destroyed.
    if (content != nullptr)
        contentViewport.removeFlexItem (*content);
}

// Makes the content anew from the page info. When no element can be made the popup stays empty,
// and the OK button then does nothing.
void Dialog::ModalPopup::show()
{
    if (info == nullptr)
        return;

    if (content != nullptr)
        contentViewport.removeFlexItem (*content);

    content = info->create (parent, parent.getWidth());

    if (content == nullptr)
        return;

    contentViewport.addFlexItem (*content);

    // The content starts from the popup's own values. Shared, not copied: what postInit writes
    // would otherwise be lost with the copy, and the popup would show values its state lacks.
    if (auto* s = parent.getState())
    {
        // The popup's state object takes the place of the dialog's while postInit runs and is
        // swapped back right after. Work that an element puts off until later sees the dialog's
        // values again.
        auto previous = s->globalState;
        s->globalState = info->stateObject;
        content->postInit();
        s->globalState = previous;
    }
    else
    {
        content->postInit();
    }
}

// Hides the popup without deleting it, since this can run inside a click of one of its own
// buttons. The object goes with the next page refresh, the next popup or the dialog.
void Dialog::ModalPopup::dismiss()
{
    parent.setCurrentErrorPage (nullptr);

    // The fade of 100 ms is drawn by a proxy component, so the popup itself can be hidden at once.
    if (isVisible())
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, 100, true, 1.0, 1.0);

    setVisible (false);
}

void Dialog::ModalPopup::onOk()
{
    if (content == nullptr)
        return;

    auto obj = info->stateObject;

    // A popup without a state object of its own is checked against the dialog's values.
    if (obj.getDynamicObject() == nullptr)
        obj = getGlobalStateValue (parent, {});

    // After a failed check the popup stays open, so that the input can be corrected.
    if (content->check (obj).wasOk())
        dismiss();
}

void Dialog::ModalPopup::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the backdrop or the panel's own area; the content's elements keep theirs.
    if (e.eventComponent == this || e.eventComponent == &panel)
        dismiss();
}

bool Dialog::ModalPopup::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        okButton.triggerClick();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    return false;
}

} // namespace vezu::multipage

namespace vezu::multipage
{

// Description export and editor ------------------------------------------------------------

juce::var Dialog::exportAsJSON() const
{
    auto* obj = new juce::DynamicObject();
    juce::var result (obj);

    auto style = styleData.toDynamicObject (false);

    if (auto* s = state.get())
    {
        // Turns typeface names back into asset references, so that loadStyleFont finds the font
        // through the asset when the description is read again. With a font asset "f1" whose
        // typeface is "Lato", a Font of "Lato" is written as "${f1}".
        for (auto* asset : s->assets)
        {
            if (asset->type != Asset::Font)
                continue;

            const auto typefaceName = asset->toFont().getTypefaceName();
            const auto reference = "${" + asset->id + "}";

            if (auto* so = style.getDynamicObject())
            {
                if (typefaceName == so->getProperty (Font).toString())
                    so->setProperty (Font, reference);

                if (typefaceName == so->getProperty (BoldFont).toString())
                    so->setProperty (BoldFont, reference);
            }
        }
    }

    obj->setProperty (StyleData, style);
    // Properties, page list and global state are shared with the dialog and not cloned. A caller
    // that wants to change the result has to clone it first.
    obj->setProperty (Properties, properties);
    obj->setProperty (LayoutData, positionInfo.toVar());

    if (auto* s = state.get())
        obj->setProperty (GlobalState, s->globalState);

    obj->setProperty (Children, pageListData);

    if (auto* s = state.get())
        obj->setProperty (Assets, s->getAssetListAsJSON());

    visitJSON (result,
               [] (juce::var& v)
               {
                   // Removed before the walk enters the object, so nothing below that property is
                   // visited.
                   if (auto* o = v.getDynamicObject())
                       o->removeProperty (onValue);

                   return false;
               });

    return result;
}

namespace
{
// One row of the project properties in the editor. The name serves as id, as label and as key into
// the dialog's properties; the type is the element type passed to addChild.
struct EditedProperty
{
    const char* name;
    const char* type;
    const char* help;
};

// clang-format off
const EditedProperty editedProperties[] = {
    { "Header", "TextInput", "This will be shown as big title at the top" },
    { "Subtitle", "TextInput", "This will be shown as small title below" },
    { "Image", "Choice", "The background image used for the dialog (will be scaled to fit the entire area)." },
    { "ProjectName", "TextInput", "Your project ID. If you're using some high level actions this must be the same as your plugin" },
    { "Company", "TextInput", "Your company ID" },
    { "Version", "TextInput", "The project version that can be queried with the ProjectInfo constants" },
    { "BinaryName", "TextInput", "The filename of the compiled executable (without the OS dependent file extension like `.exe`)." },
    { "UseGlobalAppData", "Button", "Whether to use the global app data or the user app data directory.  \n> This setting must be consistent with your project's setting in order to work correctly." },
    { "Icon", "Choice", "The image asset that should be used as icon" },
};
// clang-format on

const char* const notOfferedStyleKeys[] = { "codeBgColour",        "linkBgColour",    "codeColour",   "linkColour",
                                            "tableHeaderBgColour", "tableLineColour", "tableBgColour" };
} // namespace

// Fills the target with three foldable lists for editing this dialog. The ids of the lists are the
// keys under which the description keeps the same data, and UseChildState goes with them, so the
// check function at the end finds the edited values grouped by these keys. The changes are applied
// to the dialog there and not while the user types.
void Dialog::createEditorInfo (PageInfo* target)
{
    if (target == nullptr)
        return;

    auto* s = state.get();
    const auto imageList = s != nullptr ? s->getAssetReferenceList (Asset::Image) : juce::String ("None\n");

    const auto addList = [target] (const char* title, const juce::Identifier& listId)
    {
        return target->addChild (factory::List::getStaticId(), { { Text, title },
                                                                 { ID, listId.toString() },
                                                                 { UseChildState, true },
                                                                 { Foldable, true },
                                                                 { Folded, true } });
    };

    auto projectList = addList ("Project Properties", Properties);

    for (const auto& p : editedProperties)
    {
        auto child = projectList->addChild (
            p.type, { { ID, p.name }, { Text, p.name }, { Value, properties[p.name] }, { Help, p.help } });

        // The rows of type Choice, "Image" and "Icon", both select an image, so one list serves
        // them.
        if (juce::String (p.type) == "Choice")
            (*child)[Items] = imageList;

        if (juce::String (p.name) == "Header")
            (*child)[Required] = true;
    }

    auto layoutList = addList ("CSS Styling", LayoutData);
    const auto layout = positionInfo.toVar();

    // Goes through the keys the layout writes, so a new layout value shows up here as a text input
    // without further code. The three keys below get a control that suits them.
    for (const auto& p : layout.getDynamicObject()->getProperties())
    {
        PageInfo::Ptr child;

        if (p.name == UseViewport)
        {
            child = layoutList->addChild ("Button", { { Help, "Whether to put the content into a scrollable viewport "
                                                              "or not (requires reload)." } });
        }
        else if (p.name == StyleSheet)
        {
            const auto sheets = s != nullptr ? s->getAssetReferenceList (Asset::CSS) : juce::String();
            child = layoutList->addChild (
                "Choice", { { Items, sheets + "None\nProperty Editor\nRawHTML\nDark\nBright\nModalPopup" } });
        }
        else if (p.name == Style)
        {
            child = layoutList->addChild ("CodeEditor", { { Syntax, "CSS" } });
        }
        else
        {
            child = layoutList->addChild ("TextInput");
        }

        (*child)[ID] = p.name.toString();
        (*child)[Text] = p.name.toString();
        (*child)[Value] = p.value;
    }

    auto styleList = addList ("Text & Colour", StyleData);
    // Taken from the export and not from styleData directly, so that fonts from assets appear as
    // references and survive being edited.
    const auto style = exportAsJSON()[StyleData];

    for (const auto& p : style.getDynamicObject()->getProperties())
    {
        const auto key = p.name.toString();

        if (std::find_if (std::begin (notOfferedStyleKeys), std::end (notOfferedStyleKeys),
                          [&key] (const char* k) { return key == k; }) != std::end (notOfferedStyleKeys))
            continue;

        auto child = styleList->addChild (key.contains ("Colour") ? "ColourChooser" : "TextInput",
                                          { { ID, key }, { Text, key }, { Value, p.value } });

        if (p.name == Font || p.name == BoldFont)
            (*child)[Items] = juce::Font::findAllTypefaceNames().joinIntoString ("\n");
    }

    // The target may outlive the dialog, so the function below holds it weakly and reports success
    // when it is gone.
    juce::WeakReference<Dialog> weakThis (this);

    target->setCustomCheckFunction (
        [weakThis] (PageBase*, juce::var edited)
        {
            auto* d = weakThis.get();

            if (d == nullptr)
                return juce::Result::ok();

            // Cloned, so that further typing in the editor does not change the dialog's properties
            // before the next check. A part missing from the edited values leaves the dialog's own
            // data as it is.
            if (edited[Properties].getDynamicObject() != nullptr)
                d->properties = edited[Properties].clone();

            if (edited[StyleData].getDynamicObject() != nullptr)
                d->styleData.fromDynamicObject (edited[StyleData],
                                                [weakThis] (const juce::String& name)
                                                {
                                                    if (auto* dialog = weakThis.get())
                                                        if (auto* st = dialog->getState())
                                                            return loadStyleFont (*st, name);

                                                    return juce::Font (13.0f);
                                                });

            // The order matters: the variables are copied from the new style data, and the style
            // sheet is loaded by the name and additional style that positionInfo has just read.
            d->updateStyleVariables();
            d->positionInfo.fromVar (edited[LayoutData]);
            d->loadStyleFromPositionInfo();
            d->resized();
            d->repaint();
            return juce::Result::ok();
        });
}

} // namespace vezu::multipage
