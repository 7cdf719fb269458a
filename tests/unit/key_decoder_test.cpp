/*
 * Feeds byte strings, as a terminal would send them, to a KeyDecoder and compares the keys that
 * come out with PC key codes written as text. Bytes that may still grow into a longer sequence or
 * character stay pending, and finished keys wait in a queue that HasKey and TakeKey read;
 * FlushPending settles what is pending without further input. The table tests send each case
 * through Decode, which uses new decoders, drains them with TakeAll and turns the keys into one
 * string with Describe. The other tests keep a single decoder over several calls, because they
 * check what it remembers between them.
 */
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/codesets.h"

namespace lorvan {
namespace {

// Keys as "c" (a character byte, in hex) or "0,s" (an extended key's scan code).
std::string Describe(const std::vector<KeyEvent>& keys) {
    std::string out;
    char buffer[16];
    for (const KeyEvent& k : keys) {
        if (!out.empty()) out += ' ';
        // A zero character marks an extended key, so the scan code is the only thing that tells
        // such keys apart: F1 gives "0,3B", while a typed semicolon gives "3B".
        if (k.character == 0) {
            std::snprintf(buffer, sizeof buffer, "0,%02X", k.scanCode);
        } else {
            std::snprintf(buffer, sizeof buffer, "%02X", k.character);
        }
        out += buffer;
    }
    return out;
}

// Takes the decoder by reference and empties only its queue. Bytes still pending stay inside, so a
// caller can go on feeding the same decoder.
std::vector<KeyEvent> TakeAll(KeyDecoder& d) {
    std::vector<KeyEvent> keys;
    while (d.HasKey()) keys.push_back(d.TakeKey());
    return keys;
}

// Decodes the bytes as one read, then as reads split at every place, and
// with a flush (the pause that ends a lone ESC) after the last byte.
struct Decoded {
    std::string whole;
    // Taken before any flush, so it tells whether the bytes alone left something unfinished.
    bool pending = false;
    // Entry i belongs to the read split after byte i + 1.
    std::vector<std::string> split;
};

// A decoder for a terminal in UTF-8, or in the single-byte set of the table.
KeyDecoder MakeDecoder(const CodesetUpperHalf* upperHalf) {
    KeyDecoder d;
    if (upperHalf) d.UseSingleByteCodeset(*upperHalf);
    return d;
}

// Every run gets its own decoder, so neither a pending byte nor paste mode can leak from one split
// into the next.
Decoded Decode(const std::string& bytes, bool flush, const CodesetUpperHalf* upperHalf = nullptr) {
    Decoded out;
    KeyDecoder d = MakeDecoder(upperHalf);
    d.Feed(bytes);
    // Must be asked before FlushPending, which ends the very state it reports.
    out.pending = d.Pending();
    if (flush) d.FlushPending();
    out.whole = Describe(TakeAll(d));
    // Both parts are never empty: the three bytes of ESC [ A are cut after 1 and after 2, and a
    // single byte such as Enter gives no split at all.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        KeyDecoder s = MakeDecoder(upperHalf);
        s.Feed(bytes.substr(0, cut));
        s.Feed(bytes.substr(cut));
        if (flush) s.FlushPending();
        out.split.push_back(Describe(TakeAll(s)));
    }
    return out;
}

// No case is flushed, so the bytes themselves must settle every key. The oversized numbers show
// why following keys are part of a case: 4294967496 cut to 32 bits is 200, the start of a paste,
// and inside a paste the cursor key after it would vanish instead of giving 0,50.
TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
    const struct {
        const char* what;
        // A std::string with an explicit length can carry the NUL case, where a plain C string
        // would end after the first letter. Literals are broken after some hex escapes because an
        // escape swallows all hex digits that follow it, as the "a" after \xac would be.
        std::string bytes;
        const char* keys;
    } cases[] = {
        {"letters", "zV", "7A 56"},
        {"Enter", "\r", "0D"},
        {"Tab", "\t", "09"},
        {"Backspace as DEL", "\x7f", "08"},
        {"Backspace as ^H", "\x08", "08"},
        {"F1 xterm", "\x1bOP", "0,3B"},
        {"F1 vt220", "\x1b[11~", "0,3B"},
        {"F1 Linux console", "\x1b[[A", "0,3B"},
        {"F5 Linux console", "\x1b[[E", "0,3F"},
        {"F10", "\x1b[21~", "0,44"},
        {"F12", "\x1b[24~", "0,86"},
        {"arrows normal mode", "\x1b[A\x1b[B\x1b[D\x1b[C", "0,48 0,50 0,4B 0,4D"},
        {"arrows application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", "0,48 0,50 0,4B 0,4D"},
        {"PgUp PgDn", "\x1b[5~\x1b[6~", "0,49 0,51"},
        {"Home End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", "0,47 0,4F 0,47 0,4F"},
        {"Home End vt220", "\x1b[1~\x1b[4~", "0,47 0,4F"},
        {"Home End rxvt", "\x1b[7~\x1b[8~", "0,47 0,4F"},
        {"Ins Del", "\x1b[2~\x1b[3~", "0,52 0,53"},
        {"modified keys count as the key", "\x1b[1;5A\x1b[5;2~\x1b[1;2P", "0,48 0,49 0,3B"},
        {"Shift-Tab", "\x1b[Z", "0,0F"},
        {"keypad Enter and digits", "\x1bOM\x1bOp\x1bOy", "0D 30 39"},
        {"unknown sequences are swallowed", "a\x1b[?1;2c\x1b[99~b\x1bOZ", "61 62"},
        {"ESC before a letter",
         "\x1b"
         "j",
         "1B 6A"},
        {"ESC before a cursor key", "\x1b\x1b[A", "1B 0,48"},
        {"UTF-8 e acute", "caf\xc3\xa9", "63 61 66 82"},
        {"UTF-8 box drawing; the arrow of byte 18 is dropped", "\xe2\x95\x90\xe2\x86\x91", "CD"},
        {"UTF-8 outside code page 437",
         "\xe2\x82\xac"
         "a\xf0\x9f\x98\x80",
         "61"},
        {"UTF-8 glyphs of control bytes are dropped",
         "\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x98\xe2\x98\xba"
         "a",
         "61"},
        {"UTF-8 house is byte 7F, no-break space (byte FF) is dropped", "\xe2\x8c\x82\xc2\xa0", "7F"},
        {"bracketed paste enters only its characters",
         "\x1b[200~ab\rc\nd\t\x7f\x08\x1b\x1b[A\x1bOp\x1b[3~\xc3\xa9\x1b[201~\r",
         "61 62 63 64 82 0D"},
        {"a pasted house is the character 7F, as typed (DEL pasted is still no key)",
         "\x1b[200~b\xe2\x8c\x82"
         "c\x7f\x1b[201~",
         "62 7F 63"},
        {"a paste of line ends alone gives nothing", "\x1b[200~\r\n\r\n\x1b[201~", ""},
        {"keys work again after the paste", "\x1b[200~x\x1b[201~\x1b[B\x7f", "78 0,50 08"},
        {"a number too large for any key is no key, nor the start of a paste (2^32 + 200)",
         "\x1b[4294967496~a\x1b[B", "61 0,50"},
        {"nor a Home key (2^32 + 1)", "\x1b[4294967297~\x1b[B", "0,50"},
        {"stray and invalid bytes",
         "\x80"
         "a\xff\xc3"
         "b",
         "61 62"},
        {"overlong and surrogate UTF-8",
         "\xe0\x80\xa0\xed\xa0\x80"
         "c",
         "63"},
        {"NUL is no key", std::string("a\0b", 3), "61 62"},
        {"control byte breaks a sequence off", "\x1b[1\r", "0D"},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.bytes, false);
        EXPECT_EQ(c.keys, d.whole) << c.what;
        EXPECT_FALSE(d.pending) << c.what;
        for (size_t i = 0; i < d.split.size(); ++i) {
            EXPECT_EQ(c.keys, d.split[i]) << c.what << ", read split after byte " << i + 1;
        }
    }
}

