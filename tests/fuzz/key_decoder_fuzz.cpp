// The terminal key decoder fed arbitrary bytes, in arbitrary pieces, with a
// pause (FlushPending) wherever the input says. Checked: no more keys come out
// than bytes went in; every key is a character 1-255, or 0 with a scan code
// the program knows; a pause ends every half-read sequence; and how the bytes
// were cut into reads changes nothing.
//
// Input: a control byte, then (control & 0x1F) bytes of terminal input; bit
// 0x20 of the control byte asks for a pause after them, bit 0x40 for the keys
// to be taken before the next piece, bit 0x80 of the first control byte for
// a terminal description's own sequences in the table, of a later one for a
// Latin-1 terminal from that piece on (its bytes from 0x80 up characters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/posix/key_decoder.h"

using namespace lorvan;

namespace {

bool KnownScanCode(uint8_t s) {
    switch (s) {
        case scan::kShiftTab:
        case scan::kF11:
        case scan::kF12:
        case scan::kHome:
        case scan::kUp:
        case scan::kPgUp:
        case scan::kLeft:
        case scan::kRight:
        case scan::kEnd:
        case scan::kDown:
        case scan::kPgDn:
        case scan::kIns:
        case scan::kDel: return true;
        default: return s >= scan::kF1 && s <= scan::kF10;
    }
}

void Check(bool condition) {
    if (!condition) std::abort();
}

void AddDescriptionSequences(KeyDecoder& decoder) {
    // What terminfo gives for a few terminals: application-mode cursor keys,
    // the Linux console's function keys, a key no common rule knows.
    decoder.AddSequence("\x1bOA", KeyEvent{0, scan::kUp});
    decoder.AddSequence("\x1bOF", KeyEvent{0, scan::kEnd});
    decoder.AddSequence("\x1b[[A", KeyEvent{0, scan::kF1});
    decoder.AddSequence("\x1b[4~", KeyEvent{0, scan::kEnd});
    decoder.AddSequence("\x1b[Z", KeyEvent{0, scan::kShiftTab});
    decoder.AddSequence("\x1b\x1b[5~", KeyEvent{0, scan::kPgUp});
}

// Takes every waiting key, checking each.
void Drain(KeyDecoder& decoder, std::vector<KeyEvent>& keys) {
    while (decoder.HasKey()) {
        const KeyEvent key = decoder.TakeKey();
        if (key.character != 0) {
            Check(key.scanCode == 0);
        } else {
            Check(KnownScanCode(key.scanCode));
        }
        keys.push_back(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    KeyDecoder pieces;     // fed the pieces as the input cuts them
    KeyDecoder oneByOne;   // fed the same bytes one read per byte
    if (data[0] & 0x80) {
        AddDescriptionSequences(pieces);
        AddDescriptionSequences(oneByOne);
    }
    CodesetUpperHalf latin1{};
    for (size_t b = 0; b < latin1.size(); ++b) latin1[b] = static_cast<char32_t>(0x80 + b);
    std::vector<KeyEvent> keysA, keysB;
    size_t fed = 0, flushes = 0;
    size_t i = 0;
    while (i < size) {
        const uint8_t control = data[i++];
        if ((control & 0x80) && i > 1) {
            pieces.UseSingleByteCodeset(latin1);
            oneByOne.UseSingleByteCodeset(latin1);
        }
        size_t length = control & 0x1F;
        if (length > size - i) length = size - i;
        pieces.Feed(data + i, length);
        for (size_t k = 0; k < length; ++k) oneByOne.Feed(data + i + k, 1);
        i += length;
        fed += length;
        if (control & 0x20) {
            pieces.FlushPending();
            oneByOne.FlushPending();
            ++flushes;
            Check(!pieces.Pending());
            Check(!oneByOne.Pending());
        }
        // Keys left waiting may fill the queue; both drop the same ones.
        if (control & 0x40) {
            Drain(pieces, keysA);
            Drain(oneByOne, keysB);
        }
        Check(pieces.Pending() == oneByOne.Pending());
        Check(pieces.Pasting() == oneByOne.Pasting());
    }
    pieces.FlushPending();
    oneByOne.FlushPending();
    ++flushes;
    Check(!pieces.Pending() && !oneByOne.Pending());
    Drain(pieces, keysA);
    Drain(oneByOne, keysB);

    Check(keysA.size() <= fed + flushes);
    Check(keysA.size() == keysB.size());
    for (size_t k = 0; k < keysA.size(); ++k) {
        Check(keysA[k].character == keysB[k].character && keysA[k].scanCode == keysB[k].scanCode);
    }
    return 0;
}
