/*
 * Deleters that let std::unique_ptr own FFmpeg codec contexts, frames, packets, scaler and
 * resampler contexts, each calling the matching FFmpeg free function, so an owner that is reset or
 * goes out of scope releases its object.
 */
#pragma once

// Owners for the FFmpeg objects this layer makes; only platform sources include this.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace platform::ffmpeg {

struct CodecFree {
    // The FFmpeg call takes the pointer's address, so the deleter passes its own parameter; that
    // local copy is what gets nulled, not the owner's pointer.
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    // sws_freeContext takes the plain pointer, unlike the others here.
    void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};
struct ResampleFree {
    void operator()(SwrContext* resample) const { swr_free(&resample); }
};

using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scale = std::unique_ptr<SwsContext, ScaleFree>;
using Resample = std::unique_ptr<SwrContext, ResampleFree>;

} // namespace platform::ffmpeg
