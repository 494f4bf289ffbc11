// The terminal's charset, as the locale names it. In a UTF-8 locale the screen's glyphs are
// written in UTF-8 and typed characters read in it, as everywhere else; in any other the two
// tables here, made once at the start, do it in the locale's charset instead.

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include "console/platform/cp437.hpp"
#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

bool names_utf8(const char* name) {
    return name != nullptr && (strcasestr(name, "UTF-8") != nullptr || strcasestr(name, "UTF8") != nullptr);
}

// The locale's charset names UTF-8. A locale that is asked for but not installed leaves the C
// library in the C locale; its name still says what the terminal is meant to take.
bool locale_is_utf8(bool locale_set) {
    if (locale_set) return names_utf8(nl_langinfo(CODESET));
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* const value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return names_utf8(value);
    }
    return false;
}

// iconv_open gives (iconv_t)-1 where it has no conversion.
bool opened(iconv_t converter) { return reinterpret_cast<std::intptr_t>(converter) != -1; }

// Converts all of `from` through `converter`, from its initial state, into `into`; the bytes
// written, or -1 when the conversion fails or does not fit.
int convert(iconv_t converter, const char* from, std::size_t count, char* into, std::size_t capacity) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(from);
    char* out = into;
    std::size_t in_left = count;
    std::size_t out_left = capacity;
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
        return -1;
    }
    return static_cast<int>(out - into);
}

bool shown_as_is(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? byte != '?' : byte >= 0xA0; }

// Each glyph as one byte of the charset: its own, or what transliteration makes of it where that
// is one character; otherwise (several characters such as "->", or none, which glibc writes as
// '?') its ASCII stand-in, since a cell holds one character. So does a glyph whose byte is
// 0x80-0x9F: KOI8-R and the Windows code pages draw with those bytes, but to many terminals they
// are C1 controls (0x9B begins a sequence as ESC [ does, 0x9D a text that runs to its end).
void make_glyphs(const char* codeset) {
    char target[96];
    const int length = std::snprintf(target, sizeof target, "%s//TRANSLIT", codeset);
    const iconv_t converter =
        iconv_open(length > 0 && length < static_cast<int>(sizeof target) ? target : "", "UTF-8");
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        char glyph = cp437_ascii_stand_in(b);
        const Utf8Glyph utf8 = cp437_utf8(b);
        char converted[8];
        if (utf8.length > 1 && opened(converter) &&
            convert(converter, utf8.bytes, utf8.length, converted, sizeof converted) == 1 &&
            shown_as_is(static_cast<std::uint8_t>(converted[0]))) {
            glyph = converted[0];
        }
        platform.charset_glyphs[byte] = glyph;
    }
    if (opened(converter)) iconv_close(converter);
}

// Each byte 128-255 the charset sends, where it is a character of its own (a charset of one byte
// a character), as the code page 437 byte of the same character; 0 where there is none. A
// charset of several bytes a character has none here: its bytes beyond ASCII are refused.
void make_typed_bytes(const char* codeset) {
    if (MB_CUR_MAX != 1) return;
    const iconv_t converter = iconv_open("UTF-32LE", codeset);
    if (!opened(converter)) return;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char from = static_cast<char>(byte);
        unsigned char code[4];
        if (convert(converter, &from, 1, reinterpret_cast<char*>(code), sizeof code) != 4) continue;
        const char32_t code_point =
            code[0] | (char32_t{code[1]} << 8) | (char32_t{code[2]} << 16) | (char32_t{code[3]} << 24);
        const int cp437 = cp437_byte_of(code_point);
        if (cp437 > 0) platform.charset_bytes[byte - 0x80] = static_cast<std::uint8_t>(cp437);
    }
    iconv_close(converter);
}

}  // namespace

void take_terminal_charset() {
    if (platform.screen < 0 && platform.keyboard < 0) return;
    const int saved_errno = errno;
    const bool locale_set = std::setlocale(LC_CTYPE, "") != nullptr;
    if (!locale_is_utf8(locale_set)) {
        const char* const codeset = nl_langinfo(CODESET);
        make_glyphs(codeset);
        make_typed_bytes(codeset);
        platform.renderer.charset_glyphs = platform.charset_glyphs;
        platform.decoder.charset_bytes = platform.charset_bytes;
    }
    // The rest of the run keeps the C library's own locale: nothing else reads text through it.
    std::setlocale(LC_CTYPE, "C");
    errno = saved_errno;
}

}  // namespace posix

}  // namespace tolvenar
