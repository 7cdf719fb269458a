#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace lorvan {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
// The terminal's bracketed paste: ESC [ 200 ~ text ESC [ 201 ~.
constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;
constexpr int kNoKeyNumber = 10000;  // above the number of every key and of the paste marks

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of a UTF-8 character from its first byte; 0 for a byte that cannot start one.
size_t Utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The key of "ESC [ n ~" (vt220, xterm, rxvt; rxvt ends modified keys in $ ^ @).
uint8_t ScanForTildeNumber(int n) {
    switch (n) {
        case 1:
        case 7: return scan::kHome;
        case 2: return scan::kIns;
        case 3: return scan::kDel;
        case 4:
        case 8: return scan::kEnd;
        case 5: return scan::kPgUp;
        case 6: return scan::kPgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return static_cast<uint8_t>(scan::kF1 + n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return static_cast<uint8_t>(scan::kF1 + 5 + n - 17);
        case 23: return scan::kF11;
        case 24: return scan::kF12;
        default: return 0;
    }
}

// The key of a final letter after CSI or SS3 (cursor keys, Home/End, F1-F4).
uint8_t ScanForFinalLetter(uint8_t final) {
    switch (final) {
        case 'A': return scan::kUp;
        case 'B': return scan::kDown;
        case 'C': return scan::kRight;
        case 'D': return scan::kLeft;
        case 'H': return scan::kHome;
        case 'F': return scan::kEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return static_cast<uint8_t>(scan::kF1 + final - 'P');
        case 'Z': return scan::kShiftTab;
        default: return 0;
    }
}

// Keypad keys in application mode that give a character.
uint8_t KeypadChar(uint8_t final) {
    switch (final) {
        case 'M': return 13;
        case 'j': return '*';
        case 'k': return '+';
        case 'l': return ',';
        case 'm': return '-';
        case 'n': return '.';
        case 'o': return '/';
        case 'X': return '=';
        default: return 0;
    }
}

}  // namespace

void KeyDecoder::AddSequence(std::string_view bytes, KeyEvent key) {
    if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != '\x1b') return;
    if (tableCount_ >= table_.size()) return;
    Sequence& s = table_[tableCount_++];
    std::memcpy(s.bytes.data(), bytes.data(), bytes.size());
    s.length = bytes.size();
    s.key = key;
}

void KeyDecoder::UseSingleByteCodeset(const CodesetUpperHalf& upperHalf) {
    upperHalf_ = upperHalf;
    singleByte_ = true;
}

void KeyDecoder::Feed(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) FeedByte(bytes[i]);
}

void KeyDecoder::FeedByte(uint8_t b) {
    if (pendingLength_ == 0) {
        FeedPlain(b);
    } else if (pending_[0] == kEsc) {
        pending_[pendingLength_++] = b;
        const size_t queuedBefore = queueCount_;
        const Escape result = DecodeEscape();
        // A sequence inside a paste is no key: the keys it made are taken back.
        if (pasting_ && result == Escape::kDone) queueCount_ = queuedBefore;
        switch (result) {
            case Escape::kIncomplete:
                // A sequence that never ends is swallowed rather than kept.
                if (pendingLength_ == kMaxSequence) ClearPending();
                break;
            case Escape::kDone: ClearPending(); break;
            case Escape::kBrokenOff: {
                // A control byte inside the parameters: the sequence is
                // dropped and the byte decoded anew.
                const uint8_t last = pending_[pendingLength_ - 1];
                ClearPending();
                FeedPlain(last);
                break;
            }
            case Escape::kNotASequence:
                // ESC and then a byte that begins no sequence (Alt-key, or two
                // keys typed fast): the ESC key, then the rest decoded anew.
                ReleaseEscape();
                break;
        }
    } else {
        FeedUtf8(b);
    }
}

void KeyDecoder::FeedPlain(uint8_t b) {
    if (singleByte_ && b >= 0x80) {
        if (const char32_t cp = upperHalf_[b - 0x80]; cp != 0) PushGlyph(cp);
    } else if (b == kEsc || Utf8Length(b) > 0) {
        pending_[0] = b;
        pendingLength_ = 1;
    } else if (b == kDel) {
        PushChar(8);  // most terminals send DEL for Backspace
    } else if (b == 0 || b >= 0x80) {
        // A 0 byte would read as the start of an extended key; a stray
        // continuation or invalid byte is no character.
    } else {
        PushChar(b);
    }
}

