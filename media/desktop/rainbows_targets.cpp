// Render targets (offscreen screens): drawing into a sprite's picture through
// an EXT frame-buffer object, or, without one, by borrowing the top-left
// corner of the back buffer and copying it into the sprite afterwards.
#include <GL/gl.h>

#include <cstring>

#include "media/desktop/framebuffer_entry_points.h"
#include "media/desktop/opengl_rainbows.h"
#include "media/desktop/texture_upload.h"
#include "media/rgba_image.h"
#include "platform/window_system.h"

#ifndef GL_FRAMEBUFFER_EXT
// EXT frame-buffer enums, defined here when the GL header lacks them.
#define GL_FRAMEBUFFER_EXT 0x8D40
#define GL_RENDERBUFFER_EXT 0x8D41
#define GL_COLOR_ATTACHMENT0_EXT 0x8CE0
#define GL_DEPTH_ATTACHMENT_EXT 0x8D00
#define GL_FRAMEBUFFER_COMPLETE_EXT 0x8CD5
#endif
#ifndef GL_DEPTH_COMPONENT24
// Depth format for the target's renderbuffer when the header lacks it.
#define GL_DEPTH_COMPONENT24 0x81A6
#endif

// Entry points for frame-buffer objects; a null member means the function is unavailable, and
// UsesFramebuffer and CreateRenderTarget test them before any call.
FramebufferEntryPoints fbo;

