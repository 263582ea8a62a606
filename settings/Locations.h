#pragma once
// Where this copy of the program keeps its options and captures, decided the
// same way by the command line and the tray program (neither links Qt here).
//
// A portable copy keeps everything in its own folder: it is portable when
// config.ini lies beside the program, or when the program is not installed,
// that is <program folder>/../share/tarnwick/ does not exist. Otherwise it is
// an installed copy and follows the user's XDG folders: options in
// $XDG_CONFIG_HOME/tarnwick/config.ini, captures in <pictures>/Tarnwick/.
// "%program%" in a stored folder text is the program's folder in both.

#include <string>

// Whether the copy in programFolder is an installed one (see above).
bool installedCopy(const std::string& programFolder);

// $HOME, or the password entry's home folder when HOME is empty.
std::string homeFolder();
// $XDG_CONFIG_HOME when it is absolute (the base-dir rules ignore a relative
// one), else ~/.config.
std::string configHome();

// Creates the folder and its missing parents, each one 0700 whatever the
// umask, as the XDG base directory rules ask of the folders a program makes
// for its configuration (it may hold tokens). Folders that exist keep their
// mode. False when the folder is not there afterwards.
bool makePrivateFolders(const std::string& path);

// The pictures folder named by XDG_PICTURES_DIR in the text of a
// user-dirs.dirs file ("$HOME/..." or an absolute path, the last line
// winning), or home + "/Pictures" when it names none.
std::string picturesFolder(const std::string& home, const std::string& userDirsText);

// For the copy in programFolder, under the current user's environment:
// the options file, the screenshot folder text used when config.ini names
// none, and the program the desktop session's autostart entry runs.
std::string configIniPathFor(const std::string& programFolder);
std::string defaultScreenDirFor(const std::string& programFolder);
std::string autostartProgramFor(const std::string& programFolder, const std::string& executable);
