// Preview frames in the host's memory: what the graph and the device lifecycle need of the
// subscription. The host's side is in uvccam.h (SubscribePreviewFrames, ...); the branch that
// feeds it is built by the graph (frame_branch.cpp there).
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <cstdint>

#include "com_holders.h"
#include "uvccam.h"

struct Camera;
class FrameSink;

// What the next graph build is asked for: a branch or none, and the host's format.
struct FrameBranchRequest {
    bool wanted = false;
    int32_t format = 0; // UVCCAM_FRAMES_*
};
// Everything below runs under the camera's lock unless it says otherwise.

// At a graph build.
FrameBranchRequest FrameBranchWanted(const Camera &camera);

// The grabber callback the branch registers: it hands each sample to the subscription's frames,
// tied to the camera's open now. Null without a subscription.
ComPtr<ISampleGrabberCB> MakeFrameGrabberCallback(const Camera &camera);

// The graph's word on the branch it built: the connected type, and the capture pin's own drop
// counter (null when the pin has none). Gone: the branch left the graph.
void FrameBranchConnected(Camera &camera, const AM_MEDIA_TYPE &type, IAMDroppedFrames *drops);
void FrameBranchGone(Camera &camera);

// The preview started: the statistics start again.
void FramePreviewStarted(Camera &camera);

// After the close of the camera's open: its frames reach the host, and the callback has returned,
// before the close returns (as for stills, once the thread holds no library lock).
void AwaitFramesAfterClose(Camera &camera);

// The host's side, for the flat API's exports and a handle's. A request is a format, a policy and
// a depth the sink takes.
bool ValidFrameRequest(int32_t format, int32_t policy, int32_t queueDepth);
// A new subscription replaces the camera's last one; it takes effect at the next graph build.
void SubscribeFrames(Camera &camera, PreviewFrameCallback callback, void *context, int32_t format,
                     int32_t policy, int32_t queueDepth);
void UnsubscribeFrames(Camera &camera);
// Not under the lock (it takes it for a moment): as GetLatestPreviewFrame answers.
int32_t CopyLatestFrame(Camera &camera, PreviewFrameInfo &frame, unsigned char *buffer,
                        uint32_t bufferSize);
// As GetPreviewFrameStatistics answers.
int32_t FrameStatistics(const Camera &camera, PreviewFrameStatistics &statistics);
