// WriteMedia: encode with libavcodec, mux with libavformat. Pictures are made
// as 32-bit BGR0 and converted with swscale when the encoder wants another
// format; sound is a sine wave in whatever sample format the encoder takes.
#include "av_encoder.h"

#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace avtest {

namespace {

// Holds every FFmpeg object of one write. The destructor frees whatever was allocated, and the
// free calls accept null, so each early return in WriteMedia cleans up whatever stage it reached.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    // Scratch frame shared by both writers: WriteVideo uses it as the conversion target, and
    // WriteAudio refills it for every chunk.
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Output() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format) {
            // The output file is closed before the context is freed, because freeing the context
            // does not close pb.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Stores the reason and returns false, so callers can write return Fail(...).
bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

const AVCodec* FindEncoder(const std::string& name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    return codec;
}

// Sends one frame (or the end, with null) and writes every packet it gives.
bool Encode(Output& out, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(codec, out.packet);
        // EAGAIN means the encoder wants more input, and EOF comes after a null frame has flushed
        // it; both end this frame's output normally.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // Packets carry the codec's time base; the muxer's stream time base may differ, since
        // writing the header can change it.
        av_packet_rescale_ts(out.packet, codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out.format, out.packet) < 0) return false;
    }
}

bool OpenCodec(Output& out, AVCodecContext* codec, const AVCodec* encoder) {
    // A muxer that keeps codec headers in the container needs the flag set before avcodec_open2
    // builds them.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The built-in Vorbis encoder counts as experimental.
    codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    return avcodec_open2(codec, encoder, nullptr) >= 0;
}

bool AddVideo(Output& out, const MediaSpec& shape, std::string* error) {
    const AVCodec* encoder = FindEncoder(shape.videoCodec);
    if (!encoder) return Fail(error, "no encoder " + shape.videoCodec);
    out.video = avcodec_alloc_context3(encoder);
    out.video->width = shape.width;
    out.video->height = shape.height;
    out.video->time_base = AVRational{1, shape.fps};
    out.video->framerate = AVRational{shape.fps, 1};
    // A group size of 1 makes every frame a key frame.
    out.video->gop_size = 1;
    out.video->pix_fmt = AV_PIX_FMT_0RGB32;
    // The encoder's first listed format is the default, but 0RGB32 wins when listed, so that
    // WriteVideo can encode its frame without conversion.
    if (encoder->pix_fmts) {
        out.video->pix_fmt = encoder->pix_fmts[0];
        for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            if (*p == AV_PIX_FMT_0RGB32) out.video->pix_fmt = *p;
    }
    if (!OpenCodec(out, out.video, encoder)) return Fail(error, "cannot open " + shape.videoCodec);
    // The stream is added after the codec opens, so the copied parameters include any headers the
    // open produced.
    out.videoStream = avformat_new_stream(out.format, nullptr);
    out.videoStream->time_base = out.video->time_base;
    avcodec_parameters_from_context(out.videoStream->codecpar, out.video);
    return true;
}

bool AddAudio(Output& out, const MediaSpec& shape, std::string* error) {
    const AVCodec* encoder = FindEncoder(shape.audioCodec);
    if (!encoder) return Fail(error, "no encoder " + shape.audioCodec);
    out.audio = avcodec_alloc_context3(encoder);
    out.audio->sample_rate = shape.sampleRate;
    av_channel_layout_default(&out.audio->ch_layout, shape.channels);
    // WriteAudio can fill only float, 16-bit and 32-bit integer samples, packed or planar; any
    // other first format makes it fail.
    out.audio->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // A time base of 1/sampleRate lets audio pts count samples.
    out.audio->time_base = AVRational{1, shape.sampleRate};
    out.audio->bit_rate = shape.bitRate;
    if (!OpenCodec(out, out.audio, encoder)) return Fail(error, "cannot open " + shape.audioCodec);
    out.audioStream = avformat_new_stream(out.format, nullptr);
    out.audioStream->time_base = out.audio->time_base;
    avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
    return true;
}

