// MovieWindow: the position runs on the engine clock while playing; drawing
// catches the pictures up to it. The picture lives in one texture, upside
// down in its lower-left corner like every texture of the renderer.
#include "media/desktop/movie_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>

#include "media/desktop/av_decoder.h"
#include "media/desktop/media_hooks.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/sound_device.h"
#include "media/desktop/sound_mixer.h"
#include "media/desktop/texture_upload.h"
#include "platform/host.h"

namespace {

double NowMs() { return GetMediaHooks().timerMs(); }

// Converts milliseconds to sample frames at the mixer rate, so 1500 ms becomes 1.5 × kRate frames.
// Zero, negative and NaN give 0. The cap at 4.0e9 keeps the value inside uint32_t before the cast.
uint32_t MsToFrames(double ms) {
    return ms > 0 ? static_cast<uint32_t>(std::min(ms * SoundDevice::kRate / 1000.0, 4.0e9)) : 0;
}

// Zero, negative and NaN (the negated test also catches NaN) give 0. Values at or above INT32_MAX
// saturate, and the rest truncate: 1234.9 gives 1234.
int32_t ClampMs(double ms) {
    if (!(ms > 0)) return 0;
    return ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

}  // namespace

// Pictures and sound are opened separately. A picture too large for one texture drops the video,
// so the movie plays as sound only. Null comes back only when neither part survives.
MovieWindow* MovieWindow::Open(OpenGLRainbows* renderer, SoundMixer* mixer, const char* path) {
    if (!renderer || !renderer->glReady || !path) return nullptr;
    const std::string file = host::ResolveCase(host::NativePath(path));
    std::unique_ptr<VideoDecoder> video = VideoDecoder::Open(file.c_str());
    int voice = -1;
    double soundMs = 0;
    if (mixer) {
        // The sound track streams from its own reader of the file.
        if (std::unique_ptr<SoundStream> sound = AudioStream::Open(file.c_str(), SoundDevice::kRate)) {
            // Measured before the stream moves into the mixer; it becomes the length when the
            // video states none.
            soundMs = sound->Frames() * 1000.0 / SoundDevice::kRate;
            voice = mixer->AllocateStreamVoice(std::move(sound));
        }
    }
    if (video) {
        GLint maxSide = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        // Width and height each get TextureSizeFor, so testing the larger side covers both.
        if (TextureSizeFor(std::max(video->Width(), video->Height())) > maxSide) video.reset();
    }
    if (!video && voice < 0) return nullptr;
    return new MovieWindow(renderer, std::move(video), mixer, voice, soundMs);
}

MovieWindow::MovieWindow(OpenGLRainbows* r, std::unique_ptr<VideoDecoder> v, SoundMixer* m, int soundVoice,
                         double statedSoundMs)
    : renderer(r), video(std::move(v)), mixer(m), voice(soundVoice) {
    // The video's stated length wins when positive; otherwise the sound track's frame count is
    // used.
    lengthMs = video && video->LengthMs() > 0 ? video->LengthMs() : statedSoundMs;
    // The movie covers the whole window, whatever was drawn offscreen before.
    renderer->EndOffscreenDrawing();
    renderer->Setup2DView(0, 0, 0, 0);
    if (!video) return;
    textureWidth = TextureSizeFor(video->Width());
    textureHeight = TextureSizeFor(video->Height());
    glGenTextures(1, &texture);
    // Linear filtering with edge clamping; the storage gets the padded size and no data, and
    // UploadPicture fills only the picture's corner.
    renderer->BindSprite(0, -1, 0, &texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    renderer->BindSprite(-1, -1, 0, nullptr);
}

MovieWindow::~MovieWindow() {
    if (texture != 0) glDeleteTextures(1, &texture);
    if (mixer && voice >= 0) mixer->FreeVoice(voice);
}

int32_t MovieWindow::Length() { return ClampMs(lengthMs); }

// Stopped, the position is frozen. Playing, it is basePosition plus clock time since Play: stopped
// at 3000 ms, played at clock 10000, read at 10500, it gives 3500.
double MovieWindow::ClockPosition() const {
    return playing ? basePosition + (NowMs() - playStartMs) : basePosition;
}

int32_t MovieWindow::Position() { return ClampMs(ClockPosition()); }

bool MovieWindow::Ended() {
    // Stopped, nothing runs out; playing, the sound's voice stops at its end.
    if (!playing) return false;
    // The pictures are over when the decoder has run out and the clock has passed the last
    // picture's time plus one frame step: a last picture at 9960 ms with a 40 ms step ends at
    // 10000.
    const bool picturesOver = !video || (picturesEnded && ClockPosition() >= lastPictureEndMs);
    return picturesOver && (voice < 0 || !mixer->IsPlaying(voice));
}

int32_t MovieWindow::Play() {
    if (playing) return 0;
    playing = true;
    playStartMs = NowMs();
    if (voice >= 0) {
        // Puts the sound at the frozen position, so a Stop then Play resumes sound and pictures
        // together.
        mixer->SetPosition(voice, MsToFrames(basePosition));
        mixer->Play(voice, false);
    }
    return 0;
}

void MovieWindow::Stop() {
    if (!playing) return;
    // Must run before playing is cleared, because ClockPosition reads it.
    basePosition = ClockPosition();
    playing = false;
    if (voice >= 0) mixer->Stop(voice);
}

void MovieWindow::SeekToStart() {
    Stop();
    basePosition = 0;
    if (voice >= 0) mixer->SetPosition(voice, 0);
    if (!video) return;
    // Drops a picture decoded in the old pass so it cannot be shown at its old time.
    pending = false;
    // A file that cannot be read again shows its last picture to the end.
    picturesEnded = !video->Rewind();
}

void MovieWindow::SetVolume(int32_t volume) {
    // The media window's 0..1000 scale becomes a linear gain: 500 gives 0.5.
    if (voice >= 0) mixer->SetLinearGain(voice, static_cast<float>(volume) / 1000.0f);
}

MediaRect MovieWindow::SourceRect() {
    MediaRect rect;
    if (video) {
        rect.right = video->SourceWidth();
        rect.bottom = video->SourceHeight();
    }
    return rect;
}

// Rows are RowPixels wide, which can exceed the picture width, and GL_UNPACK_ROW_LENGTH tells GL
// that stride. With a picture 320 wide in a texture 512 wide, column 319 is also written into
// column 320; likewise row h-1 is written into row h. ROW_LENGTH is reset so later packed uploads
// read correctly.
void MovieWindow::UploadPicture(const uint8_t* pixels) {
    const int32_t w = video->Width();
    const int32_t h = video->Height();
    const int32_t row = video->RowPixels();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Smoothing reads one texel past the picture's right and top edges:
    // repeat the edge there rather than show what the texture held.
    if (w < textureWidth) {
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, w - 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, w, 0, 1, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    if (h < textureHeight) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, h, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels + static_cast<size_t>(h - 1) * row * 4);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The first picture is shown whatever its time, so something appears at once. After that, decoding
// stops at the first picture still in the future, which stays pending. At position 100 with
// pictures at 0, 40, 80 and 120, the pictures at 0, 40 and 80 are converted, 120 waits, and 80 is
// drawn.
void MovieWindow::DrawFrame() {
    const double position = ClockPosition();
    const uint8_t* fresh = nullptr;
    // Every picture whose time has come is decoded; only the last is shown.
    while (video && !picturesEnded) {
        if (!pending) {
            pending = video->DecodeNext(&pendingMs);
            if (!pending) {
                // Past the last picture the texture keeps it on screen.
                picturesEnded = true;
                break;
            }
        }
        if (pendingMs > position && pictureShown) break;
        fresh = video->ConvertFrame();
        pictureShown = true;
        lastPictureEndMs = pendingMs + video->FrameStepMs();
        pending = false;
    }
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Until the first picture is decoded, the frame is plain black.
    if (!pictureShown) return;
    renderer->BindSprite(0, -1, 0, &texture);
    // With no new picture, the texture already holds the current one.
    if (fresh) UploadPicture(fresh);
    const float x0 = static_cast<float>(dest.left), x1 = static_cast<float>(dest.right);
    const float y0 = static_cast<float>(dest.top), y1 = static_cast<float>(dest.bottom);
    const float u = static_cast<float>(video->Width()) / textureWidth;
    const float v = static_cast<float>(video->Height()) / textureHeight;
    // The picture is stored upside down, so the top edge (y0) takes v and the bottom edge takes 0.
    // The corners run top-right, top-left, bottom-left, bottom-right.
    const QuadCorner quad[4] = {{x1, y0, u, v}, {x0, y0, 0, v}, {x0, y1, 0, 0}, {x1, y1, u, 0}};
    renderer->RenderQuad(quad);
    renderer->BindSprite(-1, -1, 0, nullptr);
}

void MovieWindow::ShowFrame() { renderer->SwapBuffersAndPace(); }

void MovieWindow::Present() {
    DrawFrame();
    ShowFrame();
}
