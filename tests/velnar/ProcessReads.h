// What this process has read, as the kernel counts it: every read call's bytes, holes included,
// the libraries' own too. Tests compare how much two ways of doing one thing read.
#ifndef VELNAR_TEST_PROCESSREADS_H
#define VELNAR_TEST_PROCESSREADS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

inline uint64_t bytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no read count in /proc/self/io";
    return 0;
}

#endif // VELNAR_TEST_PROCESSREADS_H
