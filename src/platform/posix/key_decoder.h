// Turns the bytes a terminal sends for its keys into the PC's key bytes: a
// character, or 0 and a scan code for F1-F12, arrows, PgUp/PgDn, Home/End,
// Ins/Del. Typed UTF-8 becomes its code page 437 byte (others are dropped),
// escape sequences it does not know are swallowed whole, never passed on as
// keys. Bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~) gives only the pasted
// characters, never a control key. A terminal with a single-byte character
// set (Latin-1, ...) sends its bytes from 0x80 up as characters of that set
// in place of UTF-8. Pure: the caller reads the terminal, says when a pause
// ended a lone ESC and gives the character set's table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/codeset_glyphs.h"
#include "platform/console_backend.h"

namespace lorvan {

class KeyDecoder {
public:
    // Adds a sequence the terminal's description gives for a key; it is
    // matched before the common ones. Sequences not starting with ESC are ignored.
    void AddSequence(std::string_view bytes, KeyEvent key);

    // From now on bytes from 0x80 up are characters of a single-byte
    // character set, each the code point the table gives (0: no character,
    // dropped), and no UTF-8 is decoded. Until then typed bytes are UTF-8.
    void UseSingleByteCodeset(const CodesetUpperHalf& upperHalf);

    // Decodes bytes read from the terminal; finished keys join the queue.
    void Feed(const uint8_t* bytes, size_t count);
    void Feed(std::string_view bytes) { Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

    // True when the bytes so far end inside a sequence: an ESC that may begin
    // one, or part of a UTF-8 character.
    bool Pending() const { return pendingLength_ > 0; }
    // No more bytes came in time: an ESC stands for the ESC key (what followed
    // it for plain characters), part of a UTF-8 character is dropped.
    void FlushPending();

    bool HasKey() const { return queueCount_ > 0; }
    // Between the start and the end of a bracketed paste.
    bool Pasting() const { return pasting_; }
    // The terminal fell silent inside a paste: what comes next is typed again.
    void EndPaste() { pasting_ = false; }
    // The oldest decoded key; only when HasKey().
    KeyEvent TakeKey();

    static constexpr size_t kQueueSize = 256;
    static constexpr size_t kMaxSequence = 16;

private:
    enum class Escape { kIncomplete, kDone, kNotASequence, kBrokenOff };

    void FeedByte(uint8_t b);
    void FeedPlain(uint8_t b);
    void FeedUtf8(uint8_t b);
    void PushGlyph(char32_t codePoint);
    void ReleaseEscape();
    Escape DecodeEscape();
    Escape DecodeControlSequence();
    Escape DecodeSingleShift();
    bool TablePrefix() const;
    bool TableMatch();
    void Push(KeyEvent key);
    void PushChar(uint8_t c) { Push(KeyEvent{c, 0}); }
    void PushScan(uint8_t s) { Push(KeyEvent{0, s}); }
    void ClearPending() { pendingLength_ = 0; }

    struct Sequence {
        std::array<uint8_t, kMaxSequence> bytes{};
        size_t length = 0;
        KeyEvent key;
    };
    std::array<Sequence, 48> table_{};
    size_t tableCount_ = 0;

    std::array<uint8_t, kMaxSequence> pending_{};
    size_t pendingLength_ = 0;

    std::array<KeyEvent, kQueueSize> queue_{};
    size_t queueHead_ = 0;
    size_t queueCount_ = 0;

    bool pasting_ = false;

    bool singleByte_ = false;
    CodesetUpperHalf upperHalf_{};
};

}  // namespace lorvan
