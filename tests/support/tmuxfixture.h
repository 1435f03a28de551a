// End-to-end tests: the real program in a detached tmux session of 80 x 25 on
// a fresh demo BBS laid out by morvanti-demo, driven with typed keys and read
// back from the pane and from the disk.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/shell.h"

// Polls until `done` holds or 20 seconds are up.
bool waitUntil(const std::function<bool()>& done);
inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A fresh demo BBS in a temporary directory of its own.
class DemoBbs : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string bbs;    // the host directory of drive C: and the program's current directory
    std::string base;   // the temporary directory that holds it, removed afterwards
};

// The program running in a tmux pane of 80 x 25 (TERM=xterm-256color,
// LANG=C.UTF-8). When it ends, the shell writes "EXIT=" and its exit code
// under what the program left on the screen and keeps the pane open.
class ProgramInTmux : public DemoBbs {
protected:
    void SetUp() override;
    void TearDown() override;

    int tmux(const std::string& arguments);                 // its exit code
    std::string tmuxOutput(const std::string& arguments);   // what it prints
    // Starts the program with `arguments` (each after a space) in a new
    // session, after the last one ended.
    void start(const std::string& arguments = "");
    // The pane as text; with escapes, colours included.
    std::string pane(bool escapes = false);
    bool waitForPane(const std::string& text);
    void sendKey(const std::string& key);          // tmux key names: Enter, Escape, F2, C-t, M-d ...
    void sendText(const std::string& text);        // typed as it stands
    // Sends a key and waits until the pane shows its effect.
    void press(const std::string& key, const std::string& shows);
    void pressUntil(const std::string& key, const std::function<bool(const std::string&)>& shown);
    // The pane line that holds `text` (with its colour escapes when asked).
    std::string lineWith(const std::string& text, bool escapes = false);
    // Leaves the browser for the area selector (nothing is left unsaved, so
    // no question comes).
    void leaveBrowser();
    // Leaves the browser and the program, which ends with 0.
    void leaveBrowserAndProgram();

private:
    std::string socket_;
    bool started_ = false;
};
