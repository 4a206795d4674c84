// A disk image that counts the bytes read through it: the tests hold a job to the reads it
// needs.
#ifndef COUNTINGIMAGE_H
#define COUNTINGIMAGE_H

#include "DiskImage.h"

#include <cstdint>

class CountingImage : public velnar::DiskImage {
public:
    int read(uint64_t offset, void *buffer, uint64_t length) override
    {
        bytesRead += length;
        return DiskImage::read(offset, buffer, length);
    }
    uint64_t bytesRead = 0;
};

#endif // COUNTINGIMAGE_H
