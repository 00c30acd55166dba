/*
 * Reads and writes text files in ANSI, UTF-8 with or without a byte-order mark, and UTF-16 LE or
 * BE, converting to and from UTF-8 strings in memory. TextFileWriter converts line ends in
 * write(), has its Impl encode them, and sends the bytes to either an AtomicFile or a plain
 * stream; the constructor writes the byte-order mark and nothing is final until commit(). Reading
 * finds the encoding from a byte-order mark, or else by validating UTF-8 in 64 KiB blocks, and
 * otherwise falls back to ANSI. LineReader finds the encoding first, reopens the file past the
 * mark, and decodes it block by block into a pending buffer that next() scans for CR, LF or CR LF.
 * Multi-byte sequences cut at a block end are carried over to the next block.
 */
#include "platform/text/TextFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/text/AtomicFile.h"
#include "platform/text/Utf.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// A read that returns fewer bytes than this marks the end of the file, which DetectFileEncoding,
// ReadTextFile and LineReader::fill all rely on; a file of exactly 64 KiB ends with one extra,
// empty block.
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string Quoted(const fs::path& file) {
  return "'" + file.string() + "'";
}

// The mark written first by the writer and skipped when reading; Ansi and plain Utf8 get an empty
// view, so writing it adds no bytes.
std::string_view BomOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      return kUtf8Bom;
    case TextEncoding::Utf16Le:
      return kUtf16LeBom;
    case TextEncoding::Utf16Be:
      return kUtf16BeBom;
    default:
      return {};
  }
}

// Line and column (1-based, in characters) of a byte offset in UTF-8 text.
std::string WhereIn(std::string_view text, std::size_t offset, std::size_t lineBase) {
  const std::string_view before = text.substr(0, offset);
  const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return "line " + std::to_string(lineBase + lines + 1) + ", column " +
         std::to_string(Utf8Length(before.substr(lineStart)) + 1);
}

std::optional<TextEncoding> EncodingByBom(std::string_view head) {
  // Only the leading bytes are compared, so a head shorter than a mark matches nothing.
  if (head.starts_with(kUtf8Bom)) return TextEncoding::Utf8Bom;
  if (head.starts_with(kUtf16LeBom)) return TextEncoding::Utf16Le;
  if (head.starts_with(kUtf16BeBom)) return TextEncoding::Utf16Be;
  return std::nullopt;
}

std::ifstream OpenForReading(const fs::path& file) {
  // Binary mode keeps CR LF and every byte as stored, which the encoding checks and byte offsets
  // need.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot open the file " + Quoted(file) +
                             " for reading: " + std::strerror(errno));
  }
  return in;
}

// Reads up to `size` bytes; a read error (not the end) throws.
std::string ReadBlock(std::ifstream& in, const fs::path& file, std::size_t size) {
  // The end of the file sets failbit, which is expected; only bad() counts as an error. The resize
  // to gcount() makes a short block the end-of-file signal.
  std::string block(size, '\0');
  in.read(block.data(), static_cast<std::streamsize>(size));
  if (in.bad()) throw std::runtime_error("Cannot read the file " + Quoted(file));
  block.resize(static_cast<std::size_t>(in.gcount()));
  return block;
}

