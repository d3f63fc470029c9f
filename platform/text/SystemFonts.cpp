// The system's fonts: fontconfig picks the files, FreeType draws the glyphs.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/Font.h"
#include "platform/text/SystemFonts.h"

namespace text {
namespace {

// Shear of a face drawn slanted because no italic face was found (about 12 degrees).
constexpr FT_Fixed kSyntheticItalicShear = 0x3700;
// Faces a font opens for characters its own face lacks.
constexpr size_t kMaxFallbackFaces = 8;
// Cached glyphs and known-missing characters per font; the cache starts again when full.
constexpr size_t kMaxCachedGlyphs = 2048;
constexpr size_t kMaxMissingCharacters = 4096;

// One line to the process error stream (the client's log file).
void WriteErrorLine(const std::string& line) {
    // Flushed at once so each line reaches the stream before any later output.
    std::fprintf(stderr, "SystemFonts: %s\n", line.c_str());
    std::fflush(stderr);
}

FT_Library GetLibrary() {
    // Started once on first use as a function-local static; a failed start is kept as null, so
    // every later call returns null and no font is made.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            WriteErrorLine("FreeType could not start");
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

// Reads the font configuration ahead on a worker (InstallSystemFontQuery); whoever starts
// fontconfig first waits for it, and the process waits for it at exit.
class ConfigurationReader {
public:
    // Joins any worker before the reader is destroyed at exit, since destroying a joinable
    // std::thread terminates the process.
    ~ConfigurationReader() { Wait(); }
    void Start() {
        // Only one worker at a time: Start does nothing until the running or finished worker has
        // been joined.
        if (m_worker.joinable()) return;
        try {
            m_worker = std::thread([] { FcInit(); });
        } catch (...) {
            // No thread to be had: the first font or query reads the configuration itself.
        }
    }
    void Wait() {
        // Joining makes the worker's FcInit complete, and its effects visible, before the caller
        // goes on to use fontconfig.
        if (m_worker.joinable()) m_worker.join();
    }

private:
    std::thread m_worker;
};

ConfigurationReader& GetConfigurationReader() {
    static ConfigurationReader reader;
    return reader;
}

bool StartFontconfig() {
    // Runs once as a function-local static; a failed FcInit is remembered, so fontconfig is never
    // retried and every later font and query fails.
    static const bool started = [] {
        // Once the worker has read the configuration, FcInit answers at once.
        GetConfigurationReader().Wait();
        if (FcInit()) return true;
        WriteErrorLine("fontconfig could not start");
        return false;
    }();
    return started;
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// Weights from 600 up count as bold: FW_BOLD (700) is, FW_NORMAL (400) is not.
bool IsBold(int32_t weight) { return weight >= 600; }

// The request with the configuration's substitutions applied, ready for matching.
PatternPtr MakeRequest(const FontDesc& desc) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    // An empty face adds no family, leaving the family to the configuration's substitutions.
    if (!desc.faceUtf8.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(desc.faceUtf8.c_str()));
    }
    const char* language = GetCharsetLanguage(desc.charset);
    // The default and symbol sets give an empty language and add none.
    if (*language) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // Weights of 0 or below count as normal and those above 1000 as 1000, so 0 becomes 400 and
    // 1500 becomes 1000, before conversion to fontconfig's scale.
    const int32_t weight = desc.weight <= 0 ? FW_NORMAL : std::min(desc.weight, 1000);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Substitution must come before FcFontMatch or FcFontSort use the pattern; the same prepared
    // pattern is kept for the fallback search.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

struct FaceFile {
    std::string path;
    int index = 0;
    bool operator==(const FaceFile&) const = default;
};

bool GetFaceFile(FcPattern* font, FaceFile* file) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    int index = 0;
    // When the pattern has no index, this leaves 0, the file's first face.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    file->path = reinterpret_cast<const char*>(path);
    file->index = index;
    return true;
}

// The system font: one face of the matched file, faces of other files for the characters it
// lacks, and a cache of drawn glyphs.
class SystemFont final : public Font {
public:
    SystemFont(const FontDesc& desc, PatternPtr request) : m_desc(desc), m_request(std::move(request)) {}

