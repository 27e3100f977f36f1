// The descriptors the test process holds open, to show that something keeps none.
#pragma once

#include <filesystem>
#include <iterator>

namespace TestCommon {

inline long OpenFileCount() {
    return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator{}));
}

}  // namespace TestCommon
