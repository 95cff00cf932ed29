// FFmpeg behind the music player and the movie player: one track reader
// (demux + decode of the best stream of a kind), swresample for sound and
// swscale for pictures. Packets that do not decode are skipped; a track whose
// data stops decoding simply ends there.
#include "media/desktop/av_decoder.h"

#include <algorithm>
#include <cmath>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/rgba_image.h"

namespace {

// Sanity limits on what a file may state about itself.
constexpr int kMaxChannels = 32;
constexpr int kMaxSampleRate = 1000000;
constexpr int kMaxSourceSide = 16384;
constexpr int kRowSlack = 64;  // bytes

// Whether a picture of the stated size stays within the sides and the pixel
// budget that decoded pictures have.
bool WithinPictureBudget(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxSourceSide && height <= kMaxSourceSide &&
           int64_t{width} * height <= kMaxPicturePixels;
}

// Whether the header states a picture beyond the budget in any video stream;
// a size the header leaves open (0) is checked once the stream is analysed.
bool StatesPictureBeyondBudget(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->width == 0 || par->height == 0) continue;
        if (!WithinPictureBudget(par->width, par->height)) return true;
    }
    return false;
}

// A media player shows no error messages of its own; neither does FFmpeg here.
void QuietLogs() {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

double ToMs(int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base) * 1000.0; }

// An open file with a decoder on its best stream of one kind.
struct TrackReader {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    int stream = -1;
    bool draining = false;  // the file is read to its end; the decoder gives out what it holds
    bool done = false;

    bool Open(const char* path, AVMediaType type, int threads) {
        QuietLogs();
        if (!path) return false;
        // Names are plain files: no network or other protocols, whatever the name says.
        const std::string url = std::string("file:") + path;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVFormatContext* raw = nullptr;
        const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) return false;
        format.reset(raw);
        // The analysis below decodes pictures: a file whose pictures would
        // break the budget is refused from its header first, sound and all.
        if (StatesPictureBeyondBudget(raw)) return false;
        if (avformat_find_stream_info(raw, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(raw, type, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return false;
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), raw->streams[stream]->codecpar) < 0) return false;
        codec->thread_count = threads;
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return false;
        packet.reset(av_packet_alloc());
        frame.reset(av_frame_alloc());
        return packet && frame;
    }

    AVStream* Stream() const { return format->streams[stream]; }

    // The next decoded frame into `frame`; false at the end.
    bool Next() {
        while (!done) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) return true;
            if (received != AVERROR(EAGAIN) || draining) break;
            Feed();
        }
        done = true;
        return false;
    }

    // Sends the next packet of the stream, or the end of the file.
    void Feed() {
        for (;;) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
                return;
            }
            const bool ours = packet->stream_index == stream;
            // A packet the decoder refuses is skipped; the next one may decode.
            const bool sent = ours && avcodec_send_packet(codec.get(), packet.get()) == 0;
            av_packet_unref(packet.get());
            if (sent) return;
        }
    }

    // The stated length, or the end of the last packet when none is stated
    // (the packets are read, not decoded; seek back to the start after).
    double LengthMs() {
        const AVStream* s = Stream();
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return ToMs(format->duration, AVRational{1, AV_TIME_BASE});
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) return ToMs(s->duration, s->time_base);
        const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        int64_t end = 0;
        AVPacket* p = packet.get();
        while (av_read_frame(format.get(), p) >= 0) {
            if (p->stream_index == stream && p->pts != AV_NOPTS_VALUE)
                end = std::max(end, p->pts - start + std::max<int64_t>(p->duration, 0));
            av_packet_unref(p);
        }
        return ToMs(end, s->time_base);
    }

    bool SeekToStart() {
        const AVStream* s = Stream();
        const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        if (av_seek_frame(format.get(), stream, start, AVSEEK_FLAG_BACKWARD) < 0) return false;
        avcodec_flush_buffers(codec.get());
        draining = false;
        done = false;
        return true;
    }
};

