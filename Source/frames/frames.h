// Preview frames in the host's memory: what the graph and the device lifecycle need of the
// subscription. The host's side is in uvccam.h (SubscribePreviewFrames, ...); the branch that
// feeds it is built by the graph (frame_branch.cpp there).
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <cstdint>

#include "com_holders.h"

// What the next graph build is asked for: a branch or none, and the host's format.
struct FrameBranchRequest {
    bool wanted = false;
    int32_t format = 0; // UVCCAM_FRAMES_*
};
// Under the API lock, at a graph build.
FrameBranchRequest FrameBranchWanted();

// The grabber callback the branch registers: it hands each sample to the subscription's frames,
// tied to the camera open now. Null without a subscription.
ComPtr<ISampleGrabberCB> MakeFrameGrabberCallback();

// The graph's word on the branch it built, under the API lock: the connected type, and the
// capture pin's own drop counter (null when the pin has none). Gone: the branch left the graph.
void FrameBranchConnected(const AM_MEDIA_TYPE &type, IAMDroppedFrames *drops);
void FrameBranchGone();

// StartPreview ran the graph: the statistics start again.
void FramePreviewStarted();

// After the close of the camera of openSerial: its frames reach the host, and the callback has
// returned, before the close returns (as for stills, once the API lock is given back).
void AwaitFramesAfterClose(unsigned openSerial);
