#pragma once
// The map list of an item: every child element of MapList is one entry.

#include "skin/TSkinMapItem.h"

#include <vector>

class TSkinXmlNode;

class TSkinMapList
{
public:
    void Read(const TSkinXmlNode &node);

    int Count() const { return int(Items.size()); }

    std::vector<TSkinMapItem> Items;
};