namespace {

// Casts the window system's address for the name to the member's own function-pointer type.
template <typename Fn>
void Fetch(Fn& target, const char* name) {
    target = reinterpret_cast<Fn>(platform::Windows().GetProcAddress(name));
}

// Whole-word search in a space-separated list: a match that runs on into a longer name fails
// endsWord, and the search goes on from the next character. A null list gives false.
bool ListsExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == 0 || p[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace

// A target draws through a framebuffer only when CreateRenderTarget recorded its size and all four
// binding entry points exist; otherwise callers take the copy path.
bool UsesFramebuffer(const RenderTarget& target) {
    return target.width != 0 && target.height != 0 && fbo.glBindFramebufferEXT && fbo.glBindRenderbufferEXT &&
           fbo.glFramebufferTexture2DEXT && fbo.glFramebufferRenderbufferEXT;
}

void LoadFramebufferEntryPoints() {
    // Cleared first, so a context without the extension leaves every entry point null.
    fbo = FramebufferEntryPoints();
    // Window systems hand out a stub for any name, so the extension list
    // decides whether the driver really has frame-buffer objects.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ListsExtension(extensions, "GL_EXT_framebuffer_object")) return;
    Fetch(fbo.glBindRenderbufferEXT, "glBindRenderbufferEXT");
    Fetch(fbo.glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    Fetch(fbo.glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    Fetch(fbo.glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
    Fetch(fbo.glBindFramebufferEXT, "glBindFramebufferEXT");
    Fetch(fbo.glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    Fetch(fbo.glGenFramebuffersEXT, "glGenFramebuffersEXT");
    Fetch(fbo.glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    Fetch(fbo.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    Fetch(fbo.glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
}

// Returns 0 and leaves width and height 0 when entry points are missing or the status check fails;
// the target then uses the copy path. Names generated before a failure stay in the record, and
// DestroyRenderTarget releases them on the next call.
uint8_t CreateRenderTarget(RenderTarget& target, int32_t width, int32_t height) {
    DestroyRenderTarget(target);
    if (!fbo.glGenFramebuffersEXT || !fbo.glGenRenderbuffersEXT || !fbo.glBindRenderbufferEXT ||
        !fbo.glRenderbufferStorageEXT || !fbo.glCheckFramebufferStatusEXT)
        return 0;
    fbo.glGenFramebuffersEXT(1, &target.framebuffer);
    fbo.glGenRenderbuffersEXT(1, &target.depthRenderbuffer);
    fbo.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, target.depthRenderbuffer);
    // Depth storage matches the target's size, the sprite texture's power-of-two size in
    // CreateOffscreenScreen.
    fbo.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    // The status asked is that of the binding point as it stands (the window's).
    if (fbo.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) return 0;
    target.width = width;
    target.height = height;
    // 0 makes SurfaceAlphaBits query the count on the first grab while this framebuffer is bound.
    target.alphaBits = 0;
    return 1;
}

void DestroyRenderTarget(RenderTarget& target) {
    const bool holdsSomething =
        target.width != 0 || target.height != 0 || target.framebuffer != 0 || target.depthRenderbuffer != 0;
    // Without the delete entry points there is nothing that could release the names.
    if (!holdsSomething || !fbo.glDeleteFramebuffersEXT || !fbo.glDeleteRenderbuffersEXT) return;
    if (target.framebuffer) fbo.glDeleteFramebuffersEXT(1, &target.framebuffer);
    if (target.depthRenderbuffer) fbo.glDeleteRenderbuffersEXT(1, &target.depthRenderbuffer);
    // The memset clears every field, sprite included; CreateOffscreenScreen sets sprite after
    // calling CreateRenderTarget, so the value survives.
    std::memset(&target, 0, sizeof target);
}

// The colour and depth attachments are made on every bind, so the target draws into whichever
// texture it is given. A 0 result tells the caller to use the copy path.
uint8_t BindRenderTargetTexture(RenderTarget& target, uint32_t texture) {
    if (!UsesFramebuffer(target)) return 0;
    fbo.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
    fbo.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, target.depthRenderbuffer);
    fbo.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    fbo.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     target.depthRenderbuffer);
    return 1;
}

// Returns drawing to the window. EndOffscreenDrawing reads a 0 result as the copy path and copies
// the corner back into the sprite.
uint8_t UnbindRenderTarget(RenderTarget& target) {
    if (!UsesFramebuffer(target)) return 0;
    fbo.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    fbo.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return 1;
}

void OpenGLRainbows::BeginOffscreenDrawing(uint32_t target) {
    if (target >= static_cast<uint32_t>(kRenderTargets)) return;
    // An active target is ended first, so its copy-back happens before the corner is reused.
    if (currentTarget >= 0) EndOffscreenDrawing();
    // Recorded even when the sprite slot is invalid, so EndOffscreenDrawing still resets the view.
    currentTarget = static_cast<int32_t>(target);
    RenderTarget& record = renderTargets[target];
    const int32_t sprite = record.sprite;
    if (!IsSpriteSlot(sprite)) return;
    const int32_t w = sprites[sprite].imageWidth;
    const int32_t h = sprites[sprite].imageHeight;
    if (BindRenderTargetTexture(record, sprites[sprite].texture)) {
        // View y 0 is the picture's top row, so drawing lands upright in it.
        Setup2DView(0, 0, w, h);
        return;
    }
    // Copy path: save the corner the sprite covers, then lay the sprite's
    // present picture over a key-coloured ground and draw on top of it.
    Setup2DView(0, 0, w, h);
    // The window corner the sprite covers goes into the scratch slot; EndOffscreenDrawing draws it
    // back.
    GrabScreenToSprite(kScratchSpriteSlot, 0, 0, w, h);
    RenderFilledRect(0, 0, static_cast<float>(w), static_cast<float>(h), spriteColorKey);
    RenderSprite(sprite, 0, 0);
}

void OpenGLRainbows::EndOffscreenDrawing() {
    if (currentTarget >= 0 && currentTarget < kRenderTargets) {
        RenderTarget& record = renderTargets[currentTarget];
        const int32_t sprite = record.sprite;
        if (!UnbindRenderTarget(record) && IsSpriteSlot(sprite)) {
            const SpriteRecord& picture = sprites[sprite];
            // The drawn corner becomes the sprite's picture; then the corner is cleared to colour
            // 0 and the saved window pixels are drawn back over it.
            GrabScreenToSprite(sprite, 0, 0, picture.imageWidth, picture.imageHeight);
            RenderFilledRect(0, 0, picture.textureWidth, picture.textureHeight, 0);
            RenderSprite(kScratchSpriteSlot, 0, 0);
        }
    }
    currentTarget = -1;
    // Before the first window there is no GL state to set up.
    if (glReady == 1) Setup2DView(0, 0, 0, 0);
}

// Non-null only while the active target draws through a framebuffer; null means drawing goes to
// the window, copy path included.
const RenderTarget* OpenGLRainbows::FramebufferTarget() const {
    if (currentTarget < 0 || currentTarget >= kRenderTargets) return nullptr;
    const RenderTarget& record = renderTargets[currentTarget];
    return UsesFramebuffer(record) ? &record : nullptr;
}

RenderTarget* OpenGLRainbows::FramebufferTarget() {
    return const_cast<RenderTarget*>(static_cast<const OpenGLRainbows*>(this)->FramebufferTarget());
}

// Used to turn a y counted from the top into GL's bottom-up rows: a 240-row picture in a 256-row
// texture puts view y 0 at row 239.
int32_t OpenGLRainbows::DrawingSurfaceHeight() const {
    const RenderTarget* record = FramebufferTarget();
    // The framebuffer is the texture's size; the picture fills its bottom rows.
    if (!record || !IsSpriteSlot(record->sprite)) return height;
    return sprites[record->sprite].imageHeight;
}

// Binds the window framebuffer for the scope's lifetime only while a target draws through its own;
// the destructor rebinds the recorded one.
WindowFramebufferScope::WindowFramebufferScope(const OpenGLRainbows& renderer) {
    const RenderTarget* record = renderer.FramebufferTarget();
    if (!record) return;
    screenFramebuffer_ = record->framebuffer;
    fbo.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

WindowFramebufferScope::~WindowFramebufferScope() {
    if (screenFramebuffer_ != 0) fbo.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screenFramebuffer_);
}

uint8_t OpenGLRainbows::CreateOffscreenScreen(int32_t target, int32_t sprite, int32_t w, int32_t h) {
    if (target < 0 || target >= kRenderTargets || !IsSpriteSlot(sprite)) return 0;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Sizes are stored in the sprite record's 16-bit fields, so sides are held to kMaxPictureSide
    // and the GL limit.
    if (w > maxSize || h > maxSize || w > kMaxPictureSide || h > kMaxPictureSide) return 0;
    // Powers of two of at least 2: width 320 gives 512, height 240 gives 256.
    int32_t tw = 1;
    do tw *= 2; while (tw < w);
    int32_t th = 1;
    do th *= 2; while (th < h);

    // The sprite's old texture and twin go before the empty picture replaces them.
    FreeSprite(sprite);
    RgbaImage empty;
    if (!SizeRgbaImage(empty, tw, th)) return 0;
    SpriteRecord& record = sprites[sprite];
    // Width and height 0 take the whole tw x th image, and TextureSizeFor keeps a power of two as
    // it is, so the texture is tw x th.
    UploadImageTexture(empty, 0, 0, 0, 0, &record.texture, nullptr, 0, 0);
    record.imageWidth = static_cast<int16_t>(w);
    record.imageHeight = static_cast<int16_t>(h);
    record.textureWidth = static_cast<int16_t>(tw);
    record.textureHeight = static_cast<int16_t>(th);
    // When this fails, UsesFramebuffer is false for the target and its drawing goes through the
    // copy path.
    CreateRenderTarget(renderTargets[target], tw, th);
    renderTargets[target].sprite = sprite;
    return 1;
}
