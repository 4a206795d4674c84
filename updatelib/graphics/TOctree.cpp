/*
 * Works in two phases: AddColor counts pixels into leaves, then CollectPalette merges and numbers
 * them, after which FindPaletteIndex can answer. New nodes report themselves to the tree, as a
 * higher leaf count or as an entry in their level's linked list.
 */
#include "graphics/TOctree.h"

#include "graphics/TOctreeNode.h"

TOctree::TOctree(int maxColorBits) : m_maxColorBits(maxColorBits)
{
    // The root's constructor already changes the leaf count or the lists, so it runs after those
    // members are initialised.
    m_root = new TOctreeNode(0, maxColorBits, *this);
}

TOctree::~TOctree()
{
    delete m_root;
}

void TOctree::TrackReducible(TOctreeNode *node, int level)
{
    node->SetNextReducible(m_reducibleNodes[level]);
    m_reducibleNodes[level] = node;
}

void TOctree::AddColor(uint32_t pixel)
{
    // A run of equal pixels goes straight to the last leaf without a new descent.
    if (pixel == m_previousColor && m_previousNode) {
        m_previousNode->Increment(pixel);
        return;
    }
    m_previousColor = pixel;
    m_root->AddColor(pixel, m_maxColorBits, 0, *this);
}

bool TOctree::MergeDeepestNode()
{
    int level = m_maxColorBits - 1;
    while (level > 0 && !m_reducibleNodes[level])
        --level;
    TOctreeNode *node = m_reducibleNodes[level];
    if (!node)
        return false;
    m_reducibleNodes[level] = node->NextReducible();
    // Five children folded into one new leaf lower the count by 4.
    m_leafCount -= node->Reduce() - 1;
    // The remembered leaf may be one of the children just deleted.
    m_previousNode = nullptr;
    return true;
}

std::vector<uint32_t> TOctree::CollectPalette(int colorCount)
{
    while (m_leafCount > colorCount && MergeDeepestNode()) {
    }
    std::vector<uint32_t> palette;
    int index = 0;
    m_root->ConstructPalette(palette, index);
    return palette;
}

int TOctree::FindPaletteIndex(uint32_t pixel, uint32_t &color) const
{
    return m_root->FindPaletteIndex(pixel, 0, color);
}
