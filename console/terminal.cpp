// The ncursesw terminal backend: shows the in-memory 80 x 25 screen with
// CP437 glyphs and PC colours, and reads keys as raw bytes that decodeKeys
// turns into PC codes.
//
// ncurses keeps a copy of what the terminal shows and sends only the cells
// that changed; the backend in turn hands ncurses only the rows that changed
// since the last frame. A full repaint happens after a resize, after an
// outside program ran, and after the "enlarge" message.
#include "console/terminal.h"

#include <curses.h>
#include <term.h>
// term.h names each capability as a macro; the backend's own bell() is meant.
#undef bell

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/cp437.h"
#include "console/keys.h"

namespace {

// After an ESC (or any unfinished sequence) this long without a further byte
// means the bytes so far are all there is.
constexpr int SequenceWaitMs = 50;

class TerminalBackend : public ConsoleBackend {
public:
    void present(const Console& screen) override;
    int readKey() override;
    void bell() override;
    void suspend() override;
    void resume() override;
};

struct TerminalState {
    bool running = false;
    SCREEN* screen = nullptr;
    FILE* in = nullptr;
    FILE* out = nullptr;
    int inFd = -1;
    int outFd = -1;
    bool outIsTerminal = false;

    TerminalBackend backend;
    ConsoleBackend* previousBackend = nullptr;

    Console shown;                // what the terminal shows (valid unless fullRepaint)
    Console latest;               // the last screen presented, for repaints
    bool havePresented = false;
    bool fullRepaint = true;
    int cursorVisibility = -1;    // last curs_set value

    bool sixteenColors = false;
    short pairs[16][16] = {};     // colour pair of (curses foreground, background); 0: none yet
    short nextPair = 1;
    int plainBackground = 0;      // without colours: the background shown as the terminal's own

    std::string pendingBytes;     // read, not yet decoded
    KeyDecoder decoder;
    std::deque<int> keys;         // decoded, not yet read
};

TerminalState tty;

// Resizes reach the waiting loops through a pipe, so that none is missed.
int resizePipe[2] = {-1, -1};
volatile sig_atomic_t resizePending = 0;

// ---------------------------------------------------------------- signals

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[NSIG];
struct sigaction previousResizeAction;

// What a fatal signal needs to give the terminal back, prepared beforehand:
// a signal handler may only write bytes and set the terminal's modes, as
// curses and the heap may be in the middle of a change, or damaged.
struct SignalRestore {
    char bytes[512] = {};              // plain attributes, colours, cursor, normal screen
    volatile sig_atomic_t length = 0;
    int outFd = -1;
    int modesFd = -1;                  // -1: no terminal modes to set back
    termios modes {};                  // the terminal's modes before the start
    volatile sig_atomic_t armed = 0;
};

SignalRestore signalRestore;

// The fatal signals, to keep them out while the restore bytes change.
sigset_t fatalSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : FatalSignals) sigaddset(&set, sig);
    return set;
}

void restoreTerminalFromSignal() {
    if (!signalRestore.armed) return;
    signalRestore.armed = 0;
    int saved = errno;
    const char* p = signalRestore.bytes;
    std::size_t left = static_cast<std::size_t>(signalRestore.length);
    while (left > 0) {
        ssize_t n = write(signalRestore.outFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (signalRestore.modesFd >= 0) tcsetattr(signalRestore.modesFd, TCSANOW, &signalRestore.modes);
    errno = saved;
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    restoreTerminalFromSignal();
    sigaction(sig, &previousActions[sig], nullptr);
    bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    // A fault from the processor happens again on return, now under the
    // previous handler; anything else is raised again for it.
    if (fault && info && info->si_code > 0) return;
    raise(sig);
}

void onResize(int) {
    resizePending = 1;
    if (resizePipe[1] >= 0) {
        int saved = errno;
        char b = 0;
        [[maybe_unused]] ssize_t n = write(resizePipe[1], &b, 1);
        errno = saved;
    }
}

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : FatalSignals) sigaction(sig, &action, nullptr);

    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);
}

