/*
 * Builds and tracks a complete quadtree of square cells that splits an imposter page into free and
 * used regions. Build carves every cell under a root from one array, and Link wires up parents and
 * children. Find walks down to the smallest power-of-two size that fits a request and returns the
 * first free cell there. Take and Free mark a cell's subtree and update its ancestors, so a parent
 * stays in use while anything below it is.
 */
#include "world/imposters/ImposterCell.h"

namespace {

// The cells below a node of the size: four children, each with its own.
int CellsBelow(int size)
{
    // Example: 512 gives 4 × (1 + 84) = 340, since 256 gives 84, 128 gives 20, 64 gives 4, and 32,
    // the leaf size, gives 0.
    return size / 2 <= ImposterCell::kSmallest / 2 ? 0 : 4 * (1 + CellsBelow(size / 2));
}

// Links the node's children from the next unused cells of the block, depth first.
void Link(ImposterCell* node, int size, ImposterCell*& next)
{
    if (size / 2 <= ImposterCell::kSmallest / 2)
        return;
    for (ImposterCell*& child : node->children) {
        child = next++;
        child->parent = node;
    }
    for (ImposterCell* child : node->children)
        Link(child, size / 2, next);
}

} // namespace

void ImposterCell::Build(ImposterCell* node, int size)
{
    if (!node)
        return;
    // The whole tree below in one block (340 cells under a page) instead of one allocation a cell.
    const int count = CellsBelow(size);
    node->below = count > 0 ? std::make_unique<ImposterCell[]>(std::size_t(count)) : nullptr;
    // Cleared first because a 32-pixel node gets no children from Link.
    for (ImposterCell*& child : node->children)
        child = nullptr;
    ImposterCell* next = node->below.get();
    Link(node, size, next);
}

ImposterCell* ImposterCell::Find(ImposterCell* node, int size, int x, int y, int wanted, int* outX, int* outY,
                                 int* outSize)
{
    if (!node)
        return nullptr;
    // Example: wanted 100 descends 512 → 256 → 128 and stops, since 64 is below 100. A busy 128
    // cell yields null, so the parent's loop tries the next sibling.
    if (size / 2 >= wanted && node->children[0]) {
        const int half = size / 2;
        const int offsets[4][2] = {{0, 0}, {half, 0}, {0, half}, {half, half}};
        for (int i = 0; i < 4; ++i)
            if (ImposterCell* found = Find(node->children[i], half, x + offsets[i][0], y + offsets[i][1], wanted,
                                           outX, outY, outSize))
                return found;
        return nullptr;
    }
    if (node->inUse || wanted > size)
        return nullptr;
    *outX = x, *outY = y, *outSize = size;
    return node;
}

void ImposterCell::MarkUp(ImposterCell* node, bool value)
{
    if (!node)
        return;
    node->inUse = value;
    for (ImposterCell* up = node->parent; up; up = up->parent) {
        if (!value)
            for (const ImposterCell* child : up->children)
                if (child && child->inUse)
                    return;
        up->inUse = value;
    }
}

void ImposterCell::MarkSubtree(ImposterCell* node, bool value)
{
    if (!node)
        return;
    node->inUse = value;
    for (ImposterCell* child : node->children)
        MarkSubtree(child, value);
}

void ImposterCell::Take(ImposterCell* cell)
{
    MarkSubtree(cell, true);
    MarkUp(cell->parent, true);
}

void ImposterCell::Free(ImposterCell* cell)
{
    MarkSubtree(cell, false);
    MarkUp(cell, false);
}
