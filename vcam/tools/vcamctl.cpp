// vcamctl: sets the virtual camera up in the current Wine prefix (or on Windows) and drives its
// standing cameras, which every process serves, from the command line.
//   vcamctl register [vcam.dll]            HKCR\CLSID\{...}\InprocServer32 -> that module
//   vcamctl unregister [vcam.dll]
//   vcamctl add [vcam.dll] [name] [OPTION...]
//                                          a standing camera; every process hears it arrive.
//                                          --serial S, --model N, --startup-delay MS,
//                                          --no-huffman, --videoinfo2, --quiet (no arrival)
//   vcamctl remove vcam.dll PATH           removes a camera, plugged in or not, silently
//   vcamctl unplug vcam.dll PATH [PID]     unplugs it; the windows of process PID (default: of
//                                          every process) hear the removal
//   vcamctl plug vcam.dll PATH [PID]       plugs an unplugged camera in again, as it was
//   vcamctl list [vcam.dll]                every camera of the prefix, one a line
//   vcamctl faults vcam.dll PATH [FAULT...]
//                                          --fail-property-calls N[:HRESULT], --reply-status S,
//                                          --refuse-set-format capture|still|both,
//                                          --refuse-trigger, --fail-frame-rate-list;
//                                          none: every fault cleared
//   vcamctl clear [vcam.dll]               removes every vcam camera of the prefix
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vcam_control.h"

namespace {

std::wstring Widen(const char *text)
{
    // A length of -1 makes the count include the terminator: "abc" gives 4, so the string is sized
    // to 3. A failed conversion gives 0 and ends as an empty string.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    // The second call writes the terminator as well, which lands on the string's own closing null.
    // Empty text has length 1 and needs no second call.
    if (length > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    return wide;
}

std::wstring ModulePath(const char *text)
{
    // Only the module path has its slashes turned; main passes a camera's PATH through Widen
    // alone, so it reaches the module unaltered.
    std::wstring wide = Widen(text);
    for (auto &c : wide)
        if (c == L'/')
            c = L'\\'; // a Unix path of the prefix's drive Z:
    return wide;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: vcamctl register|unregister|clear|list [vcam.dll]\n"
                 "       vcamctl add [vcam.dll] [name] [--serial S] [--model N] "
                 "[--startup-delay MS] [--no-huffman] [--videoinfo2] [--quiet]\n"
                 "       vcamctl remove vcam.dll PATH\n"
                 "       vcamctl unplug|plug vcam.dll PATH [PID]\n"
                 "       vcamctl faults vcam.dll PATH [--fail-property-calls N[:HRESULT]] "
                 "[--reply-status S] [--refuse-set-format capture|still|both] "
                 "[--refuse-trigger] [--fail-frame-rate-list]\n");
    // Exit status 2 means a bad command line; Fail returns 1 for a command that was understood but
    // did not work.
    return 2;
}

template <typename Fn>
Fn Export(HMODULE module, const char *name)
{
    // Gives null when the module has no such export, so each caller must test the result before
    // calling it. Fn has to match the exported function's real signature, as nothing checks it at
    // run time.
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// A whole number in decimal digits only, at most max; false for anything else.
bool ParseNumber(const char *text, unsigned long long max, unsigned long long &value)
{
    // On failure value may hold the digits read so far, so callers use it only after a true
    // result.
    value = 0;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        // Testing the limit after every digit stops the number from growing until it wraps. With
        // max 99, "100" goes 1, 10, 100 and fails at the third digit; the largest limit in use,
        // 0xFFFFFFFF, leaves ample room in 64 bits.
        value = value * 10 + static_cast<unsigned>(*text - '0');
        if (value > max)
            return false;
    }
    return true;
}

bool ParseProcessId(const char *text, DWORD &id)
{
    unsigned long long value = 0;
    // The limit is the largest DWORD, so the cast below cannot cut the number short; id is left
    // alone on failure.
    if (!ParseNumber(text, 0xFFFFFFFFull, value))
        return false;
    id = static_cast<DWORD>(value);
    return true;
}

// 0x and eight hexadecimal digits at most.
bool ParseHresult(const char *text, HRESULT &hr)
{
    // Ten characters are the prefix and eight digits, which fill exactly 32 bits. The prefix must
    // have a small x, while the digits may be in either case.
    if (std::strncmp(text, "0x", 2) != 0 || text[2] == '\0' || std::strlen(text) > 10)
        return false;
    unsigned long value = 0;
    for (const char *c = text + 2; *c != '\0'; ++c) {
        int digit = (*c >= '0' && *c <= '9')   ? *c - '0'
                    : (*c >= 'a' && *c <= 'f') ? *c - 'a' + 10
                    : (*c >= 'A' && *c <= 'F') ? *c - 'A' + 10
                                               : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    // The cast keeps the bits, so 0x8007001F becomes a negative HRESULT, that is, a failure code.
    hr = static_cast<HRESULT>(value);
    return true;
}

struct Arguments {
    // Entry 0 is the module path; entry 1 is the camera path, or the name for add; entry 2 is the
    // process id.
    std::vector<std::string> plain; // after the command, options left out
    // A flat list in command-line order, with a value directly behind the option it belongs to.
    // Add and Faults walk it by index and step over the values themselves.
    std::vector<std::string> options;
};

// Options are the arguments that begin with "--", each with the value that follows where it
// takes one.
bool Split(int argc, char **argv, Arguments &args)
{
    // Must name every option for which Add or Faults reads a following entry. They read it without
    // a bounds check, relying on Split having refused an option with no value.
    static const char *const kWithValue[] = {"--serial",       "--model",
                                             "--startup-delay", "--fail-property-calls",
                                             "--reply-status",  "--refuse-set-format"};
    // Starts behind the program name and the command.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            args.plain.push_back(arg);
            continue;
        }
        args.options.push_back(arg);
        for (const char *name : kWithValue)
            if (arg == name) {
                // The next argument is taken as the value whatever it looks like, so a value may
                // itself begin with "--".
                if (++i >= argc)
                    return false;
                args.options.push_back(argv[i]);
            }
    }
    return true;
}

