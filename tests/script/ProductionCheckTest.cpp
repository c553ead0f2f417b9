#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProductionFiles.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A production folder of its own for each test, removed afterwards.
class ProductionCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "demoplayer-check-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        output = fs::path(pattern + "-output");
        fs::create_directory(output);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        fs::remove_all(output);
    }

    void write(const std::string& relativePath, const std::string& content)
    {
        const fs::path path = folder / relativePath;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    RunResult check()
    {
        const std::string command = std::string(DEMOPLAYER_BINARY_DIR) + "/demoplayer --check '" + folder.string() +
                                    "' >'" + (output / "out").string() + "' 2>'" + (output / "err").string() + "'";
        const int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(output / "out");
        result.err = readText(output / "err");
        return result;
    }

    fs::path folder;
    fs::path output;
};

const std::string resources = "settings { music = \"data/tune.ogg\" length = 1000 }\n"
                              "graphic { name = \"logo\" file = \"data/logo.png\" }\n"
                              "graphic { name = \"logo\" file = \"data/logo2.png\" }\n"
                              "model { name = \"ship\" file = \"data/ship.3ds\" texturesPath = \"data\" }\n";
const std::string effects =
    "effect ( \"bitmap_standard\" ) { name = \"b\" begin = 0 end = 100 layer = 1 texture = \"logo\" }\n"
    "effect ( \"blur_radial\" ) { name = \"blur\" begin = 0 end = 100 layer = 2 textureSizeX = 128 textureSizeY = 64 "
    "times = 4 }\n"
    "effect ( \"scene_standard\" ) { name = \"scene\" model = \"ship\" } .\n";

TEST_F(ProductionCheckTest, CountsWhatAReadableProductionDeclares)
{
    // --check decodes every file, so they must be real ones.
    write("script.txt", resources + effects);
    fs::create_directories(folder / "data");
    fs::copy_file(fs::path(DEMOPLAYER_SOURCE_DIR) / "tests/capture/data/silence_then_tone.ogg", folder / "data/tune.ogg");
    writeImage(folder / "data/logo2.png", 4, 4, 3, plain({1, 2, 3, 255}));
    writeModel(folder / "data/ship.3ds", {}, {"camera"});
    const RunResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 1 textures, 1 models, 2 effects\n");
}

TEST_F(ProductionCheckTest, NamesEveryFileThatCannotBeRead)
{
    write("script.txt", resources + effects);
    write("data/logo.png", "only the replaced texture's file exists");
    const RunResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::string err = result.err;
    EXPECT_NE(err.find("texture 'logo' from 'data/logo2.png'"), std::string::npos) << err;
    EXPECT_NE(err.find("model 'ship' from 'data/ship.3ds'"), std::string::npos) << err;
    EXPECT_NE(err.find("music from 'data/tune.ogg'"), std::string::npos) << err;
}

TEST_F(ProductionCheckTest, PrintsAScriptErrorAloneOnItsLine)
{
    write("script.txt", resources + "\neffect ( \"viewport\" ) {\n  width = 3 layer = 1 }\n");
    const RunResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Line 7: Error while parsing viewport"), lines.end())
        << result.err;
}

TEST_F(ProductionCheckTest, AProductionWithoutMusicIsValidAndSaysSo)
{
    write("script.txt", "settings { title = \"quiet\" length = 1000 }\n");
    const RunResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 0 textures, 0 models, 0 effects\n");
    EXPECT_EQ(result.err, "No music named: the demo runs on a silent clock.\n");
}

TEST_F(ProductionCheckTest, AMissingScriptIsAnError)
{
    const RunResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("script.txt"), std::string::npos) << result.err;
}

} // namespace
