#include "platform/os/File.h"

#include "platform/os/FolderListing.h"
#include "platform/os/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::os {

namespace {

// What a whole-file read takes at a time beyond the size the file had at its open.
constexpr std::size_t kGrowthStep = 16384;

// The bytes of a text file with the '\r' of each CRLF dropped, served as a read-only stream.
struct TextStream {
    std::vector<char> bytes;
    std::size_t position = 0;
};

ssize_t TextRead(void* cookie, char* buffer, size_t size)
{
    auto* text = static_cast<TextStream*>(cookie);
    const std::size_t left = text->bytes.size() - std::min(text->position, text->bytes.size());
    const std::size_t count = std::min(size, left);
    if (count > 0)
        std::memcpy(buffer, text->bytes.data() + text->position, count);
    text->position += count;
    return static_cast<ssize_t>(count);
}

int TextSeek(void* cookie, off64_t* offset, int whence)
{
    auto* text = static_cast<TextStream*>(cookie);
    off64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<off64_t>(text->position); break;
    case SEEK_END: base = static_cast<off64_t>(text->bytes.size()); break;
    default: errno = EINVAL; return -1;
    }
    const off64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    text->position = static_cast<std::size_t>(target);
    *offset = target;
    return 0;
}

int TextClose(void* cookie)
{
    delete static_cast<TextStream*>(cookie);
    return 0;
}

// Takes over a binary stream of the file and gives the stream of its text; *size is the text's.
std::FILE* OpenText(FileHandle raw, std::uint64_t* size)
{
    auto text = std::make_unique<TextStream>();
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, raw.get())) > 0)
        text->bytes.insert(text->bytes.end(), chunk, chunk + got);
    if (std::ferror(raw.get())) {
        errno = EIO;
        return nullptr;
    }
    // A '\r' is dropped only when a '\n' follows it; a lone '\r' stays.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text->bytes.size(); ++i) {
        if (text->bytes[i] == '\r' && i + 1 < text->bytes.size() && text->bytes[i + 1] == '\n')
            continue;
        text->bytes[out++] = text->bytes[i];
    }
    text->bytes.resize(out);
    *size = out;

    const cookie_io_functions_t functions{TextRead, nullptr, TextSeek, TextClose};
    std::FILE* stream = ::fopencookie(text.get(), "r", functions);
    if (stream)
        text.release();
    return stream;
}


std::string NormalSlashes(const char* path)
{
    std::string normal(path);
    std::replace(normal.begin(), normal.end(), '\\', '/');
    return normal;
}

// Reading: the path as given is tried first, so a name that exists costs one open; only a
// missing one is looked for without regard to case. A descriptor, or -1 with errno set.
int OpenDescriptorForReading(const char* path, int flags)
{
    const std::string normal = NormalSlashes(path);
    // During a load the trusted listings answer for the many optional files that are not there.
    if (normal.empty() || TrustedListingLacks(normal)) {
        errno = ENOENT;
        return -1;
    }
    const int descriptor = ::open(normal.c_str(), flags | O_CLOEXEC);
    if (descriptor >= 0 || (errno != ENOENT && errno != ENOTDIR))
        return descriptor;
    const std::optional<std::string> resolved = ResolveThroughListings(normal, false);
    if (!resolved) {
        errno = ENOENT;
        return -1;
    }
    return ::open(resolved->c_str(), flags | O_CLOEXEC);
}

FileHandle OpenForReading(const char* path, const char* cMode)
{
    const bool update = std::strchr(cMode, '+') != nullptr;
    const int descriptor = OpenDescriptorForReading(path, update ? O_RDWR : O_RDONLY);
    if (descriptor < 0)
        return nullptr;
    FileHandle stream(::fdopen(descriptor, cMode));
    if (!stream) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return stream;
}

// read(2), taken up again when a signal cuts it short.
ssize_t ReadRetrying(int descriptor, void* into, std::size_t size)
{
    ssize_t now;
    do
        now = ::read(descriptor, into, size);
    while (now < 0 && errno == EINTR);
    return now;
}

// Closes a descriptor when it goes, keeping the errno of what failed before.
struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser()
    {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
};

bool ReadableNotFolder(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path, R_OK) == 0;
}

} // namespace

