// The bone tree's depth-first order, built from the parent links alone.
#include "anim/QuibSkeleton.h"

void QuibSkeleton::Order_Bones()
{
    const int count = static_cast<int>(bones.size());
    // Subtree sizes, children before parents (every parent comes earlier).
    std::vector<int> size(count, 1);
    for (int b = count - 1; b >= 0; b--)
        if (bones[b].parent >= 0)
            size[bones[b].parent] += size[b];
    // Each bone takes the next free place within its parent's run; a root
    // starts a run of its own after the runs before it.
    position_of.assign(count, 0);
    std::vector<int> next(count, 0);
    int roots = 0;
    for (int b = 0; b < count; b++) {
        const int parent = bones[b].parent;
        int at = 0;
        if (parent < 0) {
            at = roots;
            roots += size[b];
        } else {
            at = next[parent];
            next[parent] += size[b];
        }
        position_of[b] = at;
        next[b] = at + 1;
    }
    setup.resize(count);
    for (int b = 0; b < count; b++)
        setup[b] = bones[b].setup;
    update_order.assign(count, 0);
    subtree_end.assign(count, 0);
    for (int b = 0; b < count; b++) {
        update_order[position_of[b]] = b;
        subtree_end[position_of[b]] = position_of[b] + size[b];
    }
}

bool QuibSkeleton::Contains(int ancestor, int bone) const
{
    const int a = position_of[ancestor];
    const int b = position_of[bone];
    return a <= b && b < subtree_end[a];
}
