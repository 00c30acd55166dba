#pragma once
// Text files in the encodings the system reads and writes: the ANSI code page (Windows-1252),
// UTF-16 LE with a byte-order mark, UTF-8 with or without one.
//
// Writing takes UTF-8 text and ends lines with CR LF (a lone LF becomes CR LF). Reading
// detects the encoding (byte-order mark; else valid UTF-8; else Windows-1252) and accepts
// CR LF, LF and CR as line ends. Errors are std::runtime_error (EncodingError for text that
// cannot be converted) with the file's name in the message.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CodePage.h"

namespace platform {

enum class TextEncoding {
  Ansi,     // Windows-1252, no byte-order mark
  Utf8,     // UTF-8 without byte-order mark
  Utf8Bom,  // UTF-8 with byte-order mark EF BB BF
  Utf16Le,  // UTF-16 little endian with byte-order mark FF FE
  Utf16Be,  // UTF-16 big endian with byte-order mark FE FF
};

// "ANSI", "UTF-8", "UTF-8 BOM", "UTF-16 LE", "UTF-16 BE".
std::string_view TextEncodingName(TextEncoding encoding);

enum class LineEnds {
  CrLf,       // every LF not preceded by CR becomes CR LF
  Unchanged,  // the text is written as given
};

struct TextWriteOptions {
  TextEncoding encoding = TextEncoding::Ansi;
  LineEnds lineEnds = LineEnds::CrLf;
  // Write to a temporary file beside the target and rename it over the target on commit,
  // so that readers never see half a file and a failure leaves the old file untouched
  // (AtomicFile.h: the target keeps its mode; a read-only target is refused).
  bool atomic = false;
  // Characters without a byte in the ANSI code page: an error, or "?" counted in replaced().
  Unmappable unmappable = Unmappable::Throw;
};

// Writes a text file piece by piece. Nothing is final until commit(); a writer destroyed
// without commit() removes its temporary file (atomic) or leaves what was written (not atomic).
class TextFileWriter {
 public:
  TextFileWriter(const std::filesystem::path& file, const TextWriteOptions& options);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Appends UTF-8 text (line ends converted as the options say).
  void write(std::string_view text);
  // Appends a line and a line end (CR LF, or LF with LineEnds::Unchanged).
  void writeLine(std::string_view line);
  // Flushes and closes; renames the temporary file over the target when atomic.
  void commit();

  // Characters replaced by "?" so far.
  std::size_t replaced() const;
  // The target file.
  const std::filesystem::path& file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whole-file writes; return the number of characters replaced by "?".
std::size_t WriteTextFile(const std::filesystem::path& file, std::string_view text,
                          const TextWriteOptions& options = {});
// Every line is followed by a line end, the last one too.
std::size_t WriteTextLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                           const TextWriteOptions& options = {});

// The encoding of bytes: by byte-order mark; else UTF-8 when they are valid UTF-8; else ANSI.
TextEncoding DetectEncoding(std::string_view bytes);
// The same for a file, read in blocks (not loaded whole).
TextEncoding DetectFileEncoding(const std::filesystem::path& file);

// Bytes of a known encoding (byte-order mark included or not) -> UTF-8, line ends untouched.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);
// Bytes of any encoding -> UTF-8 (detected as DetectEncoding does).
std::string DecodeText(std::string_view bytes);

// The whole file as UTF-8 text, line ends untouched, byte-order mark removed.
std::string ReadTextFile(const std::filesystem::path& file);
// The file as lines without their line ends (CR LF, LF or CR). A final line end does not
// start another line; an empty file has no lines.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file);
// Splits UTF-8 text into lines as ReadTextLines does.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a file line by line in constant memory, whatever its encoding.
//
//   LineReader reader(file);
//   std::string line;
//   while (reader.next(line)) { ... }
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& file);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line as UTF-8 without its line end; false at the end of the file.
  bool next(std::string& line);
  TextEncoding encoding() const;
  // The number of the line last returned (1 for the first).
  std::size_t lineNumber() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
