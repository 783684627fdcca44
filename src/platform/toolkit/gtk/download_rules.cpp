/*
 * Turns a suggested name into one that can be written beside existing files, and byte counts into
 * the text shown to the user. A name passes through PlainFileName first, then FreeFileName, which
 * tries the results of NumberedFileName against the caller's `taken` test. For a running download,
 * SecondsLeft supplies the estimate that RunningText prints. Nothing is kept between calls, and
 * PathTaken is the one function here that looks at the disk.
 */
#include "platform/toolkit/gtk/download_rules.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace tmall::toolkit::downloads {

namespace {

// The code point of a well-formed sequence of `n` bytes.
char32_t Decode(std::string_view s, std::size_t n) {
  // Goes through unsigned char because a plain char may be signed, and a byte from 0x80 up would
  // then widen to a huge code point.
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (n) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      // For example E4 B8 8B gives 0x4000 | 0xE00 | 0x0B = U+4E0B, "下".
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// Characters that must not be in a file name the user reads: controls, and the invisible ones
// that reorder or hide text (a name can pose as "photo.jpg" while ending in ".exe").
bool Unwanted(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x00AD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// The longest start of `s` of at most `maxBytes` bytes that ends on a character boundary.
std::string_view CutUtf8(std::string_view s, std::size_t maxBytes) {
  // "下载" is two characters of three bytes; cut to 4 bytes it keeps the first 3, since the second
  // character would end at 6.
  std::size_t end = 0;
  while (end < s.size()) {
    const std::size_t n = text::Utf8CharLength(s.substr(end));
    if (end + n > maxBytes) break;
    end += n;
  }
  return s.substr(0, end);
}

constexpr int kMaxNumber = 9999;
// Counts the bytes after the dot, not the dot itself.
constexpr std::size_t kMaxExtensionBytes = 20;

}  // namespace

std::string PlainFileName(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  while (!suggested.empty()) {
    const std::size_t n = text::Utf8CharLength(suggested);
    const std::string_view one = suggested.substr(0, n);
    suggested.remove_prefix(n);
    // The validity test must come first: Decode reads `n` bytes without checking them.
    if (!text::IsValidUtf8(one) || Unwanted(Decode(one, n))) continue;
    name.append(one);
  }
  // Trimming waits until unwanted characters are gone, so a zero-width space before ".bashrc"
  // cannot shield the dot; the result is "bashrc".
  const std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return "下载";
  name.erase(0, first);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string NumberedFileName(std::string_view name, int n, std::size_t maxBytes) {
  const std::string number = n > 0 ? " (" + std::to_string(n) + ")" : "";
  std::string_view stem = name, extension;
  // A dot at the very start begins no extension, and neither does one whose extension and number
  // would leave no byte for the stem.
  const std::size_t dot = name.rfind('.');
  // A long tail after the last dot is part of the name, not an extension.
  if (dot != std::string_view::npos && dot > 0 && name.size() - dot - 1 <= kMaxExtensionBytes &&
      name.size() - dot + number.size() < maxBytes) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  // The stem alone is shortened. "report.pdf" with n = 2 and 12 bytes has 12 - 4 - 4 = 4 bytes of
  // room and becomes "repo (2).pdf".
  const std::size_t room =
      maxBytes > number.size() + extension.size() ? maxBytes - number.size() - extension.size() : 0;
  return std::string(CutUtf8(stem, room)) + number + std::string(extension);
}

bool PathTaken(const std::string& path) {
  struct stat st;
  // Any error but ENOENT counts as taken, so a folder that may not be searched yields no free
  // name.
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::optional<std::string> FreeFileName(std::string_view name, const std::function<bool(const std::string&)>& taken,
                                        std::size_t maxBytes) {
  for (int n = 0; n <= kMaxNumber; ++n) {
    std::string candidate = NumberedFileName(name, n, maxBytes);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string DownloadFolder(std::string_view desktopFolder, std::string_view home) {
  // Stops at one character, so the root folder "/" stays as it is.
  const auto withoutTrailingSlashes = [](std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
  };
  desktopFolder = withoutTrailingSlashes(desktopFolder);
  // Both sides lose their trailing slashes before they are compared, so "/home/u/" is recognised
  // as the home folder "/home/u".
  if (!desktopFolder.empty() && desktopFolder.front() == '/' && desktopFolder != withoutTrailingSlashes(home))
    return std::string(desktopFolder);
  return files::JoinPath(std::string(withoutTrailingSlashes(home)), "Downloads");
}

std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * kKiB, kGiB = 1024 * kMiB;
  if (bytes < kKiB) return std::to_string(bytes) + " 字节";
  // Whole KB, rounded down: 1536 bytes reads "1 KB", while MB and GB get one decimal.
  if (bytes < kMiB) return std::to_string(bytes / kKiB) + " KB";
  char text[32];
  if (bytes < kGiB)
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(kMiB));
  else
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
  return text;
}

std::string ProgressText(std::string_view name, std::uint64_t received, std::uint64_t total) {
  const std::string amount =
      total > 0 ? std::to_string(received >= total ? 100 : received * 100 / total) + "%" : SizeText(received);
  return "正在下载 " + std::string(name) + " " + amount;
}

std::optional<double> SecondsLeft(std::uint64_t received, std::uint64_t total, double elapsedSeconds) {
  if (total == 0 || received == 0 || elapsedSeconds < 1) return std::nullopt;
  if (received >= total) return 0.0;
  // Remaining bytes divided by the average rate: 3 MB of 12 MB in 6 seconds leaves 9 * 6 / 3 = 18
  // seconds.
  return static_cast<double>(total - received) * elapsedSeconds / static_cast<double>(received);
}

std::string RunningText(std::uint64_t received, std::uint64_t total, std::optional<double> secondsLeft) {
  if (total == 0) return SizeText(received);
  std::string text = SizeText(received) + " / " + SizeText(total);
  if (!secondsLeft) return text;
  // Adding half a unit before cutting rounds to the nearest: 89 seconds reads as 1 minute, 90 as
  // 2.
  const auto whole = static_cast<std::uint64_t>(*secondsLeft + 0.5);
  if (whole < 60)
    text += "，剩余 " + std::to_string(whole) + " 秒";
  else if (whole < 3600)
    text += "，剩余 " + std::to_string((whole + 30) / 60) + " 分钟";
  else
    text += "，剩余 " + std::to_string((whole + 1800) / 3600) + " 小时";
  return text;
}

}  // namespace tmall::toolkit::downloads
