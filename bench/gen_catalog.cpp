// Writes a large catalog for the benchmarks: seeded and reproducible, lines of
// Dutch-looking catalog text, as many as fill the given number of megabytes
// (the last line is cut to fit; before a last-line text it is cut or filled
// with dots to end where that text starts). Forms: crlf (the default), lines
// of 10 to 90 characters ending in CR LF; lf, the same lines ending in LF;
// long, lines of 200 to 900 characters ending in CR LF, each several screen
// lines. The forms of short lines repeat one line, whole lines only: x, "x"
// and LF; xcrlf, "x" and CR LF; bare, empty lines (LF bytes only). With a
// last-line text the file ends in a line holding only that text and the
// form's line end, for a search that must read the whole file to find it.
// Usage: gen_catalog <megabytes> <file> [seed] [crlf|lf|long|x|xcrlf|bare] [last-line text]
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// splitmix64: fast, and the same sequence on every machine.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

const char* const kRubrieken[] = {"Gereedschap", "Fietsonderdelen", "Keukengerei", "Tuinartikelen",
                                  "Verlichting", "Kantoorbenodigdheden", "Speelgoed", "Huishoudelijk",
                                  "Boeken en tijdschriften", "Elektronica", "Sanitair", "Verf en behang"};

const char* const kWoorden[] = {
    "fietsbel", "verchroomd", "met", "zonder", "veer", "schroevendraaier", "kruiskop", "platte", "kop",
    "hamer", "klauw", "steel", "van", "essenhout", "tang", "waterpomp", "nijptang", "zaag", "decoupeer",
    "boormachine", "accu", "lader", "snoer", "stekker", "verlengsnoer", "haspel", "meter", "lamp",
    "gloeilamp", "spaarlamp", "fitting", "schakelaar", "dimmer", "wandcontactdoos", "dubbel", "enkel",
    "inbouw", "opbouw", "wit", "zwart", "grijs", "rood", "blauw", "groen", "geel", "messing", "koper",
    "roestvrij", "staal", "kunststof", "hout", "grenen", "eiken", "beuken", "pan", "koekenpan", "deksel",
    "vergiet", "pollepel", "garde", "snijplank", "mes", "schilmesje", "broodmes", "kaasschaaf",
    "tuinslang", "sproeier", "gieter", "schoffel", "hark", "spade", "kruiwagen", "bloempot", "potgrond",
    "zakje", "doos", "pak", "stuks", "per", "set", "voor", "en", "of", "de", "het", "een", "klein",
    "groot", "extra", "sterk", "licht", "zwaar", "nieuw", "model", "uitvoering", "handig", "compleet",
    "inclusief", "batterijen", "gebruiksaanwijzing", "Nederlandstalig", "geschikt", "binnen", "buiten",
    "waterdicht", "vorstbestendig", "vaatwasmachinebestendig", "aanbieding", "op", "is", "weg"};

constexpr int kMinLine = 10, kMaxLine = 90;
constexpr int kMinLongLine = 200, kMaxLongLine = 900;

struct Form {
    const char* name;
    const char* lineEnd;
    int minLine, maxLine;
    const char* text;  // the text of every line; nullptr: catalog lines of minLine to maxLine characters
};
constexpr Form kForms[] = {{"crlf", "\r\n", kMinLine, kMaxLine, nullptr},
                           {"lf", "\n", kMinLine, kMaxLine, nullptr},
                           {"long", "\r\n", kMinLongLine, kMaxLongLine, nullptr},
                           {"x", "\n", 1, 1, "x"},
                           {"xcrlf", "\r\n", 1, 1, "x"},
                           {"bare", "\n", 0, 0, ""}};

