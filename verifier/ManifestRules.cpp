/*
 * Decides which paths inside the program folder are valid, which may be listed in the manifest,
 * which count as code and which top-level names the scan looks at. IsValidManifestPath checks the
 * length, requires the path to equal its normal form, then splits it at "/" and tests each segment
 * with the helpers in the anonymous namespace. CanBeListed combines that validity with the allowed
 * roots or a code file name, and leaves out the per-user files.
 */
#include "verifier/ManifestRules.h"

#include <algorithm>
#include <array>

#include "engine/base/FilePath.h"

namespace {

bool IsReservedStem(std::string_view segment) {
    // The stem is the text before the first dot, so "nul.txt" gives "nul" and is refused; with no
    // dot, substr takes the whole segment. The comparison is case-sensitive; it works because the
    // path was already required to equal its normal form.
    const std::string_view stem = segment.substr(0, segment.find('.'));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    // Exactly four bytes with a final digit 1 to 9: "com1" and "lpt9" are reserved, while "com0"
    // and "com10" pass.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

bool IsValidSegment(std::string_view segment) {
    // An empty segment comes from "a//b" or from a leading or trailing "/".
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (segment.back() == '.' || segment.back() == ' ') return false;
    for (const char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        // Only printable ASCII passes, so any byte of 0x80 or above, including every multi-byte
        // UTF-8 sequence, is refused.
        if (byte < 0x20 || byte > 0x7E) return false;
        if (std::string_view(":*?\"<>|\\").find(c) != std::string_view::npos) return false;
    }
    return !IsReservedStem(segment);
}

std::string_view LastSegment(std::string_view path) {
    // "pack/a/b.dat" gives "b.dat"; a path without "/" is returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "name.so.1", "name.so.1.2.3": digits and dots after ".so.", starting with a digit.
bool IsVersionedSharedLibrary(std::string_view name) {
    const size_t so = name.find(".so.");
    // find takes the first ".so.", so in "a.so.x.so.1" the version is "x.so.1", which fails below;
    // so == 0 refuses a name with nothing before ".so.".
    if (so == std::string_view::npos || so == 0) return false;
    const std::string_view version = name.substr(so + 4);
    if (version.empty() || version.front() < '0' || version.front() > '9') return false;
    // "libfoo.so.1.2" has version "1.2" and passes; "libfoo.so.1a" fails.
    return std::all_of(version.begin(), version.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

std::string NormalizeManifestPath(std::string_view path) {
    std::string normalized;
    NormalizePathCopy(path, normalized);
    return normalized;
}

bool IsValidManifestPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxManifestPathLength) return false;
    // A path that normalization would change, such as one with upper case or "\", is refused
    // rather than corrected.
    if (NormalizeManifestPath(path) != path) return false;
    size_t start = 0;
    for (;;) {
        // Each pass takes the text from start up to the next "/" or the end: "pack/index" tests
        // "pack", moves start to 5, then tests "index" and returns true.
        const size_t slash = path.find('/', start);
        if (!IsValidSegment(
                path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
            return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool IsUnderAllowedRoot(std::string_view path) {
    // "python27.zip" must match exactly; "pack" alone, without a following "/", is not under a
    // root.
    return path == "python27.zip" || path.starts_with("pack/") || path.starts_with("lib/") ||
           path.starts_with("miles/") || path.starts_with("bgm/");
}

bool IsCodeFileName(std::string_view path) {
    static constexpr std::array<std::string_view, 8> kExtensions = {".exe", ".dll", ".pyd", ".py",
                                                                    ".pyc", ".pyo", ".asi", ".so"};
    static constexpr std::array<std::string_view, 4> kPrograms = {"torva2", "launcher", "errorlog", "patchupdater"};
    const std::string_view name = LastSegment(path);
    // The extension runs from the last dot of the last segment: "x.tar.gz" gives ".gz". No dot
    // gives an empty extension, which matches nothing in the list.
    const size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    // Only the last segment is tested, so "pack/torva2" or "lib/x.dll" also count as code.
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end() ||
           IsVersionedSharedLibrary(name) || std::find(kPrograms.begin(), kPrograms.end(), name) != kPrograms.end();
}

bool IsPerUserFile(std::string_view path) {
    return path == "pack/hesap1.cfg" || path == "pack/hesap2.cfg" || path == "pack/hesap3.cfg" ||
           path == "pack/hesap4.cfg";
}

bool CanBeListed(std::string_view path) {
    // "torva2" is outside the roots but is code, so it may be listed; "pack/hesap1.cfg" is under a
    // root but per-user, so it may not; "readme.txt" at the top is neither, so it may not.
    return IsValidManifestPath(path) && (IsUnderAllowedRoot(path) || IsCodeFileName(path)) && !IsPerUserFile(path);
}

bool IsScannedTopLevelName(std::string_view name) {
    // Exact names only; top-level code files are decided with IsCodeFileName, not here.
    return name == "python27.zip" || name == "pack" || name == "lib" || name == "miles" || name == "bgm";
}
