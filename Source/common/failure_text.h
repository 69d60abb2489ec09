// The texts a host reads: what a return code means, and what a recorded failure says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "failure_record.h"

// Room for the longest failure text and its terminator.
constexpr size_t kFailureTextChars = 256;

// "InitializeDevice: the camera is in use by another application (0x800705AA)"; the code is left
// out when the failure has none, the export when no export named itself; empty for no failure.
// Ends with no line break.
void FailureText(const FailureRecord &record, wchar_t (&text)[kFailureTextChars]);

// What a return code of the general scheme means ("no camera is open").
const wchar_t *ReturnCodeText(int32_t code);