bool CanOpenForReading(const char* path)
{
    if (!path || !path[0])
        return false;
    const std::string normal = NormalSlashes(path);
    // A load asks this of hundreds of textures and then opens them: while the listings are
    // trusted, they answer alone. A file of the data that cannot be read fails at its open, which
    // reports it.
    switch (AskTrustedListing(normal)) {
    case TrustedListingAnswer::Missing:
        return false;
    case TrustedListingAnswer::RegularFile:
        return true;
    case TrustedListingAnswer::Unknown:
        break;
    }
    struct stat info;
    if (::stat(normal.c_str(), &info) == 0)
        return !S_ISDIR(info.st_mode) && ::access(normal.c_str(), R_OK) == 0;
    if (errno != ENOENT && errno != ENOTDIR)
        return false;
    const std::optional<std::string> resolved = ResolveThroughListings(normal, false);
    return resolved && ReadableNotFolder(resolved->c_str());
}

std::FILE* OpenFile(const char* path, const char* mode)
{
    std::uint64_t size = 0;
    return OpenFile(path, mode, &size);
}

std::FILE* OpenFile(const char* path, const char* mode, std::uint64_t* size)
{
    if (!path || !mode || !size || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    *size = 0;
    // glibc knows no 't'; the C modes without it do the rest.
    std::string cMode;
    bool binary = false;
    bool update = false;
    for (const char* c = mode; *c; ++c) {
        if (*c == 'b')
            binary = true;
        if (*c == '+')
            update = true;
        if (*c != 't')
            cMode += *c;
    }
    const bool creates = mode[0] != 'r';
    if (!creates) {
        const bool text = !update && !binary;
        FileHandle stream = OpenForReading(path, text ? "rb" : cMode.c_str());
        if (!stream)
            return nullptr;
        // One status read tells a folder (which opens on this system) and gives the size.
        struct stat info;
        if (::fstat(::fileno(stream.get()), &info) != 0)
            return nullptr;
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        if (text)
            return OpenText(std::move(stream), size);
        *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        return stream.release();
    }
    const std::optional<std::string> resolved = ResolvePathForWrite(path);
    if (!resolved) {
        errno = ENOENT;
        return nullptr;
    }
    struct stat info;
    if (::stat(resolved->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    std::FILE* stream = std::fopen(resolved->c_str(), cMode.c_str());
    if (stream)
        ForgetFolderListings(); // the file may be new
    return stream;
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes)
{
    if (!path) {
        errno = EINVAL;
        return false;
    }
    const int descriptor = OpenDescriptorForReading(path, O_RDONLY);
    if (descriptor < 0)
        return false;
    const DescriptorCloser closer{descriptor};
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const std::size_t filled = bytes.size();
    const std::size_t want = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    // A regular file's bytes are asked for with one to spare: once its size has come, a read that
    // gave fewer than asked has reached the end, so no further read is needed to find it (a short
    // read before that, as for files past the most one read gives, reads on). A file that grew
    // since the status was read fills the spare byte and is read on to its end, as are files whose
    // status tells no size (the system's own, pipes).
    const bool sized = S_ISREG(info.st_mode) && want > 0;
    const std::size_t ask = sized ? want + 1 : want;
    bytes.resize(filled + ask);
    std::size_t got = 0;
    ssize_t now = 0;
    while (got < ask && (now = ReadRetrying(descriptor, bytes.data() + filled + got, ask - got)) > 0) {
        got += static_cast<std::size_t>(now);
        if (sized && got == want)
            break;
    }
    bytes.resize(filled + got);
    std::uint8_t more[kGrowthStep];
    if (got == ask)
        while ((now = ReadRetrying(descriptor, more, sizeof more)) > 0)
            bytes.insert(bytes.end(), more, more + now);
    if (now < 0) {
        bytes.resize(filled);
        return false;
    }
    return true;
}

int RemoveFile(const char* path)
{
    const std::optional<std::string> resolved = path ? ResolvePath(path) : std::nullopt;
    if (!resolved) {
        errno = ENOENT;
        return -1;
    }
    const int result = std::remove(resolved->c_str());
    ForgetFolderListings();
    return result;
}

int RenameFile(const char* from, const char* to)
{
    const std::optional<std::string> source = from ? ResolvePath(from) : std::nullopt;
    const std::optional<std::string> target = to ? ResolvePathForWrite(to) : std::nullopt;
    if (!source || !target) {
        errno = ENOENT;
        return -1;
    }
    const int result = std::rename(source->c_str(), target->c_str());
    ForgetFolderListings();
    return result;
}

} // namespace platform::os