    // The flags are set before OpenFace because it reads m_slant to shear the face. This first
    // face's metrics become the font's ascent and descent.
    bool Open(const FaceFile& file, bool embolden, bool slant) {
        m_embolden = embolden;
        m_slant = slant;
        FacePtr face = OpenFace(file);
        if (!face) return false;
        const int32_t height = ClampFontHeight(m_desc.height);
        if (!SetHeight(face.get(), height, &m_ascent, &m_descent)) return false;
        m_faces.push_back({file, std::move(face)});
        return true;
    }

    const FontDesc& GetDesc() const override { return m_desc; }
    int32_t GetAscent() const override { return m_ascent; }
    int32_t GetDescent() const override { return m_descent; }

    const Glyph* GetGlyph(wchar_t character) override {
        auto found = m_glyphs.find(character);
        if (found != m_glyphs.end()) return &found->second;
        // At kMaxCachedGlyphs the whole map is emptied rather than one entry evicted; a failed
        // render is not cached, so that character is tried again on the next call.
        if (m_glyphs.size() >= kMaxCachedGlyphs) m_glyphs.clear();
        Glyph glyph;
        if (!Render(character, &glyph)) return nullptr;
        // Pointers into an unordered_map survive later inserts, rehashing included, so a returned
        // glyph stays in place until the map is cleared.
        return &m_glyphs.emplace(character, std::move(glyph)).first->second;
    }

private:
    struct OpenedFace {
        FaceFile file;
        FacePtr face;
    };

    FacePtr OpenFace(const FaceFile& file) const {
        FT_Library library = GetLibrary();
        if (!library) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
            WriteErrorLine("cannot open the font file " + file.path);
            return nullptr;
        }
        FacePtr owned(face);
        // Picks the Unicode charmap so FT_Get_Char_Index takes wchar_t code points; a face without
        // one keeps its current charmap.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        if (m_slant) {
            // In 16.16 fixed point 0x10000 is 1.0, so x becomes x plus shear times y and y is
            // unchanged, leaning the ink to the right as it rises.
            FT_Matrix shear{0x10000, kSyntheticItalicShear, 0, 0x10000};
            FT_Set_Transform(face, &shear, nullptr);
        }
        return owned;
    }

