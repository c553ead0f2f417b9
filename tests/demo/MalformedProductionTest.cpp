// Damaged data files in a tiny production, run through the real program: every one ends with
// exit 1 and a message naming the file, never a crash, a hang or an OK.
#include <gtest/gtest.h>

#include "support/MalformedFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

struct Placed {
    MalformedFile file;
    std::string path; // where in the production it replaces a good file
};

std::vector<Placed> placedCases()
{
    std::vector<Placed> cases;
    for (MalformedFile& file : malformedPictures()) {
        cases.push_back({std::move(file), "data/graphics/zeta.png"});
    }
    for (MalformedFile& file : malformedModels()) {
        cases.push_back({std::move(file), "data/models/ship.3ds"});
    }
    return cases;
}

class MalformedProduction : public ::testing::TestWithParam<Placed> {
protected:
    void SetUp() override
    {
        makeProduction("tiny", folder / "tiny");
        writeFileBytes(folder / "tiny" / GetParam().path, GetParam().file.bytes);
    }

    void expectRefused(const ProgramResult& result) const
    {
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(GetParam().path), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(GetParam().file.reason), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
    }

    TempDirectory folder;
};

TEST_P(MalformedProduction, CheckNamesIt)
{
    expectRefused(runProgram(headlessDemoplayer({"--check", (folder / "tiny").string()})));
}

TEST_P(MalformedProduction, CaptureStopsAtLoad)
{
    expectRefused(runProgram(
        headlessDemoplayer({"--capture", (folder / "frames").string(), "--fps", "10", (folder / "tiny").string()})));
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedProduction, ::testing::ValuesIn(placedCases()),
                         [](const ::testing::TestParamInfo<Placed>& info) { return info.param.file.name; });

} // namespace
