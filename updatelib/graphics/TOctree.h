#pragma once
// The colour octree: counts the colours of a picture down to a colour depth, then merges its
// deepest nodes until the leaves fit a palette.

#include "framework/TObject.h"

#include <cstdint>
#include <vector>

class TOctreeNode;

class TOctree : public TObject
{
public:
    explicit TOctree(int maxColorBits);
    ~TOctree() override;

    void AddColor(uint32_t pixel);
    // False when no node is left to merge.
    bool MergeDeepestNode();
    // Merges until at most colorCount leaves are left, then numbers the leaves depth first and
    // returns their colours in that order.
    std::vector<uint32_t> CollectPalette(int colorCount);
    int FindPaletteIndex(uint32_t pixel, uint32_t &color) const;

    int LeafCount() const { return m_leafCount; }
    void SetLeafCount(int value) { m_leafCount = value; }
    int MaxColorBits() const { return m_maxColorBits; }
    void TrackReducible(TOctreeNode *node, int level);
    void SetPreviousNode(TOctreeNode *node) { m_previousNode = node; }

private:
    int m_leafCount = 0;
    int m_maxColorBits;
    uint32_t m_previousColor = 0;
    TOctreeNode *m_reducibleNodes[9] = {};
    TOctreeNode *m_previousNode = nullptr;
    TOctreeNode *m_root = nullptr;
};
