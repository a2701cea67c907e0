/*
 * Finds the player's pictures and data folders from the environment and the desktop's settings
 * file. PlayerPicturesFolder reads that file with ReadSmallFile and hands the text to
 * ParsePicturesDir; an empty answer, whatever its cause, leads to the default under HOME.
 * PlayerDataHome needs the environment alone. The folders are only named here, not created or
 * checked for existence.
 */
#include "platform/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
// The file is a few lines; a longer one is not the desktop's.
constexpr size_t kMaxFileBytes = 64 * 1024;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The quoted value with its backslash escapes undone; false when the quotes
// are not closed.
bool Unquote(std::string_view value, std::string* out) {
  if (value.size() < 2 || value.front() != '"') return false;
  out->clear();
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    // The closing quote must be the last character: "a\"b" gives a"b, while text after the closing
    // quote makes the value invalid.
    if (c == '"') return i + 1 == value.size();
    if (c == '\\' && i + 1 < value.size()) {
      out->push_back(value[++i]);
      continue;
    }
    out->push_back(c);
  }
  return false;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // One byte more than the limit is asked for, which tells a file of exactly 65536 bytes, still
  // accepted, from a longer one.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text.size() > kMaxFileBytes ? std::string() : text;
}

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

// The last matching line wins, but a damaged one ends the search with an empty result even after a
// good one. With home "/home/me", the value "$HOME/Art/" gives "/home/me/Art", and "$HOME/" gives
// an empty result.
std::string ParsePicturesDir(std::string_view text, const std::string& home) {
  std::string result;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string value;
    if (!Unquote(Trim(line.substr(kKey.size())), &value)) return {};
    // A path handed to the system as a C string would end at the zero byte and name another
    // folder.
    if (value.find('\0') != std::string::npos) return {};
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    if (value.empty() || value.front() != '/') return {};
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    std::string homeTrimmed = home;
    while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/') homeTrimmed.pop_back();
    result = value == homeTrimmed ? std::string() : value;
  }
  return result;
}

std::string PlayerPicturesFolder() {
  const std::string home = EnvOrEmpty("HOME");
  std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as an unset one is.
  if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    const std::string found = ParsePicturesDir(ReadSmallFile(config + "/user-dirs.dirs"), home);
    if (!found.empty()) return found;
  }
  return home.empty() ? std::string() : home + "/Pictures";
}

std::string PlayerDataHome() {
  const std::string data = EnvOrEmpty("XDG_DATA_HOME");
  // A relative value is no base folder at all: the default applies.
  if (!data.empty() && data.front() == '/') return data;
  const std::string home = EnvOrEmpty("HOME");
  return home.empty() ? std::string() : home + "/.local/share";
}
