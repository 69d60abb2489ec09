// A device that is open with its extension-unit channel on a fake node: the state the device-open
// sequence leaves behind, without a graph.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "camera.h"
#include "library_state.h"
#include "xu_channel.h"
#include "xu_fakes.h"

class XuEngineTest : public ::testing::Test {
protected:
    static constexpr ULONG kNodeId = 5;

    void SetUp() override
    {
        DefaultCamera().pKsControl = static_cast<IKsControl *>(&node);
        DefaultCamera().xuNodeId = kNodeId;
        DefaultCamera().bDeviceOpen = true;
        for (size_t i = 0; i < 32; ++i)
            previous[i] = static_cast<BYTE>(0x40 + i);
        std::memcpy(DefaultCamera().xuBuffer, previous, sizeof(previous));
        ResetReply();
    }

    // The reply pattern: 0x80 + i, byte 0 = 0x33. Never 1: only a status byte may say success.
    void ResetReply()
    {
        for (size_t i = 0; i < 32; ++i)
            reply[i] = static_cast<BYTE>(0x80 + i);
        reply[0] = 0x33;
    }

    void TearDown() override
    {
        DefaultCamera().pKsControl.Reset();
        DefaultCamera().pUnkOuter.Reset();
        DefaultCamera().bDeviceOpen = false;
        DefaultCamera().xuNodeId = 0;
        EXPECT_EQ(node.refs, 0) << "the channel kept a reference of the node";
    }

    // Every GET answers the reply pattern with status at statusAt.
    void AnswerWithStatus(uint8_t statusAt, BYTE status)
    {
        reply[statusAt] = status;
        std::copy(std::begin(reply), std::end(reply), node.getReply.begin());
    }

    FakeKsNode node;
    BYTE previous[32]; // what the buffer holds before a test's first transaction
    BYTE reply[32];
};

inline std::vector<BYTE> Bytes(const XuBytes &bytes) { return {bytes.begin(), bytes.end()}; }
