// Writes a large catalog for the benchmarks: seeded and reproducible, lines of
// Dutch-looking catalog text, as many as fill the given number of megabytes
// (the last line is cut to fit). Forms: crlf (the default), lines of 10 to 90
// characters ending in CR LF; lf, the same lines ending in LF; long, lines of
// 200 to 900 characters ending in CR LF, each several screen lines. With a
// last-line text the file ends in a line holding only that text, for a search
// that must read the whole file to find it.
// Usage: gen_catalog <megabytes> <file> [seed] [crlf|lf|long] [last-line text]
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
};
constexpr Form kForms[] = {{"crlf", "\r\n", kMinLine, kMaxLine},
                           {"lf", "\n", kMinLine, kMaxLine},
                           {"long", "\r\n", kMinLongLine, kMaxLongLine}};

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
    const std::string lastLine = argc == 6 ? std::string(argv[5]) + form->lineEnd : std::string();
    const double megabytes = argc >= 3 ? std::atof(argv[1]) : 0;
    const uint64_t size = static_cast<uint64_t>(megabytes * 1024 * 1024);
    if (argc < 3 || argc > 6 || !form || size < 2 * lastLine.size()) {
        std::fprintf(stderr, "usage: gen_catalog <megabytes> <file> [seed] [crlf|lf|long] [last-line text]\n");
        return 2;
    }
    // The generated lines end before the last line; the one cut to fit gets its line end.
    const std::string cutEnd = lastLine.empty() ? std::string() : form->lineEnd;
    const uint64_t body = size - lastLine.size() - cutEnd.size();
    Random random{argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 1};
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "gen_catalog: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    std::string line;
    uint64_t written = 0, lines = 0;
    while (written < size) {
        if (written < body) {
            MakeLine(random, lines + 1, form->minLine + random.Below(form->maxLine - form->minLine + 1), line);
            line += form->lineEnd;
            if (line.size() > body - written) {
                line.resize(body - written);
                // A cut that leaves a line end's first byte ends the line there.
                if (!cutEnd.empty() && !line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
                line += cutEnd;
            }
        } else {
            line = lastLine;
        }
        const uint64_t take = std::min<uint64_t>(line.size(), size - written);
        buffer.insert(buffer.end(), line.data(), line.data() + take);
        written += take;
        ++lines;
        if (buffer.size() >= (1 << 20) - 128 || written == size) {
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
