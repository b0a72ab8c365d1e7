// Small file helpers shared by the tests: whole files in and out, what a
// call prints, and temporary directories that are removed when the test
// program ends.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace files {

inline std::string read(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

inline void write(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (!data.empty() && fwrite(data.data(), 1, data.size(), f) != data.size()) abort();
    if (fclose(f) != 0) abort();
}

// The names in a directory, without "." and "..", sorted.
inline std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What fn prints on standard output.
inline std::string printed(const std::function<void()>& fn) {
    fflush(stdout);
    const int saved = dup(1);
    FILE* tmp = tmpfile();
    if (!tmp) abort();
    dup2(fileno(tmp), 1);
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    rewind(tmp);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    fclose(tmp);
    return out;
}

inline std::vector<std::string>& made_dirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

inline pid_t& made_by() {
    static pid_t pid = 0;
    return pid;
}

inline void remove_made_dirs() {
    // A forked child that exits runs its parent's exit handlers too; the
    // directories are the parent's to remove.
    if (getpid() != made_by()) return;
    for (const std::string& dir : made_dirs()) {
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
}

// A fresh directory /tmp/kestrin-TAG-XXXXXX, readable by everyone (tests
// may run the game as another user), removed at exit.
inline std::string temp_dir(const char* tag) {
    std::string t = std::string("/tmp/kestrin-") + tag + "-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) abort();
    chmod(buf.data(), 0755);
    if (made_dirs().empty()) {
        made_by() = getpid();
        atexit(remove_made_dirs);
    }
    made_dirs().push_back(buf.data());
    return buf.data();
}

}  // namespace files
