#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <gtest/gtest.h>

#include "media/ModelReading.h"
#include "support/MalformedFiles.h"

#include <filesystem>

namespace {

TEST(ModelFileCheck, LoadsAWellFormedModel)
{
    const Bytes bytes = rawModel({});
    std::string error;
    Lib3dsFile* model = loadModelBytes(bytes, error);
    ASSERT_NE(model, nullptr) << error;
    ASSERT_NE(model->meshes, nullptr);
    EXPECT_EQ(model->meshes->points, 3u);
    EXPECT_NE(model->cameras, nullptr);
    lib3ds_file_free(model);
}

class MalformedModel : public ::testing::TestWithParam<MalformedFile> {};

TEST_P(MalformedModel, IsRefusedWithItsReason)
{
    const MalformedFile& file = GetParam();
    std::string error;
    Lib3dsFile* model = loadModelBytes(file.bytes, error);
    EXPECT_EQ(model, nullptr);
    if (model != nullptr) {
        lib3ds_file_free(model);
    }
    EXPECT_NE(error.find(file.reason), std::string::npos) << error;
}

// Each read lib3ds gives up on grows a trace string of its own, and after a few dozen a later read
// overflows it and aborts: such files must be read in a child, never here.
TEST(ModelFileCheck, FilesLib3dsGivesUpOnDoNotSpoilLaterLoads)
{
    const Bytes damaged =
        readFileBytes(std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "fuzz/seeds/model/finding-lib3ds-leak.3ds");
    std::string error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ASSERT_EQ(loadModelBytes(damaged, error), nullptr);
    }
    EXPECT_EQ(error, "not a 3DS file lib3ds can read");
    Lib3dsFile* model = loadModelBytes(rawModel({}), error);
    ASSERT_NE(model, nullptr) << error;
    lib3ds_file_free(model);
}

INSTANTIATE_TEST_SUITE_P(Models, MalformedModel, ::testing::ValuesIn(malformedModels()),
                         [](const ::testing::TestParamInfo<MalformedFile>& info) { return info.param.name; });

} // namespace
