/*
 * Computes file checksums and extracts resources. GetFileCRC32 opens the file through
 * SharedReadFile and feeds fixed-size blocks to Crc32Update until a read returns 0. GetFileCRCText
 * formats that value. ExtractResourceFile writes resource bytes to a randomly named file beside
 * the target and renames it into place. Every public function catches all exceptions.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "Crc32.h"
#include "ResourceRegistry.h"
#include "Ucommon.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumio {
namespace {

constexpr std::size_t kCrcBlockSize = 65521;

// A read-only handle that lets other processes read and write the file meanwhile.
class SharedReadFile {
public:
    explicit SharedReadFile(const std::string& path) {
#ifdef _WIN32
        // The path text is converted from UTF-8 to the wide form that CreateFileW takes. The share
        // flags allow other handles to read and write the file while it is open.
        std::wstring wide = std::filesystem::u8path(path).wstring();
        handle_ = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    }
    ~SharedReadFile() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
#else
        if (fd_ >= 0)
            ::close(fd_);
#endif
    }
    bool isOpen() const {
#ifdef _WIN32
        return handle_ != INVALID_HANDLE_VALUE;
#else
        return fd_ >= 0;
#endif
    }
    // Bytes read; 0 at the end or on an error.
    std::size_t read(unsigned char* buffer, std::size_t size) {
#ifdef _WIN32
        DWORD got = 0;
        if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr))
            return 0;
        return got;
#else
        for (;;) {
            // EINTR is retried. Any other error and the end of the file both return 0, so a
            // failure partway through ends the checksum at the bytes read so far.
            ssize_t got = ::read(fd_, buffer, size);
            if (got < 0 && errno == EINTR)
                continue;
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        }
#endif
    }

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

}  // namespace

std::uint32_t GetFileCRC32(const std::string& path) {
    try {
        SharedReadFile file(path);
        if (!file.isOpen()) {
            return 0;
        }
        std::vector<unsigned char> buffer(kCrcBlockSize);
        std::uint32_t crc = 0;
        // The checksum continues across blocks because each call passes the previous crc back in.
        while (std::size_t got = file.read(buffer.data(), buffer.size())) {
            crc = Crc32Update(crc, buffer.data(), got);
        }
        return crc;
    } catch (...) {
        return 0;  // no memory for the buffer: like a file that cannot be read
    }
}

std::string GetFileCRCText(const std::string& path) {
    try {
        char text[16];
        // %04X pads to at least four digits: 0x1A gives "001A". Eight digits fit in the buffer,
        // and a file that cannot be opened gives "0000".
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(GetFileCRC32(path)));
        return text;
    } catch (...) {
        return {};
    }
}

void ExtractResourceFile(std::string_view name, const std::string& path, bool executable) {
    namespace fs = std::filesystem;
    try {
        auto bytes = platform::FindResource(name);
        if (!bytes) {
            return;
        }
        std::random_device random;
        fs::path target = fs::u8path(path);
        fs::path temp = target;
        // The random suffix keeps two concurrent extractions to the same path from writing into
        // the same temporary file.
        temp += ".part" + std::to_string(random());
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<std::streamsize>(bytes->size()));
            // The file is closed before the stream state is checked, so an error while flushing
            // counts as a failed write.
            out.close();
            if (!out) {
                std::error_code ignored;
                fs::remove(temp, ignored);
                return;
            }
        }
        std::error_code ec;
        if (executable) {
            // A failure here only sets ec, which the rename then resets, so the file is still
            // moved into place without the execute bits.
            fs::permissions(temp,
                            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
        }
        // The rename replaces an existing target. If it fails, the temporary file is removed so no
        // partial file is left behind.
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
        }
    } catch (...) {
        // The caller checks the file afterwards.
    }
}

}  // namespace lumio
