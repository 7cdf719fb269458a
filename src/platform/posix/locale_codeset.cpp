/*
 * Sets the process's LC_CTYPE locale first, since both single-byte conversions work in whatever
 * codeset that choice leaves in force.
 */
#include "platform/posix/locale_codeset.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/codeset_glyphs.h"

namespace lorvan {

namespace {

bool LocaleIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

}  // namespace

bool UseTerminalCodeset() {
    // The order matters: nl_langinfo reports the codeset of the locale just set.
    if (std::setlocale(LC_CTYPE, "") && !CodesetSendsUtf8(nl_langinfo(CODESET))) return true;
    if (LocaleIsUtf8()) return false;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) && LocaleIsUtf8()) return false;
    }
    return false;
}

std::optional<uint8_t> EncodeInLocale(char32_t codePoint) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const auto wide = static_cast<wchar_t>(codePoint);
    // Errors and multibyte results differ from 1; wcwidth turns away controls (-1), NUL (0) and
    // double-width characters (2).
    if (std::wcrtomb(bytes, wide, &state) != 1 || wcwidth(wide) != 1) return std::nullopt;
    return static_cast<uint8_t>(bytes[0]);
}

std::optional<char32_t> DecodeInLocale(uint8_t byte) {
    wchar_t wide = 0;
    std::mbstate_t state{};
    const char c = static_cast<char>(byte);
    // NUL gives 0, an invalid byte (size_t)-1, a lone lead byte (size_t)-2: none passes.
    if (std::mbrtowc(&wide, &c, 1, &state) != 1) return std::nullopt;
    return static_cast<char32_t>(wide);
}

}  // namespace lorvan
