#include "os/paths.h"
void mapDrive(char, std::string_view) {}
void clearDriveMap() {}
std::string hostPath(std::string_view dosPath) { return std::string(dosPath); }
std::string_view directoryPart(std::string_view p) { auto k = p.find_last_of("\\/"); return k == std::string_view::npos ? std::string_view() : p.substr(0, k + 1); }
std::string_view namePart(std::string_view p) { auto k = p.find_last_of("\\/"); return k == std::string_view::npos ? p : p.substr(k + 1); }
