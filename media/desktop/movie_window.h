// The movie player behind PLAYMOVIE and LOOPMOVIE: pictures are decoded as
// the engine clock reaches them and drawn into the program's own window at
// the destination rectangle; the sound track streams on one mixer voice.
#pragma once

#include <memory>

#include "media/desktop/media_window.h"

class OpenGLRainbows;
class SoundMixer;
class VideoDecoder;

class MovieWindow : public MediaWindow {
public:
    // Null without a renderer, or when neither pictures nor sound of the
    // file decode. Without a mixer the movie plays silently.
    static MovieWindow* Open(OpenGLRainbows* renderer, SoundMixer* mixer, const char* path);
    ~MovieWindow() override;
    MovieWindow(const MovieWindow&) = delete;
    MovieWindow& operator=(const MovieWindow&) = delete;

    int32_t Length() override;
    int32_t Start() override { return 0; }
    int32_t Position() override;
    int32_t Play() override;
    void SeekToStart() override;  // stops, as the media window did
    void Stop() override;
    void SetVolume(int32_t volume) override;
    MediaRect SourceRect() override;
    void PutDestRect(const MediaRect& rect) override { dest = rect; }
    // DrawFrame, then ShowFrame.
    void Present() override;
    // The last picture's time is over and the sound has run out.
    bool Ended() override;

    // Draws the picture due at the current position into the back buffer,
    // black around it.
    void DrawFrame();
    // Shows the back buffer at the renderer's frame pace.
    void ShowFrame();

private:
    MovieWindow(OpenGLRainbows* renderer, std::unique_ptr<VideoDecoder> video, SoundMixer* mixer, int voice,
                double statedSoundMs);
    double ClockPosition() const;
    void UploadPicture(const uint8_t* pixels);

    OpenGLRainbows* renderer;
    std::unique_ptr<VideoDecoder> video;
    SoundMixer* mixer;
    int voice;
    double lengthMs = 0;  // as stated
    uint32_t texture = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    MediaRect dest;
    bool playing = false;
    double basePosition = 0;  // ms into the movie when play last started or stopped
    double playStartMs = 0;   // the engine clock then
    bool pending = false;     // a decoded picture waits for its time
    double pendingMs = 0;
    bool pictureShown = false;
    bool picturesEnded = false;
    double lastPictureEndMs = 0;
};
