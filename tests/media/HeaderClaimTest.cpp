// A malformed file whose header claims far more than its bytes hold: reading it takes memory for
// what the file holds, never for the claim, whichever reader it goes to.
#include <gtest/gtest.h>

#include "libs/rararchive/Extraction.h"
#include "media/PictureDecoder.h"
#include "support/MalformedFiles.h"
#include "support/PeakMemory.h"
#include "support/TempDirectory.h"

namespace {

// The error the file's reader ends with: the archive reader's for an archive, else the picture
// decoder's.
std::string readingError(const MalformedFile& file)
{
    if (file.extension == ".dat") {
        TempDirectory folder;
        writeFileBytes(folder / "data.dat", file.bytes);
        return rararchive::extractEntry((folder / "data.dat").string(), MalformedArchiveEntry, nullptr).error;
    }
    std::string error;
    static_cast<void>(decodePicture(file.bytes, 16384, error));
    return error;
}

class HeaderClaim : public ::testing::TestWithParam<const char*> {};

TEST_P(HeaderClaim, TakesMemoryForWhatTheFileHoldsNotForWhatItsHeaderClaims)
{
    constexpr long Limit = 100 * 1024;
    const MalformedFile file = malformedFile(GetParam());
    const MemoryGrowth grown = peakGrowth([&] { static_cast<void>(readingError(file)); });
    EXPECT_GE(grown.residentKilobytes, 0);
    EXPECT_GE(grown.addressSpaceKilobytes, 0);
    EXPECT_LT(grown.residentKilobytes, Limit) << file.bytes.size() << " bytes took " << grown.residentKilobytes
                                              << " kB more resident memory";
    EXPECT_LT(grown.addressSpaceKilobytes, Limit) << file.bytes.size() << " bytes took " << grown.addressSpaceKilobytes
                                                  << " kB more address space";
    const std::string error = readingError(file);
    EXPECT_NE(error.find(file.reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderClaim,
                         ::testing::Values("png_data_claiming_2_GB", "png_16384_square_from_3_bytes",
                                           "jpeg_16384_square_in_a_small_file", "bmp_16384_square_in_a_small_file",
                                           "tga_16384_square_in_a_small_file",
                                           "tga_run_length_16384_square_in_a_small_file",
                                           "archive_entry_claiming_2_GB_from_1_MB"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
