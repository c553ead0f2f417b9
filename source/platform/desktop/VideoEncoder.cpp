/*
 * Writes a video file with FFmpeg from packed RGB24 pictures and interleaved stereo 16-bit sound.
 * open chooses a Recipe for the kind, builds the muxer and a video and an audio encoder, and
 * writes the header. addFrame converts and encodes one picture, while addAudio converts samples
 * into a FIFO from which encodeAudioFrames cuts whole encoder frames. finish drains everything and
 * writes the trailer. All FFmpeg objects live in VideoEncoder::State, and every failure stores its
 * text in failure, read through error(). Calls go open, then any mix of addFrame and addAudio,
 * then finish once.
 */
#include "platform/VideoEncoder.h"

#include "platform/FFmpegHandles.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {

namespace {

// Muxer and encoder names as FFmpeg knows them, the pixel format given to the video encoder, and
// the audio rate and bit rate.
struct Recipe {
    const char* muxer;
    const char* videoCodec;
    AVPixelFormat pixelFormat;
    const char* audioCodec;
    int audioRate; // 0: the PCM's own
    std::int64_t audioBitRate;
};

// Mkv is lossless, FFV1 with FLAC at the tune's rate; Webm and Mp4 use compressed codecs at 48
// kHz. Any value not listed gets the Mp4 recipe.
Recipe recipeFor(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Mkv:
        return {"matroska", "ffv1", AV_PIX_FMT_0RGB32, "flac", 0, 0};
    case VideoKind::Webm:
        return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", 48000, 128000};
    case VideoKind::Mp4:
        break;
    }
    // Video sites take 48 kHz sound; the tune's own rate may be any.
    return {"mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", 48000, 192000};
}

// Encoder options: constant quality, fast enough to keep up with the renderer.
void setVideoOptions(VideoKind kind, AVCodecContext* context)
{
    // Encoder-specific options live in the codec's private data, not in the context itself.
    void* options = context->priv_data;
    switch (kind) {
    case VideoKind::Mp4:
        // The fastest preset: at this quality it costs a third of "veryfast"'s time a frame for
        // about twice the bytes, which a video site's own encoding takes away again.
        av_opt_set(options, "preset", "ultrafast", 0);
        av_opt_set(options, "crf", "18", 0);
        break;
    case VideoKind::Mkv:
        // Every frame a key frame, in independent slices: cut anywhere, encode on all cores.
        // Slices are cut by the picture's size alone, never by the thread count, so the bytes
        // are the same on any machine and every run.
        context->gop_size = 1;
        context->level = 3;
        av_opt_set_int(options, "slicecrc", 1, 0);
        context->slices = 4;
        context->thread_type = FF_THREAD_SLICE;
        break;
    case VideoKind::Webm:
        // With no bit rate target, crf alone sets the quality; realtime and cpu-used 8 favour
        // speed, and row-mt spreads rows over threads.
        context->bit_rate = 0;
        av_opt_set(options, "crf", "32", 0);
        av_opt_set(options, "deadline", "realtime", 0);
        av_opt_set_int(options, "cpu-used", 8, 0);
        av_opt_set_int(options, "row-mt", 1, 0);
        break;
    }
}

std::string describe(int code)
{
    // Zeroed first, so the text stays terminated even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

struct Track {
    ffmpeg::Codec codec;
    AVStream* stream = nullptr;
};

} // namespace

