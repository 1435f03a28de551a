// The README's promises that can drift from the files they describe.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tools/bbsbuilder.h"

namespace {

std::set<std::string> words(const std::string& text) {
    std::set<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word;) found.insert(word);
    return found;
}

// The packages that .ci/run installs: the words of its "apt-get install"
// command after the options, over its continued lines.
std::set<std::string> packagesCiInstalls() {
    std::string script = readHostFile(MORVANTI_SOURCE_DIR "/.ci/run");
    std::size_t at = script.find("apt-get install");
    if (at == std::string::npos) return {};
    std::string command;
    for (std::size_t end; (end = script.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = script.substr(at, end - at);
        bool continued = !line.empty() && line.back() == '\\';
        if (continued) line.pop_back();
        command += line + " ";
        if (!continued) break;
    }
    std::set<std::string> packages;
    for (const std::string& word : words(command))
        if (word != "apt-get" && word != "install" && !word.starts_with("-")) packages.insert(word);
    return packages;
}

// The packages the README lists: the quoted text after "Debian 12 packages:".
std::set<std::string> packagesReadmeNames() {
    std::string readme = readHostFile(MORVANTI_SOURCE_DIR "/README.md");
    std::size_t open = readme.find('`', readme.find("Debian 12 packages:"));
    std::size_t close = readme.find('`', open + 1);
    if (open == std::string::npos || close == std::string::npos) return {};
    return words(readme.substr(open + 1, close - open - 1));
}

TEST(Readme, NamesEveryPackageThatCiInstalls) {
    std::set<std::string> ci = packagesCiInstalls();
    ASSERT_FALSE(ci.empty());
    EXPECT_EQ(packagesReadmeNames(), ci);
}

}  // namespace
