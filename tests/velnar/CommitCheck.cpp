/*
 * Runs an engine operation, then has sfdisk read back the images the engine reports, turning an
 * untidy table into a test failure. The checked calls pass the engine's return code to the trace
 * and back to their caller without judging it. Images are found through the engine's own disk
 * list, so the check follows whatever disks it has open.
 */
#include "CommitCheck.h"

#include "Engine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

namespace {

std::string shell(const std::string &command, int &status)
{
    std::string out;
    // The sbin folders are put first because an ordinary user's PATH may lack them. Error output
    // is merged in, since popen reads only standard output and the checks search for sfdisk's
    // messages.
    FILE *pipe = ::popen(("PATH=/usr/sbin:/sbin:$PATH; " + command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(pipe);
    // A shell ended by a signal has no exit code; -1 keeps it from passing for success.
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

void expectTidyTables(IEngineOps &ops, const std::string &after)
{
    SCOPED_TRACE(after);
    for (const std::string &image : imagesOf(ops))
        expectTidyTable(image);
}

} // namespace

std::vector<std::string> imagesOf(IEngineOps &ops)
{
    std::vector<std::string> images;
    int count = 0;
    if (ops.OpGetDiskCount(&count) != VE_OK)
        return images;
    for (int i = 0; i < count; ++i) {
        DiskPhysicalInfo info{};
        // The identifier is "img:" and the image's path.
        if (ops.OpGetDiskPhyscialInfo(i, &info) == VE_OK && std::strncmp(info.Identifier, "img:", 4) == 0)
            images.emplace_back(info.Identifier + 4);
    }
    return images;
}

void expectTidyTable(const std::string &image)
{
    const std::string quoted = "'" + image + "'";
    int status = 0;
    const std::string dump = shell("sfdisk --dump " + quoted, status);
    // Both the failure and this message are needed to skip an image; any other dump failure falls
    // through to the expectation below.
    if (status != 0 && dump.find("does not contain a recognized partition table") != std::string::npos)
        return;
    EXPECT_EQ(status, 0) << image << "\n" << dump;
    // sfdisk says this on its error output when the chain starts with an EBR that holds nothing.
    EXPECT_EQ(dump.find("omitting empty partition"), std::string::npos) << image << "\n" << dump;
    const std::string verify = shell("sfdisk --verify " + quoted, status);
    EXPECT_EQ(status, 0) << image << "\n" << verify << dump;
    EXPECT_NE(verify.find("No errors detected"), std::string::npos) << image << "\n" << verify << dump;
}

int commitChecked(IEngineOps &ops)
{
    const int rc = ops.OpCommit();
    expectTidyTables(ops, "after a commit answering " + std::to_string(rc));
    return rc;
}

int recoverChecked(velnar::Engine &engine, const PartitionInfo *finds, int count)
{
    const int rc = engine.OpRecoverPartitions(finds, count);
    expectTidyTables(engine, "after a recovery answering " + std::to_string(rc));
    return rc;
}
