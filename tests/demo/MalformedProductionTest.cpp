// A damaged data file in a tiny production, run through the real program in each mode that
// loads files: it ends with exit 1 and a message naming the file and why, never a crash, a hang
// or an OK. Every damaged file of support/MalformedFiles is refused with its reason in-process
// (MalformedPicture and MalformedModel in tests/media); one of each kind here shows that the
// refusal reaches the user. The picture is one too wide, so that the side limit each mode
// passes shows as well.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/MalformedFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

struct Refusal {
    const char* label;
    const char* mode; // "--check" or "--capture"
    const char* file; // in support/MalformedFiles
    const char* path; // where in the production it replaces a good file
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.file << " in " << refusal.mode;
}

class MalformedProduction : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override
    {
        makeProduction("tiny", folder / "tiny");
        writeFileBytes(folder / "tiny" / GetParam().path, damaged.bytes);
    }

    std::vector<std::string> arguments() const
    {
        const std::string production = (folder / "tiny").string();
        if (std::string(GetParam().mode) == "--capture") {
            return {"--capture", (folder / "frames").string(), "--fps", "10", production};
        }
        return {GetParam().mode, production};
    }

    const MalformedFile damaged = malformedFile(GetParam().file);
    TempDirectory folder;
};

TEST_P(MalformedProduction, EndsWithOneNamingTheFileAndWhy)
{
    const ProgramResult result = runProgram(headlessDemoplayer(arguments()));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().path), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(damaged.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedProduction,
    ::testing::Values(Refusal{"check_picture", "--check", "png_552960_wide", "data/graphics/zeta.png"},
                      Refusal{"capture_picture", "--capture", "png_552960_wide", "data/graphics/zeta.png"},
                      Refusal{"check_model", "--check", "model_node_without_header", "data/models/ship.3ds"},
                      Refusal{"capture_model", "--capture", "model_node_without_header", "data/models/ship.3ds"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

} // namespace