// Converts decoded sound to interleaved 16-bit stereo at one rate; it follows
// the input when its format changes midway.
class StereoResampler {
public:
    explicit StereoResampler(int rate) : outRate(rate) {}
    ~StereoResampler() { av_channel_layout_uninit(&inLayout); }

    // Appends the frame's sound to `out`.
    bool Append(const AVFrame* frame, std::vector<int16_t>* out) {
        if (!Configure(frame)) return false;
        return Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out);
    }

    // Appends the samples still held in the filter.
    bool Flush(std::vector<int16_t>* out) { return !swr || Convert(nullptr, 0, out); }

private:
    bool Configure(const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        if (channels < 1 || channels > kMaxChannels) return false;
        if (frame->sample_rate < 1 || frame->sample_rate > kMaxSampleRate) return false;
        AVChannelLayout layout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&frame->ch_layout)) {
            av_channel_layout_default(&layout, channels);
        } else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0) {
            return false;
        }
        if (swr && frame->format == inFormat && frame->sample_rate == inRate &&
            av_channel_layout_compare(&layout, &inLayout) == 0) {
            av_channel_layout_uninit(&layout);
            return true;
        }
        av_channel_layout_uninit(&inLayout);
        inLayout = layout;
        inFormat = frame->format;
        inRate = frame->sample_rate;
        swr.reset();
        SwrContext* raw = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, outRate, &inLayout,
                                static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr) < 0) {
            return false;
        }
        swr.reset(raw);
        // Mono goes to both sides at full level, as the sound effects do.
        static const double kMonoToBoth[2] = {1.0, 1.0};
        if (channels == 1 && swr_set_matrix(raw, kMonoToBoth, 1) < 0) return false;
        return swr_init(raw) >= 0;
    }

    bool Convert(const uint8_t** in, int count, std::vector<int16_t>* out) {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room < 0) return false;
        const size_t have = out->size() / 2;
        out->resize((have + static_cast<size_t>(room)) * 2);
        uint8_t* target = reinterpret_cast<uint8_t*>(out->data() + have * 2);
        const int made = room > 0 ? swr_convert(swr.get(), &target, room, in, count) : 0;
        if (made < 0) return false;
        out->resize((have + static_cast<size_t>(made)) * 2);
        return true;
    }

    int outRate;
    std::unique_ptr<SwrContext, SwrFreer> swr;
    AVChannelLayout inLayout{};
    int inFormat = -1;
    int inRate = 0;
};

}  // namespace

struct AudioStream::State {
    std::string path;
    int rate = 0;
    TrackReader track;
    std::unique_ptr<StereoResampler> resampler;
    std::vector<int16_t> pending;  // converted frames of the last decoded packet
    size_t pendingAt = 0;          // frames of it already handed out
    uint32_t position = 0;         // the frame the next Read starts at
    uint32_t frames = 0;           // the stated length, then the one read to the end
    bool ended = false;
    bool placeAtNextFrame = false;  // after a seek: the next frame's time is the position
    bool fromStart = false;         // read from the first frame on: the end gives the true length

    bool OpenTrack() {
        track = TrackReader();
        return track.Open(path.c_str(), AVMEDIA_TYPE_AUDIO, 1);
    }

    // A fresh converter and nothing pending, as after opening.
    void Restart() {
        resampler = std::make_unique<StereoResampler>(rate);
        pending.clear();
        pendingAt = 0;
        ended = false;
        placeAtNextFrame = false;
        fromStart = false;
    }

    uint32_t ToFrames(double ms) const {
        const double f = ms * rate / 1000.0;
        return f >= 4294967295.0 ? UINT32_MAX : (f > 0 ? static_cast<uint32_t>(f + 0.5) : 0);
    }

