// Safe files for the chart, knowing nothing of what they hold: a regular
// file opened without blocking, a folder's lock taken for one save, and a
// file replaced whole or not at all. Called by the chart's load and save.
#pragma once
#include <sys/stat.h>

#include <string>

// Stands for "not a regular file" where an errno value would go.
constexpr int CHART_FILE_NOT_A_FILE = -1;

// The words for an errno value or CHART_FILE_NOT_A_FILE.
const char* chart_file_reason(int err);

// A folder the files are reached through, opened by chart_file_take_folder.
// A default one stands for names that are full paths.
struct ChartFileFolder {
    std::string path;
    int fd = -1;
    bool readable = false;  // opened for reading, which a folder one may write but not list is not
};

// Opens `name` in the folder with `flags` (O_RDONLY, O_WRONLY or O_RDWR).
// Only a regular file is opened: a FIFO or a terminal would block the game
// for ever, so nothing else is even opened, and what is opened never
// blocks. Gives -1 and the reason in *err (an errno value, EISDIR for a
// directory, or CHART_FILE_NOT_A_FILE).
int chart_file_open_regular(const ChartFileFolder& folder, const std::string& name, int flags, int* err);

enum ChartFileTake { CHART_FILE_TAKEN, CHART_FILE_UNRESOLVED, CHART_FILE_LOCK_HELD };

// Makes ready to replace the file at `path`: follows its links to the file
// they end at (which need not exist yet: a link into a folder of dotfiles
// must keep pointing at the file, not be replaced by it), opens that file's
// folder, takes the folder's lock and clears away the temporary files that
// saves killed half-way left beside the file and beside the link. *name is
// then the file's name in *folder. CHART_FILE_UNRESOLVED with an errno in
// *err where the links lead nowhere; CHART_FILE_LOCK_HELD where another
// holder of the lock kept it past a few seconds' wait. A folder that takes
// no locks (some network filesystems) is taken as if unlocked. Whatever the
// answer, chart_file_let_go closes the folder again.
ChartFileTake chart_file_take_folder(const std::string& path, ChartFileFolder* folder, std::string* name,
                                     int* err);
// Closes the folder, which lets its lock go.
void chart_file_let_go(ChartFileFolder* folder);

enum ChartFileReplace { CHART_FILE_REPLACED, CHART_FILE_NOT_CREATED, CHART_FILE_NOT_WRITTEN };

// Replaces `name` in the folder by a file holding `text`, or leaves it as
// it was: the text goes whole into a new file beside it, synced, which is
// then renamed over it. `old` is the file being replaced, whose owner,
// group and mode the new one takes, or null for a first file, which takes
// the folder's owner and group where it may (a program run as root with a
// user's HOME must leave him a file he can replace again). Where no rename can
// replace the file (a file mounted on its name, a sticky folder that lets no
// one replace another's file) it is rewritten in place, but only once its
// new text is safe in the new file. The reason in *err when not REPLACED.
ChartFileReplace chart_file_replace(const ChartFileFolder& folder, const std::string& name,
                                    const std::string& text, const struct stat* old, int* err);
