// A test fixture for screens: a scripted key backend on the console, a blank
// console and the default settings; rows and attributes read back as text.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/scripted.h"

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Screen row 1..25 as UTF-8 text (box characters as their glyphs).
    std::string row(int n) const;
    // Attribute (background << 4 | foreground) of screen cell column, row.
    unsigned char attr(int column, int row) const;
    // Queues keys for the next reads (plain codes, or key::ext(scan)).
    void keys(std::vector<int> codes) { backend.push(std::move(codes)); }

    ScriptedBackend backend;
};
