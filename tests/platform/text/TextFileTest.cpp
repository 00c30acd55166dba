/*
 * Tests text files in five encodings. Each is written with its byte order mark and CRLF line ends,
 * and the encoding is detected by mark and then by UTF-8 validity. Lines are read back whether
 * they end in CR LF, LF or CR. The block-wise LineReader must give the same lines as whole-text
 * reading, also where a block boundary cuts a line end or a character. Failures name the file.
 */
#include <gtest/gtest.h>

#include "platform/text/TextFile.h"
#include "support/TempDir.h"

namespace {

using platform::TextEncoding;
using platform::TextWriteOptions;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Options that differ from the defaults only in the encoding.
TextWriteOptions In(TextEncoding encoding) {
  TextWriteOptions options;
  options.encoding = encoding;
  return options;
}

TEST(TextFile, WritesEachEncodingWithItsBytesAndReadsItBack) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
  };
  const Case cases[] = {
      {TextEncoding::Ansi, "\xE4\xF6\xFC\xDF\x80\r\nx\r\n"},
      {TextEncoding::Utf8, "äöüß€\r\nx\r\n"},
      {TextEncoding::Utf8Bom, "\xEF\xBB\xBFäöüß€\r\nx\r\n"},
      {TextEncoding::Utf16Le,
       std::string("\xFF\xFE\xE4\0\xF6\0\xFC\0\xDF\0\xAC\x20\r\0\n\0x\0\r\0\n\0", 22)},
      {TextEncoding::Utf16Be,
       std::string("\xFE\xFF\0\xE4\0\xF6\0\xFC\0\xDF\x20\xAC\0\r\0\n\0x\0\r\0\n", 22)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::TextEncodingName(c.encoding)));
    const auto file = dir / "lines.txt";
    platform::WriteTextLines(file, {"äöüß€", "x"}, In(c.encoding));
    EXPECT_EQ(ReadBytes(file), c.bytes);
    EXPECT_EQ(platform::DetectFileEncoding(file), c.encoding);
    EXPECT_EQ(platform::ReadTextLines(file), (std::vector<std::string>{"äöüß€", "x"}));
    // Whole-file reading decodes the text but keeps the line ends as stored.
    EXPECT_EQ(platform::ReadTextFile(file), "äöüß€\r\nx\r\n");
  }
}

TEST(TextFile, LoneLineFeedsBecomeCrLfAcrossWrites) {
  TempDir dir;
  const auto file = dir / "t.txt";
  {
    platform::TextFileWriter writer(file, In(TextEncoding::Ansi));
    // CR and LF stay paired across calls: "c\r" followed by "\n" in the next call gives one CR LF,
    // not one for the lone CR and another for the LF.
    writer.write("a\nb\r\nc\r");
    writer.write("\nd\n");  // CR at the end of one piece, LF at the start of the next
    writer.writeLine("e");
    writer.commit();
  }
  EXPECT_EQ(ReadBytes(file), "a\r\nb\r\nc\r\nd\r\ne\r\n");

  TextWriteOptions unchanged = In(TextEncoding::Utf8);
  // With Unchanged line ends, lone LFs are written as given.
  unchanged.lineEnds = platform::LineEnds::Unchanged;
  platform::WriteTextFile(file, "a\nb\r\n", unchanged);
  EXPECT_EQ(ReadBytes(file), "a\nb\r\n");
}

TEST(TextFile, CharacterWithoutCodePageByteFailsNamingFileLineAndCharacter) {
  TempDir dir;
  const auto file = dir / "module.bas";
  WriteBytes(file, "old contents");
  TextWriteOptions options = In(TextEncoding::Ansi);
  options.atomic = true;
  try {
    platform::WriteTextLines(file, {"first", "x = \"Ω\""}, options);
    FAIL() << "no error";
  } catch (const platform::EncodingError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("module.bas"), std::string::npos) << message;
    EXPECT_NE(message.find("line 2"), std::string::npos) << message;
    EXPECT_NE(message.find("U+03A9"), std::string::npos) << message;
  }
  // Nothing half-written: the old file is intact and no temporary file is left.
  EXPECT_EQ(ReadBytes(file), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  options.unmappable = platform::Unmappable::Replace;
  // With replacement the write succeeds and returns 2, one for Ω and one for the snowman, each
  // written as '?'.
  EXPECT_EQ(platform::WriteTextLines(file, {"Ω and ☃"}, options), 2u);
  EXPECT_EQ(ReadBytes(file), "? and ?\r\n");
}