bool WriteVideo(Output& out, const MediaSpec& shape) {
    AVFrame* bgr = av_frame_alloc();
    bgr->format = AV_PIX_FMT_0RGB32;
    bgr->width = shape.width;
    bgr->height = shape.height;
    bool ok = av_frame_get_buffer(bgr, 0) >= 0;
    AVFrame* coded = bgr;
    SwsContext* convert = nullptr;
    // Only when the encoder wants another format is out.frame sized and a converter made. Both
    // sides have equal size, so SWS_POINT only changes format.
    if (ok && out.video->pix_fmt != AV_PIX_FMT_0RGB32) {
        coded = out.frame;
        coded->format = out.video->pix_fmt;
        coded->width = shape.width;
        coded->height = shape.height;
        ok = av_frame_get_buffer(coded, 0) >= 0;
        convert = sws_getContext(shape.width, shape.height, AV_PIX_FMT_0RGB32, shape.width, shape.height,
                                 out.video->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        ok = ok && convert;
    }
    for (size_t i = 0; ok && i < shape.frames.size(); ++i) {
        // The encoder may still hold the previous frame's buffers; making the frames writable
        // copies them if shared.
        ok = av_frame_make_writable(coded) >= 0 && av_frame_make_writable(bgr) >= 0;
        for (int y = 0; ok && y < shape.height; ++y) {
            // Rows below height / 2 take the top colour. With height 24, rows 0 to 11 are top and
            // 12 to 23 bottom; with 25, rows 12 to 24 are bottom.
            const Rgb c = y < shape.height / 2 ? shape.frames[i].top : shape.frames[i].bottom;
            uint8_t* row = bgr->data[0] + static_cast<ptrdiff_t>(y) * bgr->linesize[0];
            for (int x = 0; x < shape.width; ++x) {
                row[x * 4] = c.b;
                row[x * 4 + 1] = c.g;
                row[x * 4 + 2] = c.r;
                row[x * 4 + 3] = 0;
            }
        }
        if (convert) sws_scale(convert, bgr->data, bgr->linesize, 0, shape.height, coded->data, coded->linesize);
        // The pts is the frame index in the 1/fps time base; at 25 fps, frame 50 starts at 2 s.
        coded->pts = static_cast<int64_t>(i);
        ok = ok && Encode(out, out.video, out.videoStream, coded);
    }
    // The null frame flushes packets the encoder still holds.
    ok = ok && Encode(out, out.video, out.videoStream, nullptr);
    sws_freeContext(convert);
    if (coded != bgr) av_frame_unref(coded);
    av_frame_free(&bgr);
    return ok;
}

bool WriteAudio(Output& out, const MediaSpec& shape) {
    AVCodecContext* c = out.audio;
    // An encoder that reports no fixed frame size gets chunks of 1024 samples.
    const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
    // For example, 22050 Hz for 500 ms gives 11025 samples: ten chunks of 1024 and a last one of
    // 785.
    const int64_t total = static_cast<int64_t>(shape.sampleRate) * shape.audioMs / 1000;
    const double pi = std::acos(-1.0);
    bool ok = true;
    for (int64_t done = 0; ok && done < total; done += chunk) {
        AVFrame* f = out.frame;
        // Drops the previous chunk's buffers and layout, so that each chunk is allocated afresh.
        av_frame_unref(f);
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        f->nb_samples = static_cast<int>(std::min<int64_t>(chunk, total - done));
        av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(f, 0) < 0) return false;
        const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
        const AVSampleFormat packed = av_get_packed_sample_fmt(c->sample_fmt);
        for (int i = 0; i < f->nb_samples; ++i) {
            // The phase uses done + i, so the sine continues across chunks. At amplitude 0.25, the
            // 16-bit peak is lround(8191.75) = 8192.
            const double value = shape.amplitude * std::sin(2 * pi * shape.toneHz * (done + i) / shape.sampleRate);
            for (int ch = 0; ch < shape.channels; ++ch) {
                // Planar formats keep one plane per channel, indexed by sample. Packed formats
                // interleave channels in plane 0, so stereo sample 3 of channel 1 sits at index 7.
                const int index = planar ? i : i * shape.channels + ch;
                uint8_t* plane = f->extended_data[planar ? ch : 0];
                if (packed == AV_SAMPLE_FMT_FLT) reinterpret_cast<float*>(plane)[index] = static_cast<float>(value);
                else if (packed == AV_SAMPLE_FMT_S16) reinterpret_cast<int16_t*>(plane)[index] =
                        static_cast<int16_t>(std::lround(value * 32767));
                else if (packed == AV_SAMPLE_FMT_S32) reinterpret_cast<int32_t*>(plane)[index] =
                        static_cast<int32_t>(std::lround(value * 2147483647.0));
                else return false;
            }
        }
        // The pts is the count of samples already sent.
        f->pts = done;
        ok = Encode(out, c, out.audioStream, f);
    }
    av_frame_unref(out.frame);
    return ok && Encode(out, c, out.audioStream, nullptr);
}

}  // namespace

