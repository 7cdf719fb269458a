// A test's window into the console: runs a program in this console and,
// whenever the request file appears, writes what the active screen buffer
// holds (each cell's attribute and character, read back with
// ReadConsoleOutputW) to the dump file, then removes the request. Ends with
// the program's exit code. Wine's console shows a few colour transitions
// wrongly on the terminal, so colours are checked here instead.
//   console_probe.exe PROGRAM REQUEST DUMP
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The probe stays out of Ctrl-C: the program decides what it does.
BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

std::string Utf8(wchar_t c) {
    char bytes[8] = {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

// One line per row: 80 attributes in hex, a tab, then the row's characters in UTF-8.
bool Dump(const std::wstring& path) {
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    CHAR_INFO cells[25 * 80];
    SMALL_RECT region{0, 0, 79, 24};
    const BOOL read = ReadConsoleOutputW(out, cells, COORD{80, 25}, COORD{0, 0}, &region);
    CloseHandle(out);
    if (!read) return false;
    std::string text;
    for (int row = 0; row <= region.Bottom; ++row) {
        std::string characters;
        for (int column = 0; column <= region.Right; ++column) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", cells[row * 80 + column].Attributes & 0xFF);
            text += hex;
            characters += Utf8(cells[row * 80 + column].Char.UnicodeChar);
        }
        text += "\t" + characters + "\n";
    }
    const std::wstring partial = path + L".part";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (file == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: console_probe PROGRAM REQUEST DUMP\n", stderr);
        return 2;
    }
    SetConsoleCtrlHandler(IgnoreControl, TRUE);
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fputs("console_probe: the program does not start\n", stderr);
        return 2;
    }
    CloseHandle(process.hThread);
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) continue;
        Dump(argv[3]);
        DeleteFileW(argv[2]);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