int Fail(const char *command, HRESULT hr)
{
    // The command text is whatever the caller passes; the code is printed as unsigned so that it
    // appears as the usual eight hexadecimal digits.
    std::fprintf(stderr, "vcamctl: %s failed: 0x%08lx\n", command, static_cast<unsigned long>(hr));
    return 1;
}

int Add(HMODULE module, const Arguments &args)
{
    VcamCameraOptions options;
    auto defaults = Export<decltype(&VcamDefaultCameraOptions)>(module, "VcamDefaultCameraOptions");
    auto add = Export<decltype(&VcamAddStandingCamera)>(module, "VcamAddStandingCamera");
    auto registerServer = Export<decltype(&VcamRegisterServer)>(module, "VcamRegisterServer");
    // All three exports are checked before the first is called, so a module lacking one is left
    // with nothing registered or added.
    if (defaults == nullptr || add == nullptr || registerServer == nullptr)
        return Fail("add", E_NOINTERFACE);
    // The module fills in its defaults first and the command line then overrides single fields.
    // The reverse order would lose the options.
    defaults(&options);
    // Arrival is announced unless --quiet resets this below.
    options.announce = 1;
    // plain[0] is the module, so a name can be given only together with the module path.
    std::wstring serial, name = args.plain.size() >= 2 ? Widen(args.plain[1].c_str()) : L"";
    for (std::size_t i = 0; i < args.options.size(); ++i) {
        const std::string &o = args.options[i];
        unsigned long long value = 0;
        // A number that does not parse makes its condition false and falls through to the final
        // else: "--model 100" exceeds 99, matches no later name and ends in the usage text. The
        // index moves past the value only once it has been accepted.
        if (o == "--serial")
            serial = Widen(args.options[++i].c_str());
        else if (o == "--model" && ParseNumber(args.options[i + 1].c_str(), 99, value))
            options.model = static_cast<int>(value), ++i;
        else if (o == "--startup-delay" && ParseNumber(args.options[i + 1].c_str(), 60000, value))
            options.startupDelayMs = static_cast<int>(value), ++i;
        else if (o == "--no-huffman")
            options.mjpgWithoutHuffmanTables = 1;
        else if (o == "--videoinfo2")
            options.videoInfo2 = 1;
        else if (o == "--quiet")
            options.announce = 0;
        else
            return Usage();
    }
    // options keeps bare pointers into serial and name, so both strings must stay alive and
    // unchanged until add has returned. An option that was not given, or was given as empty text,
    // is passed as null.
    options.serial = serial.empty() ? nullptr : serial.c_str();
    options.name = name.empty() ? nullptr : name.c_str();
    wchar_t added[512] = {};
    // The server is registered first, and a failure there stops the camera from being added.
    if (registerServer() != 0 || add(&options, added, 512) != 0)
        return Fail("add", E_FAIL);
    std::printf("vcamctl: added %ls\n", added);
    return 0;
}

