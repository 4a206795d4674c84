/*
 * Owns the loaded skin files and frees them on Clear or destruction.
 */
#include "skin/TSkinFileList.h"

#include "skin/TSkinFile.h"

TSkinFileList::TSkinFileList() = default;

TSkinFileList::~TSkinFileList()
{
    Clear();
}

TSkinFile *TSkinFileList::Add(TSkinFile *file)
{
    m_files.push_back(file);
    return file;
}

void TSkinFileList::Clear()
{
    std::vector<TSkinFile *> files;
    // Emptied first, so the list holds no dying file while the destructors run.
    files.swap(m_files);
    for (TSkinFile *file : files)
        delete file;
}

void TSkinFileList::MoveTo(TSkinFileList &other)
{
    other.Clear();
    other.m_files.swap(m_files);
}