// Everything one encoder owns. The destructor closes the output whether or not open or finish
// completed, including when open failed before the file existed.
struct VideoEncoder::State {
    ~State()
    {
        if (format != nullptr) {
            // A file that got a header but no successful finish still has its trailer written;
            // finish sets finished before writing its own, so no trailer is written twice.
            if (headerWritten && !finished) {
                av_write_trailer(format);
            }
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // A code of 0 means there is no FFmpeg error to add, and a negative code appends FFmpeg's text
    // for it. Returns false, so callers can return its result.
    bool fail(const std::string& what, int code)
    {
        failure = what + (code < 0 ? ": " + describe(code) : std::string());
        return false;
    }

    bool openTrack(Track& track, const char* codecName, const std::function<void(AVCodecContext*)>& configure);
    bool openVideo();
    bool openAudio();
    bool send(Track& track, AVFrame* frame);
    bool encodeAudioFrames(bool flush);

    std::string path;
    VideoSettings settings;
    Recipe recipe{};
    AVFormatContext* format = nullptr;
    bool headerWritten = false;
    bool finished = false;
    Track video;
    Track audio;
    ffmpeg::Frame picture;
    ffmpeg::Frame sound;
    ffmpeg::Packet packet{av_packet_alloc()};
    ffmpeg::Scale scale;
    ffmpeg::Resample resample;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo;
    std::int64_t framesWritten = 0;
    std::int64_t samplesWritten = 0;
    std::string failure;
};

// Order matters here. The header flag and configure must come before avcodec_open2, and the
// stream's parameters are copied only from the opened encoder. The stream starts with the
// encoder's time base, but the muxer may change it when the header is written, which is why send
// rescales every packet.
bool VideoEncoder::State::openTrack(Track& track, const char* codecName,
                                    const std::function<void(AVCodecContext*)>& configure)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (codec == nullptr) {
        return fail(std::string("this FFmpeg has no ") + codecName + " encoder", 0);
    }
    track.codec.reset(avcodec_alloc_context3(codec));
    if (!track.codec) {
        return fail("out of memory", 0);
    }
    AVCodecContext* context = track.codec.get();
    // No dates, versions or random identifiers: the same input gives the same file.
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    // Containers that keep codec headers once for the whole file want them out of band rather than
    // in the stream.
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    configure(context);
    if (const int code = avcodec_open2(context, codec, nullptr); code < 0) {
        return fail(std::string("cannot open the ") + codecName + " encoder", code);
    }
    track.stream = avformat_new_stream(format, nullptr);
    if (track.stream == nullptr) {
        return fail("out of memory", 0);
    }
    track.stream->time_base = context->time_base;
    if (const int code = avcodec_parameters_from_context(track.stream->codecpar, context); code < 0) {
        return fail("cannot set up the stream", code);
    }
    return true;
}

bool VideoEncoder::State::openVideo()
{
    // 4:2:0 needs even sizes; an odd last row or column is dropped.
    const bool subsampled = recipe.pixelFormat == AV_PIX_FMT_YUV420P;
    // Clears the lowest bit: 641 by 481 becomes 640 by 480.
    const int width = subsampled ? settings.width & ~1 : settings.width;
    const int height = subsampled ? settings.height & ~1 : settings.height;
    const bool opened = openTrack(video, recipe.videoCodec, [&](AVCodecContext* context) {
        context->width = width;
        context->height = height;
        context->pix_fmt = recipe.pixelFormat;
        context->time_base = AVRational{1, settings.fps};
        context->framerate = AVRational{settings.fps, 1};
        // Zero lets FFmpeg choose the thread count.
        context->thread_count = 0;
        if (subsampled) {
            // Tags the colours as SMPTE 170M with limited range, the matrix and range swscale
            // produces by default, so players decode them as converted.
            context->colorspace = AVCOL_SPC_SMPTE170M;
            context->color_primaries = AVCOL_PRI_SMPTE170M;
            context->color_trc = AVCOL_TRC_SMPTE170M;
            context->color_range = AVCOL_RANGE_MPEG;
        } else {
            context->colorspace = AVCOL_SPC_RGB;
        }
        setVideoOptions(settings.kind, context);
    });
    if (!opened) {
        return false;
    }
    video.stream->avg_frame_rate = AVRational{settings.fps, 1};
    // Allocated once at the encoder's size and reused for every frame; addFrame makes it writable
    // each time.
    picture.reset(av_frame_alloc());
    picture->format = recipe.pixelFormat;
    picture->width = width;
    picture->height = height;
    if (const int code = av_frame_get_buffer(picture.get(), 0); code < 0) {
        return fail("out of memory", code);
    }
    if (subsampled) {
        // Scales the full source size to the even size while converting to 4:2:0. 0RGB32 needs no
        // scaler, because addFrame repacks those bytes itself.
        scale.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, width, height,
                                   AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                                   nullptr, nullptr));
        if (!scale) {
            return fail("cannot convert RGB to YUV", 0);
        }
    }
    return true;
}

bool VideoEncoder::State::openAudio()
{
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.audioCodec);
    // A recipe rate of 0 keeps the sound's own rate. Below, an encoder that lists no formats is
    // given 16-bit, and a missing encoder is reported by openTrack.
    const int rate = recipe.audioRate > 0 ? recipe.audioRate : settings.sampleRate;
    // The first sample format the encoder takes.
    const AVSampleFormat sampleFormat =
        codec != nullptr && codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    const bool opened = openTrack(audio, recipe.audioCodec, [&](AVCodecContext* context) {
        context->sample_rate = rate;
        context->sample_fmt = sampleFormat;
        context->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        context->time_base = AVRational{1, rate};
        context->bit_rate = recipe.audioBitRate;
    });
    if (!opened) {
        return false;
    }
    AVCodecContext* context = audio.codec.get();
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // A resampler exists only when the encoder's format or rate differs from the input's 16-bit
    // stereo at settings.sampleRate. Otherwise addAudio writes samples straight into the FIFO.
    if (sampleFormat != AV_SAMPLE_FMT_S16 || rate != settings.sampleRate) {
        SwrContext* made = nullptr;
        if (swr_alloc_set_opts2(&made, &stereo, sampleFormat, rate, &stereo, AV_SAMPLE_FMT_S16, settings.sampleRate,
                                0, nullptr) < 0 ||
            swr_init(made) < 0) {
            swr_free(&made);
            return fail("cannot convert the sound for " + std::string(recipe.audioCodec), 0);
        }
        resample.reset(made);
    }
    // The FIFO grows as needed; this is only its starting size.
    fifo.reset(av_audio_fifo_alloc(sampleFormat, 2, std::max(context->frame_size, 4096)));
    sound.reset(av_frame_alloc());
    if (!fifo || !sound) {
        return fail("out of memory", 0);
    }
    return true;
}

