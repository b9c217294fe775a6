/*
 * Checks the conversions between code-page text and UTF-16, and the byte buffer that carries the
 * wide results. The wide buffers end in a terminator that counts in their size, so converted empty
 * text (two bytes) stays distinct from a null or failed conversion (no bytes). The last test
 * covers the buffer's helper form, in which two 32-bit words stand ahead of the data.
 */
#include "engine/services/TextConvert.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestSupport.h"

using namespace engine;
using testing_support::ansi936;

TEST(TextConvert, ChineseRoundTripsThroughCodePage936ByDefault) {
  const std::string ansi = ansi936("安装到中文目录");
  const Bytes wide = toWideText(ansi.c_str());
  ASSERT_EQ(wide.size(), (7u + 1u) * 2u);  // seven characters and the terminator
  EXPECT_STREQ(wide.wide(), L"安装到中文目录");
  EXPECT_EQ(toAnsiText(wide), ansi);
  EXPECT_EQ(wideZToAnsi(L"安装到中文目录"), ansi);
}

TEST(TextConvert, GivenCodePageIsUsed) {
  // In 1252 the byte E9 is U+00E9, while in 936 it is a lead byte, so ignoring the argument would
  // show.
  const Bytes wide = toWideText("caf\xE9", 1252);
  EXPECT_STREQ(wide.wide(), L"caf\u00E9");
  EXPECT_EQ(toAnsiText(wide, 1252), "caf\xE9");
  EXPECT_EQ(wideZToAnsi(L"\u00E9", 1252), "\xE9");
}

TEST(TextConvert, EmptyAndFailedConversions) {
  EXPECT_TRUE(toWideText(nullptr).empty());
  const Bytes emptyText = toWideText("");
  ASSERT_EQ(emptyText.size(), 2u);  // just the terminator
  EXPECT_EQ(emptyText.wide()[0], L'\0');
  EXPECT_EQ(toAnsiText(Bytes()), "");
  EXPECT_EQ(wideZToAnsi(nullptr), "");
  EXPECT_TRUE(wideZToBytes(nullptr).empty());
  EXPECT_TRUE(toWideText("abc", 0xFFFF).empty());  // no such code page
}

TEST(TextConvert, AnsiTextStopsAtFirstNul) {
  const wchar_t chars[] = {L'a', L'b', L'\0', L'c', L'\0'};
  // sizeof takes in all five characters, so the cut comes from the first NUL and not from the
  // buffer's end.
  EXPECT_EQ(toAnsiText(Bytes(chars, sizeof chars)), "ab");
}

TEST(TextConvert, WideZToBytesKeepsTheTerminator) {
  const Bytes bytes = wideZToBytes(L"\u4E2Dx");
  ASSERT_EQ(bytes.size(), 6u);
  EXPECT_EQ(memcmp(bytes.data(), L"\u4E2Dx", 6), 0);
}

TEST(TextConvert, ContainsWideCharsCountsBytesAbove0x80) {
  struct Case {
    std::string text;
    bool wide;
  } cases[] = {
      {"", false},
      {"plain ascii ~\x7F", false},
      {"\x80\x80", false},  // 0x80 itself does not count
      {"a\x81", true},
      {"\xFF", true},
      {ansi936("快速安装"), true},
      {"x" + ansi936("中"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(containsWideChars(c.text.c_str()), c.wide) << c.text;
  EXPECT_FALSE(containsWideChars(nullptr));
}

TEST(Bytes, HelperFormCarriesCountAndDimensionBeforeTheFirstByte) {
  Bytes bytes("abcde", 5);
  const uint8_t* first = bytes.helperData();
  uint32_t header[2] = {};
  memcpy(header, first - 8, sizeof header);
  EXPECT_EQ(header[0], 1u);
  EXPECT_EQ(header[1], 5u);
  EXPECT_EQ(Bytes::countBefore(first), 5u);
  EXPECT_EQ(memcmp(first, "abcde", 5), 0);

  // The address is asked for again after the resize; `first` is not used past this point. Index 7
  // lies in the added part, 5 to 8.
  bytes.resize(9);
  EXPECT_EQ(Bytes::countBefore(bytes.helperData()), 9u);
  EXPECT_EQ(bytes.data()[7], 0);  // grown bytes are zero
  EXPECT_EQ(Bytes::countBefore(Bytes().helperData()), 0u);
  EXPECT_EQ(Bytes::countBefore(nullptr), 0u);
}
