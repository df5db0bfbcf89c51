/*
 * Decides which picture a component gets and how a choice spreads through the component hierarchy,
 * without touching a window. Hidden components have no item, so the climb to a shown parent passes
 * over them and stops short of the root; both the search for a top item and the toggle rely on
 * that climb. The selection itself is kept in the Component objects, which these functions change
 * directly.
 */
#include "wizard/ComponentTreeRules.h"

#include "components/Component.h"

int ComponentPictureOf(bool selected, bool installed, bool maintenance)
{
    if (!maintenance)
        return selected ? kPictureChecked : kPictureUnchecked;
    // In maintenance the hatched pictures mean no change: selected and installed gives 2, neither
    // gives 3. Installed but deselected gives 1, a removal.
    if (selected)
        return installed ? kPictureCheckedKept : kPictureChecked;
    return installed ? kPictureUnchecked : kPictureUncheckedKept;
}

namespace {
bool IsRoot(const Component& component) { return component.Parent() == nullptr; }
} // namespace

Component* ShownParentOf(const Component& component)
{
    for (Component* ancestor = component.Parent(); ancestor && !IsRoot(*ancestor); ancestor = ancestor->Parent())
        if (!ancestor->IsHidden())
            return ancestor;
    return nullptr;
}

Component* TopItemOf(Component& component)
{
    Component* top = &component;
    while (Component* parent = ShownParentOf(*top))
        top = parent;
    return top;
}

namespace {
Component* RootOf(Component& component)
{
    Component* root = &component;
    while (root->Parent())
        root = root->Parent();
    return root;
}

// Selects the hidden ancestors between a component and the item above it (the root excluded);
// false when one of them was selected already, which ends the walk.
bool SelectHiddenAncestors(Component& component, const Component* item)
{
    for (Component* ancestor = component.Parent(); ancestor && ancestor != item && !IsRoot(*ancestor);
         ancestor = ancestor->Parent()) {
        if (ancestor->IsSelected())
            return false;
        ancestor->SetSelected(true, false);
    }
    return true;
}
} // namespace

bool ToggleComponent(Component& component)
{
    if (component.IsSelected()) {
        component.SetSelected(false, true);
        Component* parent = component.Parent();
        // A hidden group is chosen through its children: with none of them left it goes too.
        if (parent && !IsRoot(*parent) && parent->IsHidden() && !parent->IsSelectionValid())
            parent->SetSelected(false, false);
    } else {
        component.SetSelected(true, false);
        // Climbs one shown item at a time. For a component in a hidden group H under a shown item
        // S, H is selected first, then S, then any hidden ancestors between S and the root. A
        // hidden ancestor already selected ends the climb, and S is then left as it is.
        Component* current = &component;
        while (current) {
            Component* item = ShownParentOf(*current);
            if (!SelectHiddenAncestors(*current, item))
                break;
            if (item)
                item->SetSelected(true, false);
            current = item;
        }
    }
    return RootOf(component)->IsSelected();
}

void SelectEverything(Component& root) { root.SetSelected(true, true); }

void SelectBranchOf(Component& component) { TopItemOf(component)->SetSelected(true, true); }

void ClearEverything(Component& root)
{
    // The order matters: the first call deselects the root too, so it is selected again
    // afterwards, without its descendants.
    root.SetSelected(false, true);
    root.SetSelected(true, false);
}
