#include "os/files.h"
const FoundFile* DirectoryListing::find(std::string_view) const { return nullptr; }
bool findNormalFile(std::string_view, FoundFile&) { return false; }
bool listDirectory(std::string_view, DirectoryListing&) { return false; }
FILE* openFile(std::string_view, const char*) { return nullptr; }
TextReader::TextReader(std::string_view) {}
TextReader::~TextReader() {}
bool TextReader::readLine(std::string&, bool*) { return false; }
TextWriter::TextWriter(std::string_view, const char*) {}
TextWriter::~TextWriter() {}
void TextWriter::write(std::string_view) {}
void TextWriter::printf(const char*, ...) {}
bool TextWriter::close(bool) { return false; }
bool fileExists(std::string_view) { return false; }
bool deleteFile(std::string_view) { return false; }
bool renameFile(std::string_view, std::string_view) { return false; }
bool setFileDateTime(std::string_view, uint16_t, uint16_t) { return false; }
uint16_t fatDateOf(std::time_t) { return 0; }
uint16_t fatTimeOf(std::time_t) { return 0; }