// Order matters: the muxer context, then each wanted stream with an opened encoder, then the file,
// header, video, audio and trailer. The file is only created once every encoder has opened.
bool WriteMedia(const std::string& path, const MediaSpec& shape, std::string* error) {
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, shape.container.c_str(), path.c_str()) < 0)
        return Fail(error, "no muxer " + shape.container);
    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!shape.videoCodec.empty() && !AddVideo(out, shape, error)) return false;
    if (!shape.audioCodec.empty() && !AddAudio(out, shape, error)) return false;
    if (avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return Fail(error, "cannot write " + path);
    AVDictionary* options = nullptr;
    // Options the muxer does not take stay in the dictionary and are freed with it, unreported.
    for (const auto& option : shape.muxerOptions) av_dict_set(&options, option.first.c_str(), option.second.c_str(), 0);
    const int header = avformat_write_header(out.format, &options);
    av_dict_free(&options);
    if (header < 0) return Fail(error, "header refused");
    if (out.video && !WriteVideo(out, shape)) return Fail(error, "video encoding failed");
    if (out.audio && !WriteAudio(out, shape)) return Fail(error, "audio encoding failed");
    if (av_write_trailer(out.format) < 0) return Fail(error, "trailer refused");
    return true;
}

// The duration element is 0x4489 followed by the size (a 4- or 8-byte
// float, big-endian).
bool StateMatroskaDuration(std::vector<uint8_t>* bytes, double ms) {
    // Scans for the first 0x44 0x89 whose size byte is 0x88 or 0x84; other sizes are skipped. The
    // bound keeps the 8-byte value inside the buffer.
    for (size_t i = 0; i + 11 < bytes->size(); ++i) {
        if ((*bytes)[i] != 0x44 || (*bytes)[i + 1] != 0x89) continue;
        uint8_t* at = bytes->data() + i + 3;
        if ((*bytes)[i + 2] == 0x88) {
            uint64_t bits = 0;
            std::memcpy(&bits, &ms, 8);
            // Shifting the integer bits writes the most significant byte first on any host; 1500
            // ms becomes 40 97 70 00 00 00 00 00.
            for (int b = 0; b < 8; ++b) at[b] = static_cast<uint8_t>(bits >> (56 - 8 * b));
            return true;
        }
        if ((*bytes)[i + 2] == 0x84) {
            const float f = static_cast<float>(ms);
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            for (int b = 0; b < 4; ++b) at[b] = static_cast<uint8_t>(bits >> (24 - 8 * b));
            return true;
        }
    }
    return false;
}

}  // namespace avtest
