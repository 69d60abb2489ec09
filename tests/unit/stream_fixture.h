// A device "open" on fakes: the tests put fakes into the graph variables the stream exports read,
// and every reference the library took must be back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "camera.h"
#include "graph_objects.h"
#include "library_state.h"
#include "log_capture.h"
#include "stream_fakes.h"

class StreamOnFakes : public ::testing::Test {
protected:
    void SetUp() override { DefaultCamera().bDeviceOpen = true; }
    void TearDown() override
    {
        DefaultCamera().pVSC.Reset();
        DefaultCamera().pSSC.Reset();
        DefaultCamera().pCaptureFilter.Reset();
        DefaultCamera().pVideoRenderer.Reset();
        DefaultCamera().pCameraCapturePin.Reset();
        DefaultCamera().pStillCapturePin.Reset();
        DefaultCamera().pVideoControl.Reset();
        DefaultCamera().pGrabber.Reset();
        DefaultCamera().pCameraControl.Reset();
        DefaultCamera().pVideoProcAmp.Reset();
        DefaultCamera().bDeviceOpen = false;

        EXPECT_EQ(videoConfig.refs, 0);
        EXPECT_EQ(stillConfig.refs, 0);
        EXPECT_EQ(videoConfig.tracker.refs, 0) << "a video media type was not freed";
        EXPECT_EQ(stillConfig.tracker.refs, 0) << "a still media type was not freed";
        EXPECT_EQ(videoControl.refs, 0);
        EXPECT_EQ(camera.refs, 0);
        EXPECT_EQ(renderer.refs, 0);
        EXPECT_EQ(capturePin.refs, 0);
        EXPECT_EQ(stillPin.refs, 0);
        EXPECT_EQ(grabber.refs, 0);
        EXPECT_EQ(procAmp.refs, 0);
        EXPECT_EQ(cameraControl.refs, 0);
    }

    // The camera as the graph leaves it: capture filter answering IAMVideoControl, the capture
    // pin, the video pin's stream configuration.
    void OpenVideo()
    {
        camera.videoControl = static_cast<IAMVideoControl *>(&videoControl);
        DefaultCamera().pCaptureFilter = static_cast<IBaseFilter *>(&camera);
        DefaultCamera().pCameraCapturePin = &capturePin;
        DefaultCamera().pVSC = &videoConfig;
    }

    // Fakes outlive the library's references: they are members, torn down after TearDown.
    FakeStreamConfig videoConfig;
    FakeStreamConfig stillConfig;
    FakeVideoControl videoControl;
    FakeFilter camera;
    FakeFilter renderer;
    FakePin capturePin;
    FakePin stillPin;
    FakeGrabber grabber;
    FakeProcAmp procAmp;
    FakeCameraControl cameraControl;
    LogCapture log;
};

// The bytes a host's record holds before a call: anything the library does not write stays so.
inline ImageProperty UntouchedRecord()
{
    ImageProperty record;
    std::memset(&record, 0xAB, sizeof(record));
    return record;
}

inline bool IsUntouched(const ImageProperty &record)
{
    const ImageProperty untouched = UntouchedRecord();
    return std::memcmp(&record, &untouched, sizeof(record)) == 0;
}
