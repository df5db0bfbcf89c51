#pragma once

class Component;

// Pictures of the component tree (indexes into its bitmap).
enum ComponentPicture {
    kPictureChecked = 0,       // check mark on white
    kPictureUnchecked = 1,     // empty white box
    kPictureCheckedKept = 2,   // check mark on a hatched box: installed and kept
    kPictureUncheckedKept = 3, // empty hatched box
};

// The picture of a component's item. In maintenance it tells the four actions apart: install
// (selected only), remove (installed only), keep (both), leave out (neither).
int ComponentPictureOf(bool selected, bool installed, bool maintenance);

// The component whose item an item hangs under: the nearest ancestor that is shown and is not
// the root; null for a top item.
Component* ShownParentOf(const Component& component);
// The top item whose branch holds the component's item (the component itself for a top item).
Component* TopItemOf(Component& component);

// A click on a component's picture: a selected component is deselected with its descendants
// (and a hidden parent left without a valid choice with it); another one is selected with every
// ancestor shown above it and the hidden ones between them. False when the root is not selected
// afterwards, which the tree reports.
bool ToggleComponent(Component& component);

// The context menu's commands, from the root of the tree.
void SelectEverything(Component& root);
// The whole top-level branch that holds the component, with every descendant.
void SelectBranchOf(Component& component);
// Deselects everything, then selects the root alone.
void ClearEverything(Component& root);
