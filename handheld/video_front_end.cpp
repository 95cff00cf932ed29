// Where the display hands its buffers to the GL-like front end. The front
// end (ResetRenderState, SetRenderTarget) is not part of this tree yet; until
// it is, the display keeps its buffers to itself and this does nothing.
#include "handheld/handheld_video.h"

void ConnectFrontEndBuffers(uint16_t* /*colorBuffer*/, uint16_t* /*depthBuffer*/, int /*pitch*/, bool /*reset*/) {
  // Once the front end is present:
  //   reset ? ResetRenderState(colorBuffer, depthBuffer, pitch) : SetRenderTarget(colorBuffer, depthBuffer);
}