// In UTF-8, E9 opens a three-byte character and would stay pending; here it must give 82 at once.
// C3 A9 before FE tells the two modes apart as well: read as UTF-8 it would add an 82 to the
// expected 61.
TEST(KeyDecoder, SingleByteCodesetTypesItsCharacters) {
    const CodesetUpperHalf latin1 = DeriveCodesetUpperHalf(test::DecodeLatin1);
    const CodesetUpperHalf cp1252 = DeriveCodesetUpperHalf(test::DecodeCp1252);
    const struct {
        const char* what;
        // Points at one of the two tables above, which therefore have to outlive the cases.
        const CodesetUpperHalf* codeset;
        std::string bytes;
        const char* keys;
    } cases[] = {
        {"Latin-1 e acute", &latin1, "caf\xe9", "63 61 66 82"},
        {"Latin-1 one half, sharp s, pound", &latin1, "\xbd\xdf\xa3", "AB E1 9C"},
        {"Latin-1 bytes are no UTF-8: A umlaut, pound", &latin1, "\xc4\xa3", "8E 9C"},
        {"Latin-1 characters outside code page 437", &latin1, "\xc3\xa9\xfe" "a", "61"},
        {"a C1 control byte is no character", &latin1, "\x85\x9b" "b", "62"},
        {"no-break space (byte FF) is dropped", &latin1, "\xa0", ""},
        {"escape sequences still decode", &latin1, "\x1b[A\x1bOP\xe9\x1b[5~\x7f", "0,48 0,3B 82 0,49 08"},
        {"ESC before a Latin-1 letter", &latin1, "\x1b\xe9", "1B 82"},
        {"a Latin-1 byte breaks a sequence off", &latin1, "\x1b[1\xe9", "82"},
        {"bracketed paste", &latin1, "\x1b[200~\xe9\r\xe8\x1b[201~\r", "82 8A 0D"},
        {"CP1252 f hook; its unused byte 81 is dropped", &cp1252, "\x83\x81\xe9", "9F 82"},
        {"CP1252 bullet is the glyph of byte 7: dropped", &cp1252, "\x95" "c", "63"},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.bytes, false, c.codeset);
        EXPECT_EQ(c.keys, d.whole) << c.what;
        EXPECT_FALSE(d.pending) << c.what;
        for (size_t i = 0; i < d.split.size(); ++i) {
            EXPECT_EQ(c.keys, d.split[i]) << c.what << ", read split after byte " << i + 1;
        }
    }
}