int Faults(HMODULE module, const std::wstring &path, const Arguments &args)
{
    auto set = Export<decltype(&VcamSetStandingFaults)>(module, "VcamSetStandingFaults");
    if (set == nullptr)
        return Fail("faults", E_NOINTERFACE);
    // Starts with every fault off, and the whole record is handed over at the end. Faults from an
    // earlier run are therefore not merged in here: each run must name all the faults it wants.
    VcamStandingFaults faults{};
    // 0 is a status the user may ask for, as the accepted range is 0 to 255, so "none" needs a
    // value outside it.
    faults.replyStatus = -1;
    for (std::size_t i = 0; i < args.options.size(); ++i) {
        const std::string &o = args.options[i];
        unsigned long long value = 0;
        if (o == "--fail-property-calls") {
            const std::string v = args.options[++i];
            // For "5:0x8007001F" the colon is at 1, so "5" is the count and the rest the result.
            // With no colon find gives npos, and substr then takes the whole text.
            const std::size_t colon = v.find(':');
            if (!ParseNumber(v.substr(0, colon).c_str(), 1000000, value))
                return Usage();
            faults.failPropertyCalls = static_cast<int>(value);
            // Without a colon failPropertyResult stays 0, and the module receives the count alone.
            if (colon != std::string::npos &&
                !ParseHresult(v.c_str() + colon + 1, faults.failPropertyResult))
                return Usage();
        } else if (o == "--reply-status") {
            if (!ParseNumber(args.options[++i].c_str(), 255, value))
                return Usage();
            faults.replyStatus = static_cast<int>(value);
        } else if (o == "--refuse-set-format") {
            const std::string pin = args.options[++i];
            // 1 and 2 stand for the single pins and 3 for both; 0 marks an unknown word and is
            // rejected next, so a misspelling cannot pass as "no refusal".
            faults.refuseSetFormat = pin == "capture" ? 1 : pin == "still" ? 2 : pin == "both" ? 3 : 0;
            if (faults.refuseSetFormat == 0)
                return Usage();
        } else if (o == "--refuse-trigger") {
            faults.refuseTrigger = 1;
        } else if (o == "--fail-frame-rate-list") {
            faults.failFrameRateList = 1;
        } else {
            return Usage();
        }
    }
    // Nothing is sent until every option has been parsed, so a bad one leaves the camera's faults
    // as they were.
    return set(path.c_str(), &faults) == 0 ? 0 : Fail("faults", E_FAIL);
}