    // Sizes the face so its cell (the ascent and descent the system reports for the face) is
    // the height, or its em the negated height; gives the cell's rows above and below.
    static bool SetHeight(FT_Face face, int32_t height, int32_t* ascent, int32_t* descent) {
        // Bitmap-only faces cannot be scaled: the strike whose height is nearest the absolute
        // request is used, ties going to the earlier strike, and the cell comes from its 26.6
        // metrics rounded up.
        if (!FT_IS_SCALABLE(face)) {
            if (face->num_fixed_sizes <= 0) return false;
            const int32_t wanted = std::abs(height);
            int best = 0;
            for (int i = 1; i < face->num_fixed_sizes; ++i) {
                if (std::abs(face->available_sizes[i].height - wanted) <
                    std::abs(face->available_sizes[best].height - wanted)) {
                    best = i;
                }
            }
            if (FT_Select_Size(face, best) != 0) return false;
            *ascent = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
            *descent = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
            return true;
        }
        double above = face->ascender;
        double below = -face->descender;
        // When the OS/2 table is present and its two values sum above zero, usWinAscent and
        // usWinDescent replace the face's ascender and descender as the cell's extent.
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            above = os2->usWinAscent;
            below = os2->usWinDescent;
        }
        // The 2048 units and the 0.8/0.2 split cover faces that report no em size or no vertical
        // extent.
        const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
        if (above + below <= 0) {
            above = units * 0.8;
            below = units * 0.2;
        }
        // A positive height picks the em that makes the cell that height: height 16, 2048 units
        // and above + below 2400 give em 16 × 2048 / 2400 ≈ 13.65 pixels; height -16 gives em 16.
        const double em = height > 0 ? height * units / (above + below) : -height;
        const double scale = em / units;
        // At 72 dots per inch a point is a pixel; sizes are in 1/64 units.
        const auto size26 = static_cast<FT_F26Dot6>(std::lround(std::max(1.0, em) * 64.0));
        if (FT_Set_Char_Size(face, 0, size26, 72, 72) != 0) return false;
        *ascent = static_cast<int32_t>(std::lround(above * scale));
        *descent = height > 0 ? height - *ascent : static_cast<int32_t>(std::lround(below * scale));
        return true;
    }

    // The face that has the character: the font's own, an opened fallback, or a newly opened
    // one found by the configuration; the own face (its missing-character glyph) otherwise.
    FT_Face FindFace(wchar_t character, FT_UInt* index) {
        // Faces are tried in the order they were opened, the font's own first, so a fallback
        // opened for an earlier character is reused. Index 0 means the face lacks the character.
        for (const OpenedFace& opened : m_faces) {
            *index = FT_Get_Char_Index(opened.face.get(), static_cast<FT_ULong>(character));
            if (*index != 0) return opened.face.get();
        }
        *index = 0;
        // Characters already known to be missing skip the configuration search; the set, like the
        // glyph cache, is emptied when full. Index 0 of the own face then draws its
        // missing-character glyph.
        if (m_missing.count(character) || !OpenFallback(character)) {
            if (m_missing.size() >= kMaxMissingCharacters) m_missing.clear();
            m_missing.insert(character);
            return m_faces.front().face.get();
        }
        *index = FT_Get_Char_Index(m_faces.back().face.get(), static_cast<FT_ULong>(character));
        return m_faces.back().face.get();
    }

    bool OpenFallback(wchar_t character) {
        // Allows the own face plus at most kMaxFallbackFaces fallbacks, since a ninth face is
        // still added when eight are open. Code points below 0 or above Unicode's range are
        // refused.
        if (m_faces.size() > kMaxFallbackFaces || !m_request || character < 0 || character > 0x10FFFF) return false;
        if (!m_fallbacks) {
            FcResult result = FcResultNoMatch;
            // The sorted list is built once per font, on first need, from the kept request; FcTrue
            // drops fonts that add no characters beyond those before them.
            m_fallbacks.reset(FcFontSort(nullptr, m_request.get(), FcTrue, nullptr, &result));
            if (!m_fallbacks) return false;
        }
        for (int i = 0; i < m_fallbacks->nfont; ++i) {
            FcPattern* font = m_fallbacks->fonts[i];
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
                !FcCharSetHasChar(characters, static_cast<FcChar32>(character))) {
                continue;
            }
            FaceFile file;
            if (!GetFaceFile(font, &file)) continue;
            // The first font in sort order that covers the character decides: if its file is
            // already open, the search ends with false and the character is recorded as missing.
            for (const OpenedFace& opened : m_faces) {
                if (opened.file == file) return false;
            }
            FacePtr face = OpenFace(file);
            int32_t ascent = 0, descent = 0;
            // A fallback is sized like the own face, but its own ascent and descent are discarded,
            // so the font's cell stays the own face's.
            if (!face || !SetHeight(face.get(), ClampFontHeight(m_desc.height), &ascent, &descent)) return false;
            // fontconfig's character set and the face's Unicode charmap can disagree; the face is
            // kept only when it maps the character.
            if (FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(character)) == 0) return false;
            m_faces.push_back({file, std::move(face)});
            return true;
        }
        return false;
    }

    bool Render(wchar_t character, Glyph* glyph) {
        FT_UInt index = 0;
        FT_Face face = FindFace(character, &index);
        // Load errors return false and nothing is cached; index 0 loads the face's
        // missing-character glyph.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        // Emboldening runs before rendering, so an outline is thickened before it becomes pixels.
        if (m_embolden) FT_GlyphSlot_Embolden(slot);
        // Slots already in bitmap format (bitmap strikes, colour glyphs) are used as they are;
        // outlines are rendered to 8-bit gray.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;

        const FT_Bitmap& bitmap = slot->bitmap;
        // The advance is in 26.6 units and adding 32 rounds to the nearest pixel: 520 becomes 8.
        glyph->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = static_cast<int32_t>(bitmap.width);
        glyph->rows = static_cast<int32_t>(bitmap.rows);
        glyph->coverage.assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // FreeType's pitch can be negative for bitmaps stored bottom-up, so the row offset is
            // signed.
            const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            uint8_t* target = glyph->coverage.data() + static_cast<size_t>(row) * bitmap.width;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                switch (bitmap.pixel_mode) {
                    case FT_PIXEL_MODE_GRAY:
                        target[column] = source[column];
                        break;
                    case FT_PIXEL_MODE_MONO:
                        // Mono rows pack eight pixels per byte, most significant bit first: column
                        // 10 reads bit 0x20 of byte 1.
                        target[column] = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
                        break;
                    case FT_PIXEL_MODE_BGRA:
                        // Only the alpha byte is kept as coverage; the colour is dropped and drawn
                        // in the text colour.
                        target[column] = source[column * 4 + 3];
                        break;
                    default:
                        // Other pixel modes give no ink, but the glyph keeps its size and advance.
                        target[column] = 0;
                        break;
                }
            }
        }
        return true;
    }

    FontDesc m_desc;
    PatternPtr m_request;
    FontSetPtr m_fallbacks;
    std::vector<OpenedFace> m_faces;
    std::unordered_map<wchar_t, Glyph> m_glyphs;
    std::unordered_set<wchar_t> m_missing;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    bool m_embolden = false;
    bool m_slant = false;
};

