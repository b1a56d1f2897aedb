// The popup that edits a container parameter, a parameter of a node or a modulation source: its
// properties over a searchable list of its connections (the targets of a macro parameter or a
// modulation output, or the sources that drive a parameter), each row with buttons that delete
// the connection, show the other end or replace it with a local cable; a parameter that nothing
// drives yet offers an "Add connection" menu.
//
// Message thread only. Actions that change the network are posted: they may delete this popup.

#pragma once

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/NodeIcons.h"
#include "ui/radedodade/PropertyEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
class ZoomableViewport;
}

namespace radedodade
{

class MacroPropertyEditor : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    class ConnectionEditor : public juce::Component, public juce::Button::Listener
    {
    public:
        ConnectionEditor (NodeBase* node, const juce::ValueTree& connection, bool showSource);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button* b) override;

        juce::Colour getRowColour() const noexcept { return colour; }
        vezu::VezuShapeButton& getDeleteButton() noexcept { return deleteButton; }
        vezu::VezuShapeButton& getGotoButton() noexcept { return gotoButton; }
        vezu::VezuShapeButton& getLocalButton() noexcept { return localButton; }

    private:
        juce::WeakReference<NodeBase> node;
        juce::ValueTree connection;
        NodeComponentFactory factory;
        vezu::VezuShapeButton deleteButton, gotoButton, localButton;
        bool showSource;
        juce::Colour colour;
    };

    class Content : public juce::Component
    {
    public:
        explicit Content (MacroPropertyEditor& parent);

        void resized() override;
        void paint (juce::Graphics& g) override;

        juce::TextEditor searchBar{ "Search" };

    private:
        MacroPropertyEditor& parent;
    };

    MacroPropertyEditor (NodeBase* node, const juce::ValueTree& tree,
                         const juce::Identifier& childType = PropertyIds::Connections);
    ~MacroPropertyEditor() override;

    /** Target form "<node>.<parameter>"; source form "<container>.<macro parameter>". */
    static juce::String describeConnection (const juce::ValueTree& connection, bool sourceForm);

    /** Unfolds the way to the node, closes the viewport's popup, shows the node's container
        when it is out of view and selects the node. */
    static void showNode (vezu::ZoomableViewport* viewport, NodeBase* node);

    void rebuildRows();
    void showAddConnectionMenu();

    /** The menu of the add button (menu → chosen id); tests replace it. */
    static std::function<int (juce::PopupMenu&)> showMenu;

    void resized() override;
    void buttonClicked (juce::Button* b) override;
    void textEditorTextChanged (juce::TextEditor& e) override;

    int getNumRows() const noexcept { return rows.size(); }
    ConnectionEditor* getRow (int i) const noexcept { return rows[i]; }
    const juce::Array<juce::ValueTree>& getConnections() const noexcept { return connections; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::ResizableCornerComponent& getResizer() noexcept { return resizer; }
    Content& getContent() noexcept { return content; }
    PropertyEditor& getPropertyEditor() noexcept { return propertyEditor; }

private:
    juce::String searchTerm;
    bool listTargets = false;
    juce::WeakReference<Parameter> parameter;
    juce::WeakReference<NodeBase> node;
    juce::ValueTree connectionsTree;
    juce::Array<juce::ValueTree> connections;
    vezu::valuetree::ChildListener connectionListener;
    PropertyEditor propertyEditor;
    juce::OwnedArray<ConnectionEditor> rows;
    juce::Viewport viewport;
    Content content;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer;
    juce::TextButton addButton{ "Add connection" };
    vezu::BlackTextButtonLookAndFeel blackLaf;
};

} // namespace radedodade