// Validates UTF-8 that arrives in blocks: a sequence cut by a block end waits for the next.
class Utf8Checker {
 public:
  // Returns the offset (in this block's carry + bytes) of an invalid byte, or npos.
  std::size_t feed(std::string_view bytes, bool final, std::string* out) {
    // Earlier unfinished bytes come first, so a sequence cut by the last block end is decoded
    // whole. Returned offsets count from the start of the carry, and callers subtract carried()
    // taken before the call.
    carry_.append(bytes);
    std::string_view data = carry_;
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < data.size()) {
      // ASCII bytes skip the decoder.
      if (static_cast<unsigned char>(data[pos]) < 0x80) {
        ++pos;
        continue;
      }
      const std::size_t start = pos;
      const utf::Step step = utf::DecodeUtf8(data, pos, cp);
      // The cut sequence stays in carry_ for the next call. Example: a block ending in E2 82 keeps
      // those two bytes, and the next block's first byte AC completes the sequence.
      if (step == utf::Step::Truncated && !final) {
        pos = start;
        break;
      }
      // An invalid sequence, or a cut one in the final block, reports the offset of its lead byte.
      if (step != utf::Step::Ok) return start;
    }
    // Only validated bytes reach out; with a null out the call only validates.
    if (out) out->append(data.substr(0, pos));
    carry_.erase(0, pos);
    return utf::npos;
  }
  std::size_t carried() const { return carry_.size(); }

 private:
  std::string carry_;
};

}  // namespace

std::string_view TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi:
      return "ANSI";
    case TextEncoding::Utf8:
      return "UTF-8";
    case TextEncoding::Utf8Bom:
      return "UTF-8 BOM";
    case TextEncoding::Utf16Le:
      return "UTF-16 LE";
    case TextEncoding::Utf16Be:
      return "UTF-16 BE";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// ---- Writing -----------------------------------------------------------------------------

struct TextFileWriter::Impl {
  fs::path target;
  TextWriteOptions options;
  std::optional<AtomicFile> atomicFile;  // when atomic
  std::ofstream out;                     // when not atomic
  // Characters written as "?" by the ANSI conversion, which counts into this field through a
  // pointer across all writes.
  std::size_t replaced = 0;
  std::size_t lines = 0;   // line ends written so far, for error messages
  bool pendingCr = false;  // the last text written ended with CR
  bool committed = false;
  // Set by any failed write so that commit() refuses to publish a partial file.
  bool failed = false;

  // Marks the writer failed before throwing; it never returns normally.
  void fail(const std::string& what) {
    failed = true;
    throw std::runtime_error("Cannot write the file " + Quoted(target) + ": " + what);
  }

