#include "console/keys.h"
std::vector<int> decodeKeys(std::string_view, bool, std::size_t& consumed) { consumed = 0; return {}; }