TEST(TextFile, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  const auto file = dir / "a.txt";
  WriteBytes(file, "old");
  TextWriteOptions options = In(TextEncoding::Utf8);
  options.atomic = true;
  {
    platform::TextFileWriter writer(file, options);
    writer.write("new");
    EXPECT_EQ(ReadBytes(file), "old");  // not visible before commit
    writer.commit();
  }
  EXPECT_EQ(ReadBytes(file), "new");
  {
    // Destroying a writer without commit leaves the old file in place and removes its temporary.
    platform::TextFileWriter abandoned(file, options);
    abandoned.write("never");
  }
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFile, UnwritableTargetNamesTheFile) {
  TempDir dir;
  try {
    platform::WriteTextFile(dir / "missing" / "x.txt", "x");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    // The message must name the path, checked here by its last two components.
    EXPECT_NE(std::string(error.what()).find("missing/x.txt"), std::string::npos) << error.what();
  }
}

TEST(TextFile, DetectsEncodingByMarkThenByUtf8Validity) {
  struct Case {
    std::string bytes;
    TextEncoding expected;
  };
  // Empty and ASCII-only input count as UTF-8, bytes that are not valid UTF-8 mean ANSI, and a
  // byte order mark decides before either test.
  const Case cases[] = {
      {"", TextEncoding::Utf8},
      {"plain ascii", TextEncoding::Utf8},
      {"gr\xC3\xBC\xC3\x9F", TextEncoding::Utf8},
      {"gr\xFC\xDF", TextEncoding::Ansi},
      {"\xEF\xBB\xBFx", TextEncoding::Utf8Bom},
      {std::string("\xFF\xFEx\0", 4), TextEncoding::Utf16Le},
      {std::string("\xFE\xFF\0x", 4), TextEncoding::Utf16Be},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DetectEncoding(c.bytes), c.expected) << c.bytes;
}

TEST(TextFile, AcceptsCrLfLfAndCrLineEnds) {
  TempDir dir;
  const auto file = dir / "mixed.txt";
  WriteBytes(file, "a\r\nb\nc\rd\r\n\r\ne");
  const std::vector<std::string> expected{"a", "b", "c", "d", "", "e"};
  EXPECT_EQ(platform::ReadTextLines(file), expected);
  EXPECT_EQ(platform::SplitLines("a\r\nb\nc\rd\r\n\r\ne"), expected);
  // A final line end starts no further line; an empty file has none.
  EXPECT_EQ(platform::SplitLines("x\r\n"), std::vector<std::string>{"x"});
  // A blank line before the final line end is kept as an empty string.
  EXPECT_EQ(platform::SplitLines("x\r\n\r\n"), (std::vector<std::string>{"x", ""}));
  WriteBytes(file, "");
  EXPECT_TRUE(platform::ReadTextLines(file).empty());
}

TEST(TextFile, Utf16FileWithMarkAndMixedLineEndsReadsBack) {
  TempDir dir;
  const auto file = dir / "form.txt";
  // "Begin Form" CR LF "😀" LF "Ende" CR, in UTF-16 LE with its mark.
  const std::string units = platform::Utf8ToUtf16LeBytes("Begin Form\r\n😀\nEnde\r");
  WriteBytes(file, "\xFF\xFE" + units);
  platform::LineReader reader(file);
  EXPECT_EQ(reader.encoding(), TextEncoding::Utf16Le);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"Begin Form", "😀", "Ende"}));
  // The final CR ends "Ende" without starting a fourth line, so the count stays 3.
  EXPECT_EQ(reader.lineNumber(), 3u);
}