// One line of text, without its line end, of exactly length characters: an
// article number, words that fit, and a price at the right when there is room
// (dots fill a short line).
void MakeLine(Random& random, uint64_t number, int length, std::string& line) {
    char part[64];
    if (random.Below(40) == 0) {
        std::snprintf(part, sizeof part, "=== %s ===", kRubrieken[random.Below(std::size(kRubrieken))]);
        line = part;
        line.resize(std::max<size_t>(line.size(), static_cast<size_t>(kMinLine)), '=');
        return;
    }
    std::snprintf(part, sizeof part, "%07llu ", static_cast<unsigned long long>(number % 10000000));
    line = part;
    const bool priced = length >= 30;
    const size_t room = static_cast<size_t>(priced ? length - 10 : length);
    for (;;) {
        const char* word = kWoorden[random.Below(std::size(kWoorden))];
        const size_t wordLength = std::strlen(word);
        if (line.size() + wordLength > room) break;
        line += word;
        line += ' ';
    }
    if (!priced && line.size() > 8) line.pop_back();  // the blank after the last word
    line.resize(static_cast<size_t>(length) - (priced ? 8 : 0), priced ? ' ' : '.');
    if (priced) {
        std::snprintf(part, sizeof part, "f%4d,%02d", random.Below(1000), random.Below(100));
        line += part;
    }
    if (line.back() == ' ') line.back() = '.';
}

}  // namespace

int main(int argc, char** argv) {
    const Form* form = &kForms[0];
    if (argc >= 5) {
        form = nullptr;
        for (const Form& f : kForms) {
            if (std::strcmp(argv[4], f.name) == 0) form = &f;
        }
    }
    const std::string lastLine = argc == 6 && form ? std::string(argv[5]) + form->lineEnd : std::string();
    const double megabytes = argc >= 3 ? std::atof(argv[1]) : 0;
    const uint64_t size = static_cast<uint64_t>(megabytes * 1024 * 1024);
    if (argc < 3 || argc > 6 || !form || size < 2 * lastLine.size()) {
        std::fprintf(stderr,
                     "usage: gen_catalog <megabytes> <file> [seed] [crlf|lf|long|x|xcrlf|bare] [last-line text]\n");
        return 2;
    }
    // A file of one line repeated holds whole lines only: it may be up to a
    // line's length short of the size.
    const std::string repeated = form->text ? std::string(form->text) + form->lineEnd : std::string();
    const uint64_t fileSize = repeated.empty() ? size : size - (size - lastLine.size()) % repeated.size();
    const uint64_t lastStart = fileSize - lastLine.size();
    const size_t endLength = std::strlen(form->lineEnd);
    Random random{argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 1};
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "gen_catalog: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    // The repeated line goes a buffer's worth of whole lines at a time.
    std::vector<char> block;
    uint64_t blockLines = 0;
    if (!repeated.empty()) {
        blockLines = (1 << 20) / repeated.size();
        for (uint64_t i = 0; i < blockLines; ++i) block.insert(block.end(), repeated.begin(), repeated.end());
    }
    std::string line;
    uint64_t written = 0, lines = 0;
    while (written < fileSize) {
        if (!block.empty() && buffer.empty() && written + block.size() <= lastStart) {
            buffer = block;
            written += block.size();
            lines += blockLines;
        } else {
            if (written < lastStart) {
                if (form->text) {
                    line = form->text;
                } else {
                    MakeLine(random, lines + 1, form->minLine + random.Below(form->maxLine - form->minLine + 1),
                             line);
                }
                const uint64_t room = lastStart - written, full = line.size() + endLength;
                if (lastLine.empty()) {
                    // The file ends inside the line cut to fit.
                    line += form->lineEnd;
                    line.resize(std::min<uint64_t>(line.size(), room));
                } else {
                    // The line before the last one ends where that one starts:
                    // cut, or filled with dots when the room after it could not
                    // hold a line (a repeated line always fits whole).
                    if (!form->text && (full > room || (full < room && room - full <= endLength))) {
                        line.resize(room - endLength, '.');
                    }
                    line += form->lineEnd;
                }
            } else {
                line = lastLine;
            }
            buffer.insert(buffer.end(), line.begin(), line.end());
            written += line.size();
            ++lines;
        }
        if (buffer.size() >= (1 << 20) - 128 || written == fileSize) {
            if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size()) {
                std::fprintf(stderr, "gen_catalog: %s: %s\n", argv[2], std::strerror(errno));
                return 1;
            }
            buffer.clear();
        }
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "gen_catalog: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::printf("%s: %llu bytes, %llu lines\n", argv[2], static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(lines));
    return 0;
}
