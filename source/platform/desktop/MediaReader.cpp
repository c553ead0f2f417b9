/*
 * Opens a media file with FFmpeg and decodes its best video stream and its best audio stream. The
 * results go into a MediaContents: the container name, the duration, a description of each stream,
 * one timestamp per decoded picture, optionally each picture as RGB24, and all sound as
 * interleaved stereo 16-bit samples. readMedia resets the contents and hands them to a Decoding.
 * Its run method opens the file and decoders, feeds every packet of those two streams to its
 * decoder, and drains the frames through takePicture or takeSound. Converters are built on the
 * first frame that needs them and then kept for the rest of the run.
 */
#include "platform/MediaReader.h"

#include "platform/FFmpegHandles.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// avformat_close_input wants the address of the pointer, so the deleter closes a local copy of it.
struct InputClose {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};


// Returns an opened decoder, or null when no decoder exists for the codec or when allocating,
// copying the stream's parameters or opening fails; run turns that null into a "cannot decode"
// error.
ffmpeg::Codec openDecoder(const AVStream* stream)
{
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    ffmpeg::Codec codec(decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return nullptr;
    }
    return codec;
}

// Any stream that is not video is described as audio; run calls this only for the chosen video and
// audio streams. An unknown pixel format leaves pixelFormat empty.
MediaStream describe(const AVStream* stream)
{
    const AVCodecParameters* parameters = stream->codecpar;
    MediaStream info;
    info.present = true;
    info.codec = avcodec_get_name(parameters->codec_id);
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
        const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
        info.pixelFormat = format != nullptr ? format : "";
        info.width = parameters->width;
        info.height = parameters->height;
    } else {
        info.sampleRate = parameters->sample_rate;
        info.channels = parameters->ch_layout.nb_channels;
    }
    return info;
}

// One decode of one file into contents, held by reference, so the MediaContents must outlive it.
// The single frame is reused for every decoded frame; videoIndex, set by run, lets drain tell
// pictures from sound.
class Decoding {
public:
    Decoding(MediaContents& contents, bool keepFrames) : contents(contents), keepFrames(keepFrames) {}

    bool run(const std::string& path, std::string* error);

private:
    bool drain(AVCodecContext* codec, const AVStream* stream);
    bool takePicture(const AVStream* stream);
    bool takeSound();

    MediaContents& contents;
    bool keepFrames;
    ffmpeg::Frame frame{av_frame_alloc()};
    ffmpeg::Scale scale;
    ffmpeg::Resample resample;
    int videoIndex = -1;
};

bool Decoding::takePicture(const AVStream* stream)
{
    // The stamp counts in the stream's time base: 3003 with a time base of 1/30000 gives 0.1001
    // seconds, and a frame with no stamp is recorded at 0. Times are kept even when pictures are
    // not.
    const std::int64_t stamp = frame->best_effort_timestamp;
    contents.frameTimes.push_back(stamp == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stamp) * av_q2d(stream->time_base));
    if (!keepFrames) {
        return true;
    }
    // The cached context is reused while size and format stay the same and replaced when they
    // change, so frames that change size still convert. Source and target sizes match, so only the
    // pixel format changes.
    scale.reset(sws_getCachedContext(scale.release(), frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                     AV_PIX_FMT_RGB24, SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr));
    if (!scale) {
        return false;
    }
    // Packed rows with no padding: 320 by 240 gives 230400 bytes.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
    std::uint8_t* const planes[] = {rgb.data()};
    const int strides[] = {frame->width * 3};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    contents.frames.push_back(std::move(rgb));
    return true;
}

bool Decoding::takeSound()
{
    // Built from the first audio frame's layout, format and rate, converting to stereo 16-bit at
    // that same rate.
    if (!resample) {
        SwrContext* made = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(made) < 0) {
            swr_free(&made);
            return false;
        }
        resample.reset(made);
    }
    const std::size_t at = contents.sound.size();
    // Room for every input sample in both channels, then cut back to what swr_convert produced:
    // 1024 samples grow sound by 2048 entries, and a failed conversion trims the growth away
    // entirely.
    contents.sound.resize(at + static_cast<std::size_t>(frame->nb_samples) * 2);
    std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(contents.sound.data() + at)};
    const int made = swr_convert(resample.get(), out, frame->nb_samples,
                                 const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    contents.sound.resize(at + static_cast<std::size_t>(std::max(made, 0)) * 2);
    return made >= 0;
}

bool Decoding::drain(AVCodecContext* codec, const AVStream* stream)
{
    while (true) {
        // EAGAIN means the decoder needs more packets, and EOF that it was flushed and is empty;
        // neither is an error.
        const int code = avcodec_receive_frame(codec, frame.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        if (code < 0) {
            return false;
        }
        const bool kept = stream->index == videoIndex ? takePicture(stream) : takeSound();
        // Unreferenced before kept is checked, so the frame is empty for the next receive whatever
        // the outcome.
        av_frame_unref(frame.get());
        if (!kept) {
            return false;
        }
    }
}

bool Decoding::run(const std::string& path, std::string* error)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        *error = "cannot open " + path;
        return false;
    }
    const std::unique_ptr<AVFormatContext, InputClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        *error = "cannot read the streams of " + path;
        return false;
    }
    contents.container = format->iformat->name;
    // The duration counts in AV_TIME_BASE units, microseconds: 2500000 gives 2.5 seconds; an
    // unknown duration gives 0.
    contents.durationSeconds =
        format->duration == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(format->duration) / AV_TIME_BASE;
    videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ffmpeg::Codec video = videoIndex >= 0 ? openDecoder(format->streams[videoIndex]) : nullptr;
    ffmpeg::Codec audio = audioIndex >= 0 ? openDecoder(format->streams[audioIndex]) : nullptr;
    // A missing stream is allowed, but a stream that exists and cannot be decoded fails the whole
    // read.
    if ((videoIndex >= 0 && !video) || (audioIndex >= 0 && !audio)) {
        *error = "cannot decode " + path;
        return false;
    }
    if (video) {
        contents.video = describe(format->streams[videoIndex]);
    }
    if (audio) {
        contents.audio = describe(format->streams[audioIndex]);
    }
    const ffmpeg::Packet packet(av_packet_alloc());
    bool good = true;
    while (good && av_read_frame(format.get(), packet.get()) >= 0) {
        AVCodecContext* codec = packet->stream_index == videoIndex   ? video.get()
                                : packet->stream_index == audioIndex ? audio.get()
                                                                     : nullptr;
        if (codec != nullptr) {
            good = avcodec_send_packet(codec, packet.get()) >= 0 &&
                   drain(codec, format->streams[packet->stream_index]);
        }
        av_packet_unref(packet.get());
    }
    // A null packet puts each decoder into draining mode, and drain collects the frames it still
    // held; video is flushed before audio, and a failure skips the rest.
    for (const auto& [codec, index] : {std::pair{video.get(), videoIndex}, std::pair{audio.get(), audioIndex}}) {
        if (good && codec != nullptr) {
            good = avcodec_send_packet(codec, nullptr) >= 0 && drain(codec, format->streams[index]);
        }
    }
    if (!good) {
        *error = "cannot decode " + path;
    }
    return good;
}

} // namespace

bool readMedia(const std::string& path, bool keepFrames, MediaContents* contents, std::string* error)
{
    *contents = MediaContents{};
    // From here on FFmpeg logs only errors, for the whole process.
    av_log_set_level(AV_LOG_ERROR);
    Decoding decoding(*contents, keepFrames);
    return decoding.run(path, error);
}

} // namespace platform
