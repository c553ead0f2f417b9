#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <gtest/gtest.h>

#include "media/ModelFileCheck.h"
#include "support/MalformedFiles.h"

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

INSTANTIATE_TEST_SUITE_P(Models, MalformedModel, ::testing::ValuesIn(malformedModels()),
                         [](const ::testing::TestParamInfo<MalformedFile>& info) { return info.param.name; });

} // namespace
