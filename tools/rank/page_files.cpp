// The page's files.
#include "page_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "checks.h"

namespace {

// No file of the page is near this; a bigger one is not the page's.
constexpr off_t kLargestPageFile = 64 << 20;

// The keys include the dot and are matched exactly, so ".PNG" is not found and gets the general
// type.
const std::map<std::string, std::string> kTypes = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json; charset=utf-8"},
    {".png", "image/png"},
    {".css", "text/css; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".gz", "application/gzip"},
};

// Only a dot after the last slash starts an extension: in "a.b/readme" the dot belongs to the
// folder, and the general type is the answer.
std::string TypeOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        if (const auto found = kTypes.find(path.substr(dot)); found != kTypes.end()) {
            return found->second;
        }
    }
    return "application/octet-stream";
}

// The whole of a regular file whose real path lies inside `root` (a real path itself), read
// without blocking on a pipe; false for anything else.
bool ReadInside(const std::string& root, const std::string& path, std::string& bytes) {
    char real[PATH_MAX];
    // Resolves every link and "..", and fails when the file does not exist.
    if (realpath(path.c_str(), real) == nullptr) {
        return false;
    }
    const std::string resolved = real;
    // The slash matters: without it, a root "/srv/page" would also match "/srv/page-old/x".
    if (!resolved.starts_with(root + "/")) {
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a pipe's writer, and O_NOFOLLOW fails if the last
    // name has become a link since it was resolved.
    const int fd = open(real, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file examined is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestPageFile) {
        close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked for. If the file has shrunk meanwhile, the resize
    // after the loop drops the unread tail.
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    bytes.resize(done);
    return true;
}

// Walks the comma-separated list and lets the first entry of that name decide. For "gzip;q=0.5,
// br;q=0", gzip is accepted because "q=0." is present, and br is refused. An encoding not listed
// by name is refused, even beside a "*".
bool Accepts(const httplib::Request& request, const std::string& encoding) {
    const std::string accepted = request.get_header_value("Accept-Encoding");
    size_t start = 0;
    while (start < accepted.size()) {
        size_t comma = accepted.find(',', start);
        if (comma == std::string::npos) {
            comma = accepted.size();
        }
        std::string part = accepted.substr(start, comma - start);
        start = comma + 1;
        const size_t first = part.find_first_not_of(' ');
        part = first == std::string::npos ? "" : part.substr(first);
        const size_t semicolon = part.find(';');
        std::string name = part.substr(0, semicolon);
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        if (name == encoding) {
            // "q=0" refuses it.
            return semicolon == std::string::npos ||
                   part.find("q=0", semicolon) == std::string::npos ||
                   part.find("q=0.", semicolon) != std::string::npos;
        }
    }
    return false;
}

}  // namespace

void ServePageFile(const std::string& pageDir, const httplib::Request& request,
                   httplib::Response& response) {
    const std::string relative = PagePathOf(request.path);
    char real[PATH_MAX];
    if (pageDir.empty() || relative.empty() || realpath(pageDir.c_str(), real) == nullptr) {
        response.status = 404;
        return;
    }
    // ReadInside compares resolved paths, so the root is resolved too; otherwise a page folder
    // reached through a link would match nothing.
    const std::string root = real;
    const std::string path = root + "/" + relative;
    std::string bytes;
    // Set before a copy is chosen, because caches must know that the answer depends on this header
    // even when the plain file is sent.
    response.set_header("Vary", "Accept-Encoding");
    std::string encoding;
    // The order here decides, not the client's q values: br first, then gzip. A copy that is
    // missing is passed over, and with neither found the plain file is read below.
    for (const auto& [name, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        if (Accepts(request, name) && ReadInside(root, path + suffix, bytes)) {
            encoding = name;
            break;
        }
    }
    if (encoding.empty() && !ReadInside(root, path, bytes)) {
        response.status = 404;
        return;
    }
    if (!encoding.empty()) {
        response.set_header("Content-Encoding", encoding);
    }
    response.set_header("Cache-Control", "no-cache");
    // The type comes from the name without the suffix, so app.wasm sent from app.wasm.br is still
    // application/wasm.
    response.set_content(std::move(bytes), TypeOf(relative).c_str());
}
