// Runs an installed copy of the game from a directory of its own and reads
// back which resources it loaded from where: shared by the install test
// (make install into a temporary prefix) and the package test (the .deb
// unpacked into a temporary root).
#pragma once
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "files.h"
#include "process.h"

namespace install_support {

// "gfx/ground.bmp", ... : every file of a data directory's gfx/ and sounds/.
inline std::vector<std::string> data_files(const std::string& data_dir) {
    std::vector<std::string> out;
    for (const char* sub : {"gfx", "sounds"}) {
        DIR* d = opendir((data_dir + "/" + sub).c_str());
        if (!d) continue;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(std::string(sub) + "/" + e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Run {
    std::string output;
    std::vector<std::string> loading_lines;  // every "loading ..." line
    bool all_loaded = false;                 // each expected file loaded "ok" from the data dir
};

// Starts `program` headless in `cwd` and waits until it has loaded every
// file of `files` from `data_dir` (or 30 s pass), then ends it.
inline Run run_until_loaded(const std::string& program, const std::string& cwd, const std::string& data_dir,
                            const std::vector<std::string>& files) {
    process::Options o;
    o.cwd = cwd;
    o.env["HOME"] = cwd;
    o.env["SDL_VIDEODRIVER"] = "dummy";
    o.env["SDL_AUDIODRIVER"] = "dummy";
    process::Child c = process::start(program, o);
    Run r;
    auto loaded = [&](const std::string& f) {
        return c.output.find("loading " + data_dir + "/" + f + " ... ok\n") != std::string::npos;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (process::pump(c, 50)) {
        r.all_loaded = !files.empty() && std::all_of(files.begin(), files.end(), loaded);
        if (r.all_loaded || std::chrono::steady_clock::now() > deadline) break;
    }
    r.all_loaded = !files.empty() && std::all_of(files.begin(), files.end(), loaded);
    kill(c.pid, SIGKILL);
    while (process::pump(c, 50)) {
    }
    waitpid(c.pid, &c.status, 0);
    r.output = c.output;
    size_t pos = 0;
    while ((pos = r.output.find("loading ", pos)) != std::string::npos) {
        size_t end = r.output.find('\n', pos);
        r.loading_lines.push_back(r.output.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? r.output.size() : end;
    }
    return r;
}

}  // namespace install_support
