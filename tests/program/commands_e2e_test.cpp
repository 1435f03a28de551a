// End-to-end tests of the browser's commands: the real program in a detached
// tmux session of 80 x 25 on a fresh demo BBS, driven with typed keys and read
// back from the pane and from the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/process.h"
#include "tests/support/tmuxfixture.h"
#include "tools/bbsbuilder.h"

namespace fs = std::filesystem;

namespace {

// One entry of a FILES.BBS: its name ("" for a comment line) and its lines,
// continuation lines included, as they stand in the file.
struct ListBlock {
    std::string name;
    std::string text;
};

std::vector<ListBlock> listBlocks(const std::string& list) {
    std::vector<ListBlock> blocks;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find("\r\n", start);
        end = end == std::string::npos ? list.size() : end + 2;
        std::string line = list.substr(start, end - start);
        if (line.rfind(" >", 0) == 0 && !blocks.empty())
            blocks.back().text += line;
        else
            blocks.push_back({line[0] == ' ' ? "" : line.substr(0, line.find(' ')), line});
        start = end;
    }
    return blocks;
}

std::string joined(const std::vector<ListBlock>& blocks) {
    std::string text;
    for (const ListBlock& block : blocks) text += block.text;
    return text;
}

const ListBlock& blockNamed(const std::vector<ListBlock>& blocks, const std::string& name) {
    static const ListBlock none;
    for (const ListBlock& block : blocks)
        if (block.name == name) return block;
    return none;
}

std::time_t modifiedTime(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : -1;
}

// The program on a fresh demo BBS, running in a tmux pane of 80 x 25.
class CommandsInTmux : public ProgramInTmux {
protected:
    // Leaves the browser (nothing left to save) and quits the program.
    void leaveAndQuit() {
        pressUntil("Escape", [](const std::string& screen) { return holds(screen, "Sysop only"); });
        press("Escape", "Quit Morvanticelle [Y/n]");
        press("Enter", "EXIT=");
        EXPECT_TRUE(holds(pane(), "EXIT=0")) << pane();
    }

};