bool VideoEncoder::State::send(Track& track, AVFrame* frame)
{
    // A null frame starts the encoder's drain, and the loop then collects every packet it is ready
    // to give.
    if (const int code = avcodec_send_frame(track.codec.get(), frame); code < 0) {
        return fail("cannot encode " + path, code);
    }
    while (true) {
        const int code = avcodec_receive_packet(track.codec.get(), packet.get());
        // EAGAIN means more input is needed, and EOF that the drain is complete.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        if (code < 0) {
            return fail("cannot encode " + path, code);
        }
        // Each picture lasts one frame, so the file lasts as many frames as it holds.
        if (&track == &video && packet->duration == 0) {
            packet->duration = 1;
        }
        packet->stream_index = track.stream->index;
        // Converts from the codec's time base to the stream's: with 1/30 and a muxer time base of
        // 1/1000, pts 3 becomes 100.
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        // The write takes over the packet's data and leaves it blank, so the same packet serves
        // the next receive.
        if (const int written = av_interleaved_write_frame(format, packet.get()); written < 0) {
            return fail("cannot write " + path, written);
        }
    }
}

// Whole encoder frames from the queue; with flush, the short rest too.
bool VideoEncoder::State::encodeAudioFrames(bool flush)
{
    AVCodecContext* context = audio.codec.get();
    // A frame_size of 0 means the encoder takes any frame length, and 4096 is used then.
    const int size = context->frame_size > 0 ? context->frame_size : 4096;
    // With a frame size of 1024 and 2500 samples queued, two frames go out and 452 wait; a flush
    // sends those 452 as one short frame.
    while (av_audio_fifo_size(fifo.get()) >= size || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
        // Each frame gets a fresh buffer, since the encoder may still hold the previous one.
        av_frame_unref(sound.get());
        sound->nb_samples = std::min(size, av_audio_fifo_size(fifo.get()));
        sound->format = context->sample_fmt;
        sound->sample_rate = context->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &context->ch_layout);
        if (const int code = av_frame_get_buffer(sound.get(), 0); code < 0) {
            return fail("out of memory", code);
        }
        av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(sound->data), sound->nb_samples);
        // pts counts samples, in the encoder's time base of 1/rate.
        sound->pts = samplesWritten;
        samplesWritten += sound->nb_samples;
        if (!send(audio, sound.get())) {
            return false;
        }
    }
    return true;
}

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state(std::move(state)) {}

VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::open(const std::string& path, const VideoSettings& settings,
                                                 std::string* error)
{
    auto state = std::make_unique<State>();
    state->path = path;
    state->settings = settings;
    state->recipe = recipeFor(settings.kind);
    av_log_set_level(AV_LOG_ERROR);
    // Copies the recorded failure into *error; returning then drops the state, whose destructor
    // closes what was made.
    const auto failed = [&]() {
        *error = state->failure;
        return nullptr;
    };
    if (const int code = avformat_alloc_output_context2(&state->format, nullptr, state->recipe.muxer, path.c_str());
        code < 0) {
        state->fail("cannot make a " + std::string(state->recipe.muxer) + " file", code);
        return failed();
    }
    // The muxer writes bit-exact output as well as the encoders.
    state->format->flags |= AVFMT_FLAG_BITEXACT;
    // Video is created first, so it is the file's first stream.
    if (!state->openVideo() || !state->openAudio()) {
        return failed();
    }
    // The file is opened only after both streams exist, and the header below needs it open.
    if (const int code = avio_open(&state->format->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0) {
        state->fail("cannot write " + path, code);
        return failed();
    }
    AVDictionary* options = nullptr;
    if (settings.kind == VideoKind::Mp4) {
        // The index first, so that playing can start while the file downloads.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    const int code = avformat_write_header(state->format, &options);
    av_dict_free(&options);
    if (code < 0) {
        state->fail("cannot write " + path, code);
        return failed();
    }
    // Only from here does the destructor write a trailer.
    state->headerWritten = true;
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(state)));
}

