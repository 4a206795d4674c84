// What the engine benchmarks share around the runs they time: shell commands that must succeed
// and images pushed out of the page cache.
#ifndef VELNAR_BENCH_BENCHCOMMANDS_H
#define VELNAR_BENCH_BENCHCOMMANDS_H

#include <string>

// Runs a shell command; when it fails, says which and ends the benchmark.
void must(const std::string &command);
// Writes the file's dirty pages and drops it from the page cache, so that the next run reads
// it from the disk.
void dropCache(const std::string &path);

#endif // VELNAR_BENCH_BENCHCOMMANDS_H