class SystemFontBackend final : public FontBackend {
public:
    std::unique_ptr<Font> CreateFont(const FontDesc& desc) override {
        // Both libraries start on the first font made; if either fails, every font is null.
        if (!StartFontconfig() || !GetLibrary()) return nullptr;
        PatternPtr request = MakeRequest(desc);
        if (!request) return nullptr;
        FcResult result = FcResultNoMatch;
        PatternPtr match(FcFontMatch(nullptr, request.get(), &result));
        FaceFile file;
        if (!match || !GetFaceFile(match.get(), &file)) {
            WriteErrorLine("no font for the face " + desc.faceUtf8);
            return nullptr;
        }
        int weight = FC_WEIGHT_REGULAR;
        // The matched file's own weight and slant show whether it already has them; when the
        // pattern lacks them, the regular and roman defaults stay.
        FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
        // Bold is synthesised only when bold was asked for and the file is lighter than demibold:
        // weight 700 matched to a regular file is emboldened.
        const bool embolden = IsBold(desc.weight) && weight < FC_WEIGHT_DEMIBOLD;
        // Italic is synthesised only on an upright match, so an oblique match counts as slanted
        // already.
        const bool synthesiseItalic = desc.italic && slant == FC_SLANT_ROMAN;

        auto font = std::make_unique<SystemFont>(desc, std::move(request));
        // Fails when the file cannot be opened or sized; no font is returned then.
        if (!font->Open(file, embolden, synthesiseItalic)) return nullptr;
        return font;
    }
};

// A face counts as installed for a character set when fonts for the set's language are: the
// face name itself is a wish the configuration resolves, and the fonts made for it reach the
// language's letters through their fallback faces.
class SystemFontQuery final : public os::IFontQuery {
public:
    // The face name is ignored: only whether any file covers the set's language counts, and an
    // empty language lists every font, so the default set is installed whenever any font is.
    bool IsFontFaceInstalled(std::string_view /*faceUtf8*/, uint8_t charset) const override {
        if (!StartFontconfig()) return false;
        PatternPtr pattern(FcPatternCreate());
        if (!pattern) return false;
        const char* language = GetCharsetLanguage(charset);
        if (*language) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
        // Only the file is asked for per entry, since the number of entries is all that is read.
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects));
        FcObjectSetDestroy(objects);
        return fonts && fonts->nfont > 0;
    }
};

}  // namespace

FontBackend& GetSystemFontBackend() {
    static SystemFontBackend backend;
    return backend;
}

const os::IFontQuery& GetSystemFontQuery() {
    static const SystemFontQuery query;
    return query;
}

void InstallSystemFontQuery() {
    os::SetFontQuery(&GetSystemFontQuery());
    // The query is installed before the worker starts; StartFontconfig joins the worker, so the
    // first font or query waits only for what remains of the read.
    GetConfigurationReader().Start();
}

}  // namespace text
