/*
 * Writes and reads whole files through Win32 handles. Both the direct and the replacing write go
 * through WriteNew, which hands back the failed step and its error code; the callers turn these
 * into a Failure with FileFailed. ReadFileUpTo throws no Failure of its own and leaves the outcome
 * in the FileRead it returns.
 */
#include "files.h"

#include "errors.h"
#include "platform_errors.h"
#include "text.h"

namespace cli {

namespace {

[[noreturn]] void FileFailed(const char *what, const std::string &file, DWORD error)
{
    throw Failure(Format("cannot %s '%s' (%s)", what, file.c_str(), ErrorInWords(error).c_str()));
}

struct WriteResult {
    const char *failed = nullptr; // "create" or "write"; null when written
    DWORD error = 0;
};

// Writes the bytes to a new file of that name; flushed to the disk when asked (before a rename
// puts it in another's place).
WriteResult WriteNew(const std::wstring &path, const void *bytes, size_t length, bool flush)
{
    // CREATE_ALWAYS empties an existing file at once, so a direct write that fails later has
    // already lost the old content. ReplaceFileText avoids that by passing a temporary name.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {"create", GetLastError()};
    WriteResult result;
    const auto *at = static_cast<const unsigned char *>(bytes);
    while (length > 0 && result.failed == nullptr) {
        // WriteFile takes a 32-bit length, so large buffers go out in pieces of at most 1 GiB: 2.5
        // GiB takes three writes.
        const DWORD chunk = static_cast<DWORD>(length < (1u << 30) ? length : (1u << 30));
        DWORD written = 0;
        // A short write counts as a failure too. When it leaves no error code, ERROR_WRITE_FAULT
        // stands in, so the message does not report error 0.
        if (!WriteFile(handle, at, chunk, &written, nullptr) || written != chunk)
            result = {"write", GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT};
        at += chunk;
        length -= chunk;
    }
    if (result.failed == nullptr && flush && !FlushFileBuffers(handle))
        result = {"write", GetLastError()};
    // The handle shares nothing, so it must be closed before DeleteFileW can remove the partial
    // file. The error is already kept in result.
    CloseHandle(handle);
    if (result.failed != nullptr)
        DeleteFileW(path.c_str());
    return result;
}

} // namespace

void WriteFileBytes(const std::string &file, const void *bytes, size_t length)
{
    const WriteResult result = WriteNew(Wide(file), bytes, length, false);
    if (result.failed != nullptr)
        FileFailed(result.failed, file, result.error);
}

void WriteFileBytes(const std::string &file, const std::vector<unsigned char> &bytes)
{
    WriteFileBytes(file, bytes.data(), bytes.size());
}

void ReplaceFileText(const std::string &file, const std::string &text)
{
    // Staying in the same directory lets the move be a rename on one volume, and the process id
    // keeps two running copies of the tool off each other's temporary file.
    const std::string temporary = file + Format(".%lu.tmp", GetCurrentProcessId());
    const WriteResult result = WriteNew(Wide(temporary), text.data(), text.size(), true);
    if (result.failed != nullptr)
        FileFailed(result.failed, file, result.error);
    if (!MoveFileExW(Wide(temporary).c_str(), Wide(file).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before the cleanup, because DeleteFileW can change the last error.
        const DWORD error = GetLastError();
        DeleteFileW(Wide(temporary).c_str());
        FileFailed("replace", file, error);
    }
}

void WriteMarker(const std::string &file)
{
    WriteFileBytes(file, "", 0);
}

FileRead ReadFileUpTo(const std::string &file, size_t maxBytes)
{
    FileRead read;
    HANDLE handle = CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        read.error = GetLastError();
        return read;
    }
    read.opened = true;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(handle, &size)) {
        read.error = GetLastError();
        CloseHandle(handle);
        return read;
    }
    read.size = static_cast<uint64_t>(size.QuadPart);
    if (read.size > maxBytes) {
        read.tooBig = true;
        CloseHandle(handle);
        return read;
    }
    // One byte more than the limit: a file that grew since its size was read is too big as well.
    read.bytes.resize(maxBytes + 1);
    size_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, read.bytes.data() + total,
                      static_cast<DWORD>(read.bytes.size() - total), &got, nullptr)) {
            // opened stays true here and the bytes read so far are kept, so a caller has to look
            // at error as well as opened.
            read.error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        total += got;
        if (total == read.bytes.size())
            break;
    }
    CloseHandle(handle);
    // With maxBytes 100 the buffer holds 101 bytes; a total of 101 proves the file is over the
    // limit, while 100 still passes.
    if (total > maxBytes) {
        read.tooBig = true;
        read.size = total;
        read.bytes.clear();
        return read;
    }
    read.bytes.resize(total);
    return read;
}

} // namespace cli
