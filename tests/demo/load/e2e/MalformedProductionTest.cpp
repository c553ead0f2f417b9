// A damaged data file in a tiny production, run through the real program in each mode that
// loads files: it ends with exit 1 and a message naming the file and why, never a crash, a hang
// or an OK, within seconds and an address space of 1.5 GB. Scripts that ask for more than a
// production may have end the same way, naming what is too much and by how much. Every damaged
// file of support/MalformedFiles is refused with its reason in-process (MalformedPicture and
// MalformedModel in tests/media); one of each kind here shows that the refusal reaches the user. The picture is one too wide, so that the side limit each mode
// passes shows as well.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/MalformedFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// Changes the tiny production into the faulty one.
using Fault = std::function<void(const fs::path& production)>;

struct Refusal {
    const char* label;
    const char* mode;   // "--check" or "--capture"
    const char* path;   // the file the message names
    std::string reason; // what the message says of it
    Fault fault;
    int exitCode = 1;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.label;
}

// A damaged file of support/MalformedFiles in place of the good file at path, or written at
// `writtenAt` (data.dat for an archive, whose entry is path).
Refusal damaged(const char* label, const char* mode, const char* file, const char* path,
                const char* writtenAt = nullptr)
{
    const MalformedFile bad = malformedFile(file);
    const char* written = writtenAt != nullptr ? writtenAt : path;
    return {label, mode, path, bad.reason, [bytes = bad.bytes, written](const fs::path& production) {
                writeFileBytes(production / written, bytes);
            }};
}

// A FIFO that no one writes in place of the file at path: opening it for reading would wait.
Fault fifoAt(const char* path)
{
    return [path](const fs::path& production) {
        fs::remove(production / path);
        if (::mkfifo((production / path).c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make a FIFO");
        }
    };
}

// The script with `lines` appended, `times` times over with N standing for the count.
Fault scriptAppending(std::string lines, int times)
{
    return [lines = std::move(lines), times](const fs::path& production) {
        std::string script = readFileText(production / "script.txt");
        for (int i = 0; i < times; ++i) {
            std::string copy = lines;
            for (std::size_t at = copy.find('N'); at != std::string::npos; at = copy.find('N', at + 1)) {
                copy.replace(at, 1, std::to_string(i));
            }
            script += copy;
        }
        writeFileText(production / "script.txt", script);
    };
}

// An Ogg stream claiming 1 Hz as the tune: decoded at the mix rate, each frame would become
// 44100.
void tuneAtOneHertz(const fs::path& production)
{
    std::string script = readFileText(production / "script.txt");
    script.replace(script.find("tune.mod"), 8, "tune.ogg");
    writeFileText(production / "script.txt", script);
    writeFileBytes(production / "data/music/tune.ogg", oggWithSampleRate(1));
}

const std::string crossfade8192 = "effect ( \"fade_crossfade\" ) { name = \"fadeN\" begin = 0 end = 300 layer = 1 "
                                  "alpha = 0.5 textureSizeX = 8192 textureSizeY = 8192 }\n";
const std::string fireAtZero = "effect ( \"fire\" ) { name = \"fireN\" begin = 0 end = 300 layer = 1 interval = 10 }\n";
const std::string sameGraphic = "graphic { name = \"copyN\" file = \"data/graphics/zeta.png\" }\n";

// The address space the player may take: far below what any of the faults would take.
constexpr long long MemoryCeiling = 1536LL << 20;

class MalformedProduction : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override
    {
        makeProduction("tiny", folder / "tiny");
        GetParam().fault(folder / "tiny");
    }

    ProgramRun run() const
    {
        const std::string production = (folder / "tiny").string();
        // The capture texture cases hold to a fixed limit, whatever the machine's memory.
        std::vector<std::string> arguments = {"--texture-memory", "1024"};
        if (std::string(GetParam().mode) == "--capture") {
            arguments.insert(arguments.end(), {"--capture", (folder / "frames").string(), "--fps", "10", production});
        } else {
            arguments.insert(arguments.end(), {GetParam().mode, production});
        }
        ProgramRun run = headlessDemoplayer(arguments);
        run.timeout = std::chrono::seconds(30);
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers reserve terabytes of address space for themselves.
        run.arguments.insert(run.arguments.begin(),
                             {"--as=" + std::to_string(MemoryCeiling), "--", run.program.string()});
        run.program = "/usr/bin/prlimit";
#endif
        return run;
    }

    TempDirectory folder;
};

