// One quasi-modal component at a time above the window's content, with an optional backdrop.

#include "support/MessageLoop.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/modal/QuasiModalComponent.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Shows fixed-size dialogs in a small window that is itself a ModalBaseWindow and checks how the
// window keeps them: centred, above an optional backdrop, one at a time. A dialog is made with a
// plain new and belongs to the window once shown, so the tests follow its life through a
// SafePointer. Replacing a dialog deletes the old one at once, while closing by a backdrop press
// takes effect in the message loop, which has to be pumped before the result is checked.
struct ModalBaseWindowWindow : public juce::Component, public ModalBaseWindow
{
    ModalBaseWindowWindow() { setSize (400, 300); }
    MainController* getMainControllerToUse() override { return nullptr; }
};

// Sets both flags before the dialog is shown, so they are in place when the window decides on a
// backdrop.
struct Dialog : public juce::Component, public QuasiModalComponent
{
    Dialog (bool backdrop, bool closeOnClick)
    {
        showDarkBackdrop = backdrop;
        closeOnBackdropClick = closeOnClick;
        setSize (100, 50);
    }
};

/** Until the component has gone, up to 20 s. */
bool runMessagesUntilGone (const juce::Component::SafePointer<juce::Component>& c)
{
    return test::pumpUntil ([&] { return c.getComponent() == nullptr; });
}

juce::Component* backdropOf (ModalBaseWindowWindow& w)
{
    // Found by type among the direct children; nullptr is a valid answer and means that no
    // backdrop is up.
    for (auto* c : w.getChildren())
        if (dynamic_cast<ModalBaseWindow::DarkBackdrop*> (c) != nullptr)
            return c;

    return nullptr;
}

void pressOn (juce::Component& c)
{
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 1.0f, 1.0f }, {}, 1.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), { 1.0f, 1.0f },
                              juce::Time::getCurrentTime(), 1, false);
    // Called directly, without hit testing, so the press reaches the backdrop whatever lies above
    // it.
    c.mouseDown (e);
}

TEST (ModalBaseWindow, ShowsCentredAndAddsABackdropOnlyWhenAskedFor)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ModalBaseWindowWindow w;
    juce::Component content;
    w.addAndMakeVisible (content);

    auto* plain = new Dialog (false, false);
    // Starts from a child of the window: the owning window is looked for upwards from there.
    plain->showInModalParent (&content);
    EXPECT_TRUE (plain->isShownInModalParent());
    EXPECT_EQ (plain, w.getModalComponent());
    // Centred: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
    EXPECT_EQ (juce::Rectangle<int> (150, 125, 100, 50), plain->getBounds());
    EXPECT_EQ (nullptr, backdropOf (w));

    // A replacement deletes the first; its backdrop covers the window and follows its size.
    juce::Component::SafePointer<juce::Component> first (plain);
    auto* dark = new Dialog (true, false);
    dark->showInModalParent (&w);
    EXPECT_EQ (nullptr, first.getComponent());
    auto* backdrop = backdropOf (w);
    ASSERT_NE (nullptr, backdrop);
    EXPECT_EQ (w.getLocalBounds(), backdrop->getBounds());
    // A lower child index is further back, so the backdrop lies behind the dialog.
    EXPECT_LT (w.getIndexOfChildComponent (backdrop), w.getIndexOfChildComponent (dark));

    w.setSize (600, 500);
    EXPECT_EQ (w.getLocalBounds(), backdrop->getBounds());
    EXPECT_EQ (juce::Point<int> (300, 250), dark->getBounds().getCentre());
}

TEST (ModalBaseWindow, BackdropClicksCloseOnlyWithTheFlag)
{
    juce::ScopedJuceInitialiser_GUI gui;

    for (bool closes : { false, true })
    {
        ModalBaseWindowWindow w;
        auto* d = new Dialog (true, closes);
        d->showInModalParent (&w);
        juce::Component::SafePointer<juce::Component> safe (d);

        pressOn (*backdropOf (w));
        EXPECT_NE (nullptr, safe.getComponent()) << "closing waits for the message loop";

        // Without the flag there is no deletion to wait for, so the posted messages are run and
        // the dialog must still be there.
        if (closes)
            runMessagesUntilGone (safe);
        else
            EXPECT_TRUE (test::pumpPosted()) << "anything the press posted has run";

        EXPECT_EQ (closes, safe.getComponent() == nullptr) << closes;
        EXPECT_EQ (closes, backdropOf (w) == nullptr) << closes;
    }
}

TEST (QuasiModalComponent, ComponentsWithoutAWindowAreDeletedAndDestroyCloses)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // No modal base window above the start component: nobody would own it.
    juce::Component orphanParent;
    juce::Component::SafePointer<juce::Component> orphan (new Dialog (false, false));
    // The SafePointer knows the dialog as a plain Component, and showInModalParent comes from its
    // other base class, hence the cast.
    dynamic_cast<Dialog*> (orphan.getComponent())->showInModalParent (&orphanParent);
    runMessagesUntilGone (orphan);
    EXPECT_EQ (nullptr, orphan.getComponent());

    // Never shown quasi-modally: destroy deletes it.
    juce::Component::SafePointer<juce::Component> loose (new Dialog (false, false));
    dynamic_cast<Dialog*> (loose.getComponent())->destroy();
    runMessagesUntilGone (loose);
    EXPECT_EQ (nullptr, loose.getComponent());

    // Shown in a window: destroy clears the window, backdrop included.
    ModalBaseWindowWindow w;
    auto* d = new Dialog (true, false);
    d->showInModalParent (&w);
    d->destroy();
    test::pumpUntil ([&] { return w.getModalComponent() == nullptr && backdropOf (w) == nullptr; });
    EXPECT_EQ (nullptr, w.getModalComponent());
    EXPECT_EQ (nullptr, backdropOf (w));
}

} // namespace
} // namespace vezu
