/*
 * Writes the media files that the tests play, encoding synthetic pictures and sounds through
 * FFmpeg. For each file a Muxer owns the output and one Encoder per stream owns a codec and a
 * reusable frame. The streams must be opened before the header is written, because the header
 * describes them; then frames pass through Drain into the container, and Finish flushes the
 * encoders and writes the trailer. WriteFixtures makes the whole set and derives the damaged files
 * from intact ones.
 */
#include "media_gen.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace MediaGen {
namespace fs = std::filesystem;

namespace {

// FFmpeg reports failure as a negative code. Zero and positive results pass, which
// avformat_write_header needs, since it may return 1 on success.
void Check(int rc, const char* what) {
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

struct Encoder {
    // Owned by the muxer's format context and freed with it, so the destructor leaves it alone.
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    // Position of the next audio frame to encode, in samples per channel. It lasts between
    // FeedAudio calls; video takes its timestamps from the frame loop instead.
    std::int64_t next = 0;
    ~Encoder() {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

struct Muxer {
    AVFormatContext* format = nullptr;
    AVPacket* packet = av_packet_alloc();
    // The container is chosen by name and not guessed from the file's extension.
    explicit Muxer(const fs::path& path, const std::string& container) {
        Check(avformat_alloc_output_context2(&format, nullptr, container.c_str(), path.c_str()), "output");
        Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "open output");
    }
    ~Muxer() {
        av_packet_free(&packet);
        if (format) {
            // The file is closed first: avformat_free_context does not close it, and the handle is
            // a member of the context.
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    // Sends one frame and writes every packet that is ready, which may be none or several. A null
    // frame tells the encoder to give up what it still holds. Reading until EAGAIN (more input
    // wanted) or EOF (flushed) leaves the encoder ready for the next frame.
    void Drain(Encoder& e, AVFrame* frame) {
        Check(avcodec_send_frame(e.codec, frame), "encode");
        for (;;) {
            int rc = avcodec_receive_packet(e.codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            Check(rc, "encode");
            // The muxer may replace the stream's time base when it writes the header, so
            // timestamps are converted here. With 25 fps and a stream base of 1/1000, frame 3
            // becomes 120.
            av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
            packet->stream_index = e.stream->index;
            // Takes over the packet's data and leaves the packet blank, so it can be used again
            // without an unref. It also orders packets of the two streams by time.
            Check(av_interleaved_write_frame(format, packet), "write");
        }
    }
};

std::unique_ptr<Encoder> OpenVideo(Muxer& m, const VideoSpec& clip) {
    auto e = std::make_unique<Encoder>();
    const AVCodec* codec = avcodec_find_encoder_by_name(clip.videoCodec.c_str());
    if (!codec) throw std::runtime_error("no encoder " + clip.videoCodec);
    e->stream = avformat_new_stream(m.format, nullptr);
    e->codec = avcodec_alloc_context3(codec);
    e->codec->width = clip.width;
    e->codec->height = clip.height;
    e->codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so a frame's pts is simply its number.
    e->codec->time_base = AVRational{1, clip.fps};
    e->codec->framerate = AVRational{clip.fps, 1};
    e->codec->gop_size = clip.gop;
    // These tags, limited range and the BT.601 matrix, must agree with the conversion set up in
    // WriteBars; otherwise a player would turn the colours back differently.
    e->codec->color_range = AVCOL_RANGE_MPEG;
    e->codec->colorspace = AVCOL_SPC_BT470BG;
    // Some containers keep the codec's headers once in the file header instead of in the stream.
    // The flag has to be set before the encoder is opened.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) e->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    // preset and crf belong to libx264; any other encoder gets the options of the libvpx branch. A
    // lower crf means better quality and a larger file.
    if (clip.videoCodec == "libx264") {
        av_dict_set(&opts, "preset", clip.fast ? "ultrafast" : "medium", 0);
        av_dict_set(&opts, "crf", clip.fast ? "23" : "8", 0);
    } else {
        av_dict_set(&opts, "deadline", "realtime", 0);
        av_dict_set(&opts, "cpu-used", "8", 0);
        e->codec->bit_rate = 4'000'000;
        // The upper bound on the quantiser keeps the quality up in spite of the fast settings.
        e->codec->qmin = 2;
        e->codec->qmax = 10;
    }
    // With automatic threading the output could depend on the machine's number of cores.
    e->codec->thread_count = 1;
    Check(avcodec_open2(e->codec, codec, &opts), "open video encoder");
    // avcodec_open2 takes out the options it knows and leaves the others in the dictionary, which
    // still has to be freed.
    av_dict_free(&opts);
    Check(avcodec_parameters_from_context(e->stream->codecpar, e->codec), "video parameters");
    e->stream->time_base = e->codec->time_base;
    e->stream->avg_frame_rate = AVRational{clip.fps, 1};
    e->frame = av_frame_alloc();
    e->frame->format = AV_PIX_FMT_YUV420P;
    e->frame->width = clip.width;
    e->frame->height = clip.height;
    // Allocates from the format and size, so those are set first.
    Check(av_frame_get_buffer(e->frame, 0), "video frame");
    return e;
}

std::unique_ptr<Encoder> OpenAudio(Muxer& m, const std::string& codecName, int rate, int channels) {
    auto e = std::make_unique<Encoder>();
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec) throw std::runtime_error("no encoder " + codecName);
    e->stream = avformat_new_stream(m.format, nullptr);
    e->codec = avcodec_alloc_context3(codec);
    e->codec->sample_rate = rate;
    av_channel_layout_default(&e->codec->ch_layout, channels);
    // Takes the first format the encoder lists; PutSample must know it, or it throws.
    e->codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    e->codec->time_base = AVRational{1, rate};
    // PCM has its rate fixed by the format. For the others the rate grows with the channels:
    // stereo MP3 gets 192000, mono Vorbis 48000.
    if (codecName != "pcm_s16le") e->codec->bit_rate = (codecName == "libvorbis" ? 48000 : 96000) * channels;
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) e->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(e->codec, codec, nullptr), "open audio encoder");
    Check(avcodec_parameters_from_context(e->stream->codecpar, e->codec), "audio parameters");
    e->stream->time_base = e->codec->time_base;
    e->frame = av_frame_alloc();
    e->frame->format = e->codec->sample_fmt;
    e->frame->sample_rate = rate;
    av_channel_layout_copy(&e->frame->ch_layout, &e->codec->ch_layout);
    // Known only once the encoder is open. PCM reports 0, as it takes any size, and gets blocks of
    // 1024.
    e->frame->nb_samples = e->codec->frame_size > 0 ? e->codec->frame_size : 1024;
    Check(av_frame_get_buffer(e->frame, 0), "audio frame");
    return e;
}

// Planar formats, those ending in P, have one plane per channel; the others interleave the
// channels in the first plane. There, sample 3 of channel 1 in stereo lands at 3 * 2 + 1 = 7.
void PutSample(AVFrame* f, int channel, int index, float v, int channels) {
    // Without the clamp, a louder sample would not fit the integer formats.
    v = std::clamp(v, -1.0f, 1.0f);
    switch (f->format) {
    case AV_SAMPLE_FMT_FLTP:
        reinterpret_cast<float*>(f->data[channel])[index] = v;
        break;
    case AV_SAMPLE_FMT_FLT:
        reinterpret_cast<float*>(f->data[0])[index * channels + channel] = v;
        break;
    case AV_SAMPLE_FMT_S16P:
        reinterpret_cast<std::int16_t*>(f->data[channel])[index] =
            static_cast<std::int16_t>(std::lround(v * 32767));
        break;
    case AV_SAMPLE_FMT_S16:
        reinterpret_cast<std::int16_t*>(f->data[0])[index * channels + channel] =
            static_cast<std::int16_t>(std::lround(v * 32767));
        break;
    case AV_SAMPLE_FMT_S32P:
        // The factor lies a little below the largest 32-bit integer, so a sample of 1.0 still
        // fits.
        reinterpret_cast<std::int32_t*>(f->data[channel])[index] =
            static_cast<std::int32_t>(std::lround(v * 2147483392.0));
        break;
    default:
        throw std::runtime_error("unexpected sample format");
    }
}

// Writes audio frames up to the frame count `until`. An encoder of fixed frame sizes gets whole
// frames only, and at the last call a final one padded with silence.
void FeedAudio(Muxer& m, Encoder& e, std::int64_t until, int channels,
               const std::function<float(int, std::int64_t)>& sample, bool last = true) {
    bool fixed =
        e.codec->frame_size > 0 && !(e.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    while (e.next < until) {
        // Leaves a partial frame for the next call. With frames of 1024 and `until` at 1600, the
        // first call writes 0 to 1023 and stops; the next one goes on from 1024.
        if (fixed && !last && e.next + e.frame->nb_samples > until) return;
        // The encoder may still hold a reference to the buffer of the last frame; this makes a
        // copy if so.
        Check(av_frame_make_writable(e.frame), "writable");
        int n = static_cast<int>(std::min<std::int64_t>(e.frame->nb_samples, until - e.next));
        // A whole frame even at the end, where the loop below fills the rest with zeros. For 44100
        // samples in frames of 1152, the 39th frame holds 324 samples and 828 zeros.
        if (fixed) n = e.frame->nb_samples;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                PutSample(e.frame, c, i, e.next + i < until ? sample(c, e.next + i) : 0.0f, channels);
        // nb_samples is also the frame's capacity, which the next pass reads, so it is put back
        // after a short frame.
        int keep = e.frame->nb_samples;
        e.frame->nb_samples = n;
        e.frame->pts = e.next;
        m.Drain(e, e.frame);
        e.frame->nb_samples = keep;
        // Counts the padding too, so `next` may end up beyond `until`, which ends the loop.
        e.next += n;
    }
}

// Every encoder is flushed before the trailer, since no packet can follow it. The encoders take no
// more frames afterwards.
void Finish(Muxer& m, std::vector<Encoder*> encoders) {
    for (auto* e : encoders) m.Drain(*e, nullptr);
    Check(av_write_trailer(m.format), "trailer");
}

std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const fs::path& p, const char* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

void WriteBars(const fs::path& path, const VideoSpec& clip) {
    Muxer m(path, clip.container);
    auto video = OpenVideo(m, clip);
    std::unique_ptr<Encoder> audio;
    const int rate = 48000;
    if (!clip.audioCodec.empty()) audio = OpenAudio(m, clip.audioCodec, rate, 2);
    AVDictionary* opts = nullptr;
    // Moves the index to the front of the file once it is complete. WriteFixtures relies on this:
    // a cut bars.mp4 still has its index, while a cut mov, written without the option, loses it.
    if (clip.container == "mp4") av_dict_set(&opts, "movflags", "+faststart", 0);
    Check(avformat_write_header(m.format, &opts), "header");
    av_dict_free(&opts);

    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(clip.width) * clip.height * 3);
    SwsContext* sws = sws_getContext(clip.width, clip.height, AV_PIX_FMT_RGB24, clip.width, clip.height,
                                     AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    // Limited range, BT.601: the library's default table, said out loud.
    const int* coefs = sws_getCoefficients(SWS_CS_ITU601);
    // Full range for the RGB source (1), limited for the YUV result (0). Brightness stays at 0;
    // contrast and saturation are 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws, coefs, 1, coefs, 0, 0, 1 << 16, 1 << 16);
    // A fixed seed gives the same noise on every run.
    std::mt19937 noise(7);
    auto tone = [](int, std::int64_t i) {
        return 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 48000.0f);
    };

    for (int f = 0; f < clip.frames; ++f) {
        for (int y = 0; y < clip.height; ++y) {
            for (int x = 0; x < clip.width; ++x) {
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * clip.width + x) * 3];
                Rgb c;
                if (y < clip.height / 2) {
                    // Four bars of equal width fill the upper half: at a width of 320, x = 79 is
                    // still bar 0 and x = 80 is bar 1.
                    c = kBars[std::min(3, x * 4 / clip.width)];
                } else if (clip.noise && x >= clip.width / 2) {
                    auto v = static_cast<std::uint8_t>(noise());
                    c = {v, static_cast<std::uint8_t>(noise()), static_cast<std::uint8_t>(noise())};
                } else {
                    // The lower half has one grey per picture, computed from the frame number, so
                    // it changes with the time shown.
                    std::uint8_t g = FrameGrey(f);
                    c = {g, g, g};
                }
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
        }
        Check(av_frame_make_writable(video->frame), "writable");
        const std::uint8_t* src[1] = {rgb.data()};
        int stride[1] = {clip.width * 3};
        sws_scale(sws, src, stride, 0, clip.height, video->frame->data, video->frame->linesize);
        video->frame->pts = f;
        m.Drain(*video, video->frame);
        // Brings the sound up to the end of this picture, 1600 samples a picture at 30 fps.
        // Multiplying before dividing keeps rounding errors from adding up. Only the last picture
        // allows a padded audio frame.
        if (audio)
            FeedAudio(m, *audio, static_cast<std::int64_t>(f + 1) * rate / clip.fps, 2, tone,
                      f + 1 == clip.frames);
    }
    sws_freeContext(sws);
    std::vector<Encoder*> all{video.get()};
    if (audio) all.push_back(audio.get());
    Finish(m, all);
}

void WriteSound(const fs::path& path, const AudioSpec& clip,
                const std::function<float(int channel, std::int64_t frame)>& sample) {
    Muxer m(path, clip.container);
    auto audio = OpenAudio(m, clip.codec, clip.rate, clip.channels);
    Check(avformat_write_header(m.format, nullptr), "header");
    // Feeds the whole sound in one call, so the default `last` applies and the end is padded if
    // need be; 31 s at 22050 Hz makes 683550 frames.
    FeedAudio(m, *audio, static_cast<std::int64_t>(std::llround(clip.seconds * clip.rate)), clip.channels,
              sample);
    Finish(m, {audio.get()});
}

void WriteFixtures(const fs::path& folder) {
    fs::create_directories(folder);
    // The inner lambda captures the pitch and rate by value, since it outlives this call. It
    // ignores the channel, so stereo files get the same tone on both sides.
    auto sine = [](float hz, int rate) {
        return
            [hz, rate](int, std::int64_t i) { return 0.5f * std::sin(2.0f * 3.14159265f * hz * i / rate); };
    };
    WriteSound(folder / "dc.wav", {.seconds = 2.0}, [](int, std::int64_t) { return 0.5f; });
    WriteSound(folder / "stereo.wav", {.channels = 2},
               [](int c, std::int64_t) { return c == 0 ? 0.5f : -0.25f; });
    // Its value tells its time: 0 at the start, 1 after a second.
    WriteSound(folder / "ramp.wav", {}, [](int, std::int64_t i) { return static_cast<float>(i) / 48000.0f; });
    WriteSound(folder / "tone.ogg", {.container = "ogg", .codec = "libvorbis", .rate = 44100},
               sine(440, 44100));
    WriteSound(folder / "tone.mp3", {.container = "mp3", .codec = "libmp3lame", .rate = 44100, .channels = 2},
               sine(440, 44100));
    WriteSound(folder / "long.ogg",
               {.container = "ogg", .codec = "libvorbis", .rate = 22050, .seconds = 31.0}, sine(220, 22050));

    WriteBars(folder / "bars.mp4", {});
    WriteBars(folder / "bars.webm", {.container = "webm", .videoCodec = "libvpx", .audioCodec = "libvorbis"});
    WriteBars(folder / "noise.mp4",
              {.audioCodec = "", .width = 320, .height = 240, .frames = 60, .noise = true});

    // Damaged media: a cut file whose index was at its end, a cut file whose index is whole,
    // a file of noise, and a file whose middle was overwritten.
    WriteBars(folder / "plain.mov", {.container = "mov"});
    auto plain = ReadAll(folder / "plain.mov");
    // The mov has its index behind the media data, so the first half holds data but no index.
    WriteAll(folder / "cut_index.mp4", plain.data(), plain.size() / 2);
    fs::remove(folder / "plain.mov");
    auto bars = ReadAll(folder / "bars.mp4");
    WriteAll(folder / "cut_data.mp4", bars.data(), bars.size() * 6 / 10);
    std::vector<char> junk(4096);
    // One seeded generator serves both the junk and the scribbling below, so the bytes written
    // there depend on the order of these steps.
    std::mt19937 rng(3);
    for (auto& b : junk) b = static_cast<char>(rng());
    WriteAll(folder / "junk.ogg", junk.data(), junk.size());
    auto scribbled = bars;
    // Overwrites every seventh byte of the middle third; the size and the outer thirds stay as
    // they were.
    for (std::size_t i = scribbled.size() / 3; i < scribbled.size() * 2 / 3; i += 7)
        scribbled[i] = static_cast<char>(rng());
    WriteAll(folder / "scribbled.mp4", scribbled.data(), scribbled.size());
}

} // namespace MediaGen