TEST_P(MalformedProduction, EndsNamingTheFileAndWhy)
{
    const ProgramResult result = runProgram(run());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_NE(result.err.find(GetParam().path), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
}

const char* const picture = "data/graphics/zeta.png";
const char* const tune = "data/music/tune.mod";
const std::string tooManyCaptures = "the render textures of 8 effects need 4096 MB of memory, 3072 MB more than the "
                                    "limit of 1024 MB";

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedProduction,
    ::testing::Values(
        damaged("check_picture", "--check", "png_552960_wide", picture),
        damaged("capture_picture", "--capture", "png_552960_wide", picture),
        damaged("check_model", "--check", "model_node_without_header", "data/models/ship.3ds"),
        damaged("capture_model", "--capture", "model_node_without_header", "data/models/ship.3ds"),
        damaged("check_tga_run_length_cut_short", "--check", "tga_run_length_cut_short", picture),
        damaged("capture_tga_run_length_cut_short", "--capture", "tga_run_length_cut_short", picture),
        damaged("capture_tga_run_past_the_picture", "--capture", "tga_run_length_run_past_the_picture", picture),
        damaged("capture_bmp_cut_in_half", "--capture", "bmp_cut_in_half", picture),
        damaged("check_png_text_chunk_claiming_2_GB", "--check", "png_text_chunk_claiming_2_GB", picture),
        damaged("capture_png_text_chunk_claiming_2_GB", "--capture", "png_text_chunk_claiming_2_GB", picture),
        // Within the address space the claim would not fit: the reason must still be the damage.
        damaged("check_archive_entry_claiming_2_GB", "--check", "archive_entry_claiming_2_GB_from_1_MB", picture,
                "data.dat"),
        Refusal{"check_fifo_picture", "--check", picture, "not a regular file but a FIFO", fifoAt(picture)},
        Refusal{"capture_fifo_picture", "--capture", picture, "not a regular file but a FIFO", fifoAt(picture)},
        Refusal{"check_fifo_tune", "--check", tune, "not a regular file but a FIFO", fifoAt(tune)},
        // A tune that cannot be played leaves the demo on the silent clock, after its message.
        Refusal{"capture_fifo_tune", "--capture", tune, "not a regular file but a FIFO", fifoAt(tune), 0},
        Refusal{"check_tune_at_1_hz", "--check", "data/music/tune.ogg",
                "a sample rate of 1 Hz, 7999 Hz below the lowest of 8000 Hz", tuneAtOneHertz},
        Refusal{"capture_tune_at_1_hz", "--capture", "data/music/tune.ogg",
                "a sample rate of 1 Hz, 7999 Hz below the lowest of 8000 Hz", tuneAtOneHertz, 0},
        Refusal{"check_8_captures_of_8192", "--check", "", tooManyCaptures, scriptAppending(crossfade8192, 8)},
        Refusal{"capture_8_captures_of_8192", "--capture", "", tooManyCaptures, scriptAppending(crossfade8192, 8)},
        Refusal{"check_100000_fires", "--check", "", "100000 effect declarations, 90000 more than the 10000",
                scriptAppending(fireAtZero, 100000)},
        Refusal{"capture_65_fires_at_once", "--capture", "", "65 effects at once at 0 ms, 1 more than the 64",
                scriptAppending(fireAtZero, 65)},
        Refusal{"check_100000_graphics_of_one_file", "--check", "", "100002 graphic declarations, 99002 more",
                scriptAppending(sameGraphic, 100000)},
        Refusal{"capture_100000_graphics_of_one_file", "--capture", "", "100002 graphic declarations, 99002 more",
                scriptAppending(sameGraphic, 100000)}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

} // namespace
