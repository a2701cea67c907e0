// Game data, scripts, downloads and zip archives name files by paths written
// on Windows. Every such path is confined to the game folder: a name that
// climbs out of it ("..\..\x.png"), names a drive ("C:\x"), a network share
// ("\\server\x") or any other place outside ("/etc/passwd") is refused, and the
// caller treats it as a missing file. "\" counts as "/" before anything is
// compared. This is the lexical step of the game folder's confinement; links
// are resolved beneath the game folder by the kernel when a name is opened,
// which only game_folder_access.h does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The game folder (absolute; a relative one is taken from the current folder).
// Start-up sets it to the folder the game was started in; empty forgets it.
// The descriptor of its real path, beneath which every game file is opened,
// is opened here, once.
void SetGameFolder(std::string_view folder);
// The game folder: "/"-separated, without a trailing "/" ("/" for the root);
// empty when none is set.
std::string GetGameFolder();

// A relative path in its normal form: "\" turned into "/", empty and "."
// components dropped, each ".." removing the component before it; "" names the
// folder itself. Nothing when a ".." would climb above the folder the path is
// relative to, when the path is absolute (a leading "/" or "\", which covers
// "\\server\share"), or when it holds a ':' (a drive or a stream) or a NUL.
std::optional<std::string> NormaliseRelativePath(std::string_view path);

// The lexical check of a path that game data or a script names (and of the
// paths the runtime builds from the game folder): its normal form, or nothing
// when its text leaves the game folder. Never a gate before a plain open: the
// archive layer maps the result into archives, and the confinement
// (game_folder_access.h) resolves it beneath the game folder.
//  - With a game folder set, a relative path is taken from the game folder and
//    an absolute one must lie inside it; the result is the game folder, "/"
//    and the path's normal form below it.
//  - With none set (tools, and tests that read files they placed themselves),
//    a relative path must not climb above the current folder and is given in
//    its normal form; an absolute path is given in its normal form.
// Refused either way: a ':' or NUL anywhere and a network path ("//server").
std::optional<std::string> ConfineToGameFolder(std::string_view path);
