#pragma once
// A node of the colour octree: an inner node with up to eight children, or a leaf that sums the
// colours that reached it.

#include "framework/TObject.h"

#include <cstdint>
#include <vector>

class TOctree;

class TOctreeNode : public TObject
{
public:
    // A node at the tree's colour depth is a leaf; any other joins its level's reducible list.
    TOctreeNode(int level, int colorBits, TOctree &octree);
    ~TOctreeNode() override;

    static int ChildIndex(uint32_t pixel, int level);

    void AddColor(uint32_t pixel, int colorBits, int level, TOctree &octree);
    void Increment(uint32_t pixel);
    // Folds the children into this node, which becomes a leaf; returns how many there were.
    int Reduce();
    void ConstructPalette(std::vector<uint32_t> &palette, int &paletteIndex);
    // The palette index for a pixel, and the colour of the leaf that answers.
    int FindPaletteIndex(uint32_t pixel, int level, uint32_t &color) const;

    TOctreeNode *Child(int i) const { return m_children[i]; }
    TOctreeNode *NextReducible() const { return m_nextReducible; }
    void SetNextReducible(TOctreeNode *node) { m_nextReducible = node; }
    bool Leaf() const { return m_leaf; }
    int64_t PixelCount() const { return m_pixelCount; }
    uint32_t AverageColor() const;

private:
    TOctreeNode *m_children[8] = {};
    int64_t m_red = 0;
    int64_t m_green = 0;
    int64_t m_blue = 0;
    int64_t m_pixelCount = 0;
    TOctreeNode *m_nextReducible = nullptr;
    bool m_leaf = false;
    int m_paletteIndex = 0;
};
