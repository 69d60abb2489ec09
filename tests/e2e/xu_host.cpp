#include "xu_host.h"

namespace {

XuHost *g_host = nullptr;

// Closes the camera and removes the devices once every test has run, on the test thread.
class XuHostEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete g_host;
        g_host = nullptr;
    }
};

const ::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new XuHostEnvironment);

} // namespace

XuHost &Host()
{
    if (g_host == nullptr)
        g_host = new XuHost;
    return *g_host;
}
