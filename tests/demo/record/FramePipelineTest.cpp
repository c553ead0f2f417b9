// A sink that throws while a frame is encoded fails the pipeline with a message; the process
// goes on.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "demo/record/FramePipeline.h"

namespace {

// Eight tiny frames with frame 2 the one that throws, so frames 0 and 1 can be written before the
// failure.
constexpr int Width = 4;
constexpr int Height = 2;
constexpr std::int64_t Frames = 8;
constexpr std::int64_t FrameThatThrows = 2;

// Which sink call throws: prepareFrame or writeFrame.
enum class Step { Prepare, Write };

struct ThrowCase {
    const char* label;
    int workers;
    Step throwsIn;
};

void PrintTo(const ThrowCase& item, std::ostream* out)
{
    *out << item.label;
}

// Throws std::bad_alloc from the chosen step for frame 2 only; writeFrame records an index only
// after its check, so a throwing frame never appears in written.
class ThrowingSink : public FrameSink {
public:
    explicit ThrowingSink(Step throwsIn) : throwsIn(throwsIn) {}

    bool prepareFrame(std::int64_t index, const RgbImage&, std::string*) override
    {
        throwAt(Step::Prepare, index);
        return true;
    }
    bool writeFrame(std::int64_t index, const RgbImage&, std::string*) override
    {
        throwAt(Step::Write, index);
        written.push_back(index);
        return true;
    }

    std::vector<std::int64_t> written;

private:
    void throwAt(Step step, std::int64_t index) const
    {
        if (step == throwsIn && index == FrameThatThrows) {
            throw std::bad_alloc();
        }
    }

    Step throwsIn;
};

class PipelineWorkerThrow : public testing::TestWithParam<ThrowCase> {};

TEST_P(PipelineWorkerThrow, FailsThePipelineWithTheFrameAndTheReason)
{
    ThrowingSink sink(GetParam().throwsIn);
    // The case labels pair 0 workers with work on the caller and 2 with work on workers.
    FramePipeline pipeline(sink, Width, Height, GetParam().workers, 2);
    std::int64_t acquired = 0;
    // acquire returns nullptr once the pipeline has failed, ending the loop; the test expects that
    // before all eight frames are taken.
    for (; acquired < Frames; ++acquired) {
        FramePipeline::Slot* slot = pipeline.acquire(acquired);
        if (slot == nullptr) {
            break;
        }
        // Four bytes a pixel: 4 x 2 x 4 = 32 zero bytes.
        slot->raw.assign(static_cast<std::size_t>(Width * Height) * 4, 0);
        pipeline.submit(slot);
    }
    std::string error;

    EXPECT_FALSE(pipeline.finish(&error));
    EXPECT_EQ(error, "frame 2 could not be written: std::bad_alloc");
    EXPECT_LT(acquired, Frames) << "frames were still taken after the failure";
    // In all four cases only frames 0 and 1 reach written, in order: nothing after frame 2 is
    // written, even with workers.
    EXPECT_EQ(sink.written, (std::vector<std::int64_t>{0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Steps, PipelineWorkerThrow,
                         testing::Values(ThrowCase{"prepare_on_the_caller", 0, Step::Prepare},
                                         ThrowCase{"write_on_the_caller", 0, Step::Write},
                                         ThrowCase{"prepare_on_workers", 2, Step::Prepare},
                                         ThrowCase{"write_on_workers", 2, Step::Write}),
                         [](const testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.label); });

} // namespace