void KeyDecoder::FeedUtf8(uint8_t b) {
    if (!IsContinuation(b)) {
        ClearPending();  // the character broke off
        FeedPlain(b);
        return;
    }
    pending_[pendingLength_++] = b;
    const size_t length = Utf8Length(pending_[0]);
    if (pendingLength_ < length) return;
    char32_t cp = pending_[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (pending_[i] & 0x3F);
    ClearPending();
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool invalid = overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
    if (!invalid) PushGlyph(cp);
}

void KeyDecoder::PushGlyph(char32_t codePoint) {
    // Only the bytes the editor takes as characters: the picture glyphs of
    // 1-31 would arrive as control keys (the left arrow as ESC, the note as
    // Enter), and 255 is no character.
    const auto byte = ByteForGlyph(codePoint);
    if (byte && *byte >= 32 && *byte <= 254) PushChar(*byte);
}

bool KeyDecoder::TableMatch() {
    for (size_t i = 0; i < tableCount_; ++i) {
        const Sequence& s = table_[i];
        if (s.length == pendingLength_ &&
            std::equal(s.bytes.begin(), s.bytes.begin() + s.length, pending_.begin())) {
            Push(s.key);
            return true;
        }
    }
    return false;
}

bool KeyDecoder::TablePrefix() const {
    for (size_t i = 0; i < tableCount_; ++i) {
        const Sequence& s = table_[i];
        if (s.length > pendingLength_ &&
            std::equal(pending_.begin(), pending_.begin() + pendingLength_, s.bytes.begin())) {
            return true;
        }
    }
    return false;
}

KeyDecoder::Escape KeyDecoder::DecodeEscape() {
    if (TableMatch()) return Escape::kDone;
    Escape common = Escape::kNotASequence;
    if (pending_[1] == '[') common = DecodeControlSequence();
    if (pending_[1] == 'O') common = DecodeSingleShift();
    if (common == Escape::kDone || common == Escape::kBrokenOff) return common;
    if (TablePrefix()) return Escape::kIncomplete;
    return common;
}

// ESC [ parameters final. Known finals become keys; the rest (modified keys
// we do not use, answers to queries) are swallowed.
KeyDecoder::Escape KeyDecoder::DecodeControlSequence() {
    if (pendingLength_ < 3) return Escape::kIncomplete;
    if (pending_[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
        if (pendingLength_ < 4) return Escape::kIncomplete;
        const uint8_t f = pending_[3];
        if (f >= 'A' && f <= 'E') PushScan(static_cast<uint8_t>(scan::kF1 + f - 'A'));
        return Escape::kDone;
    }
    const uint8_t last = pending_[pendingLength_ - 1];
    if (last >= 0x20 && last <= 0x3F) return Escape::kIncomplete;  // parameters, intermediates
    if (last < 0x20 || last > 0x7E) return Escape::kBrokenOff;
    // The first parameter, held at kNoKeyNumber once it grows past it: no
    // key has so large a number, so the sequence is dropped as unknown.
    int first = 0;
    for (size_t i = 2; i < pendingLength_ - 1 && pending_[i] >= '0' && pending_[i] <= '9'; ++i) {
        first = std::min(kNoKeyNumber, first * 10 + (pending_[i] - '0'));
    }
    if (last == '~' && (first == kPasteStart || first == kPasteEnd)) {
        pasting_ = first == kPasteStart;
        return Escape::kDone;
    }
    uint8_t s = 0;
    if (last == '~' || last == '$' || last == '^' || last == '@') {
        s = ScanForTildeNumber(first);
    } else if (pending_[2] != '?' && pending_[2] != '>') {
        s = ScanForFinalLetter(last);
    }
    if (s != 0) PushScan(s);
    return Escape::kDone;
}

// ESC O final: cursor and function keys in application mode, and the keypad.
KeyDecoder::Escape KeyDecoder::DecodeSingleShift() {
    if (pendingLength_ < 3) return Escape::kIncomplete;
    const uint8_t last = pending_[pendingLength_ - 1];
    if (last >= '0' && last <= '9') return Escape::kIncomplete;  // a modifier before the letter
    if (last >= 'p' && last <= 'y') {
        PushChar(static_cast<uint8_t>('0' + last - 'p'));
    } else if (const uint8_t c = KeypadChar(last); c != 0) {
        PushChar(c);
    } else if (const uint8_t s = ScanForFinalLetter(last); s != 0 && last != 'Z') {
        PushScan(s);
    }
    return Escape::kDone;
}

void KeyDecoder::FlushPending() {
    while (pendingLength_ > 0) {
        if (pending_[0] != kEsc) {
            ClearPending();  // part of a UTF-8 character
            return;
        }
        ReleaseEscape();
    }
}

void KeyDecoder::ReleaseEscape() {
    // What followed the ESC is decoded as if typed alone: a '[' or 'O' is
    // then a plain character, a later ESC may begin a sequence again.
    std::array<uint8_t, kMaxSequence> rest{};
    const size_t restLength = pendingLength_ - 1;
    std::copy_n(pending_.begin() + 1, restLength, rest.begin());
    ClearPending();
    PushChar(kEsc);
    Feed(rest.data(), restLength);
}

void KeyDecoder::Push(KeyEvent key) {
    // Pasted text enters as characters only: its line ends, tabs and other
    // control bytes neither end a question nor start a command. (A DEL byte
    // arrives here as Backspace; a 7F is the house glyph, a character.)
    if (pasting_ && key.character < 32) return;
    if (queueCount_ == queue_.size()) return;  // typed too far ahead: dropped, as a full keyboard buffer does
    queue_[(queueHead_ + queueCount_) % queue_.size()] = key;
    ++queueCount_;
}

KeyEvent KeyDecoder::TakeKey() {
    if (queueCount_ == 0) return KeyEvent{};
    const KeyEvent key = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueCount_;
    return key;
}

}  // namespace lorvan
