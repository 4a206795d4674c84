#pragma once
// The loaded skin files, in loading order; the list frees them.

#include "framework/TObject.h"

#include <cstddef>
#include <vector>

class TSkinFile;

class TSkinFileList : public TObject
{
public:
    TSkinFileList();
    ~TSkinFileList() override;

    int Count() const { return int(m_files.size()); }
    TSkinFile *Items(int index) const { return m_files[size_t(index)]; }
    TSkinFile *Add(TSkinFile *file);
    void Clear();
    // Hands the files over to another list, which then frees them (this one is left empty).
    void MoveTo(TSkinFileList &other);

private:
    std::vector<TSkinFile *> m_files;
};