TEST(KeyDecoder, TypedBytesAreUtf8UntilASingleByteCodesetIsSet) {
    const std::string bytes = "\xc4\xa3\xc3\xa9";  // UTF-8 g cedilla (no CP437 glyph), e acute
    KeyDecoder d;
    d.Feed(bytes);
    EXPECT_EQ("82", Describe(TakeAll(d)));
    // The switch happens with the queue drained and no character half read, so the second result
    // comes only from bytes fed after it.
    d.UseSingleByteCodeset(DeriveCodesetUpperHalf(test::DecodeLatin1));
    d.Feed(bytes);  // A umlaut, pound, A tilde and copyright (no CP437 glyphs)
    EXPECT_EQ("8E 9C", Describe(TakeAll(d)));
}

// An unfinished escape sequence is released byte by byte as typed characters, so ESC [ 1 ; becomes
// 1B 5B 31 3B. Half a UTF-8 character and an ESC within a paste give nothing instead.
TEST(KeyDecoder, PauseEndsWhatIsPending) {
    const struct {
        const char* what;
        std::string bytes;
        const char* keys;
    } cases[] = {
        {"lone ESC", "\x1b", "1B"},
        {"ESC [ typed", "\x1b[", "1B 5B"},
        {"ESC O typed", "\x1bO", "1B 4F"},
        {"part of a sequence", "\x1b[1;", "1B 5B 31 3B"},
        {"letters then ESC", "ab\x1b", "61 62 1B"},
        {"two ESCs", "\x1b\x1b", "1B 1B"},
        {"half a UTF-8 character", "a\xe2\x95", "61"},
        {"ESC inside a paste is dropped", "\x1b[200~a\x1b", "61"},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.bytes, true);
        // Finished keys and pending bytes can exist together: for "ab" and ESC, both letters are
        // already queued while the ESC waits.
        EXPECT_TRUE(d.pending) << c.what;
        EXPECT_EQ(c.keys, d.whole) << c.what;
    }
}