    // Decodes until some converted frames are pending; false at the end of
    // the track or where the rest stops decoding.
    bool Refill() {
        pending.clear();
        pendingAt = 0;
        while (pending.empty() && !ended) {
            if (!track.Next()) {
                ended = true;
                if (!resampler->Flush(&pending)) pending.clear();
                // A stated length may count the coder's padding (MP3) or be
                // an estimate; having read it all, the stream knows.
                if (fromStart) frames = position + static_cast<uint32_t>(pending.size() / 2);
                break;
            }
            if (placeAtNextFrame) {
                const AVStream* s = track.Stream();
                const int64_t ts = track.frame->best_effort_timestamp;
                const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
                if (ts != AV_NOPTS_VALUE) position = ToFrames(ToMs(ts - start, s->time_base));
                placeAtNextFrame = false;
            }
            if (!resampler->Append(track.frame.get(), &pending)) {
                pending.clear();
                ended = true;
                if (fromStart) frames = position;
            }
        }
        return !pending.empty();
    }

    // Hands out (or, without `out`, drops) up to `count` frames.
    int Take(int16_t* out, uint32_t count) {
        uint32_t done = 0;
        while (done < count) {
            if (pendingAt * 2 >= pending.size() && !Refill()) break;
            const uint32_t run = static_cast<uint32_t>(std::min<size_t>(pending.size() / 2 - pendingAt, count - done));
            if (out) std::copy_n(pending.data() + pendingAt * 2, run * 2, out + static_cast<size_t>(done) * 2);
            pendingAt += run;
            done += run;
            position += run;
        }
        return static_cast<int>(done);
    }
};

AudioStream::AudioStream(std::unique_ptr<State> s) : state(std::move(s)) {}
AudioStream::~AudioStream() = default;

std::unique_ptr<AudioStream> AudioStream::Open(const char* path, int rate) {
    if (!path || rate <= 0) return nullptr;
    auto s = std::make_unique<State>();
    s->path = path;
    s->rate = rate;
    if (!s->OpenTrack()) return nullptr;
    s->frames = s->ToFrames(s->track.LengthMs());
    if (!s->track.SeekToStart() && !s->OpenTrack()) return nullptr;
    s->Restart();
    s->fromStart = true;
    // A file whose first sound does not decode is not music.
    if (!s->Refill()) return nullptr;
    return std::unique_ptr<AudioStream>(new AudioStream(std::move(s)));
}

int AudioStream::Read(int16_t* out, int frames) { return frames > 0 ? state->Take(out, frames) : 0; }

uint32_t AudioStream::Tell() const { return state->position; }

uint32_t AudioStream::Frames() const { return state->frames; }

bool AudioStream::Seek(uint32_t frame) {
    State& s = *state;
    if (frame == s.position) return true;
    s.Restart();
    // Near the place by the container's index, then decoded up to the frame.
    const AVStream* stream = s.track.Stream();
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int64_t target = start + av_rescale_q(frame, AVRational{1, s.rate}, stream->time_base);
    if (frame > 0 && av_seek_frame(s.track.format.get(), s.track.stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(s.track.codec.get());
        s.track.draining = false;
        s.track.done = false;
        s.placeAtNextFrame = true;
        s.position = frame;  // kept when the packets carry no times
    } else {
        if (!s.track.SeekToStart() && !s.OpenTrack()) {
            s.ended = true;
            return false;
        }
        s.position = 0;
        s.fromStart = true;
    }
    // Land exactly: the first decoded packet tells where the seek came to.
    if (!s.Refill()) return frame == 0;
    if (s.position > frame) s.position = frame;  // the index overshot a little
    s.Take(nullptr, frame - s.position);
    s.position = frame;
    return true;
}

struct VideoDecoder::State {
    std::string path;
    TrackReader track;
    std::unique_ptr<SwsContext, SwsFreer> scaler;
    std::vector<uint8_t> pixels;  // RGBA, bottom row first
    int32_t stride = 0;           // bytes from row to row
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t width = 0, height = 0;
    double lengthMs = 0;
    double lastTimeMs = -1;
    double frameStepMs = 0;
    bool haveFrame = false;   // track.frame holds a decoded picture
    bool primed = false;      // that picture was decoded by Open and not yet handed out

    bool OpenTrack() {
        track = TrackReader();
        // Threads help large pictures; the order of frames stays the same.
        return track.Open(path.c_str(), AVMEDIA_TYPE_VIDEO, 0);
    }

    double FrameTime() {
        const AVStream* s = track.Stream();
        const int64_t ts = track.frame->best_effort_timestamp;
        double t = lastTimeMs < 0 ? 0 : lastTimeMs + frameStepMs;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
            t = ToMs(ts - start, s->time_base);
        }
        if (!(t >= 0)) t = 0;
        lastTimeMs = t;
        return t;
    }

    double FindLength() { return track.LengthMs(); }
};