// Large files are read in blocks: line ends, characters and surrogate pairs cut by a block
// boundary must come out whole, whatever the encoding.
TEST(TextFile, LineReaderGivesTheSameLinesAsWholeFileReading) {
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < 9000; ++i) {
    std::string line =
        "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 17), 'x');
    line += i % 3 == 0 ? "äöü€" : "ß";
    lines.push_back(line);
    // Lines end in LF when i % 5 == 0, else in CR when i % 7 == 0, else in CR LF, so i = 0 gets
    // LF, 7 gets CR and 35 gets LF.
    text += line + (i % 5 == 0 ? "\n" : i % 7 == 0 ? "\r" : "\r\n");
  }
  TempDir dir;
  for (const TextEncoding encoding :
       {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
    SCOPED_TRACE(std::string(platform::TextEncodingName(encoding)));
    TextWriteOptions options = In(encoding);
    // Unchanged keeps the mixed line ends, so the whole-file read must return text exactly.
    options.lineEnds = platform::LineEnds::Unchanged;
    const auto file = dir / "big.txt";
    platform::WriteTextFile(file, text, options);
    // More than two 64 KiB blocks, so the reader crosses at least two boundaries.
    ASSERT_GT(std::filesystem::file_size(file), 2u * 64 * 1024);
    EXPECT_EQ(platform::ReadTextLines(file), lines);
    EXPECT_EQ(platform::ReadTextFile(file), text);
  }
  // Emoji (4 UTF-8 bytes, 2 UTF-16 units) at every alignment around the block size.
  std::string emoji;
  // Every 1000th piece is CR LF in place of an emoji, giving 70 lines.
  for (int i = 0; i < 70000; ++i) emoji += i % 1000 == 999 ? "\r\n" : "😀";
  for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16Le}) {
    const auto file = dir / "emoji.txt";
    TextWriteOptions options = In(encoding);
    options.lineEnds = platform::LineEnds::Unchanged;
    platform::WriteTextFile(file, emoji, options);
    EXPECT_EQ(platform::ReadTextLines(file), platform::SplitLines(emoji));
  }
}

// The reader works in blocks of 64 KiB; these files put a CR LF pair, a UTF-8 sequence and a
// UTF-16 surrogate pair exactly across the first block boundary.
TEST(TextFile, LineReaderJoinsWhatABlockBoundaryCuts) {
  constexpr std::size_t kBlock = 64 * 1024;
  TempDir dir;
  const auto file = dir / "edge.txt";
  const std::string filler(kBlock - 1, 'a');

  // The CR is the last byte of the first block, at offset 65535, and the LF is the first byte of
  // the second; together they must still make one line end.
  WriteBytes(file, filler + "\r\nb");
  EXPECT_EQ(platform::ReadTextLines(file), (std::vector<std::string>{filler, "b"}));

  const std::string shorter(kBlock - 2, 'a');
  // The four emoji bytes sit at offsets 65534 to 65537, two in each block.
  WriteBytes(file, shorter + "😀\nb");
  EXPECT_EQ(platform::ReadTextLines(file), (std::vector<std::string>{shorter + "😀", "b"}));

  // UTF-16 LE: mark (2 bytes) + 32766 units fill the block but the last unit.
  const std::string units =
      platform::Utf8ToUtf16LeBytes(std::string(kBlock / 2 - 2, 'u') + "😀\r\nz");
  // The mark and 32766 units take 65534 bytes, so the high surrogate ends the first block and the
  // low surrogate starts the second.
  WriteBytes(file, "\xFF\xFE" + units);
  const auto lines = platform::ReadTextLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("u😀"));
  EXPECT_EQ(lines[1], "z");
}

TEST(TextFile, UndecodableBytesFailNamingTheFile) {
  TempDir dir;
  const auto ansi = dir / "bad.txt";
  // The trailing byte is not valid UTF-8, so the file is read as ANSI, where 0x81 has no
  // character; the error names both the byte and the file.
  WriteBytes(ansi, "abc\x81");
  try {
    platform::ReadTextLines(ansi);
    FAIL() << "no error";
  } catch (const platform::EncodingError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("bad.txt"), std::string::npos) << message;
    EXPECT_NE(message.find("0x81"), std::string::npos) << message;
  }
  const auto utf16 = dir / "odd.txt";
  // A mark followed by three bytes leaves half a UTF-16 unit.
  WriteBytes(utf16, std::string("\xFF\xFE"
                                "a\0b",
                                5));
  EXPECT_THROW(platform::ReadTextLines(utf16), platform::EncodingError);
  EXPECT_THROW(platform::ReadTextFile(utf16), platform::EncodingError);
  EXPECT_THROW(platform::ReadTextLines(dir / "none.txt"), std::runtime_error);
}

}  // namespace