TEST(KeyDecoder, NothingIsPendingUntilTheFlush) {
    KeyDecoder d;
    d.Feed("\x1b");
    EXPECT_TRUE(d.Pending());
    EXPECT_FALSE(d.HasKey());  // could still be the start of a cursor key
    // Completes the sequence begun by the earlier read, so the ESC is used up in 0,50 and does not
    // appear as a key of its own.
    d.Feed("[B");
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ("0,50", Describe(TakeAll(d)));
}

TEST(KeyDecoder, SequencesFromTheTerminalDescriptionComeFirst) {
    KeyDecoder d;
    d.AddSequence("\x1b[M", KeyEvent{0, scan::kF1});     // a terminal whose F1 looks like nothing common
    d.AddSequence("\x1b[3$x", KeyEvent{0, scan::kDel});  // longer than the common "ESC [ 3 $"
    d.AddSequence("\x1bZZ", KeyEvent{0, scan::kEnd});    // not a CSI or SS3 at all
    d.AddSequence("x", KeyEvent{0, scan::kHome});        // not an escape sequence: ignored
    // Fed without gaps, so each match must end at exactly the right byte. Stopping at the $ would
    // leave an extra 78 after 0,53, and honouring the last AddSequence would turn the final 78
    // into 0,47.
    d.Feed("\x1b[M\x1b[3$x\x1bZZx");
    EXPECT_EQ("0,3B 0,53 0,4F 78", Describe(TakeAll(d)));
}

TEST(KeyDecoder, AnEndlessSequenceIsDroppedNotKept) {
    KeyDecoder d;
    d.Feed("\x1b[" + std::string(40, '1') + "a");
    EXPECT_FALSE(d.Pending());
    // Nothing stays stuck waiting, no ESC key comes out of it, and what is
    // typed afterwards arrives.
    d.Feed("z");
    const std::string keys = Describe(TakeAll(d));
    // Keys are separated by spaces, so "1B" can match only within one key and not across two
    // neighbours.
    EXPECT_EQ(std::string::npos, keys.find("1B")) << keys;
    // Only the end is compared, which leaves open whether some of the surplus digits or the "a"
    // come out as characters.
    EXPECT_TRUE(keys.ends_with("7A")) << keys;
}

// The count alone could not tell dropping the new key from overwriting an old one, since both
// leave kQueueSize keys; looking for the "b" does.
TEST(KeyDecoder, AFullQueueDropsNewKeysAndKeepsOld) {
    KeyDecoder d;
    d.Feed(std::string(KeyDecoder::kQueueSize, 'a'));
    d.Feed("b");
    size_t count = 0;
    bool sawB = false;
    while (d.HasKey()) {
        // The |= evaluates its right side every time. A short-circuiting || would stop calling
        // TakeKey once a "b" was seen, and the loop would never end.
        sawB |= d.TakeKey().character == 'b';
        ++count;
    }
    EXPECT_EQ(KeyDecoder::kQueueSize, count);
    EXPECT_FALSE(sawB);
    d.Feed("c");  // room again
    // An ASSERT, so that TakeKey is not reached with an empty queue.
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ('c', d.TakeKey().character);
}

}  // namespace
}  // namespace lorvan
