// morvanti-help SOURCE OUTPUT: compiles the readable help source into
// MORVANTI.HLP. On a fault it names the source line and exits with 1,
// writing nothing.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/helpcompiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvanti-help SOURCE OUTPUT\n");
        return 2;
    }
    const char* sourcePath = argv[1];
    const char* outputPath = argv[2];

    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvanti-help: cannot read %s\n", sourcePath);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string helpFile, error;
    if (!compileHelpSource(source, helpFile, error)) {
        std::fprintf(stderr, "morvanti-help: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }

    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(helpFile.data(), static_cast<std::streamsize>(helpFile.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "morvanti-help: cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}
