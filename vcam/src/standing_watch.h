// Standing cameras change under a process's feet: another process unplugs one, plugs it in
// again or sets its faults. A thread of the process watches the registry entries and brings the
// devices it serves in line (RefreshStandingDevices), so that a stream of an unplugged camera
// ends in every process that streams it.
#pragma once

namespace vcam {

// Starts the watch once per process; it runs to the end of the process and keeps the module
// loaded meanwhile.
void StartStandingWatch();

} // namespace vcam
