// The search commands: Z asks for a text and searches the file for it from
// the top line of the page on screen, V searches again for the text stored
// after a j/n question. Each hit is shown on a page of its own and the user
// goes on with Return or stops with ESC; when nothing more is found the
// window of the page on screen is put back.
#pragma once

#include <cstdint>
#include <string_view>

namespace lorvan {

// The commands of the keys z/Z and v/V. Entered with any text window, they
// return with rows 2-24 as text window and the key bar on row 25.
void SearchCommand();
void SearchAgainCommand();

// Searches for searchText from the top line of the page on screen, hit after
// hit. Entered and left with the whole screen as text window.
void RunSearch();

// The text on row 25 in the highlight colours, the rest of the row cleared,
// without waiting; the cursor stays behind the text.
void ShowStatusText(std::string_view text);

// Waits for key1, key2 (upper-case letters or control keys) or ESC and returns
// the one that came; other keys are dropped, extended keys whole.
uint8_t WaitForKeyChoice(uint8_t key1, uint8_t key2);

}  // namespace lorvan
