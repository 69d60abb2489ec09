// The tool's commands: each one's name, arguments, help and the routine that runs it.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"
#include "uvccam.h"

namespace cli {

const std::vector<CommandSpec> &Commands();

// The overview: every command with its summary, the global options and the exit codes.
void PrintOverview(void (*print)(const std::string &));
// One command's usage and details.
void PrintCommandHelp(const CommandSpec &command);
// The controls' names (and the vendor controls' values), from their tables.
void PrintStandardControls();
void PrintVendorControls();
// Where the frame rate of preview --fps and stream comes from.
void PrintRateHelp();

class Session;

// What the vendor channel tells of the open camera; empty texts without the channel.
struct CameraIdentity {
    bool vendorChannel = false;
    std::string firmware; // "2.5.259.23"
    std::string uniqueId;
};
CameraIdentity ReadIdentity(Session &session);

// Shared by the commands and the demo.
void PrintCameraInfo(Session &session);
void PrintPinFormats(bool stillPin);
// Asks for one still and pumps until it arrives; Failure when it does not within seconds.
std::vector<unsigned char> AwaitStill(Session &session, int seconds);
// Writes a still of the format to file: as it came, or as a bitmap for a packed YUV still and a
// file name ending in .bmp. Prints what was written; Failure when it cannot be.
void WriteStill(const std::vector<unsigned char> &still, const ImageProperty &format,
                const std::string &file, const std::string &label);

int RunHelp(const Invocation &invocation);
int RunList(const Invocation &invocation);
int RunInfo(const Invocation &invocation);
int RunVersion(const Invocation &invocation);
int RunFormats(const Invocation &invocation);
int RunFormatSet(const Invocation &invocation);
int RunStill(const Invocation &invocation);
int RunControlGet(const Invocation &invocation);
int RunControlSet(const Invocation &invocation);
int RunControls(const Invocation &invocation);
int RunProfileSave(const Invocation &invocation);
int RunProfileLoad(const Invocation &invocation);
int RunVendorList(const Invocation &invocation);
int RunVendorGet(const Invocation &invocation);
int RunVendorSet(const Invocation &invocation);
int RunPreview(const Invocation &invocation);
int RunStream(const Invocation &invocation);
int RunDoctor(const Invocation &invocation);
int RunWatch(const Invocation &invocation);
int RunDemo(const Invocation &invocation);

} // namespace cli
