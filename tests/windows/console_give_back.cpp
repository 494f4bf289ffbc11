// Runs the program in this console with keys typed into the console's input, and checks that it
// gives the console back as it found it: the input and output modes and the cursor's size and
// visibility, after an empty entry and after Ctrl+C. Also checks that the break shows "*Break*"
// and that each run ends with status 0. Reports on standard error, which the caller redirects;
// standard input and output are the console. (Ctrl+Break cannot be sent here: wine does not
// deliver a control event generated for another process.)
// Usage: console_give_back.exe PATH\TO\tolvenar.exe

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <cstdio>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

struct ConsoleSettings {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
};

HANDLE in() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Whether the three settings could be read: without a console they could not, and two empty
// readings would compare equal.
bool read_state(ConsoleSettings& s) {
    return GetConsoleMode(in(), &s.input_mode) != FALSE && GetConsoleMode(out(), &s.output_mode) != FALSE &&
           GetConsoleCursorInfo(out(), &s.cursor) != FALSE;
}

// Types one key into the console's input: its press and its release.
void type_key(WORD vk, WORD scan, wchar_t character, DWORD control_state = 0) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0 ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = vk;
        key.wVirtualScanCode = scan;
        key.uChar.UnicodeChar = character;
        key.dwControlKeyState = control_state;
    }
    DWORD written = 0;
    WriteConsoleInputW(in(), records, 2, &written);
}

// The text of a row of the console's window, 1-based, without its trailing blanks.
std::wstring window_row(SHORT row) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(out(), &info);
    wchar_t text[81] = {};
    DWORD got = 0;
    ReadConsoleOutputCharacterW(
        out(), text, 80, COORD{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + row - 1)}, &got);
    std::wstring s(text, got);
    while (!s.empty() && s.back() == L' ') s.pop_back();
    return s;
}

int failures = 0;

void fail(const char* what, const char* why) {
    std::fprintf(stderr, "FAIL: %s: %s\n", what, why);
    ++failures;
}

enum class Ending { empty_entry, ctrl_c };

void run(const wchar_t* program, const char* name, Ending ending) {
    ConsoleSettings before;
    if (!read_state(before)) {
        fail(name, "the console's settings cannot be read");
        return;
    }
    FlushConsoleInputBuffer(in());
    if (ending == Ending::empty_entry) {
        type_key(VK_RETURN, 0x1C, L'\r');
    } else {
        type_key('8', 0x09, L'8');
    }

    std::wstring command = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fail(name, "the program did not start");
        return;
    }
    if (ending == Ending::ctrl_c) {
        // Once the program reads the keys, with processed input off: Ctrl+C is a key then.
        Sleep(1500);
        type_key('C', 0x2E, 3, LEFT_CTRL_PRESSED);
        Sleep(1500);
        if (window_row(13) != L"Transmit Frequency: 8*Break*") fail(name, "row 13 does not show 8*Break*");
        type_key('Q', 0x10, L'q');
    }
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        fail(name, "did not end within 20 s");
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    if (status != 0) fail(name, "exit status not 0");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ConsoleSettings after;
    if (!read_state(after)) fail(name, "the console's settings cannot be read after the run");
    if (after.input_mode != before.input_mode) fail(name, "input mode not given back");
    if (after.output_mode != before.output_mode) fail(name, "output mode not given back");
    if (after.cursor.dwSize != before.cursor.dwSize || after.cursor.bVisible != before.cursor.bVisible) {
        fail(name, "cursor not given back");
    }
}

}  // namespace

// This process stays if a break meant for the program goes round the console.
BOOL WINAPI stay(DWORD) { return TRUE; }

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console_give_back PROGRAM\n");
        return 2;
    }
    SetConsoleCtrlHandler(stay, TRUE);
    // A cursor that no one would set by chance, so that its return is seen.
    CONSOLE_CURSOR_INFO cursor{37, TRUE};
    SetConsoleCursorInfo(out(), &cursor);
    run(argv[1], "empty entry", Ending::empty_entry);
    run(argv[1], "Ctrl+C", Ending::ctrl_c);
    std::fprintf(stderr, failures == 0 ? "console given back\n" : "%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
