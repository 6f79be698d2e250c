// What a file looks like before a repair, told to a person or a script.
#pragma once

#include "StlCensus.h"

#include <string>

namespace meshwright {

std::string DescribeForPeople(const FileFacts& facts);  // several lines, each ending in "\n"
std::string DescribeAsJson(const FileFacts& facts);     // one line, no "\n"

}  // namespace meshwright
