/*
 * Sorts colours by one bit of red, green and blue per level: AddColor descends until it meets a
 * leaf, which sums the pixel. Reduce pulls the sums of the children up one level, and
 * ConstructPalette numbers the leaves that remain. FindPaletteIndex then takes the same path down
 * as AddColor did. A node does not store its level, so callers pass it along, starting with 0 at
 * the root.
 */
#include "graphics/TOctreeNode.h"

#include "graphics/TOctree.h"

namespace {
const uint32_t kLevelMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
}

TOctreeNode::TOctreeNode(int level, int colorBits, TOctree &octree)
{
    m_leaf = level == colorBits;
    if (m_leaf)
        octree.SetLeafCount(octree.LeafCount() + 1);
    else
        octree.TrackReducible(this, level);
}

TOctreeNode::~TOctreeNode()
{
    for (TOctreeNode *child : m_children)
        delete child;
}

// Takes the level's bit, highest first, from each channel, as red * 4 + green * 2 + blue. For red
// 200, green 100, blue 50, level 0 gives 1, 0, 0 and child 4; level 1 gives 1, 1, 0 and child 6.
// The level must be 0..7.
int TOctreeNode::ChildIndex(uint32_t pixel, int level)
{
    const uint32_t mask = kLevelMask[level];
    const int shift = 7 - level;
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return int(((r & mask) >> shift) * 4 + ((g & mask) >> shift) * 2 + ((b & mask) >> shift));
}

void TOctreeNode::Increment(uint32_t pixel)
{
    ++m_pixelCount;
    m_red += (pixel >> 16) & 0xFF;
    m_green += (pixel >> 8) & 0xFF;
    m_blue += pixel & 0xFF;
}

void TOctreeNode::AddColor(uint32_t pixel, int colorBits, int level, TOctree &octree)
{
    // The flag decides, not the level, since a reduced node is a leaf above the full depth.
    if (m_leaf) {
        Increment(pixel);
        octree.SetPreviousNode(this);
        return;
    }
    const int index = ChildIndex(pixel, level);
    if (!m_children[index])
        m_children[index] = new TOctreeNode(level + 1, colorBits, octree);
    m_children[index]->AddColor(pixel, colorBits, level + 1, octree);
}

int TOctreeNode::Reduce()
{
    // The children must be leaves by now, because sums further down would be lost with them. That
    // is why the tree merges its deepest level first. The pixel count needs no reset: an inner
    // node has not counted anything yet.
    m_red = m_green = m_blue = 0;
    int children = 0;
    for (TOctreeNode *&child : m_children) {
        if (!child)
            continue;
        m_red += child->m_red;
        m_green += child->m_green;
        m_blue += child->m_blue;
        m_pixelCount += child->m_pixelCount;
        ++children;
        delete child;
        child = nullptr;
    }
    m_leaf = true;
    return children;
}

uint32_t TOctreeNode::AverageColor() const
{
    // Avoids a division by zero; a node without pixels is opaque black. Otherwise the averages
    // round down: reds 10 and 13 give 23 / 2 = 11.
    if (m_pixelCount == 0)
        return 0xFF000000u;
    return 0xFF000000u | uint32_t(m_red / m_pixelCount) << 16 | uint32_t(m_green / m_pixelCount) << 8 |
           uint32_t(m_blue / m_pixelCount);
}

void TOctreeNode::ConstructPalette(std::vector<uint32_t> &palette, int &paletteIndex)
{
    if (m_leaf) {
        m_paletteIndex = paletteIndex++;
        palette.push_back(AverageColor());
        return;
    }
    for (TOctreeNode *child : m_children)
        if (child)
            child->ConstructPalette(palette, paletteIndex);
}

int TOctreeNode::FindPaletteIndex(uint32_t pixel, int level, uint32_t &color) const
{
    if (m_leaf) {
        color = AverageColor();
        return m_paletteIndex;
    }
    // The bit masks cover levels 0..7 only.
    TOctreeNode *child = level < 8 ? m_children[ChildIndex(pixel, level)] : nullptr;
    // A colour the tree never saw goes down the highest-numbered branch there is.
    for (int i = 7; !child && i >= 0; --i)
        child = m_children[i];
    // An inner node without children, such as the root of a tree that counted nothing, answers
    // with black and its initial index 0.
    if (!child) {
        color = AverageColor();
        return m_paletteIndex;
    }
    return child->FindPaletteIndex(pixel, level + 1, color);
}
