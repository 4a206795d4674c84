#pragma once
// The pictures all items share, sorted by name without regard to case, no duplicates. The list
// frees its pictures.

#include "framework/SysUtils.h"
#include "framework/TObject.h"

#include <cstddef>
#include <vector>

class TSkinImage;

class TSkinShareImageList : public TObject
{
public:
    TSkinShareImageList();
    ~TSkinShareImageList() override;

    int Count() const { return int(m_images.size()); }
    TSkinImage *Items(int index) const { return m_images[size_t(index)]; }
    TSkinImage *Find(const AnsiString &name) const;
    // Takes over the image and returns it; when its name is already there, it is freed and the
    // image already there returned.
    TSkinImage *Add(TSkinImage *image);
    // Frees the image of that name.
    void Delete(const AnsiString &name);
    void Clear();
    // Hands the images over to another list, which then frees them (this one is left empty).
    void MoveTo(TSkinShareImageList &other);

private:
    int Position(const AnsiString &name, bool &found) const;

    std::vector<TSkinImage *> m_images;
};