int List(HMODULE module)
{
    auto list = Export<decltype(&VcamListCameras)>(module, "VcamListCameras");
    if (list == nullptr)
        return Fail("list", E_NOINTERFACE);
    // Room for 64 cameras; any beyond that are not shown.
    std::vector<VcamCameraInfo> cameras(64);
    const int count = list(cameras.data(), static_cast<int>(cameras.size()));
    // The count is bounded by the buffer as well, so a returned number above 64 cannot lead past
    // its end, and a negative one prints nothing.
    for (int i = 0; i < count && i < static_cast<int>(cameras.size()); ++i) {
        const VcamCameraInfo &c = cameras[static_cast<std::size_t>(i)];
        // Fields are separated by tabs, with six fixed ones first. The two format marks are
        // appended only when set, so a script should look for them by text and not by position.
        std::printf("%s\t%s\tmodel %d\tserial %ls\t%ls\t%ls%s%s\n", c.plugged ? "plugged" : "unplugged",
                    c.standing ? "standing" : "process", c.model, c.serial, c.name, c.path,
                    c.mjpgWithoutHuffmanTables ? "\tno-huffman" : "",
                    c.videoInfo2 ? "\tvideoinfo2" : "");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    Arguments args;
    if (!Split(argc, argv, args))
        return Usage();
    // These commands act on an existing camera and need both the module and its path, so the
    // module cannot be left out as it can elsewhere.
    const bool takesPath = command == "remove" || command == "unplug" || command == "plug" ||
                           command == "faults";
    // The most plain arguments each command takes: module and name for add, module, path and
    // process id for unplug and plug, module and path for remove and faults, and the module alone
    // for the rest.
    const std::size_t most = command == "add"                           ? 2
                             : command == "unplug" || command == "plug" ? 3
                             : takesPath                                ? 2
                                                                        : 1;
    // Misuse is caught before the module is loaded. An unknown command with at most one plain
    // argument and no options still gets through and is turned away by the last branch below.
    if (args.plain.size() > most || (takesPath && args.plain.size() < 2) ||
        (!args.options.empty() && command != "add" && command != "faults"))
        return Usage();
    // 0 addresses the windows of every process and stays in force when no id is given.
    DWORD processId = 0;
    if ((command == "unplug" || command == "plug") && args.plain.size() == 3 &&
        !ParseProcessId(args.plain[2].c_str(), processId))
        return Usage();
    // The bare default name leaves it to the system's library search to find the module.
    const std::wstring modulePath =
        args.plain.empty() ? L"vcam.dll" : ModulePath(args.plain[0].c_str());
    HMODULE module = LoadLibraryW(modulePath.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "vcamctl: cannot load %ls (error %lu)\n", modulePath.c_str(),
                     GetLastError());
        return 1;
    }
    const std::wstring path = takesPath ? Widen(args.plain[1].c_str()) : std::wstring();
    // Each branch that falls through to the shared ending sets hr; whatever leaves it untouched is
    // reported as a failure.
    HRESULT hr = E_INVALIDARG;
    if (command == "register" || command == "unregister") {
        using Entry = HRESULT(WINAPI *)();
        // Both entry points take no arguments and return an HRESULT, so one function type serves
        // for either; that result is reported unchanged.
        auto entry = Export<Entry>(module, command == "register" ? "DllRegisterServer"
                                                                 : "DllUnregisterServer");
        hr = entry != nullptr ? entry() : E_NOINTERFACE;
    } else if (command == "add") {
        // add and list print their own output and return directly, without the closing "done"
        // line.
        return Add(module, args);
    } else if (command == "list") {
        return List(module);
    } else if (command == "faults") {
        // Faults has already printed its own message on failure, so its code is returned as it is;
        // success goes on to the shared "done" line.
        if (int rc = Faults(module, path, args); rc != 0)
            return rc;
        hr = S_OK;
    } else if (command == "unplug" || command == "plug") {
        // Both exports are called through the type of VcamUnplugStanding, so the two must keep the
        // same signature.
        auto change = Export<decltype(&VcamUnplugStanding)>(
            module, command == "unplug" ? "VcamUnplugStanding" : "VcamPlugStanding");
        // A missing export and a refusal by the module both end as E_FAIL; the printed code does
        // not tell them apart.
        hr = change != nullptr && change(path.c_str(), processId) == 0 ? S_OK : E_FAIL;
    } else if (command == "remove") {
        auto remove = Export<decltype(&VcamRemoveStanding)>(module, "VcamRemoveStanding");
        hr = remove != nullptr && remove(path.c_str()) == 0 ? S_OK : E_FAIL;
    } else if (command == "clear") {
        auto clear = Export<decltype(&VcamRemoveAllDevices)>(module, "VcamRemoveAllDevices");
        // The call's own outcome is not examined: reaching the export counts as success, while a
        // missing one leaves E_INVALIDARG to be reported.
        if (clear != nullptr) {
            clear();
            hr = S_OK;
        }
    } else {
        return Usage();
    }
    if (FAILED(hr))
        return Fail(argv[1], hr);
    std::printf("vcamctl: %s done\n", argv[1]);
    return 0;
}