void saveSignalHandlers() {
    for (int sig : FatalSignals) sigaction(sig, nullptr, &previousActions[sig]);
    sigaction(SIGWINCH, nullptr, &previousResizeAction);
}

void restoreSignalHandlers() {
    for (int sig : FatalSignals) sigaction(sig, &previousActions[sig], nullptr);
    sigaction(SIGWINCH, &previousResizeAction, nullptr);
}

// A program that ends without stopping the terminal still leaves its last
// screen readable.
void restoreAtExit() { stopTerminal(true); }

// ---------------------------------------------------------------- colours

// PC colour 0..7 (black, blue, green, cyan, red, magenta, brown, light grey)
// as a curses colour; brown is the terminal's dark yellow.
short cursesColor(int pc) {
    static constexpr short Base[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    short color = Base[pc & 7];
    if ((pc & 8) && tty.sixteenColors) color = static_cast<short>(color + 8);
    return color;
}

short colorPair(short foreground, short background) {
    short& pair = tty.pairs[foreground & 15][background & 15];
    if (pair == 0 && tty.nextPair < COLOR_PAIRS && tty.nextPair < 256) {
        if (init_pair(tty.nextPair, foreground, background) == OK) pair = tty.nextPair++;
    }
    return pair;
}

// The curses attributes and colour pair of a PC attribute byte. A terminal
// without colours shows the plain background as its own, and every other one
// (the bar's, the popups') in reverse video.
void cellAttributes(unsigned char attr, attr_t& attributes, short& pair) {
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x0F;
    attributes = A_NORMAL;
    pair = 0;
    if (!has_colors()) {
        if (background != tty.plainBackground) attributes |= A_REVERSE;
        if (foreground >= 8) attributes |= A_BOLD;
        return;
    }
    if (foreground >= 8 && !tty.sixteenColors) attributes |= A_BOLD;
    pair = colorPair(cursesColor(foreground), cursesColor(background));
}

// Without colours, the background of the screen's top left cell is the plain
// one: the frame's on the program's screens, black on the exit screen; bars
// and popups never reach that corner.
void choosePlainBackground(const Console& screen) {
    if (has_colors()) return;
    int background = (screen.cells[0][0].attr >> 4) & 0x0F;
    if (background == tty.plainBackground) return;
    tty.plainBackground = background;
    tty.fullRepaint = true;   // unchanged cells now look different
}

// ---------------------------------------------------------------- terminal strings

// A terminfo string without its "$<n>" delays; empty when the terminal has none.
std::string withoutPadding(const char* text) {
    std::string out;
    if (!text || text == reinterpret_cast<const char*>(-1)) return out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::string capability(const char* name) { return withoutPadding(tigetstr(name)); }

// Prepares the bytes a fatal signal writes: plain attributes and colours, the
// cursor shown and at the bottom left, the normal screen back. Again after a
// resize, as the bottom row moves.
void prepareSignalRestore() {
    std::string bytes = capability("sgr0");
    if (has_colors()) bytes += capability("op");
    bytes += capability("cnorm");
    char* move = tigetstr("cup");
    if (move && move != reinterpret_cast<char*>(-1)) bytes += withoutPadding(tiparm(move, std::max(LINES, 1) - 1, 0));
    bytes += capability("rmcup");
    if (bytes.size() > sizeof signalRestore.bytes) bytes.clear();   // no terminal has such strings

    sigset_t fatal = fatalSignalSet(), previous;
    sigprocmask(SIG_BLOCK, &fatal, &previous);
    std::memcpy(signalRestore.bytes, bytes.data(), bytes.size());
    signalRestore.length = static_cast<sig_atomic_t>(bytes.size());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// ---------------------------------------------------------------- input

void endOfInput() {
    stopTerminal(false);
    std::fputs("The terminal's input has ended.\n", stderr);
    std::exit(1);
}

// Brings ncurses to the terminal's new size after SIGWINCH.
void applyResize() {
    if (!resizePending) return;
    resizePending = 0;
    char drain[64];
    while (read(resizePipe[0], drain, sizeof drain) > 0) {
    }
    struct winsize size {};
    if (tty.outIsTerminal && ioctl(tty.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    prepareSignalRestore();
    tty.fullRepaint = true;
}

enum class Wait { Bytes, Resize, Timeout };

// Waits for input bytes (appended to pendingBytes) or a resize; timeoutMs < 0
// waits without end.
Wait waitForInput(int timeoutMs) {
    for (;;) {
        if (resizePending) return Wait::Resize;
        pollfd fds[2] = {{tty.inFd, POLLIN, 0}, {resizePipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            endOfInput();
        }
        if (ready == 0) return Wait::Timeout;
        if (fds[1].revents & POLLIN) resizePending = 1;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[256];
            ssize_t n = read(tty.inFd, buffer, sizeof buffer);
            if (n > 0) {
                tty.pendingBytes.append(buffer, static_cast<std::size_t>(n));
                return Wait::Bytes;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) endOfInput();
        }
    }
}

void decodePending(bool final) {
    std::size_t consumed = 0;
    std::vector<int> codes = decodeKeys(tty.pendingBytes, final, consumed, tty.decoder);
    tty.pendingBytes.erase(0, consumed);
    tty.keys.insert(tty.keys.end(), codes.begin(), codes.end());
}

// ---------------------------------------------------------------- output

bool tooSmall() { return LINES < ScreenRows || COLS < ScreenColumns; }

void showEnlargeMessage() {
    char message[96];
    std::snprintf(message, sizeof message, "Please enlarge the terminal to %d x %d (now %dx%d)", ScreenColumns,
                  ScreenRows, COLS, LINES);
    erase();
    attrset(A_NORMAL);
    mvaddnstr(0, 0, message, std::max(COLS, 1) * std::max(LINES, 1) - 1);
    leaveok(stdscr, TRUE);
    clearok(curscr, TRUE);
    refresh();
    tty.fullRepaint = true;
}

// Blocks while the terminal is smaller than the screen; keys typed meanwhile
// are dropped, as nothing they would act on can be seen.
void waitUntilLargeEnough() {
    applyResize();
    while (tooSmall()) {
        showEnlargeMessage();
        if (waitForInput(-1) == Wait::Bytes) tty.pendingBytes.clear();
        applyResize();
    }
}

void drawRow(const Console& screen, int row) {
    cchar_t cells[ScreenColumns];
    for (int column = 0; column < ScreenColumns; ++column) {
        const Cell& cell = screen.cells[row][column];
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
        attr_t attributes;
        short pair;
        cellAttributes(cell.attr, attributes, pair);
        setcchar(&cells[column], glyph, attributes, pair, nullptr);
    }
    mvadd_wchnstr(row, 0, cells, ScreenColumns);
}

bool sameRow(const Console& a, const Console& b, int row) {
    for (int column = 0; column < ScreenColumns; ++column) {
        const Cell& x = a.cells[row][column];
        const Cell& y = b.cells[row][column];
        if (x.ch != y.ch || x.attr != y.attr) return false;
    }
    return true;
}

// The cursor's shape where the terminal sets it by DECSCUSR (terminfo Ss):
// 4 a steady underline (normal), 2 a steady block, 0 the terminal's own. Other
// terminals tell normal and block apart by curs_set alone (cnorm, cvvis).
void setCursorStyle(int style) {
    char* shape = tigetstr("Ss");
    if (!shape || shape == reinterpret_cast<char*>(-1)) return;
    std::string bytes = withoutPadding(tiparm(shape, style));
    std::fwrite(bytes.data(), 1, bytes.size(), tty.out);
    std::fflush(tty.out);
}

void placeCursor(const Console& screen) {
    int row = std::clamp(screen.top + screen.y - 2, 0, ScreenRows - 1);
    int column = std::clamp(screen.left + screen.x - 2, 0, ScreenColumns - 1);
    int visibility = screen.cursor == CursorShape::Hidden ? 0 : screen.cursor == CursorShape::Block ? 2 : 1;
    move(row, column);
    // A hidden cursor need not be moved at all.
    leaveok(stdscr, visibility == 0 ? TRUE : FALSE);
    if (visibility != tty.cursorVisibility) {
        curs_set(visibility);
        if (visibility > 0) setCursorStyle(visibility == 2 ? 2 : 4);
        tty.cursorVisibility = visibility;
    }
}

void draw(const Console& screen) {
    waitUntilLargeEnough();
    choosePlainBackground(screen);
    if (tty.fullRepaint) {
        erase();
        clearok(curscr, TRUE);
        tty.cursorVisibility = -1;
    }
    for (int row = 0; row < ScreenRows; ++row)
        if (tty.fullRepaint || !sameRow(screen, tty.shown, row)) drawRow(screen, row);
    placeCursor(screen);
    refresh();
    std::fflush(tty.out);
    tty.shown = screen;
    tty.fullRepaint = false;
}

void repaint() {
    tty.fullRepaint = true;
    if (tty.havePresented) draw(tty.latest);
}

// ---------------------------------------------------------------- backend

void TerminalBackend::present(const Console& screen) {
    if (!tty.running) return;
    tty.latest = screen;
    tty.havePresented = true;
    draw(screen);
}

int TerminalBackend::readKey() {
    while (tty.running && tty.keys.empty()) {
        decodePending(false);
        if (!tty.keys.empty()) break;
        // Bytes left over may still grow into a sequence, and the rest of an
        // overlong one may still come: give them a moment.
        bool waitingForMore = !tty.pendingBytes.empty() || tty.decoder.dropping != DroppedSequence::None;
        Wait wait = waitForInput(waitingForMore ? SequenceWaitMs : -1);
        if (wait == Wait::Resize) {
            applyResize();
            repaint();
        } else if (wait == Wait::Timeout) {
            decodePending(true);
        }
    }
    if (tty.keys.empty()) return key::Esc;
    int code = tty.keys.front();
    tty.keys.pop_front();
    return code;
}

void TerminalBackend::bell() {
    if (!tty.running) return;
    beep();
    std::fflush(tty.out);
}

// The outside program writes over the screen as the console shows it, at the
// console's cursor: the terminal goes back to its normal modes but stays on
// this screen. (endwin would switch screens and move the cursor away.)
void TerminalBackend::suspend() {
    if (!tty.running) return;
    if (curs_set(1) != ERR) tty.cursorVisibility = 1;
    setCursorStyle(0);
    leaveok(stdscr, FALSE);
    refresh();
    std::string plain = capability("sgr0");   // plain attributes for the outside program
    std::fwrite(plain.data(), 1, plain.size(), tty.out);
    std::fflush(tty.out);
    def_prog_mode();
    reset_shell_mode();
}

void TerminalBackend::resume() {
    if (!tty.running) return;
    reset_prog_mode();
    // The outside program drew on the screen behind ncurses' back.
    tty.fullRepaint = true;
    tty.cursorVisibility = -1;
    tty.pendingBytes.clear();
    tty.decoder = KeyDecoder{};
    tty.keys.clear();
}

// C.UTF-8 for character handling: glyphs go out as UTF-8, and byte-wise
// letter case stays plain ASCII whatever the user's locale.
void useUtf8Locale() {
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) return;
    std::setlocale(LC_CTYPE, "");
}

// The terminal's modes as they were, for a fatal signal to set back.
void saveTerminalModes(int inFd, int outFd) {
    signalRestore.modesFd = -1;
    for (int fd : {inFd, outFd})
        if (isatty(fd) && tcgetattr(fd, &signalRestore.modes) == 0) {
            signalRestore.modesFd = fd;
            return;
        }
}

// Whether the terminal type has a description. Asked before newterm, which
// keeps memory it never frees when the type is unknown.
bool knownTerminalType(const char* termType, int outFd) {
    int result = 0;
    if (setupterm(termType, outFd, &result) != OK) return false;
    del_curterm(cur_term);
    return true;
}

// In raw mode Enter sends CR and Ctrl-J LF: neither may become the other.
void keepCarriageReturns(int fd) {
    termios modes;
    if (fd < 0 || tcgetattr(fd, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    if (tcsetattr(fd, TCSANOW, &modes) == 0) def_prog_mode();
}

}  // namespace

bool startTerminalOn(FILE* in, FILE* out, const char* termType) {
    if (tty.running) return true;
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    std::string previousLocale = locale ? locale : "C";
    useUtf8Locale();
    saveSignalHandlers();
    saveTerminalModes(fileno(in), fileno(out));
    SCREEN* screen = knownTerminalType(termType, fileno(out)) ? newterm(termType, out, in) : nullptr;
    if (!screen) {
        // An unknown terminal type: everything as it was.
        restoreSignalHandlers();
        std::setlocale(LC_CTYPE, previousLocale.c_str());
        return false;
    }
    set_term(screen);

    tty.screen = screen;
    tty.in = in;
    tty.out = out;
    tty.inFd = fileno(in);
    tty.outFd = fileno(out);
    tty.outIsTerminal = isatty(tty.outFd);

    raw();
    noecho();
    nonl();
    keepCarriageReturns(signalRestore.modesFd);
    keypad(stdscr, FALSE);     // keys are decoded from the raw bytes
    intrflush(stdscr, FALSE);
    typeahead(-1);             // never cut an update short for pending keys
    set_escdelay(SequenceWaitMs);
    if (has_colors()) {
        start_color();
        use_default_colors();
        tty.sixteenColors = COLORS >= 16;
    }
    tty.plainBackground = 0;
    if (!tty.outIsTerminal) resizeterm(std::max(LINES, ScreenRows), std::max(COLS, ScreenColumns));

    if (resizePipe[0] < 0 && pipe(resizePipe) == 0) {
        for (int fd : resizePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    static bool atExitInstalled = false;
    if (!atExitInstalled) atExitInstalled = std::atexit(restoreAtExit) == 0;
    signalRestore.outFd = tty.outFd;
    prepareSignalRestore();
    signalRestore.armed = 1;
    installSignalHandlers();

    tty.running = true;
    tty.fullRepaint = true;
    tty.havePresented = false;
    tty.cursorVisibility = -1;
    tty.pendingBytes.clear();
    tty.decoder = KeyDecoder{};
    tty.keys.clear();
    tty.previousBackend = consoleBackend();
    setConsoleBackend(&tty.backend);
    return true;
}

TerminalStart startTerminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return TerminalStart::NoTerminal;
    return startTerminalOn(stdin, stdout, nullptr) ? TerminalStart::Started : TerminalStart::UnknownType;
}

std::string unknownTerminalTypeMessage() {
    const char* type = std::getenv("TERM");
    if (!type || !*type) return "Morvanticelle does not know the terminal type: TERM is not set.\n";
    // The name as plain text, whatever bytes it holds.
    std::string name;
    for (const char* p = type; *p && name.size() < 40; ++p) name += *p >= 0x20 && *p < 0x7F ? *p : '?';
    return "Morvanticelle does not know the terminal type \"" + name + "\" (TERM).\n";
}

void stopTerminal(bool keepScreen) {
    if (!tty.running) return;
    if (consoleBackend() == &tty.backend) setConsoleBackend(tty.previousBackend);
    setCursorStyle(0);
    tty.running = false;
    endwin();
    signalRestore.armed = 0;
    restoreSignalHandlers();
    delscreen(tty.screen);
    tty.screen = nullptr;
    if (!keepScreen) return;

    // The rows as they stand, without trailing blanks and trailing empty rows.
    std::string rows[ScreenRows];
    int lastRow = -1;
    for (int row = 0; row < ScreenRows; ++row) {
        std::string text = screenRow(row + 1);
        for (char& c : text)
            if (c == '\0') c = ' ';
        text.erase(text.find_last_not_of(' ') + 1);
        rows[row] = text;
        if (!text.empty()) lastRow = row;
    }
    std::string output;
    for (int row = 0; row <= lastRow; ++row) output += cp437GlyphsToUtf8(rows[row]) + "\n";
    std::fwrite(output.data(), 1, output.size(), tty.out);
    std::fflush(tty.out);
}

bool terminalRunning() { return tty.running; }