bool VideoEncoder::addFrame(const std::uint8_t* rgb)
{
    AVFrame* picture = state->picture.get();
    // The encoder may still hold the last picture's buffer; if so this gives the frame a copy, so
    // that overwriting leaves the queued picture intact.
    if (const int code = av_frame_make_writable(picture); code < 0) {
        return state->fail("out of memory", code);
    }
    // rgb must hold settings.width by settings.height packed pixels of three bytes; with the
    // scaler, the odd last row or column is dropped while scaling.
    const int width = state->settings.width;
    const int height = state->settings.height;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    if (state->scale) {
        const std::uint8_t* const source[] = {rgb};
        const int sourceStride[] = {static_cast<int>(stride)};
        sws_scale(state->scale.get(), source, sourceStride, 0, height, picture->data, picture->linesize);
    } else {
        // 32-bit words 0x00RRGGBB: the same bytes, only rearranged, so the file keeps them exactly.
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* from = rgb + stride * static_cast<std::size_t>(y);
            std::uint8_t* to = picture->data[0] + static_cast<std::ptrdiff_t>(picture->linesize[0]) * y;
            for (int x = 0; x < width; ++x, from += 3, to += 4) {
                // A pixel 10, 20, 30 becomes the word 0x000A141E, stored in the machine's byte
                // order, which is how AV_PIX_FMT_0RGB32 lays out its pixels.
                const std::uint32_t word = static_cast<std::uint32_t>(from[0]) << 16 |
                                           static_cast<std::uint32_t>(from[1]) << 8 | from[2];
                std::memcpy(to, &word, sizeof word);
            }
        }
    }
    // pts counts frames, in the encoder's time base of 1/fps.
    picture->pts = state->framesWritten++;
    return state->send(state->video, picture);
}

bool VideoEncoder::addAudio(const std::int16_t* samples, std::size_t frames)
{
    // frames counts stereo pairs, so samples holds twice as many values, left then right; zero
    // frames do nothing.
    if (frames == 0) {
        return true;
    }
    State& s = *state;
    if (!s.resample) {
        // Without a resampler the encoder takes interleaved 16-bit at this rate, so the caller's
        // samples go into the FIFO as they are.
        void* planes[] = {const_cast<std::int16_t*>(samples)};
        if (av_audio_fifo_write(s.fifo.get(), planes, static_cast<int>(frames)) < 0) {
            return s.fail("out of memory", 0);
        }
        return s.encodeAudioFrames(false);
    }
    // Room for these frames plus what the resampler still buffers.
    const int room = swr_get_out_samples(s.resample.get(), static_cast<int>(frames));
    std::uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, room, s.audio.codec->sample_fmt, 0) < 0) {
        return s.fail("out of memory", 0);
    }
    const std::uint8_t* input[] = {reinterpret_cast<const std::uint8_t*>(samples)};
    // A null samples, passed only by finish, drains the resampler without new input.
    const int made = samples != nullptr
                         ? swr_convert(s.resample.get(), converted, room, input, static_cast<int>(frames))
                         : swr_convert(s.resample.get(), converted, room, nullptr, 0);
    const bool queued = made >= 0 && av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(converted), made) >= 0;
    // The converted buffers are freed whether or not queuing worked.
    av_freep(&converted[0]);
    av_freep(&converted);
    return queued ? s.encodeAudioFrames(false) : s.fail("cannot convert the sound", 0);
}

bool VideoEncoder::finish()
{
    State& s = *state;
    if (s.resample) {
        // What the resampler still holds: ask for the rest with no new input.
        const int rest = swr_get_out_samples(s.resample.get(), 0);
        if (rest > 0 && !addAudio(nullptr, static_cast<std::size_t>(rest))) {
            return false;
        }
    }
    // The last short audio frame reaches the encoder before its drain, and both encoders are
    // drained before the trailer.
    if (!s.encodeAudioFrames(true) || !s.send(s.audio, nullptr) || !s.send(s.video, nullptr)) {
        return false;
    }
    // Set before the trailer, so the destructor never writes a second one even if this one fails.
    s.finished = true;
    if (const int code = av_write_trailer(s.format); code < 0) {
        return s.fail("cannot write " + s.path, code);
    }
    if (const int code = avio_closep(&s.format->pb); code < 0) {
        return s.fail("cannot write " + s.path, code);
    }
    return true;
}

// Empty until a step fails; the reference lives as long as the encoder.
const std::string& VideoEncoder::error() const
{
    return state->failure;
}

} // namespace platform
