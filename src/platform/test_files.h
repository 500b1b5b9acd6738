// What the platform suite (platform_test.cc) needs of the system under the
// platform it tests, which each platform's tests give: POSIX a temporary
// directory (posix/test_files.cc), DOS the int 21h double
// (dos/test_files.cc). Names are DOS's, relative to the current directory
// ("DATA\USER.LST"), and are put in place as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantobel::test {

// A fresh, empty file system for one test, made the current directory; and its end.
void StartTestFiles();
void EndTestFiles();

void PutTestDirectory(std::string_view name);
void PutTestFile(std::string_view name, std::string_view bytes);
void AppendToTestFile(std::string_view name, std::string_view bytes);
// A name that is no file but a device (on POSIX a FIFO, which would block
// an open that waits for a writer).
void PutTestDevice(std::string_view name);

// The bytes of the file name, as it was put or created; nothing when there is none.
std::optional<std::string> TestFileBytes(std::string_view name);

// The names in directory (DOS's spelling, "" for the current one), upper
// case, sorted.
std::vector<std::string> TestDirectoryListing(std::string_view directory);

}  // namespace zantobel::test