VideoDecoder::VideoDecoder(std::unique_ptr<State> s) : state(std::move(s)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const char* path) {
    if (!path) return nullptr;
    auto s = std::make_unique<State>();
    s->path = path;
    if (!s->OpenTrack()) return nullptr;
    const AVCodecParameters* par = s->track.Stream()->codecpar;
    if (!WithinPictureBudget(par->width, par->height)) return nullptr;
    s->sourceWidth = par->width;
    s->sourceHeight = par->height;
    const double shrink = std::min(1.0, static_cast<double>(kMaxSide) / std::max(par->width, par->height));
    s->width = std::max(1, static_cast<int32_t>(par->width * shrink));
    s->height = std::max(1, static_cast<int32_t>(par->height * shrink));
    const AVRational rate = s->track.Stream()->avg_frame_rate;
    s->frameStepMs = rate.num > 0 && rate.den > 0 ? 1000.0 / av_q2d(rate) : 40.0;
    s->lengthMs = s->FindLength();
    if (!s->track.SeekToStart() && !s->OpenTrack()) return nullptr;
    // A file whose first picture does not decode is not a movie.
    if (!s->track.Next()) return nullptr;
    s->haveFrame = true;
    s->primed = true;
    // The scaler's vector code may write a little past a row's last pixel:
    // rows get room to spare, so that lands in no picture.
    s->stride = (s->width * 4 + kRowSlack + 63) / 64 * 64;
    s->pixels.assign(static_cast<size_t>(s->stride) * s->height, 0);
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(s)));
}

int32_t VideoDecoder::SourceWidth() const { return state->sourceWidth; }
int32_t VideoDecoder::SourceHeight() const { return state->sourceHeight; }
int32_t VideoDecoder::Width() const { return state->width; }
int32_t VideoDecoder::Height() const { return state->height; }
double VideoDecoder::LengthMs() const { return state->lengthMs; }
double VideoDecoder::FrameStepMs() const { return state->frameStepMs; }
int32_t VideoDecoder::RowPixels() const { return state->stride / 4; }

bool VideoDecoder::DecodeNext(double* timeMs) {
    State& s = *state;
    if (s.primed) {
        s.primed = false;
    } else {
        s.haveFrame = s.track.Next();
        if (!s.haveFrame) return false;
    }
    *timeMs = s.FrameTime();
    return true;
}

const uint8_t* VideoDecoder::ConvertFrame() {
    State& s = *state;
    const AVFrame* f = s.track.frame.get();
    if (!s.haveFrame || !WithinPictureBudget(f->width, f->height)) return s.haveFrame ? s.pixels.data() : nullptr;
    // The picture's size or format may change midway; the output size never does.
    s.scaler.reset(sws_getCachedContext(s.scaler.release(), f->width, f->height,
                                        static_cast<AVPixelFormat>(f->format), s.width, s.height,
                                        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!s.scaler) return s.pixels.data();
    // Written from the last row up with a negative stride: bottom row first.
    uint8_t* planes[4] = {s.pixels.data() + static_cast<size_t>(s.height - 1) * s.stride, nullptr, nullptr, nullptr};
    int strides[4] = {-s.stride, 0, 0, 0};
    sws_scale(s.scaler.get(), f->data, f->linesize, 0, f->height, planes, strides);
    return s.pixels.data();
}

bool VideoDecoder::Rewind() {
    State& s = *state;
    s.primed = false;
    s.haveFrame = false;
    s.lastTimeMs = -1;
    return s.track.SeekToStart() || s.OpenTrack();
}
