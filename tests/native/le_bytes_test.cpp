#include "framework/le_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/native/run_folder.h"

namespace {

// Every reader that loads a whole file gives its largest size here: a file
// of exactly that size is read whole, one byte more is refused. The sizes
// cross the reader's 64 KiB pieces.
TEST(LeReadFile, TakesAFileOfExactlyItsLimitAndRefusesOneByteMore) {
  std::string path = run_folder::fresh("limits").string() + "/file.bin";
  struct Case {
    size_t size, limit;
    bool read;
  };
  const Case cases[] = {
      {0, 0, true},           {1, 0, false},           {65536, 65536, true},   {65537, 65536, false},
      {65536, 65535, false},  {100000, 100000, true},  {100001, 100000, false}, {100000, 100001, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.size + 1);  // never empty: fwrite wants a buffer
    for (size_t i = 0; i < c.size; ++i) bytes[i] = uint8_t(i * 7);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, c.size, f), c.size);
    std::fclose(f);
    std::vector<uint8_t> got(3, 1);
    EXPECT_EQ(le_read_file(path.c_str(), got, c.limit), c.read) << c.size << " of at most " << c.limit;
    bytes.pop_back();
    EXPECT_EQ(got, c.read ? bytes : std::vector<uint8_t>()) << c.size << " of at most " << c.limit;
  }
  std::filesystem::remove(path);
}

}  // namespace