// Tag two entries, delete a third file with D, sort by size and save with
// F2: the file is gone, the list is saved in the sorted order (tags do not
// reach it), and a second load and save gives the same bytes.
TEST_F(CommandsInTmux, DeleteSortAndSave) {
    const std::string uploads = bbs + "/FILES/UPLOADS/";
    const std::string original = readHostFile(uploads + "FILES.BBS");
    ASSERT_FALSE(original.empty());

    start();
    ASSERT_TRUE(waitForPane("Sysop only")) << pane();
    press("Enter", "MORVDEMO.ZIP");
    pressUntil("Down", [&](const std::string&) { return true; });
    sendKey("Space");
    sendKey("Space");
    const std::vector<std::string> tags = {"MORVDEMO.ZIP", "LORAUTIL.ZIP"};
    expectBrowserScreen("1 - Uploads", uploadsRows({"heading", "MORVDEMO.ZIP", "LORAUTIL.ZIP", "QWKMAIL.ZIP",
                                                    "HARBMAP.ARJ", "HARBOUR.GIF", "README.TXT", "off-line",
                                                    "FIDOBOOK.ZIP"},
                                                   tags));
    press("d", "Delete QWKMAIL.ZIP  ? [y/N]");
    pressUntil("y", [](const std::string& screen) { return !holds(screen, "QWKMAIL.ZIP"); });
    expectBrowserScreen("1 - Uploads", uploadsRows({"heading", "MORVDEMO.ZIP", "LORAUTIL.ZIP", "HARBMAP.ARJ",
                                                    "HARBOUR.GIF", "README.TXT", "off-line", "FIDOBOOK.ZIP"},
                                                   tags));
    press("s", "S - Size     ^S ─ Size");
    pressUntil("s", [](const std::string& screen) { return !holds(screen, "S - Size"); });
    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(uploads + "FILES.BAK"); })) << pane();
    EXPECT_FALSE(fs::exists(uploads + "QWKMAIL.ZIP"));
    // By size, the off-line entry (no size) first; the comment lines stay in
    // their places and the tags with their entries.
    const std::vector<std::string> sortedNames = {"heading",      "FIDOBOOK.ZIP", "HARBMAP.ARJ", "LORAUTIL.ZIP",
                                                  "MORVDEMO.ZIP", "README.TXT",   "off-line",    "HARBOUR.GIF"};
    expectBrowserScreen("1 - Uploads", uploadsRows(sortedNames, tags));

    // The expected list: QWKMAIL.ZIP's entry gone, the file entries sorted
    // by size, a later entry before an earlier one of the same size; the
    // comment lines stay where they stood.
    std::vector<ListBlock> blocks = listBlocks(original);
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [](const ListBlock& block) { return block.name == "QWKMAIL.ZIP"; }),
                 blocks.end());
    std::vector<size_t> fileSlots;
    for (size_t k = 0; k < blocks.size(); ++k)
        if (!blocks[k].name.empty()) fileSlots.push_back(k);
    auto sizeOf = [&](const ListBlock& block) {
        std::error_code error;
        auto size = fs::file_size(uploads + block.name, error);
        return error ? 0 : static_cast<long long>(size);
    };
    std::vector<size_t> order = fileSlots;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        long long sizeA = sizeOf(blocks[a]), sizeB = sizeOf(blocks[b]);
        return sizeA != sizeB ? sizeA < sizeB : a > b;
    });
    std::vector<ListBlock> sorted = blocks;
    for (size_t k = 0; k < fileSlots.size(); ++k) sorted[fileSlots[k]] = blocks[order[k]];
    const std::string expected = joined(sorted);
    ASSERT_NE(expected, joined(blocks));   // the sort changed something
    ASSERT_TRUE(waitUntil([&] { return readHostFile(uploads + "FILES.BBS") == expected; }))
        << readHostFile(uploads + "FILES.BBS");
    EXPECT_EQ(readHostFile(uploads + "FILES.BAK"), original);

    // Read back: leaving asks nothing (F2 saved), and a fresh load saved again
    // gives the same bytes.
    pressUntil("Escape", [](const std::string& screen) { return holds(screen, "Sysop only"); });
    press("Enter", "MORVDEMO.ZIP");
    expectBrowserScreen("1 - Uploads", uploadsRows(sortedNames));
    fs::remove(uploads + "FILES.BAK");
    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(uploads + "FILES.BAK"); })) << pane();
    EXPECT_EQ(readHostFile(uploads + "FILES.BAK"), expected);
    EXPECT_EQ(readHostFile(uploads + "FILES.BBS"), expected);
    leaveAndQuit();
}

