// The rules for the files a download writes: a plain file name from the server's suggestion, a
// name beside existing files that replaces none of them, the folder, and the progress text. No
// GTK here, so the rules can be tried as tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tmall::toolkit::downloads {

// The longest file name (one path component) the file system takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// Why a download ended without its file, as the downloads list and the notification tell it.
inline constexpr const char kCancelled[] = "已取消";
inline constexpr const char kCannotWrite[] = "无法写入下载文件夹";

// The server's name reduced to a plain file name: only the part after the last '/' or '\', no
// control or text-direction characters, no bytes that are not UTF-8, no leading dots or spaces,
// no trailing spaces. "下载" when nothing is left.
std::string PlainFileName(std::string_view suggested);

// `name` with " (n)" before its extension (n = 0: no number), cut on a character boundary to at
// most `maxBytes` bytes; the extension (at most 20 bytes after the last dot) is kept.
std::string NumberedFileName(std::string_view name, int n, std::size_t maxBytes);

// Whether anything stands at `path`: a file, a folder, a link, even one that points nowhere
// (writing there would follow it), or what cannot be looked at.
bool PathTaken(const std::string& path);

// The first of NumberedFileName(name, 0), (name, 1), ... that `taken` does not claim; nullopt
// when every number up to a limit is taken.
[[nodiscard]] std::optional<std::string> FreeFileName(std::string_view name, const std::function<bool(const std::string&)>& taken,
                                        std::size_t maxBytes);

// The folder downloads go to: the desktop's download folder when it names one (absolute, and not
// the home folder itself), else "Downloads" in the home folder.
std::string DownloadFolder(std::string_view desktopFolder, std::string_view home);

// "正在下载 NAME 45%"; with the total unknown (0), the bytes so far: "正在下载 NAME 1.5 MB".
std::string ProgressText(std::string_view name, std::uint64_t received, std::uint64_t total);

// A size as people read it: "512 字节", "12 KB", "1.5 MB", "2.0 GB" (units of 1024).
std::string SizeText(std::uint64_t bytes);

// The seconds a download has left at its average rate so far; nullopt when that cannot be told
// yet (no total, nothing received, less than a second gone).
[[nodiscard]] std::optional<double> SecondsLeft(std::uint64_t received, std::uint64_t total, double elapsedSeconds);

// What the downloads list says of a running download: "1.5 MB / 10.0 MB，剩余 5 秒"; the
// bytes so far alone while the total is unknown, no time left while it cannot be told.
std::string RunningText(std::uint64_t received, std::uint64_t total, std::optional<double> secondsLeft);

}  // namespace tmall::toolkit::downloads