  void writeBytes(std::string_view bytes) {
    if (atomicFile) {
      try {
        atomicFile->Write(bytes);
      } catch (const std::runtime_error&) {
        failed = true;
        throw;
      }
      return;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail(std::strerror(errno));
  }

  // Converts the (already CR LF-converted) UTF-8 text into the file's encoding.
  void encode(std::string_view text) {
    try {
      switch (options.encoding) {
        case TextEncoding::Ansi: {
          ConversionOptions conversion{options.unmappable, &replaced};
          writeBytes(Utf8ToAnsi(text, conversion));
          break;
        }
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
          if (!IsValidUtf8(text)) Utf8ToUtf16(text);  // throws, naming the byte
          // Valid UTF-8 is written byte for byte, since it is already the file's encoding.
          writeBytes(text);
          break;
        case TextEncoding::Utf16Le:
          writeBytes(Utf8ToUtf16LeBytes(text));
          break;
        case TextEncoding::Utf16Be: {
          std::string bytes = Utf8ToUtf16LeBytes(text);
          // Big-endian output swaps each byte pair of the little-endian bytes; "A" becomes 00 41
          // instead of 41 00.
          for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
          writeBytes(bytes);
          break;
        }
      }
    } catch (const EncodingError& error) {
      // The conversion's byte offset is turned into a line and column counted across all writes.
      failed = true;
      throw EncodingError("Cannot write the file " + Quoted(target) + " (" +
                              WhereIn(text, error.offset(), lines) + "): " + error.what(),
                          error.offset());
    }
    // Counted only after a successful write, so error positions refer to lines already in the
    // file.
    lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
};

TextFileWriter::TextFileWriter(const fs::path& file, const TextWriteOptions& options)
    : impl_(std::make_unique<Impl>()) {
  impl_->target = file;
  impl_->options = options;
  // Atomic writes leave the target alone until commit(); the plain stream truncates the existing
  // file right here.
  if (options.atomic) {
    impl_->atomicFile.emplace(file);
  } else {
    impl_->out.open(file, std::ios::binary | std::ios::trunc);
    if (!impl_->out) impl_->fail(std::strerror(errno));
  }
  // The mark comes before any text in both modes; it is empty for Ansi and Utf8.
  impl_->writeBytes(BomOf(options.encoding));
}

TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::write(std::string_view text) {
  // Writing after commit() is a usage error, not an I/O error.
  if (impl_->committed) throw std::logic_error("TextFileWriter: write after commit");
  // Text without any LF needs no conversion and is encoded as given.
  if (impl_->options.lineEnds == LineEnds::Unchanged || text.find('\n') == std::string_view::npos) {
    impl_->encode(text);
  } else {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    // Starting from the previous write's last character keeps a CR LF split across two calls
    // intact: write("a\r") then write("\nb") gives "a\r\nb", not "a\r\r\nb".
    bool previousCr = impl_->pendingCr;
    for (const char c : text) {
      if (c == '\n' && !previousCr) converted += '\r';
      converted += c;
      previousCr = c == '\r';
    }
    impl_->encode(converted);
  }
  // An empty write leaves pendingCr as it was.
  if (!text.empty()) impl_->pendingCr = text.back() == '\r';
}

void TextFileWriter::writeLine(std::string_view line) {
  write(line);
  // "\r\n" passes through write()'s conversion unchanged because its LF already follows a CR.
  write(impl_->options.lineEnds == LineEnds::CrLf ? "\r\n" : "\n");
}

void TextFileWriter::commit() {
  // A second commit does nothing.
  if (impl_->committed) return;
  if (impl_->failed)
    throw std::logic_error("TextFileWriter: commit after a failed write of " +
                           Quoted(impl_->target));
  if (impl_->atomicFile) {
    impl_->atomicFile->Commit();
  } else {
    // Flush and close are checked separately, so buffered data that fails to reach the disk is
    // reported and not taken as committed.
    impl_->out.flush();
    if (!impl_->out) impl_->fail(std::strerror(errno));
    impl_->out.close();
    if (impl_->out.fail()) impl_->fail("closing failed");
  }
  // Set only after success; if Commit or close throws, the writer stays uncommitted.
  impl_->committed = true;
}

std::size_t TextFileWriter::replaced() const {
  return impl_->replaced;
}
const fs::path& TextFileWriter::file() const {
  return impl_->target;
}

std::size_t WriteTextFile(const fs::path& file, std::string_view text,
                          const TextWriteOptions& options) {
  // An exception from write() skips commit(), and the writer's destructor deals with the
  // unfinished file.
  TextFileWriter writer(file, options);
  writer.write(text);
  writer.commit();
  return writer.replaced();
}

std::size_t WriteTextLines(const fs::path& file, const std::vector<std::string>& lines,
                           const TextWriteOptions& options) {
  TextFileWriter writer(file, options);
  for (const std::string& line : lines) writer.writeLine(line);
  writer.commit();
  return writer.replaced();
}

// ---- Detecting and decoding --------------------------------------------------------------

TextEncoding DetectEncoding(std::string_view bytes) {
  if (const auto byBom = EncodingByBom(bytes)) return *byBom;
  return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

TextEncoding DetectFileEncoding(const fs::path& file) {
  std::ifstream in = OpenForReading(file);
  std::string block = ReadBlock(in, file, kBlockSize);
  if (const auto byBom = EncodingByBom(block)) return *byBom;
  Utf8Checker checker;
  while (true) {
    // The final flag lets the checker treat a sequence cut at the true end as invalid rather than
    // waiting for more bytes. An empty file gives an empty final block and counts as UTF-8.
    const bool final = block.size() < kBlockSize;
    if (checker.feed(block, final, nullptr) != utf::npos) return TextEncoding::Ansi;
    if (final) return TextEncoding::Utf8;
    block = ReadBlock(in, file, kBlockSize);
  }
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  const std::string_view bom = BomOf(encoding);
  // The mark is removed only when present, so bytes with or without it decode alike.
  if (!bom.empty() && bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
  switch (encoding) {
    case TextEncoding::Ansi:
      return AnsiToUtf8(bytes);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
      // The existing byte-offset error is reused for invalid UTF-8.
      if (!IsValidUtf8(bytes)) Utf8ToUtf16(bytes);  // throws, naming the byte
      return std::string(bytes);
    case TextEncoding::Utf16Le:
      return Utf16LeBytesToUtf8(bytes);
    case TextEncoding::Utf16Be:
      return Utf16BeBytesToUtf8(bytes);
  }
  return {};
}

std::string DecodeText(std::string_view bytes) {
  return DecodeText(bytes, DetectEncoding(bytes));
}

std::string ReadTextFile(const fs::path& file) {
  std::ifstream in = OpenForReading(file);
  std::string bytes;
  std::error_code error;
  // A failed size query is ignored; the size only reserves memory, and reading continues until a
  // short block.
  const auto size = fs::file_size(file, error);
  if (!error) bytes.reserve(static_cast<std::size_t>(size));
  while (true) {
    const std::string block = ReadBlock(in, file, kBlockSize);
    bytes += block;
    if (block.size() < kBlockSize) break;
  }
  try {
    // The encoding is detected on the whole content, and its mark is stripped inside DecodeText.
    return DecodeText(bytes);
  } catch (const EncodingError& e) {
    // The file name is added while the original byte offset is kept.
    throw EncodingError("Cannot read the file " + Quoted(file) + ": " + e.what(), e.offset());
  }
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop stops when start reaches the end, so a final line end adds no empty line and empty
  // text yields no lines. Example: "a\r\nb\n" gives ["a", "b"], and "a\n\nb" gives ["a", "", "b"].
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR followed by LF is one line end; a CR alone also ends a line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::vector<std::string> ReadTextLines(const fs::path& file) {
  std::vector<std::string> lines;
  LineReader reader(file);
  std::string line;
  while (reader.next(line)) lines.push_back(std::move(line));
  return lines;
}

// ---- Line reader -------------------------------------------------------------------------

struct LineReader::Impl {
  fs::path file;
  TextEncoding encoding = TextEncoding::Utf8;
  std::ifstream in;
  std::string pending;       // decoded UTF-8 not yet returned
  std::size_t pos = 0;       // read position in pending
  std::string carry;         // undecoded bytes of the previous block (UTF-16)
  Utf8Checker utf8;          // carries a cut UTF-8 sequence between blocks
  std::uint64_t offset = 0;  // file offset of the next block
  // Counts lines returned by next(), starting at 0 before the first.
  std::size_t lineNumber = 0;
  bool eof = false;

  // at is a 0-based file offset; the message shows it 1-based.
  [[noreturn]] void badText(const std::string& what, std::uint64_t at) const {
    throw EncodingError("Cannot read the file " + Quoted(file) + " as " +
                            std::string(TextEncodingName(encoding)) + ": " + what + " at byte " +
                            std::to_string(at + 1),
                        static_cast<std::size_t>(at));
  }

  // Decodes the next block; false when the file is exhausted.
  bool fill() {
    if (eof) return false;
    const std::string block = ReadBlock(in, file, kBlockSize);
    const bool final = block.size() < kBlockSize;
    const std::uint64_t blockOffset = offset;
    offset += block.size();
    // eof is set before decoding, so once the short block is read, later calls return false even
    // if decoding it throws.
    if (final) eof = true;
    // The already returned prefix is dropped before new text is appended, which resets pos to 0;
    // next() therefore keeps positions relative to pos across a fill.
    if (pos > 0) {
      pending.erase(0, pos);
      pos = 0;
    }
    switch (encoding) {
      case TextEncoding::Ansi:
        try {
          // ANSI has one byte per character, so nothing is carried and the error offset only needs
          // shifting by the block's file offset.
          pending += AnsiToUtf8(block);
        } catch (const EncodingError& e) {
          throw EncodingError("Cannot read the file " + Quoted(file) + ": " + e.what() + " (byte " +
                                  std::to_string(blockOffset + e.offset() + 1) + " of the file)",
                              static_cast<std::size_t>(blockOffset + e.offset()));
        }
        break;
      case TextEncoding::Utf8:
      case TextEncoding::Utf8Bom: {
        // The checker's offsets count from the first carried byte. Example: blockOffset 65536 with
        // 2 carried bytes puts the carry at 65534, so bad 0 is reported as byte 65535.
        const std::uint64_t carryStart = blockOffset - utf8.carried();
        const std::size_t bad = utf8.feed(block, final, &pending);
        if (bad != utf::npos) badText("invalid byte", carryStart + bad);
        break;
      }
      case TextEncoding::Utf16Le:
      case TextEncoding::Utf16Be: {
        const std::uint64_t carryStart = blockOffset - carry.size();
        carry += block;
        std::size_t consumed = 0;
        const std::size_t bad =
            utf::DecodeUtf16(carry, encoding == TextEncoding::Utf16Be, final, pending, consumed);
        if (bad != utf::npos) {
          // Only a final block can report its last lone byte; any other offset is a surrogate
          // without its partner.
          badText(bad + 1 == carry.size() ? "odd number of bytes" : "unpaired surrogate",
                  carryStart + bad);
        }
        // A trailing high surrogate or odd byte stays in carry for the next block.
        carry.erase(0, consumed);
        break;
      }
    }
    return true;
  }
};

LineReader::LineReader(const fs::path& file) : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  // Detection opens and reads the file on its own before the reading stream is opened.
  impl_->encoding = DetectFileEncoding(file);
  impl_->in = OpenForReading(file);
  const std::string_view bom = BomOf(impl_->encoding);
  if (!bom.empty()) {
    // Skipping the mark keeps it out of the first line; offset starts after it so error positions
    // count from the start of the file.
    impl_->in.seekg(static_cast<std::streamoff>(bom.size()));
    impl_->offset = bom.size();
  }
}

LineReader::~LineReader() = default;

bool LineReader::next(std::string& line) {
  Impl& d = *impl_;
  // Each search starts after text already searched, so a long line spanning many blocks is not
  // scanned again from its start.
  std::size_t scanFrom = d.pos;
  while (true) {
    const std::size_t end = d.pending.find_first_of("\r\n", scanFrom);
    if (end != std::string::npos) {
      // A CR at the end of the decoded text may be the first half of CR LF.
      if (d.pending[end] == '\r' && end + 1 == d.pending.size() && !d.eof) {
        // Saved relative to pos because fill() erases the returned prefix and resets pos to 0.
        const std::size_t rel = end - d.pos;
        d.fill();
        scanFrom = d.pos + rel;
        continue;
      }
      line.assign(d.pending, d.pos, end - d.pos);
      d.pos = end + 1;
      // A CR LF pair is consumed as one line end.
      if (d.pending[end] == '\r' && d.pos < d.pending.size() && d.pending[d.pos] == '\n') ++d.pos;
      ++d.lineNumber;
      return true;
    }
    // After fill() the search resumes where this text ended, measured from the reset pos.
    const std::size_t scanned = d.pending.size() - d.pos;
    if (!d.fill()) break;
    scanFrom = d.pos + scanned;
  }
  // With nothing left after the last line end, no empty final line is returned.
  if (d.pos >= d.pending.size()) return false;
  // The last line has no line end.
  line.assign(d.pending, d.pos);
  d.pos = d.pending.size();
  ++d.lineNumber;
  return true;
}

TextEncoding LineReader::encoding() const {
  return impl_->encoding;
}
std::size_t LineReader::lineNumber() const {
  return impl_->lineNumber;
}

}  // namespace platform
