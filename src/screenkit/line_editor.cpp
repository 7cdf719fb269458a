// The editor keeps the console cursor on the cell of cursorPos after every
// key; cells are found from text positions, row-major in the field.
#include "screenkit/line_editor.h"

#include <algorithm>

#include "platform/console.h"
#include "screenkit/video.h"

namespace lorvan {

namespace {

constexpr size_t kMaxEditLength = 254;
constexpr size_t kMaxPromptLength = 77;
constexpr uint8_t kFirstTextChar = 32;
constexpr uint8_t kLastTextChar = 254;

class FieldEditor {
public:
    FieldEditor(int width, size_t maxLength, uint8_t fillChar)
        : width_(width), maxLength_(maxLength), fillChar_(fillChar) {}

    void Start(std::string_view initialText, bool startAtHome) {
        text_.assign(initialText.substr(0, maxLength_));
        ClearWindow();
        WriteFrom(1);
        for (size_t p = text_.size() + 1; p <= maxLength_; ++p) Put(fillChar_);
        cursorPos_ = startAtHome ? 1 : text_.size() + 1;
        PlaceCursor();
    }

    // Handles one key; false when it ends the edit.
    bool HandleChar(uint8_t c) {
        if (c == kKeyEnter || c == kKeyEsc) return false;
        if (c == kKeyBackspace) {
            Backspace();
        } else if (c >= kFirstTextChar && c <= kLastTextChar && text_.size() < maxLength_) {
            if (cursorPos_ == text_.size() + 1) {
                text_ += static_cast<char>(c);
            } else {
                text_[cursorPos_ - 1] = static_cast<char>(c);
            }
            Put(c);
            ++cursorPos_;
        }
        return true;
    }

    void HandleScan(uint8_t s) {
        const size_t length = text_.size();
        switch (s) {
            case scan::kLeft:
                if (cursorPos_ > 1) --cursorPos_;
                break;
            case scan::kRight:
                if (cursorPos_ <= length) ++cursorPos_;
                break;
            case scan::kUp:
                if (cursorPos_ > static_cast<size_t>(width_)) cursorPos_ -= width_;
                break;
            case scan::kDown:
                if (cursorPos_ + width_ <= maxLength_ && cursorPos_ + width_ <= length + 1) cursorPos_ += width_;
                break;
            case scan::kHome: cursorPos_ = 1; break;
            case scan::kEnd: cursorPos_ = length + 1; break;
            case scan::kDel:
                if (cursorPos_ <= length) {
                    text_.erase(cursorPos_ - 1, 1);
                    RewriteTail();
                }
                break;
            case scan::kIns:
                if (cursorPos_ <= length && length < maxLength_) {
                    text_.insert(cursorPos_ - 1, 1, ' ');
                    PlaceCursor();
                    WriteFrom(cursorPos_);
                }
                break;
            default: break;
        }
        PlaceCursor();
    }

    const std::string& text() const { return text_; }

private:
    void Backspace() {
        if (cursorPos_ == text_.size() + 1) {
            // An empty text has nothing to remove, and position 1 may lie
            // past maxLength, where no fill character belongs.
            if (text_.empty()) return;
            text_.pop_back();
            --cursorPos_;
            PlaceCursor();
            Put(fillChar_);
            PlaceCursor();
        } else if (cursorPos_ >= 2) {
            --cursorPos_;
            text_.erase(cursorPos_ - 1, 1);
            RewriteTail();
        }
    }

    // After a removal: the characters from cursorPos on, then one fill
    // character on the position the text has given up.
    void RewriteTail() {
        PlaceCursor();
        WriteFrom(cursorPos_);
        Put(fillChar_);
        PlaceCursor();
    }

    void WriteFrom(size_t p) {
        for (size_t i = p; i <= text_.size(); ++i) Put(static_cast<uint8_t>(text_[i - 1]));
    }

    // Every byte as its glyph: a fill or initial character below 32 must not
    // ring, step back or start a new row.
    void Put(uint8_t c) {
        const char ch = static_cast<char>(c);
        WriteGlyphs(std::string_view(&ch, 1));
    }

    void PlaceCursor() {
        const size_t p = cursorPos_ - 1;
        MoveCursor(static_cast<int>(p % width_) + 1, static_cast<int>(p / width_) + 1);
    }

    int width_;
    size_t maxLength_;
    uint8_t fillChar_;
    std::string text_;
    size_t cursorPos_ = 1;
};

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

std::string EditLine(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t maxLength,
                     std::string_view initialText, uint8_t fillChar, bool startAtHome) {
    const int l = Clamp(left, 1, kScreenColumns);
    const int t = Clamp(top, 1, kScreenRows);
    const int r = Clamp(right, l, kScreenColumns);
    const int b = Clamp(bottom, t, kScreenRows);
    const int width = r - l + 1;
    // The position after a full text needs a cell, and the bottom-right cell
    // must never be written: it would scroll the field.
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(b - t + 1);
    const size_t limit = std::min({static_cast<size_t>(maxLength), kMaxEditLength, cells - 1});

    SetTextWindow(l, t, r, b);
    FieldEditor editor(width, limit, fillChar);
    editor.Start(initialText, startAtHome);
    uint8_t key = 0;
    for (;;) {
        key = ReadKey();
        if (key == 0) {
            editor.HandleScan(ReadKey());
        } else if (!editor.HandleChar(key)) {
            break;
        }
    }
    SetScreenWindow();
    return key == kKeyEsc ? kEscapeAnswer : editor.text();
}

std::string PromptForText(std::string_view prompt, void (*putRowBack)()) {
    if (prompt.size() > kMaxPromptLength) prompt = prompt.substr(0, kMaxPromptLength);
    const auto length = static_cast<uint8_t>(prompt.size());
    SetScreenWindow();
    MoveCursor(1, kScreenRows);
    ClearToLineEnd();
    SetHighlightColours();
    WriteText(prompt);
    SetNormalColours();
    ShowCursor();
    SetHighlightColours();
    const std::string answer =
        EditLine(static_cast<uint8_t>(length + 1), kScreenRows, kScreenColumns, kScreenRows,
                 static_cast<uint8_t>(78 - length), {}, ' ', true);
    SetNormalColours();
    HideCursor();
    putRowBack();
    SetPageWindow();
    return answer;
}

}  // namespace lorvan
