// Values shown beside code lines while debugging, and the call-out a click on one opens.
#include "runtime/gui/OpenGLWindow.h"
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

using DebugValue = TextEditor::InplaceDebugValueComponent;

// Drops the old boxes and line flashes, then builds one child component for each value the
// language manager reports. With no manager, or when it returns false, the old boxes are gone and
// nothing takes their place.
void TextEditor::updateDebugValues()
{
    // The positions stop following edits before their list is emptied.
    for (auto& f : lineFlashes)
        f.first.setPositionMaintained (false);

    lineFlashes.clear();
    debugValueComponents.clear();

    InplaceDebugValue::List values;

    if (languageManager != nullptr && languageManager->getInplaceDebugValues (values))
    {
        for (auto* v : values)
        {
            auto* c = debugValueComponents.add (new InplaceDebugValueComponent (*this, v));
            addAndMakeVisible (c);
        }
    }

    repaint();
}

// The body reads the member value, since the parameter v has been moved from. The icon has to be
// set before updatePosition, which widens the box by a row height when there is one.
DebugValue::InplaceDebugValueComponent (TextEditor& e, InplaceDebugValue::Ptr v) : value (std::move (v)), editor (&e)
{
    if (value->valueObject != nullptr)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        icon = createPath (value->valueObject->getIconName());
    }

    updatePosition();
}

void DebugValue::updatePosition()
{
    auto& doc = editor->getTextDocument();
    const auto line = juce::jlimit (0, juce::jmax (0, doc.getNumLines() - 1), value->line);
    auto box = doc.getCharacterBounds ({ line, juce::jmax (0, value->column) }, TextDocument::afterLastCharacter);
    box = box.translated (doc.getCharacterWidth(), 0.0f);

    font = doc.getFont().withHeight (doc.getFontHeight() * editor->getScaleFactor() * 0.7f);
    // The width allows one box width per character plus the margin of 10 that paint leaves on each
    // side: 5 characters at a box width of 8 give 60.
    auto w = (float) value->text.length() * box.getWidth() + 20.0f;

    if (!icon.isEmpty())
        w += doc.getRowHeight();

    // The bounds must be set before the icon is scaled, because the scaling below reads getWidth
    // and getHeight.
    setBounds (box.withWidth (w).transformedBy (editor->getTransform()).toNearestInt());

    if (!icon.isEmpty())
    {
        const auto side = (float) juce::jmin (getWidth(), getHeight());
        // The icon fills a square at the right end, inset by 3: a box of 100 by 20 puts it at x 83
        // with a side of 14.
        vezu::PathFactory::scalePathToArea (icon, { (float) getWidth() - side + 3.0f, 3.0f, side - 6.0f, side - 6.0f });
    }
}

void DebugValue::paint (juce::Graphics& g)
{
    const auto a = value->valueObject != nullptr && isMouseOver() ? 0.1f : 0.05f;
    const auto h = (float) getHeight();
    const auto textWidth = font.getStringWidthFloat (value->text);
    g.setColour (juce::Colours::white.withAlpha (a));
    // The pill follows the measured text, so it can end before the component does, as the
    // component's width is an estimate per character.
    g.fillRoundedRectangle ({ 0.0f, 0.0f, juce::jmin ((float) getWidth(), textWidth + 20.0f), h }, h / 2.0f);
    g.setColour (juce::Colour (0x8090ffb1));
    g.setFont (font);
    g.drawText (value->text, juce::Rectangle<float> (10.0f, 0.0f, (float) getWidth() - 20.0f, h),
                juce::Justification::centredLeft, true);

    if (!icon.isEmpty())
    {
        // Six times the background's alpha: 0.3 at rest and 0.6 under the mouse.
        g.setColour (juce::Colours::white.withAlpha (juce::jmin (1.0f, 6.0f * a)));
        g.fillPath (icon);
    }
}

// An unknown key yields an empty path, which the isEmpty checks in updatePosition and paint treat
// as having no icon.
juce::Path DebugValue::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "profile")
    {
        // A stopwatch.
        p.addEllipse (0.1f, 0.2f, 0.8f, 0.8f);
        p.addRectangle (0.4f, 0.0f, 0.2f, 0.15f);
        // With even-odd filling the inner ellipse cuts a hole in the outer one, and the hand,
        // covered a third time, is filled again.
        p.setUsingNonZeroWinding (false);
        p.addEllipse (0.2f, 0.3f, 0.6f, 0.6f);
        p.addRectangle (0.47f, 0.4f, 0.06f, 0.25f);
    }
    else if (key == "graph")
    {
        // Three bars rising.
        p.addRectangle (0.0f, 0.6f, 0.25f, 0.4f);
        p.addRectangle (0.375f, 0.3f, 0.25f, 0.7f);
        p.addRectangle (0.75f, 0.0f, 0.25f, 1.0f);
    }

    return p;
}

juce::Array<vezu::PathFactory::Description> DebugValue::getDescriptionList() const
{
    juce::Array<Description> list;
    list.add ({ "profile", "The profiling result of a scope" });
    list.add ({ "graph", "A graph of the value" });
    return list;
}

void DebugValue::mouseDown (const juce::MouseEvent& e)
{
    if (value->valueObject == nullptr)
        return;

    auto content = value->valueObject->createPopupComponent (e);

    if (content == nullptr)
        return;

    // The cast can give null, and then the top-level component takes the call-out.
    auto* parent = dynamic_cast<juce::Component*> (vezu::TopLevelWindowWithOptionalOpenGL::findParent (this));

    if (parent == nullptr)
        parent = getTopLevelComponent();

    // The area has to be in the parent's coordinates, because the call-out is placed inside that
    // parent.
    const auto area = parent->getLocalArea (this, getLocalBounds());
    juce::CallOutBox::launchAsynchronously (std::make_unique<WrapperComponent> (std::move (content)), area, parent);
}

DebugValue::WrapperComponent::WrapperComponent (std::unique_ptr<juce::Component> c) : content (std::move (c))
{
    addAndMakeVisible (*content);
    content->addComponentListener (this);
    setSize (content->getWidth() + 20, content->getHeight() + 20);
}

// Unregisters while the content still exists, and only then destroys it.
DebugValue::WrapperComponent::~WrapperComponent()
{
    content->removeComponentListener (this);
    content = nullptr;
}

// Content that resizes itself drives the wrapper's size. It settles at once: content of 200 by 100
// makes the wrapper 220 by 120, and resized gives the content 200 by 100 again.
void DebugValue::WrapperComponent::componentMovedOrResized (juce::Component& c, bool, bool)
{
    setSize (c.getWidth() + 20, c.getHeight() + 20);
}

void DebugValue::WrapperComponent::resized()
{
    if (auto* c = getChildComponent (0))
        c->setBounds (10, 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20));
}

} // namespace mcl