// Tag two files, move them with Alt-M into the utilities area chosen in the
// selector, save with F2: the files are in the destination directory with
// their times and gone from the source; the source list lost their entries,
// the destination list gained them in the writer's form, and loading and
// saving the destination list gives back the same bytes.
TEST_F(CommandsInTmux, MoveTwoTaggedFilesIntoAnotherArea) {
    const std::string uploads = bbs + "/FILES/UPLOADS/", utils = bbs + "/FILES/UTILS/";
    const std::string uploadsList = readHostFile(uploads + "FILES.BBS");
    const std::string utilsList = readHostFile(utils + "FILES.BBS");
    const std::vector<std::string> moved = {"MORVDEMO.ZIP", "LORAUTIL.ZIP"};
    std::vector<std::string> contents;
    std::vector<std::time_t> times;
    for (const std::string& name : moved) {
        contents.push_back(readHostFile(uploads + name));
        times.push_back(modifiedTime(uploads + name));
        ASSERT_FALSE(contents.back().empty());
        ASSERT_FALSE(fs::exists(utils + name));
    }

    start();
    ASSERT_TRUE(waitForPane("Sysop only")) << pane();
    press("Enter", "MORVDEMO.ZIP");
    sendKey("Down");
    sendKey("Space");
    sendKey("Space");
    expectBrowserScreen("1 - Uploads", uploadsRows({"heading", "MORVDEMO.ZIP", "LORAUTIL.ZIP", "QWKMAIL.ZIP",
                                                    "HARBMAP.ARJ", "HARBOUR.GIF", "README.TXT", "off-line",
                                                    "FIDOBOOK.ZIP"},
                                                   {"MORVDEMO.ZIP", "LORAUTIL.ZIP"}));
    // Alt-M asks for the destination in the selector.
    pressUntil("M-m", [](const std::string& screen) {
        return holds(screen, "2 - BBS utilities") && !holds(screen, "MORVDEMO.ZIP");
    });
    // The selector's border says what is being done.
    std::vector<std::string> selector = demoSelectorScreen();
    selector[1] = "╔═[ Move 2 tagged files to: ]" + repeated("═", 50) + "╗";
    expectRows(1, selector);
    sendKey("Down");
    pressUntil("Enter", [](const std::string& screen) {
        return holds(screen, "QWKMAIL.ZIP") && !holds(screen, "MORVDEMO.ZIP") && !holds(screen, "LORAUTIL.ZIP");
    });
    expectBrowserScreen("1 - Uploads", uploadsRows({"heading", "QWKMAIL.ZIP", "HARBMAP.ARJ", "HARBOUR.GIF",
                                                    "README.TXT", "off-line", "FIDOBOOK.ZIP"}));
    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(uploads + "FILES.BAK"); })) << pane();

    for (size_t k = 0; k < moved.size(); ++k) {
        SCOPED_TRACE(moved[k]);
        EXPECT_FALSE(fs::exists(uploads + moved[k]));
        EXPECT_EQ(readHostFile(utils + moved[k]), contents[k]);
        EXPECT_EQ(modifiedTime(utils + moved[k]), times[k]);
    }
    std::vector<ListBlock> source = listBlocks(uploadsList);
    const std::string appended = blockNamed(source, "MORVDEMO.ZIP").text + blockNamed(source, "LORAUTIL.ZIP").text;
    ASSERT_TRUE(holds(appended, " >"));   // a description of more lines
    source.erase(std::remove_if(source.begin(), source.end(),
                                [&](const ListBlock& block) {
                                    return block.name == moved[0] || block.name == moved[1];
                                }),
                 source.end());
    ASSERT_TRUE(waitUntil([&] { return readHostFile(uploads + "FILES.BBS") == joined(source); }))
        << readHostFile(uploads + "FILES.BBS");
    EXPECT_EQ(readHostFile(utils + "FILES.BBS"), utilsList + appended);

    // The destination list, loaded and saved, keeps its bytes and shows the
    // moved files at its end.
    pressUntil("Escape", [](const std::string& screen) { return holds(screen, "Sysop only"); });
    sendKey("Down");
    press("Enter", "ARCFIX.ZIP");
    press("End", "LORAUTIL.ZIP");
    // The moved entries, untagged, close the list on the window's last rows.
    expectRows(2, {browserTopRow("2 - BBS utilities")});
    expectRows(21, {commentRow("Uploads of utilities are welcome in the Uploads area."),
                    fileRow(utils + "MORVDEMO.ZIP", "[ 12] Morvanticelle 0.30 - file-area manager »"),
                    fileRow(utils + "LORAUTIL.ZIP", "[007] LoraBBS sysop utilities 2.1            »"),
                    FrameBottom});
    sendKey("F2");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(utils + "FILES.BAK"); })) << pane();
    EXPECT_EQ(readHostFile(utils + "FILES.BBS"), utilsList + appended);
    EXPECT_EQ(readHostFile(utils + "FILES.BAK"), utilsList + appended);
    leaveAndQuit();
}

}  // namespace
